// The small vocabulary the method families use to register their methods: each
// handler gets a fresh server-methods instance for its call.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "methods/server_methods.h"
#include "platform/remote/method_table.h"
#include "platform/remote/remote_call.h"

enum class TSesion { NoNecesaria, Necesaria };

inline RemoteParam Texto(std::string nombre) { return {std::move(nombre), ParamKind::Text}; }
inline RemoteParam Entero(std::string nombre) { return {std::move(nombre), ParamKind::Integer}; }
inline RemoteParam Logico(std::string nombre) { return {std::move(nombre), ParamKind::Boolean}; }
inline RemoteParam Objeto(std::string nombre) { return {std::move(nombre), ParamKind::JsonObject}; }
inline RemoteParam Salida(std::string nombre) { return {std::move(nombre), ParamKind::OutText}; }

// Runs `metodo` with the output text parameter at `indice` and stores what it
// wrote there; returns the method's result.
template <class F>
nlohmann::ordered_json ConError(RemoteCall& call, std::size_t indice, F&& metodo) {
  std::string error;
  nlohmann::ordered_json resultado = metodo(error);
  call.SetOutput(indice, std::move(error));
  return resultado;
}

class TRegistroMetodos {
 public:
  using Handler = std::function<nlohmann::ordered_json(THolvaneTavenorServerMethods&, RemoteCall&)>;

  TRegistroMetodos(MethodTable& tabla, TTavenorServerData& datos) : FTabla(tabla), FDatos(datos) {}

  // `inmediato`: the method answers from memory, never waiting on a database
  // (RemoteMethod::immediate).
  void Metodo(std::string nombre, std::vector<RemoteParam> parametros, ResultKind resultado, TSesion sesion,
              Handler handler, bool inmediato = false) {
    TTavenorServerData* datos = &FDatos;
    FTabla.Add({std::move(nombre), std::move(parametros), resultado, sesion == TSesion::Necesaria,
                [datos, handler = std::move(handler)](RemoteCall& call) {
                  THolvaneTavenorServerMethods metodos(*datos);
                  return handler(metodos, call);
                },
                inmediato});
  }

 private:
  MethodTable& FTabla;
  TTavenorServerData& FDatos;
};

// One registration function per family.
void RegistrarMetodosSistema(TRegistroMetodos& registro);
void RegistrarMetodosLogin(TRegistroMetodos& registro);
void RegistrarMetodosVendedores(TRegistroMetodos& registro);
