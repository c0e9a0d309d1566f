// A folder of the test database directory for tests that make whole ERP databases
// with fixed file names, and the server settings to make them with.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "erp/erp_databases.h"
#include "tests/support/firebird_test_env.h"

class ErpScratchFolder {
 public:
  // A new folder named after name and the process, writable by every user (the
  // server's included); removed with what it holds when the object goes. Raises
  // std::runtime_error when the test settings are missing.
  explicit ErpScratchFolder(const std::string& name) {
    const TFirebirdTestEnv& env = TFirebirdTestEnv::Get();
    server_ = {env.host, env.port, env.user, env.password};
    path_ = std::filesystem::path(env.dbDir) / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::permissions(path_, std::filesystem::perms::all);
  }
  ~ErpScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ErpScratchFolder(const ErpScratchFolder&) = delete;
  ErpScratchFolder& operator=(const ErpScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  const TErpServer& Server() const { return server_; }

 private:
  TErpServer server_;
  std::filesystem::path path_;
};
