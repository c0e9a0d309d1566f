#include "json/vendedor_json.h"

#include <array>

#include <nlohmann/json.hpp>

#include "platform/db/ib_statement.h"

namespace {

using T = TTipoValorJSON;

constexpr TClaveVendedor Dato(std::string_view clave, std::string_view columna, T tipo) {
  return {{clave, columna, tipo}};
}
constexpr TClaveVendedor Derecho(std::string_view clave, std::string_view columna, std::string_view permiso,
                                 std::string_view alias, T tipo = T::EnteroTexto) {
  return {{clave, columna, tipo}, permiso, alias};
}

constexpr std::array kClaves = {
    Dato("vendedor_", "VENDEDOR_", T::Texto),
    Dato("nombre", "NOMBRE", T::Texto),
    Dato("nombre_completo", "NOMBRE_COMPLETO", T::Texto),
    Dato("comision", "COMISION", T::Decimal),
    Dato("login", "LOGIN", T::Texto),
    TClaveVendedor{{"pass", "PASS", T::Texto}, {}, {}, true},
    Dato("departamento", "DEPARTAMENTO_", T::Texto),
    Dato("aviso_acciones", "AVISO_ACCIONES", T::Texto),
    Dato("aviso_antelacion_min", "AVISO_ANTELACION_MIN", T::EnteroTexto),
    Dato("google_calendar_id", "GOOGLE_CALENDAR_ID", T::Texto),
    Derecho("particulos", "PARTICULOS", "ARTICULO", "p_articulos"),
    Derecho("pcostes", "PCOSTES", "COSTE", "p_costes"),
    Derecho("pclientes", "PCLIENTES", "CLIENTE", "p_clientes"),
    Derecho("pdocsventa", "PDOCSVENTA", "DOC_VENTA", "p_docsventa"),
    Derecho("pdocsstock", "PDOCSSTOCK", "DOC_STOCK", "p_docsstock"),
    Derecho("pvencimientos", "PVENCIMIENTOS", "VENCIM", "p_vencimientos"),
    Derecho("ptarifascliente", "PTARIFASCLIENTE", "TARIFA_CLI", "p_tarifascliente"),
    Derecho("plineasnegativas", "PLINEASNEGATIVAS", "LIN_NEGAT", "p_lineasnegativas"),
    Derecho("pcuotas", "PCUOTAS", "CUOT_CONT", "p_cuotas"),
    Derecho("pcerm", "PCERM", "CRM", "p_cerm"),
    Derecho("pacc_all", "PACC_ALL", "ACC_ALL", "p_acc_all"),
    Derecho("pacc_dpto", "PACC_DPTO", "ACC_DPTO", "p_acc_dpto"),
    Derecho("pacc", "PACC", "ACC", "p_acc"),
    Derecho("pacc_validar", "PACC_VALIDAR", "ACC_VALIDA", "p_acc_validar"),
    Derecho("prep_orden", "PORDENREP", "ORDEN_REP", "p_ordenrep"),
    Derecho("prep_trabajo", "PTRABAJOS", "TRABAJ_REP", "p_trabajos"),
    Derecho("prep_objeto", "PAUTOMOVILES", "OBJETO_REP", "p_automoviles"),
    Dato("magnitud_1", "MAGNITUD_", T::Texto),
    Dato("magnitud_2", "MAGNITUD2_", T::Texto),
    Dato("coste_1", "COSTEMO", T::Decimal),
    Dato("coste_2", "COSTEMO_2", T::Decimal),
    Dato("tarifa_1", "TARIFAMO_1", T::Decimal),
    Dato("tarifa_2", "TARIFAMO_2", T::Decimal),
    Derecho("ppresupuesto", "PPRESUPUESTO", "PRE_VENTA", "p_presupuesto"),
    Derecho("ppedido", "PPEDIDO", "PED_VENTA", "p_pedido"),
    Derecho("palbaran", "PALBARAN", "ALB_VENTA", "p_albaran"),
    Derecho("pfactura", "PFACTURA", "FAC_VENTA", "p_factura"),
    Derecho("ptransferencia", "PTRANSFERENCIA", "TRS_STOCK", "p_transf_stock"),
    Derecho("pinventario", "PINVENTARIO", "INV_STOCK", "p_invent_stock"),
    Derecho("pfabricacion", "PFABRICACION", "FAB_STOCK", "p_fabricacion"),
    Derecho("pproceso", "PPROCESO", "PROCESO", "p_proceso"),
    Derecho("pfichero", "PFICHERO", "FICH_DOCS", "p_fichero"),
    Derecho("pupdates", "PUPDATES", "ACTUALIZAR", "p_updates", T::Entero),
    Dato("repartidor", "REPARTIDOR", T::EnteroTexto),
};

}  // namespace

std::span<const TClaveVendedor> ClavesVendedor() { return kClaves; }

nlohmann::ordered_json VendedorDerechosToJSON(TIBCustomStatement& fila, const TCifrarPass& cifrar) {
  nlohmann::ordered_json vendedor = nlohmann::ordered_json::object();
  for (const TClaveVendedor& c : kClaves) {
    const TField& campo = fila.FieldByName(c.clave.columna);
    vendedor[std::string(c.clave.clave)] = c.cifrada ? nlohmann::ordered_json(cifrar(campo.AsString()))
                                                      : ValorJSON(campo, c.clave.tipo);
  }
  return vendedor;
}
