/*
 * Turns a call into the request a REST dispatcher expects, hands it over in process and unpacks
 * the answer. Get and Post differ in the verb, the quoting of the method name and the body, and
 * meet in Llamar. The session is not remembered here: each answer carries its id, and the caller
 * passes it to the next call.
 */
#include "tests/methods/cliente_metodos.h"

#include <cctype>

#include "methods/server_methods.h"
#include "platform/remote/method_table.h"
#include "platform/remote/session_store.h"

namespace {

std::string Segmentos(const std::vector<std::string>& url) {
  std::string ruta;
  for (const std::string& s : url) {
    // Unsigned, so that a byte above 127 is valid for isalnum and gives two correct hex digits:
    // 0xC3 becomes %C3.
    for (unsigned char c : s) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
        ruta += static_cast<char>(c);
      } else {
        static const char* kHex = "0123456789ABCDEF";
        ruta += '%';
        ruta += kHex[c >> 4];
        ruta += kHex[c & 15];
      }
    }
    // Every segment ends in a slash, so an empty value still counts as one: {"a", ""} gives "a//".
    ruta += '/';
  }
  return ruta;
}

}  // namespace

TClienteMetodos::TClienteMetodos(TTavenorServerData& datos) : TClienteMetodos(CrearTablaMetodos(datos)) {}

// The dispatcher shares the session store, which must be initialised before it; the order of the
// members in the class ensures that.
TClienteMetodos::TClienteMetodos(std::shared_ptr<const MethodTable> tabla)
    : sesiones_(std::make_shared<SessionStore>(3600000)),
      despachador_(std::make_unique<RestDispatcher>(std::move(tabla), sesiones_, std::string(kDefaultRestContext),
                                                    RemoteLog())) {}

TClienteMetodos::~TClienteMetodos() = default;

TRespuestaMetodo TClienteMetodos::Llamar(const char* verbo, const std::string& ruta, const std::string& cuerpo,
                                         const std::string& sesion) const {
  const std::string target = std::string(kDefaultRestContext) + kClaseMetodos + "/" + ruta;
  const std::string pragma = sesion.empty() ? std::string() : "dssession=" + sesion;
  const RestAnswer a = despachador_->Handle({verbo, target, pragma, cuerpo, nullptr, direccion_});
  TRespuestaMetodo r;
  r.estado = a.status;
  r.tipo = a.content_type;
  // The content starts at body_from, so whatever precedes it in the buffer is dropped.
  r.bruto = a.body.substr(a.body_from);
  // Parsed only when the type is exactly this text; otherwise `cuerpo` stays null and the bytes
  // are in `bruto`.
  if (r.tipo == "application/json") r.cuerpo = nlohmann::ordered_json::parse(r.bruto);
  r.sesion = std::string(SessionIdFromPragma(a.pragma));
  return r;
}

TRespuestaMetodo TClienteMetodos::Get(const std::string& metodo, const std::vector<std::string>& url,
                                      const std::string& sesion) const {
  return Llamar("GET", metodo + "/" + Segmentos(url), "", sesion);
}

TRespuestaMetodo TClienteMetodos::Post(const std::string& metodo, const nlohmann::ordered_json& cuerpo,
                                       const std::string& sesion, const std::vector<std::string>& url) const {
  return Llamar("POST", "%22" + metodo + "%22/" + Segmentos(url), cuerpo.dump(), sesion);
}

std::shared_ptr<RemoteSession> TClienteMetodos::Sesion(const std::string& id) const { return sesiones_->Use(id); }
