// The repair shop's master data on the handheld clients: a customer's repair
// objects (vehicles) with their save and update, and the catalogues a repair
// order refers to (jobs, machines and other cost items, order states), each
// catalogue whole in one answer in the order the database returns it.
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "business/parties/automovil.h"
#include "business/parties/cliente.h"
#include "business/parties/subcuenta.h"
#include "json/claves_json.h"
#include "json/orden_reparacion_json.h"
#include "json/registro_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/number_text.h"
#include "service/session_data.h"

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

// --- Repair objects ----------------------------------------------------------------------

void GetObjetosReparacionClienteJSON(TLlamada& c, TListaJSON& lista, std::int32_t numero) {
  const std::string n = std::to_string(numero);
  c.SetPrefijoError("Error exportando objetos de reparación del cliente " + n + " : ");
  TIBQuery& query = c.Consulta();
  TCliente cliente;
  cliente.Datos().Cliente = numero;
  if (cliente.Consultar(query) > 0) {
    cliente.CargarAutomoviles(query);  // by sub-account
    for (const auto& objeto : cliente.Automoviles()) {
      objeto->NumeroCliente() = numero;
      lista.push_back(ObjetoReparacionToJSON(*objeto));
    }
  }
  c.Log(TNivelLog::Correcto, "Exportados " + std::to_string(lista.size()) + " objetos del cliente " + n);
}

// What a save or an update of an object checks before the object: the customer
// and the sub-account the record names, and its code.
struct TDuenoObjeto {
  TCliente cliente;
  std::int32_t subcuenta = -1;  // -1 when the record names none
  std::string codigo;
};

void LeerDueno(TLlamada& c, const nlohmann::ordered_json& json, TDuenoObjeto& d) {
  TIBQuery& query = c.Consulta();
  const std::int32_t cliente = StrToInt(claves_json::Requerida(json, "cliente_"));
  d.cliente.Datos().Cliente = cliente;
  if (d.cliente.Consultar(query) == 0)
    throw std::runtime_error("El cliente " + std::to_string(cliente) + " no existe");
  if (json.contains("subcuenta_")) d.subcuenta = StrToInt(claves_json::Requerida(json, "subcuenta_"));
  if (d.subcuenta > 0) {
    TSubcuenta subcuenta;
    subcuenta.NumeroCliente() = cliente;
    subcuenta.Datos().Numero = d.subcuenta;
    if (subcuenta.Consultar(query) == 0)
      throw std::runtime_error("La subcuenta " + std::to_string(d.subcuenta) + " del cliente " +
                               std::to_string(cliente) + " no existe");
  }
  d.codigo = claves_json::Requerida(json, "objeto_");
}

// A new object of the record's owner, inserted; then its line and notice.
void InsertarObjeto(TLlamada& c, std::string& resultado, const nlohmann::ordered_json& json, const TDuenoObjeto& d) {
  TAutomovil objeto;
  objeto.AsignarDueno(d.cliente.Datos().Cliente, d.subcuenta);
  objeto.Datos().Matricula = d.codigo;
  JSONToObjetoReparacion(json, objeto);
  objeto.Insertar(c.Sentencia());
  resultado = d.codigo;
  const std::string delCliente = d.codigo + " del cliente " + std::to_string(d.cliente.Datos().Cliente);
  TrasGuardarCliente(c, "Guardado nuevo objeto " + delCliente, "Guardado nuevo objeto de reparación " + delCliente,
                     d.cliente);
}

void SaveObjetoReparacionJSON(TLlamada& c, std::string& resultado, TObjetoEntrada json) {
  TDuenoObjeto d;
  LeerDueno(c, *json, d);
  TAutomovil guardado;
  guardado.Datos().Matricula = d.codigo;
  if (guardado.Consultar(c.Consulta()) > 0) {
    const std::int32_t otro = guardado.GetSubcuenta() ? guardado.GetSubcuenta()->NumeroCliente() : guardado.NumeroCliente();
    throw std::runtime_error("El objeto de código " + d.codigo + " ya existe en el cliente " + std::to_string(otro) +
                             ". No se ha guardado.");
  }
  InsertarObjeto(c, resultado, *json, d);
}

// A stored object is locked, then loaded in the call's transaction, so that the
// columns the record does not carry keep what the ERP stored; it is bound to the
// owner the record names and that was checked.
void UpdateObjetoReparacionJSON(TLlamada& c, std::string& resultado, TObjetoEntrada json) {
  TDuenoObjeto d;
  LeerDueno(c, *json, d);
  TAutomovil objeto;
  objeto.Datos().Matricula = d.codigo;
  if (objeto.Bloquear(c.Consulta()) == 0) return InsertarObjeto(c, resultado, *json, d);
  objeto.ExigirLecturaCompleta();
  objeto.AsignarDueno(d.cliente.Datos().Cliente, d.subcuenta);
  JSONToObjetoReparacion(*json, objeto);
  objeto.Modificar(c.Sentencia());
  resultado = d.codigo;
  const std::string delCliente = d.codigo + " del cliente " + std::to_string(d.cliente.Datos().Cliente);
  TrasGuardarCliente(c, "Actualizado correctamente el objeto " + delCliente,
                     "Actualizado el objeto de reparación " + delCliente, d.cliente);
}

// The six methods take `error` in and out: clients send a value for it or none.
constexpr TMarco Lectura(const char* errorLog) {
  return {.acceso = TAcceso::Lectura, .errorVar = true, .errorLog = errorLog};
}

}  // namespace

void RegistrarMetodosTaller(TRegistroMetodos& r) {
  r.Registrar<GetObjetosReparacionClienteJSON>(
      "GetObjetosReparacionClienteJSON", {"cliente_"},
      Lectura("Error exportando objetos de reparación del cliente "));
  r.Registrar<SaveObjetoReparacionJSON>("SaveObjetoReparacionJSON", {"JSONObjetoReparacion"},
                                        {.acceso = TAcceso::Escritura, .errorVar = true,
                                         .errorLog = "Error guardando objeto de reparación: "});
  r.Registrar<UpdateObjetoReparacionJSON>("UpdateObjetoReparacionJSON", {"JSONObjetoReparacion"},
                                          {.acceso = TAcceso::Escritura, .errorVar = true,
                                           .errorLog = "Error actualizando objeto de reparación: "});
  r.Registrar<GetTrabajosReparacionJSON>("GetTrabajosReparacionJSON",
                                         Lectura("Error exportando trabajos de reparación: "));
  r.Registrar<GetMaquinasItemsVariosJSON>("GetMaquinasItemsVariosJSON",
                                          Lectura("Error exportando maquinas e items varios: "));
  r.Registrar<GetEstadosReparacionJSON>("GetEstadosReparacionJSON",
                                        Lectura("Error exportando estados de reparación: "));
}
