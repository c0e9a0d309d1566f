#include "tests/support/test_certificates.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/os/command_runner.h"

namespace {

void RunOpenSsl(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), args.begin(), args.end());
  TProcessRunner runner;
  if (!runner.Run(argv, std::chrono::seconds(60)).Succeeded())
    throw std::runtime_error("openssl " + args.front() + " failed");
}

std::vector<std::string> EcKeyArgs() { return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"}; }

}  // namespace

TTestCertificates::TTestCertificates(std::vector<std::string> altNames) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavenor-certs-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  folder_ = pattern;
  caFile_ = folder_ + "/ca.pem";
  certFile_ = folder_ + "/server.pem";
  keyFile_ = folder_ + "/server.key";
  const std::string caKey = folder_ + "/ca.key";
  const std::string request = folder_ + "/server.csr";
  const std::string extensions = folder_ + "/server.ext";

  std::string san;
  for (const auto& name : altNames) san += (san.empty() ? "" : ",") + name;
  std::ofstream(extensions) << "basicConstraints=CA:FALSE\n"
                            << "keyUsage=critical,digitalSignature,keyEncipherment\n"
                            << "extendedKeyUsage=serverAuth\n"
                            << "subjectAltName=" << san << "\n";

  std::vector<std::string> ca{"req", "-x509"};
  for (const auto& a : EcKeyArgs()) ca.push_back(a);
  for (const auto& a : {"-keyout", caKey.c_str(), "-out", caFile_.c_str(), "-days", "2", "-subj", "/CN=Tavenor Test CA",
                        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
    ca.emplace_back(a);
  RunOpenSsl(ca);

  std::vector<std::string> req{"req"};
  for (const auto& a : EcKeyArgs()) req.push_back(a);
  for (const auto& a : {"-keyout", keyFile_.c_str(), "-out", request.c_str(), "-subj", "/CN=Tavenor Test Server"})
    req.emplace_back(a);
  RunOpenSsl(req);

  RunOpenSsl({"x509", "-req", "-in", request, "-CA", caFile_, "-CAkey", caKey, "-CAcreateserial", "-out", certFile_,
              "-days", "2", "-extfile", extensions});
}

TTestCertificates::~TTestCertificates() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}
