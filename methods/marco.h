// The frame of the remote methods: one registration per method, next to its body,
// and everything every method does around its work done once here.
//
//   void GetVendedoresJSON(TLlamada& c, TListaJSON& lista, std::string vendedores) { … }
//   r.Registrar<GetVendedoresJSON>("GetVendedoresJSON", {"vendedores"},
//                                  {.acceso = TAcceso::Lectura, .errorLog = "Error exportando vendedores: "});
//
// The body is `void (TLlamada&, R& resultado, inputs…)`. The wire kinds of the
// inputs and of the result come from its signature (entradas.h); the registration
// names the inputs, and a count that does not match the body fails to build. The
// declaration the clients see is: the login object "JSONLogin" first for a read,
// the named inputs, then the output text "error" (unless the method has none),
// then the result.
//
// For each call the frame:
//  - converts the inputs before anything else (a text that is not an integer, a
//    filter object without a key its method reads): such a failure is the
//    framework's error reply, before any session or log line;
//  - installs the server's clock (TTavenorServerData::Reloj) as the calling
//    thread's clock (RelojActual) for the rest of the call;
//  - empties `error` and starts the result at its kind's empty value;
//  - for a read or a write, binds the session object (a read may restore an expired
//    login from its login object, a write needs a live session) and, when it
//    cannot, answers "Usuario no válido" with the log line "Usuario no válido.
//    Sesión expirada." (level 0, no user or database) and the empty result;
//  - for a write, runs the body in the session's main transaction, committed when
//    the body returns and rolled back when it raises; with `transaccionAux` the
//    same for the auxiliary transaction (TLlamada::ConsultaAux, SentenciaAux), so that a body can
//    load objects there while a list stays open on the main one. A commit that
//    fails is the call's failure (below), and the answer is the result's empty
//    value (-1 for a save), never what the body set;
//  - once the body returned and its writes are committed (a read's transaction
//    ended), runs the actions the body handed over (TLlamada::TrasConfirmar);
//  - when the body raises and the registration names its log prefix: `error` gets
//    the message the client sees (TextoError: the exception's, or for a lock
//    conflict kTextoConflictoDeBloqueo), one log line records prefix (or the one
//    the body set, TLlamada::SetPrefijoError) and the exception's message at the
//    registration's level, and the result keeps what the body had put in it.
//    Without a prefix the exception is the framework's error reply.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "methods/entradas.h"
#include "methods/llamada.h"
#include "platform/remote/method_table.h"

class TTavenorServerData;

enum class TAcceso {
  Libre,      // no session object
  Lectura,    // a session from the remote session's keys or the login object
  Escritura,  // a live session and the main transaction
};

struct TMarco {
  TAcceso acceso = TAcceso::Libre;
  bool configAlmacen = false;  // the session loads the company's options
  bool configFile = false;     // and the terminal configuration
  bool transaccionAux = false;  // the body works on the auxiliary transaction too
  bool salidaError = true;     // the output text "error" after the inputs
  // "error" declared `var`: the clients also send a value for it (one more input,
  // ignored: the frame empties it) and read it back among the outputs.
  bool errorVar = false;
  // Answered by the front end's own threads, never waiting on a database: only
  // for methods that touch no database (RemoteMethod::immediate).
  bool inmediato = false;
  // A key of the JSON input whose value is a file in Base64, which the body's
  // reader decodes as it reads it (TFiltroDatos::Decodificado).
  const char* claveBase64 = nullptr;
  // The failure's log line: this prefix and the message, at `nivelError`, with the
  // session's user and database (or those given here for a method without one).
  const char* errorLog = nullptr;
  TNivelLog nivelError = TNivelLog::Excepcion;
  // A failure whose exception carries no message: this text alone in `error` and
  // in the log line ("Error no capturado guardando pedido"); null keeps them empty.
  const char* errorSinMensaje = nullptr;
  const char* usuarioLog = "";
  const char* bdLog = "";
  // Whose name the lines of a method with a session carry: the session's, or
  // `usuarioLog`/`bdLog` on every line or on the failure line only.
  enum class TIdentidadLog { Sesion, Registro, RegistroEnFallo };
  TIdentidadLog identidadLog = TIdentidadLog::Sesion;
};

// A save refused because what it builds does not fit the request memory: by
// itself, or now beside the other requests.
inline constexpr const char* kTextoDocumentoDemasiadoGrande =
    "El documento es demasiado grande: necesita más memoria de la que el servidor da a una petición.";
inline constexpr const char* kTextoSinMemoriaLibre =
    "El servidor no tiene memoria libre para esta operación ahora. Vuelva a intentarlo más tarde.";

// The text a client gets in `error` for an exception of a method body.
std::string TextoError(const std::exception& e);

// Runs `cuerpo` in the frame for one call; `error` is null for a method without
// the output text. False when the result the body set must not stand: the body
// returned but its commit failed (the answer is then the result's empty value).
bool EjecutarEnMarco(const TMarco& marco, TTavenorServerData& datos, RemoteCall& call, std::string* error,
                     const std::function<void(TLlamada&)>& cuerpo);

namespace marco_detail {

template <class F>
struct TFirma;
template <class R, class... A>
struct TFirma<void (*)(TLlamada&, R&, A...)> {
  using Resultado = R;
  using Entradas = std::tuple<std::decay_t<A>...>;
  static constexpr std::size_t kEntradas = sizeof...(A);
};

// The inputs of a call, converted in declaration order.
template <class Entradas, std::size_t... I>
Entradas Leer(const RemoteCall& call, std::size_t primera, std::index_sequence<I...>) {
  return Entradas{entradas_detail::TTipoEntrada<std::tuple_element_t<I, Entradas>>::Leer(call, primera + I)...};
}

}  // namespace marco_detail

class TRegistroMetodos {
 public:
  TRegistroMetodos(MethodTable& tabla, TTavenorServerData& datos) : FTabla(tabla), FDatos(datos) {}

  template <auto Cuerpo, std::size_t N>
  void Registrar(std::string nombre, const char* const (&entradas)[N], TMarco marco) {
    static_assert(N == marco_detail::TFirma<decltype(Cuerpo)>::kEntradas,
                  "the inputs named do not match the parameters of the method's body");
    RegistrarCon<Cuerpo>(std::move(nombre), std::vector<const char*>(entradas, entradas + N), marco);
  }
  template <auto Cuerpo>
  void Registrar(std::string nombre, TMarco marco) {
    static_assert(marco_detail::TFirma<decltype(Cuerpo)>::kEntradas == 0,
                  "the inputs named do not match the parameters of the method's body");
    RegistrarCon<Cuerpo>(std::move(nombre), {}, marco);
  }

 private:
  template <auto Cuerpo>
  void RegistrarCon(std::string nombre, const std::vector<const char*>& nombres, TMarco marco) {
    using F = marco_detail::TFirma<decltype(Cuerpo)>;
    using R = typename F::Resultado;
    using E = typename F::Entradas;
    const std::size_t primera = marco.acceso == TAcceso::Lectura ? 1 : 0;
    std::vector<RemoteParam> parametros;
    if (primera) parametros.push_back({"JSONLogin", ParamKind::JsonObject});
    AnadirEntradas<E>(parametros, nombres, std::make_index_sequence<F::kEntradas>{});
    if (marco.salidaError) parametros.push_back({"error", marco.errorVar ? ParamKind::VarText : ParamKind::OutText});
    const std::size_t salida = parametros.size() - 1;
    TTavenorServerData* datos = &FDatos;
    Agregar(std::move(nombre), std::move(parametros), entradas_detail::TipoResultado<R>(), marco,
            [datos, marco, primera, salida](RemoteCall& call) {
              E entradas = marco_detail::Leer<E>(call, primera, std::make_index_sequence<F::kEntradas>{});
              R resultado{};
              // A list may be written where its answer goes out (the dispatcher's call).
              if constexpr (std::is_same_v<R, TListaJSON>)
                if (call.ListRoom() > 0) resultado.Enlazar(call.ListText(), call.ListRoom());
              std::string error;
              if (!EjecutarEnMarco(marco, *datos, call, marco.salidaError ? &error : nullptr, [&](TLlamada& llamada) {
                    std::apply([&](auto&... e) { Cuerpo(llamada, resultado, std::move(e)...); }, entradas);
                  }))
                resultado = R{};
              if (marco.salidaError) call.SetOutput(salida, std::move(error));
              if constexpr (std::is_base_of_v<nlohmann::ordered_json, R>) {
                return static_cast<nlohmann::ordered_json&&>(resultado);
              } else if constexpr (std::is_same_v<R, TFlujo>) {
                if (resultado.bytes) call.SetStream(std::move(*resultado.bytes));
                return nlohmann::ordered_json();
              } else if constexpr (std::is_same_v<R, TNumeroGuardado>) {
                return nlohmann::ordered_json(resultado.valor);
              } else {
                return nlohmann::ordered_json(resultado);
              }
            });
  }

  template <class E, std::size_t... I>
  static void AnadirEntradas(std::vector<RemoteParam>& parametros, const std::vector<const char*>& nombres,
                             std::index_sequence<I...>) {
    (parametros.push_back({nombres[I], entradas_detail::TTipoEntrada<std::tuple_element_t<I, E>>::kTipo}), ...);
  }

  void Agregar(std::string nombre, std::vector<RemoteParam> parametros, ResultKind resultado, const TMarco& marco,
               std::function<nlohmann::ordered_json(RemoteCall&)> handler);

  MethodTable& FTabla;
  TTavenorServerData& FDatos;
};
