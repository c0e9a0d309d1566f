// The repair shop's master data on the handheld clients: the catalogues a repair
// order refers to (jobs, machines and other cost items, order states), each whole
// in one answer in the order the database returns it.
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "json/registro_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/server_methods.h"

namespace {

using T = TTipoValorJSON;
using Json = nlohmann::ordered_json;

const TFormatoJSON& FormatoTrabajo() {
  static const TFormatoJSON f({{"trabajo_", "TRABAJO_"},
                               {"descripcion", "DESCRIPCION"},
                               {"articulo_", "ARTICULO_"},
                               {"observaciones", "OBSERVACIONES"},
                               {"activo", "ACTIVO"}});
  return f;
}

// A machine's or another item's row: "tipo_" is the cost-line kind (from the
// call), `id` its code column; an item has no observations of its own (empty
// `observaciones`: from the call).
TFormatoJSON FormatoCoste(const char* id, const char* observaciones) {
  return TFormatoJSON({{"tipo_", ""},
                       {"id_", id},
                       {"descripcion", "DESCRIPCION"},
                       {"magnitud_", "MAGNITUD_"},
                       {"coste", "COSTE", T::Decimal},
                       {"observaciones", observaciones},
                       {"tarifa", "TARIFA", T::Decimal}});
}
const TFormatoJSON& FormatoMaquina() {
  static const TFormatoJSON f = FormatoCoste("MAQUINA_", "OBSERVACIONES");
  return f;
}
const TFormatoJSON& FormatoItemVarios() {
  static const TFormatoJSON f = FormatoCoste("ITEMPROCESOVARIOS_", "");
  return f;
}

const TFormatoJSON& FormatoEstado() {
  static const TFormatoJSON f({{"estado_", "ESTADO_"},
                               {"descripcion", "DESCRIPCION"},
                               {"observaciones", "OBSERVACIONES"},
                               {"color", "COLOR", T::ColorRGB},
                               {"color_fuente", "COLOR_FUENTE", T::ColorRGB}});
  return f;
}

void ExportarTabla(TLlamada& c, TListaJSON& lista, const TFormatoJSON& formato, const char* tabla,
                   const Json* deLlamada = nullptr) {
  Exportar(c, TConsulta("SELECT " + formato.ListaSelect() + " FROM " + tabla), formato, lista, deLlamada);
}

void GetTrabajosReparacionJSON(TLlamada& c, TListaJSON& lista) {
  ExportarTabla(c, lista, FormatoTrabajo(), "TRABAJO_REPARACION");
  c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " trabajos de reparación.");
}

void GetMaquinasItemsVariosJSON(TLlamada& c, TListaJSON& lista) {
  static const Json maquina = {{"tipo_", "3"}};
  static const Json item = {{"tipo_", "4"}, {"observaciones", ""}};
  ExportarTabla(c, lista, FormatoMaquina(), "MAQUINA", &maquina);
  ExportarTabla(c, lista, FormatoItemVarios(), "ITEMPROCESOVARIOS", &item);
  c.Log(TNivelLog::Correcto, "Exportadas " + std::to_string(lista.size()) + " maquinas e items varios.");
}

void GetEstadosReparacionJSON(TLlamada& c, TListaJSON& lista) {
  ExportarTabla(c, lista, FormatoEstado(), "ORDEN_REPARACION_ESTADO");
  c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " estados de reparación.");
}

// The six methods take `error` in and out: clients send a value for it or none.
constexpr TMarco Lectura(const char* errorLog) {
  return {.acceso = TAcceso::Lectura, .errorVar = true, .errorLog = errorLog};
}

}  // namespace

void RegistrarMetodosTaller(TRegistroMetodos& r) {
  r.Registrar<GetTrabajosReparacionJSON>("GetTrabajosReparacionJSON",
                                         Lectura("Error exportando trabajos de reparación: "));
  r.Registrar<GetMaquinasItemsVariosJSON>("GetMaquinasItemsVariosJSON",
                                          Lectura("Error exportando maquinas e items varios: "));
  r.Registrar<GetEstadosReparacionJSON>("GetEstadosReparacionJSON",
                                        Lectura("Error exportando estados de reparación: "));
}
