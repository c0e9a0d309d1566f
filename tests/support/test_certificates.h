// Throw-away TLS material for tests that run local TLS servers: a CA and a server
// certificate it signs, made with Debian's `openssl` in a new temporary folder
// (removed with the object). Clients trust the CA through the extra-CA setting.
#pragma once

#include <string>
#include <vector>

class TTestCertificates {
 public:
  // `altNames` are subjectAltName entries ("IP:127.0.0.1", "DNS:localhost").
  // Raises std::runtime_error when openssl fails.
  explicit TTestCertificates(std::vector<std::string> altNames = {"IP:127.0.0.1"});
  ~TTestCertificates();
  TTestCertificates(const TTestCertificates&) = delete;
  TTestCertificates& operator=(const TTestCertificates&) = delete;

  const std::string& Folder() const { return folder_; }
  const std::string& CAFile() const { return caFile_; }          // PEM, the CA alone
  const std::string& ServerCertFile() const { return certFile_; }  // PEM
  const std::string& ServerKeyFile() const { return keyFile_; }    // PEM, unencrypted

 private:
  std::string folder_;
  std::string caFile_;
  std::string certFile_;
  std::string keyFile_;
};
