// The seller list with the rights of each seller's profile.
#include <nlohmann/json.hpp>

#include "json/vendedor_json.h"
#include "methods/consulta_vendedores.h"
#include "methods/lista_codigos.h"
#include "methods/registro_metodos.h"
#include "methods/server_methods.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"
#include "service/log.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

nlohmann::ordered_json THolvaneTavenorServerMethods::GetVendedoresJSON(const nlohmann::ordered_json& jsonLogin,
                                                                       RemoteSession& sesionRemota,
                                                                       std::string vendedores,
                                                                       std::string& error) const {
  error.clear();
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  std::erase(vendedores, '^');
  TTavenorSessionData sesion(FDatos, &sesionRemota, false, false, &jsonLogin);
  if (sesion.Sesion == nullptr) {
    error = "Usuario no válido";
    EscribirLog(0, "", "", "Usuario no válido. Sesión expirada.");
    return lista;
  }
  try {
    const std::vector<std::string> codigos = SplitCommaText(vendedores);
    TIBQuery& q = sesion.IBQuery;
    ConsultaVendedores(q, codigos.size());
    AsignarFiltroCodigos(q, kParametroVendedor, codigos);
    q.Open();
    const TCifrarPass cifrar = [this](std::string_view pass) { return FDatos.Encriptar(pass, FDatos.Semilla()); };
    for (; !q.Eof(); q.Next()) lista.push_back(VendedorDerechosToJSON(q, cifrar));
    q.Close();
    EscribirLog(3, sesion.Login, sesion.BD, "Exportados " + IntToStr(static_cast<std::int64_t>(lista.size())) +
                                                " vendedores.");
  } catch (const std::exception& e) {
    error = e.what();
    EscribirLog(4, sesion.Login, sesion.BD, std::string("Error exportando vendedores: ") + e.what());
  }
  return lista;
}

void RegistrarMetodosVendedores(TRegistroMetodos& r) {
  using M = THolvaneTavenorServerMethods;
  r.Metodo("GetVendedoresJSON", {Objeto("JSONLogin"), Texto("vendedores"), Salida("error")}, ResultKind::JsonArray,
           TSesion::Necesaria, [](M& m, RemoteCall& c) {
             return ConError(c, 2, [&](std::string& e) { return m.GetVendedoresJSON(c.Json(0), c.Session(), c.Text(1), e); });
           });
}
