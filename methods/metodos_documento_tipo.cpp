// One document chosen by kind, series and number, as the mapper of its kind
// writes it: a sales quote, order or delivery note, a production report or a
// repair order. A document that does not exist is an answer ({"ERROR": true}),
// not a failure; a kind the method does not serve answers {}.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/production/orden_reparacion.h"
#include "business/production/parte_fabricacion.h"
#include "json/albaran_json.h"
#include "json/orden_reparacion_json.h"
#include "json/pedido_json.h"
#include "json/presupuesto_json.h"
#include "json/produccion_json.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "service/session_data.h"

namespace {

struct TTextosDocumento {
  const char* exportado;
  const char* noExiste;
};

// Loads the document of kind T with the key on `query` and answers it through
// `aJSON`, or {"ERROR": true}; returns the text the success line begins with.
template <class T, class F>
const char* Exportar(TObjetoJSON& objeto, TIBQuery& query, std::int32_t serie, std::int32_t numero,
                     const TTextosDocumento& textos, F aJSON) {
  T documento;
  documento.GetSerie().Datos().Serie = serie;
  documento.Datos().Numero = numero;
  if (documento.Consultar(query) == 0) {
    objeto["ERROR"] = true;
    return textos.noExiste;
  }
  objeto = aJSON(documento);
  return textos.exportado;
}

void GetDocumentoSAJSON(TLlamada& c, TObjetoJSON& objeto, std::int32_t tipo, std::int32_t serie,
                        std::int32_t numero) {
  const std::string clave = std::to_string(serie) + "/" + std::to_string(numero);
  c.SetPrefijoError("Error " + clave + ": ");
  TIBQuery& aux = c.ConsultaAux();
  const char* texto = nullptr;
  switch (tipo) {
    case 8:
      texto = Exportar<TPresupuesto>(objeto, aux, serie, numero,
                                     {"Exportado el presupuesto ", "No existe el presupuesto "},
                                     [&](TPresupuesto& d) { return PresupuestoToJSON(d, aux); });
      break;
    case 9:
      texto = Exportar<TPedidoCliente>(objeto, aux, serie, numero, {"Exportado el pedido ", "No existe el pedido "},
                                       [&](TPedidoCliente& d) { return PedidoToJSON(d, aux); });
      break;
    case 10:
      texto = Exportar<TAlbaranVenta>(objeto, aux, serie, numero, {"Exportado el albarán ", "No existe el albarán "},
                                      [&](TAlbaranVenta& d) { return AlbaranToJSON(d, aux); });
      break;
    case 22:
    case 92:
      texto = Exportar<TParteFabricacion>(
          objeto, aux, serie, numero, {"Exportado el parte de fabricación ", "No existe el parte de fabricación "},
          [](const TParteFabricacion& d) { return ParteFabricacionToJSON(d); });
      break;
    case 24:
    case 73:
      texto = Exportar<TOrdenReparacion>(
          objeto, c.Consulta(), serie, numero,
          {"Exportada la orden de reparación ", "No existe la orden de reparación "},
          [&](TOrdenReparacion& d) { return OrdenReparacionToJSON(d, c.Consulta()); });
      break;
    default:
      return;
  }
  c.Log(TNivelLog::Correcto, texto + clave);
}

}  // namespace

void RegistrarMetodosDocumentoTipo(TRegistroMetodos& r) {
  r.Registrar<GetDocumentoSAJSON>("GetDocumentoSAJSON", {"iTipo", "iSerie", "iDocumento"},
                                  {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
                                   .errorLog = "Error "});
}
