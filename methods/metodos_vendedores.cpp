// The seller list with the rights of each seller's profile.
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "json/registro_json.h"
#include "json/vendedor_json.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/rtl/number_text.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

namespace {

// Takes its own copy of the text because the carets are erased in place: "3^,7^" becomes "3,7".
// The rows are then read one by one, so that each is written with the cipher function.
void GetVendedoresJSON(TLlamada& c, TListaJSON& lista, std::string vendedores) {
  std::erase(vendedores, '^');
  TIBSQL& filas = c.Sentencia();
  ConsultaVendedoresDerechos(vendedores).Ejecutar(filas);
  TTavenorServerData& datos = c.Datos();
  // Holds the session data by reference, which is enough because the function is used only inside
  // the loop below.
  const TCifrarJSON cifrar = [&datos](std::string_view pass) { return datos.Encriptar(pass, datos.Semilla()); };
  for (; !filas.Eof(); filas.Next()) lista.push_back(FormatoVendedorDerechos().DeFilaEscrita(filas, cifrar));
  // The statement belongs to the call and is only borrowed here, so it is closed once the last row
  // is read.
  filas.Close();
  c.Log(TNivelLog::Correcto, "Exportados " + IntToStr(static_cast<std::int64_t>(lista.size())) + " vendedores.");
}

}  // namespace

void RegistrarMetodosVendedores(TRegistroMetodos& r) {
  r.Registrar<GetVendedoresJSON>("GetVendedoresJSON", {"vendedores"},
                                 {.acceso = TAcceso::Lectura, .errorLog = "Error exportando vendedores: "});
}
