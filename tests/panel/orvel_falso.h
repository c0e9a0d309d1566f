// A local stand-in for the maker's update service over HTTPS: the probe, the four
// methods of "TOrvel" in the framework's {"result":[…]} envelope, installers with
// their signatures (fast, slow or cut off) and a release-notes page. Every request
// is recorded. Keys are made with OpenSSL.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/local_http_server.h"
#include "tests/support/test_certificates.h"

// A signing key pair made by openssl in a folder of its own.
class TClaveFirma {
 public:
  explicit TClaveFirma(const std::string& algoritmo = "RSA");
  ~TClaveFirma();
  const std::string& Publica() const { return publica_; }
  // The detached SHA-256 signature of `datos`, DER.
  std::string Firmar(const std::string& datos) const;

 private:
  std::filesystem::path carpeta_;
  std::string privada_, publica_;
};

class TOrvelFalso {
 public:
  TOrvelFalso();

  std::string Base() const { return servidor_.BaseUrl(); }
  const std::string& CA() const { return certificados_.CAFile(); }
  std::vector<TRecordedRequest> Peticiones() const { return servidor_.Requests(); }
  // Requests whose path starts with `prefijo`.
  std::size_t Cuantas(const std::string& prefijo) const;

  // What the service answers (the "result" text of each method).
  void Responder(const std::string& metodo, std::string texto);
  // A method that fails: this status and body.
  void Fallar(const std::string& metodo, int estado, std::string cuerpo);
  // Probes that fail before the first that answers.
  void SondasFallidas(int n);
  // A file served at `ruta`; its ".sig" when `firma` is not empty.
  void Fichero(const std::string& ruta, TScriptedReply respuesta);

  // orvel.ini beside the program, pointing here, with the given extra lines.
  void Ajustes(const std::filesystem::path& carpetaPrograma, const std::string& extra = "") const;

 private:
  TScriptedReply Atender(const TRecordedRequest& peticion);

  TTestCertificates certificados_;
  TLocalHttpsServer servidor_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> respuestas_;
  std::map<std::string, std::pair<int, std::string>> fallos_;
  std::map<std::string, TScriptedReply> ficheros_;
  int sondasFallidas_ = 0;
};
