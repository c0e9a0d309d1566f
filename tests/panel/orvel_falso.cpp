/*
 * Answers panel tests from a local HTTPS server whose replies come from tables the test fills. The
 * constructor hands each request to Atender, which looks it up under the same mutex the setters
 * take, so a test may change an answer while requests arrive. Signing works through child openssl
 * processes: key, data and signature pass as files in one temporary folder, which lives as long as
 * the key object.
 */
#include "tests/panel/orvel_falso.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/os/command_runner.h"

namespace fs = std::filesystem;

namespace {

std::string Leer(const fs::path& fichero) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream f(fichero, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void Openssl(const std::vector<std::string>& argumentos) {
  std::vector<std::string> argv{"openssl"};
  argv.insert(argv.end(), argumentos.begin(), argumentos.end());
  // Stops the test at the failed command instead of letting it go on with a missing key or
  // signature file.
  if (!TProcessRunner().Run(argv, std::chrono::seconds(60)).Succeeded()) throw std::runtime_error("openssl failed");
}

}  // namespace

TClaveFirma::TClaveFirma(const std::string& algoritmo) {
  static int contador = 0;
  // The process id keeps test processes apart and the counter keeps keys within one process apart:
  // the second key of process 4711 uses "tavenor_firma_4711_2".
  carpeta_ = fs::temp_directory_path() / ("tavenor_firma_" + std::to_string(::getpid()) + "_" + std::to_string(++contador));
  fs::create_directories(carpeta_);
  privada_ = (carpeta_ / "privada.pem").string();
  publica_ = (carpeta_ / "publica.pem").string();
  // Any text other than "EC" gives an RSA key.
  if (algoritmo == "EC")
    Openssl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", privada_});
  else
    Openssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", privada_});
  Openssl({"pkey", "-in", privada_, "-pubout", "-out", publica_});
}

TClaveFirma::~TClaveFirma() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(carpeta_, ec);
}

std::string TClaveFirma::Firmar(const std::string& datos) const {
  const fs::path fichero = carpeta_ / "datos";
  // The temporary stream closes at the end of this statement, so the data is on file before
  // openssl reads it. Both file names are fixed, so each call overwrites the files of the one
  // before.
  std::ofstream(fichero, std::ios::binary | std::ios::trunc) << datos;
  Openssl({"dgst", "-sha256", "-sign", privada_, "-out", (carpeta_ / "firma").string(), fichero.string()});
  return Leer(carpeta_ / "firma");
}

TOrvelFalso::TOrvelFalso() : servidor_(certificados_) {
  // Set in the body, when the mutex and tables declared after the server already exist, because
  // the handler reaches them through `this`.
  servidor_.SetHandler([this](const TRecordedRequest& p) { return Atender(p); });
}

std::size_t TOrvelFalso::Cuantas(const std::string& prefijo) const {
  std::size_t n = 0;
  for (const auto& p : Peticiones()) n += p.Uri.rfind(prefijo, 0) == 0 ? 1 : 0;
  return n;
}

void TOrvelFalso::Responder(const std::string& metodo, std::string texto) {
  std::lock_guard lock(mutex_);
  respuestas_[metodo] = std::move(texto);
  // Atender looks at failures first, so one left here would hide the new answer.
  fallos_.erase(metodo);
}

void TOrvelFalso::Fallar(const std::string& metodo, int estado, std::string cuerpo) {
  std::lock_guard lock(mutex_);
  fallos_[metodo] = {estado, std::move(cuerpo)};
}

void TOrvelFalso::SondasFallidas(int n) {
  std::lock_guard lock(mutex_);
  sondasFallidas_ = n;
}

void TOrvelFalso::Fichero(const std::string& ruta, TScriptedReply respuesta) {
  std::lock_guard lock(mutex_);
  ficheros_[ruta] = std::move(respuesta);
}

void TOrvelFalso::Ajustes(const fs::path& carpetaPrograma, const std::string& extra) const {
  std::ofstream(carpetaPrograma / "orvel.ini", std::ios::trunc)
      << "[Server]\r\nURL=" << Base() << "/datasnap/rest/TOrvel/IsAlive\r\nFicheroCA=" << CA() << "\r\n" << extra;
}

TScriptedReply TOrvelFalso::Atender(const TRecordedRequest& peticion) {
  std::lock_guard lock(mutex_);
  const std::string prefijo = "/datasnap/rest/TOrvel/";
  if (peticion.Uri.rfind(prefijo, 0) == 0) {
    std::string resto = peticion.Uri.substr(prefijo.size());
    // Only the part before the next slash counts: "InsertLOG/a/b" gives "InsertLOG", and without a
    // slash the whole rest is taken.
    const std::string metodo = resto.substr(0, resto.find('/'));
    if (metodo == "IsAlive") {
      // Counts down once per probe: after SondasFallidas(2) the replies are 503, 503, 200. The
      // probe is answered before the tables, so Responder and Fallar do not affect it.
      if (sondasFallidas_ > 0) {
        --sondasFallidas_;
        return {503, {}, "busy"};
      }
      return {200, {}, "{\"result\":[true]}", "application/json"};
    }
    if (auto f = fallos_.find(metodo); f != fallos_.end()) return {f->second.first, {}, f->second.second, "application/json"};
    const auto r = respuestas_.find(metodo);
    const std::string texto = r == respuestas_.end() ? "" : r->second;
    // InsertLOG answers the number 1 whatever text was set; the others answer a string, empty when
    // none was set.
    nlohmann::json cuerpo = {{"result", nlohmann::json::array({metodo == "InsertLOG" ? nlohmann::json(1) : nlohmann::json(texto)})}};
    return {200, {}, cuerpo.dump(), "application/json"};
  }
  if (auto f = ficheros_.find(peticion.Uri); f != ficheros_.end()) return f->second;
  return {404, {}, "not found"};
}
