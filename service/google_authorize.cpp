/*
 * Runs the one-time consent that gives the service its Google refresh token. GoogleAuthorize opens
 * a loopback port, prints the consent address and lets TEspera wait for the redirect, which
 * arrives either as a browser connection to that port or as a line pasted on the input. Both ways
 * go through Evaluar, which checks the state, and end in Tratar, which keeps the code or ends the
 * wait. The code is then exchanged for tokens together with the PKCE verifier, and code and
 * refresh token are stored.
 */
#include "service/google_authorize.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/net/http_client.h"
#include "platform/os/unique_fd.h"
#include "platform/rtl/base64.h"
#include "service/epermisos.h"
#include "service/google_account.h"
#include "service/google_settings.h"
#include "service/google_token_store.h"
#include "service/tavenor_server_data.h"

namespace {

using Reloj = std::chrono::steady_clock;

constexpr const char* kScope = "https://www.googleapis.com/auth/calendar";
// Bounds of the wait: connections and pasted lines taken, bytes of one request
// or line, and the time one loopback connection may take.
constexpr int kMaxConexiones = 64;
constexpr int kMaxLineas = 64;
constexpr std::size_t kMaxTexto = 16 * 1024;
constexpr std::chrono::seconds kTiempoConexion{5};

// The URL-safe alphabet without padding, as PKCE wants it: 32 bytes give 44 base64 characters with
// one "=", so 43 remain, the shortest verifier allowed.
std::string Base64Url(std::string_view bytes) {
  std::string t = EncodeBase64(bytes);
  std::replace(t.begin(), t.end(), '+', '-');
  std::replace(t.begin(), t.end(), '/', '_');
  t.erase(std::remove(t.begin(), t.end(), '='), t.end());
  return t;
}

// `n` random bytes as base64url text (PKCE verifier, state).
std::string Aleatorio(std::size_t n) {
  std::string bytes(n, '\0');
  // Without this check a failure would leave the buffer of zeros in use as verifier or state.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1) {
    throw std::runtime_error("No hay datos aleatorios disponibles");
  }
  return Base64Url(bytes);
}

// Hashes the verifier's text, not the bytes it was made from, because that text is what the token
// request sends for comparison.
std::string ChallengeS256(const std::string& verifier) {
  unsigned char hash[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), hash);
  return Base64Url(std::string_view(reinterpret_cast<const char*>(hash), sizeof hash));
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XX" a byte; a bad escape stays as it is.
std::string PercentDecode(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      // Both digits must lie inside the text: "%2F" gives 2 * 16 + 15 = 47, a "/", while a final
      // "%2" is copied as it stands.
      r += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      r += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

// The query of an address (or the text itself when it has no "?"), without a
// fragment, as names and values; the first of a repeated name counts.
std::map<std::string, std::string> Parametros(std::string_view direccion) {
  // From "/?code=a%2Fb&state=x#z" this leaves "code=a%2Fb&state=x", which gives code "a/b" and
  // state "x".
  if (const auto q = direccion.find('?'); q != std::string_view::npos) direccion.remove_prefix(q + 1);
  if (const auto f = direccion.find('#'); f != std::string_view::npos) direccion = direccion.substr(0, f);
  std::map<std::string, std::string> r;
  while (!direccion.empty()) {
    const auto fin = direccion.find('&');
    const std::string_view par = direccion.substr(0, fin);
    const auto igual = par.find('=');
    // Split first and decoded after, so an encoded "&" or "=" stays part of its value. A part
    // without "=" is skipped, and emplace does not replace a name already there.
    if (igual != std::string_view::npos) {
      r.emplace(PercentDecode(par.substr(0, igual)), PercentDecode(par.substr(igual + 1)));
    }
    if (fin == std::string_view::npos) break;
    direccion.remove_prefix(fin + 1);
  }
  return r;
}

// What one redirect (loopback or pasted) brings.
struct TRedireccion {
  enum Clase { SinCodigo, Codigo, Denegada, OtroState } clase = SinCodigo;
  std::string valor;  // the code, or Google's error
};

TRedireccion Evaluar(std::string_view direccion, const std::string& state) {
  const auto p = Parametros(direccion);
  const auto codigo = p.find("code");
  const auto error = p.find("error");
  // Anything with neither code nor error is not a redirect at all, such as a browser asking for
  // its icon, and is told apart from one with a wrong state.
  if (codigo == p.end() && error == p.end()) return {};
  const auto s = p.find("state");
  // Tested before code or error is used, so a refusal with a foreign state cannot end the wait
  // either.
  if (s == p.end() || s->second != state) return {TRedireccion::OtroState, {}};
  // An error wins when the address carries both.
  if (error != p.end()) return {TRedireccion::Denegada, error->second};
  return {TRedireccion::Codigo, codigo->second};
}

std::string Recortar(std::string_view s) {
  const auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blanco(s.front())) s.remove_prefix(1);
  while (!s.empty() && blanco(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// For poll: a time already past becomes 0 and returns at once, since a negative value would wait
// without end; a very long one is cut to INT_MAX.
int Milisegundos(Reloj::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

// Makes the socket listen on 127.0.0.1 at a port the system chooses; returns the port.
int EscucharLoopback(const TUniqueFd& fd) {
  if (fd.get() < 0) throw std::runtime_error("No se puede crear el socket local");
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; getsockname then overwrites `dir` with the real port, which the
  // redirect address needs.
  dir.sin_port = 0;
  socklen_t largo = sizeof dir;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 || ::listen(fd.get(), 8) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&dir), &largo) != 0) {
    throw std::runtime_error("No se puede escuchar en 127.0.0.1");
  }
  return ntohs(dir.sin_port);
}

// The request target of a GET on a loopback connection; empty for anything
// else, a request too large or one not complete in time.
std::string LeerDestino(int fd) {
  // Fixed once for the whole connection, so a client that sends a byte now and then cannot stretch
  // the wait beyond kTiempoConexion.
  const auto limite = Reloj::now() + kTiempoConexion;
  std::string cabecera;
  while (cabecera.find("\r\n\r\n") == std::string::npos && cabecera.size() < kMaxTexto) {
    pollfd p{fd, POLLIN, 0};
    const int listo = ::poll(&p, 1, Milisegundos(limite - Reloj::now()));
    if (listo < 0 && errno == EINTR) continue;
    if (listo <= 0) return {};
    char buf[2048];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    cabecera.append(buf, static_cast<std::size_t>(n));
  }
  if (cabecera.rfind("GET ", 0) != 0) return {};
  const auto fin = cabecera.find(' ', 4);
  if (fin == std::string::npos) return {};
  // In "GET /?code=x HTTP/1.1" the target starts at position 4 and ends at the next blank:
  // "/?code=x".
  return cabecera.substr(4, fin - 4);
}

// `texto` goes into the page without HTML escaping; the callers pass fixed sentences, never
// anything from the request.
void Responder(int fd, int estado, const char* razon, const std::string& texto) {
  const std::string cuerpo = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>" + texto +
                             "</p></body></html>";
  std::string r = "HTTP/1.1 " + std::to_string(estado) + " " + razon +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  std::to_string(cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + cuerpo;
  std::string_view resto = r;
  while (!resto.empty()) {
    // MSG_NOSIGNAL makes a browser that has already closed the connection an error here instead of
    // a SIGPIPE that would end the process. send may take only a part, hence the loop.
    const ssize_t n = ::send(fd, resto.data(), resto.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    resto.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Waits for the code from either source; nullopt when the wait ends without one
// (the reason has been printed).
class TEspera {
 public:
  // Both descriptors stay the caller's and are not closed here; `salida` is held by reference and
  // must outlive the object.
  TEspera(int escucha, int entrada, std::string state, std::ostream& salida)
      : escucha_(escucha), entrada_(entrada), state_(std::move(state)), salida_(salida) {}

  std::optional<std::string> Codigo(Reloj::time_point limite) {
    while (!fin_) {
      const auto resto = limite - Reloj::now();
      if (resto <= Reloj::duration::zero()) {
        salida_ << "Tiempo de espera agotado sin recibir la autorización de Google." << std::endl;
        return std::nullopt;
      }
      pollfd p[2] = {{escucha_, POLLIN, 0}, {entrada_, POLLIN, 0}};
      // Once the input has ended only the listening socket is polled; otherwise a closed input
      // would wake poll again and again.
      const int listo = ::poll(p, entrada_ >= 0 ? 2 : 1, Milisegundos(resto));
      if (listo < 0 && errno != EINTR) {
        salida_ << "Error esperando la autorización de Google." << std::endl;
        return std::nullopt;
      }
      // A timeout or an interrupting signal goes back to the top, where the time left is computed
      // anew.
      if (listo <= 0) continue;
      if (p[0].revents & POLLIN) Conexion();
      // The connection just handled may have ended the wait. A closed pipe can report POLLHUP
      // without POLLIN, and only reading it shows the end of input.
      if (!fin_ && entrada_ >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) Entrada();
    }
    // fin_ with no code means that Terminar ended the wait and has printed why.
    if (codigo_.empty()) return std::nullopt;
    return codigo_;
  }

 private:
  void Conexion() {
    // 64 connections are served, one after another; the 65th ends the wait.
    if (++conexiones_ > kMaxConexiones) return Terminar("Demasiadas conexiones al puerto local; autorización abandonada.");
    TUniqueFd c(::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC));
    if (c.get() < 0) return;
    const std::string destino = LeerDestino(c.get());
    const TRedireccion r = Evaluar(destino, state_);
    switch (r.clase) {
      case TRedireccion::Codigo:
        Responder(c.get(), 200, "OK", "Autorización recibida. Puede cerrar esta ventana.");
        break;
      case TRedireccion::Denegada:
        Responder(c.get(), 200, "OK", "Autorización denegada. Puede cerrar esta ventana.");
        break;
      case TRedireccion::OtroState:
        Responder(c.get(), 400, "Bad Request", "Esta respuesta no corresponde a la autorización en curso.");
        break;
      case TRedireccion::SinCodigo:
        Responder(c.get(), 404, "Not Found", "No encontrado.");
        // Stray requests change nothing: the browser gets its 404 and the wait goes on until the
        // limit.
        return;
    }
    // The browser has its answer by now; Tratar may end the wait, after which the listening socket
    // is soon closed.
    Tratar(r);
  }

  void Entrada() {
    char buf[4096];
    const ssize_t n = ::read(entrada_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      entrada_ = -1;  // end of input: the loopback remains
      // A last line without a line end still counts. exchange empties linea_ before the text is
      // handled.
      if (!linea_.empty()) Linea(std::exchange(linea_, {}));
      return;
    }
    linea_.append(buf, static_cast<std::size_t>(n));
    std::size_t salto;
    // Input may come in pieces: "ab\ncd" handles "ab" and keeps "cd" for the next read. Lines
    // after the one that ends the wait are left alone.
    while (!fin_ && (salto = linea_.find('\n')) != std::string::npos) {
      std::string linea = linea_.substr(0, salto);
      linea_.erase(0, salto + 1);
      Linea(linea);
    }
    // Keeps a text without line ends from growing in memory; what follows it is read as a new
    // line.
    if (linea_.size() > kMaxTexto) linea_.clear();
  }

  void Linea(const std::string& texto) {
    const std::string linea = Recortar(texto);
    if (linea.empty()) return;
    // Blank lines were dropped above and do not count towards the limit.
    if (++lineas_ > kMaxLineas) return Terminar("Demasiadas líneas sin autorización; autorización abandonada.");
    const TRedireccion r = Evaluar(linea, state_);
    if (r.clase == TRedireccion::SinCodigo) {
      salida_ << "La dirección no contiene el código de autorización; pegue la dirección completa." << std::endl;
      return;
    }
    Tratar(r);
  }

  void Tratar(const TRedireccion& r) {
    switch (r.clase) {
      case TRedireccion::Codigo:
        codigo_ = r.valor;
        fin_ = true;
        break;
      case TRedireccion::Denegada:
        Terminar("Google no ha concedido el acceso: " + r.valor);
        break;
      // Does not end the wait, so a redirect from an earlier attempt cannot spoil the present one.
      case TRedireccion::OtroState:
        salida_ << "La respuesta no corresponde a esta autorización (state distinto); se ignora." << std::endl;
        break;
      case TRedireccion::SinCodigo:
        break;
    }
  }

  void Terminar(const std::string& mensaje) {
    salida_ << mensaje << std::endl;
    fin_ = true;
  }

  const int escucha_;
  // -1 when there is no input to read, from the start or since its end.
  int entrada_;
  const std::string state_;
  std::ostream& salida_;
  std::string linea_;
  std::string codigo_;
  int conexiones_ = 0;
  int lineas_ = 0;
  bool fin_ = false;
};

}  // namespace

// Returns 0 only when the tokens have been stored, 1 in every other case, with a message on
// `salida`.
int GoogleAuthorize(const TGoogleSettings& ajustes, const IHttpClient& http, TGoogleTokenStore& tokens,
                    int entrada, std::ostream& salida) {
  if (ajustes.ClientId.empty() || ajustes.ClientSecret.empty()) {
    salida << "Faltan ClientId o ClientSecret de Google en la configuración del servicio." << std::endl;
    return 1;
  }
  try {
    const TUniqueFd escucha(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int puerto = EscucharLoopback(escucha);
    // The token request must repeat this address exactly as the consent address gave it, so both
    // use the one string.
    const std::string redirect = "http://127.0.0.1:" + std::to_string(puerto);
    const std::string verifier = Aleatorio(32);
    // The state travels openly in the address and comes back with the redirect; the verifier stays
    // here until the exchange, and only its hash is shown before.
    const std::string state = Aleatorio(16);

    // "offline" asks Google for a refresh token, and "consent" makes it issue one again for an
    // account that has already agreed.
    const std::string consentimiento =
        ajustes.Endpoints.AuthUrl + "?" +
        BuildQuery({{"client_id", ajustes.ClientId},
                    {"redirect_uri", redirect},
                    {"response_type", "code"},
                    {"scope", kScope},
                    {"access_type", "offline"},
                    {"prompt", "consent"},
                    {"code_challenge", ChallengeS256(verifier)},
                    {"code_challenge_method", "S256"},
                    {"state", state}});
    salida << "Abra esta dirección en un navegador y autorice el acceso a Google Calendar:\n"
           << consentimiento << "\n"
           << "Si el navegador está en otro equipo, pegue aquí la dirección a la que le lleva Google y pulse Intro."
           << std::endl;

    TEspera espera(escucha.get(), entrada, state, salida);
    const auto codigo = espera.Codigo(Reloj::now() + ajustes.ConsentTimeout);
    if (!codigo) return 1;

    const TGoogleTokenAnswer respuesta = RequestGoogleToken(http, ajustes.Endpoints.TokenUrl,
                                                            {{"code", *codigo},
                                                             {"client_id", ajustes.ClientId},
                                                             {"client_secret", ajustes.ClientSecret},
                                                             {"redirect_uri", redirect},
                                                             {"grant_type", "authorization_code"},
                                                             {"code_verifier", verifier}});
    // An access token alone is no use here: the service can log in later only with a refresh
    // token.
    if (!respuesta.RefreshToken || respuesta.RefreshToken->empty()) {
      salida << "Google no ha devuelto un refresh token; retire el acceso de la aplicación en la cuenta de "
                "Google y repita la autorización."
             << std::endl;
      return 1;
    }
    // The code is stored too, although it is spent, because TGoogleAccount::Login sends nothing
    // while AuthCode is empty.
    tokens.Guardar({*codigo, *respuesta.RefreshToken});
    salida << "Autorización de Google Calendar guardada." << std::endl;
    return 0;
  } catch (const EPermisos& e) {
    // Caught before std::exception, its base, because its message is already complete and needs no
    // prefix.
    salida << e.what() << std::endl;
  } catch (const std::exception& e) {
    salida << "No se pudo completar la autorización de Google: " << e.what() << std::endl;
  }
  return 1;
}

int GoogleAuthorizeCommand(TTavenorServerData& data) {
  const TGoogleSettings ajustes = LeerAjustesGoogle(data.IniServicio());
  const THttpClient http(ajustes.Net);
  TGoogleTokenStore tokens = GoogleTokenStoreOf(data);
  // `http` and `tokens` are locals passed by reference, which is enough as GoogleAuthorize
  // finishes its work before it returns.
  return GoogleAuthorize(ajustes, http, tokens, STDIN_FILENO, std::cout);
}
