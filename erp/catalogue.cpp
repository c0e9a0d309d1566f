#include "erp/catalogue.h"

#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "platform/db/ibx.h"

void FillCatalogue(const TErpServer& server, const std::filesystem::path& file) {
  TIBDatabase database;
  database.SetDatabaseName(server.DatabaseName(std::filesystem::absolute(file).lexically_normal()));
  database.SetUserName(server.user);
  database.SetPassword(server.password);
  database.Open();
  RunSqlScript(database, CompanyCatalogueScript());
}
