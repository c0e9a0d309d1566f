/*
 * Keeps the fixed table of seller rights and hands it out as a read-only view. A query built from
 * it can take the permission, join alias and result column from one entry, and the reply its JSON
 * key and type from the same entry.
 */
#include "business/users/derechos.h"

#include <array>

namespace {

// The names of a row cannot be derived from one another: ORDEN_REP has the alias p_ordenrep but
// the key prep_orden. A new row needs the size raised too, since an extra one does not compile and
// a missing one leaves an entry with empty names.
constexpr std::array<TDerecho, 27> kDerechos = {{
    {"ARTICULO", "PARTICULOS", "p_articulos", "particulos"},
    {"COSTE", "PCOSTES", "p_costes", "pcostes"},
    {"CLIENTE", "PCLIENTES", "p_clientes", "pclientes"},
    {"DOC_VENTA", "PDOCSVENTA", "p_docsventa", "pdocsventa"},
    {"DOC_STOCK", "PDOCSSTOCK", "p_docsstock", "pdocsstock"},
    {"VENCIM", "PVENCIMIENTOS", "p_vencimientos", "pvencimientos"},
    {"TARIFA_CLI", "PTARIFASCLIENTE", "p_tarifascliente", "ptarifascliente"},
    {"LIN_NEGAT", "PLINEASNEGATIVAS", "p_lineasnegativas", "plineasnegativas"},
    {"CUOT_CONT", "PCUOTAS", "p_cuotas", "pcuotas"},
    {"CRM", "PCERM", "p_cerm", "pcerm"},
    {"ACC_ALL", "PACC_ALL", "p_acc_all", "pacc_all"},
    {"ACC_DPTO", "PACC_DPTO", "p_acc_dpto", "pacc_dpto"},
    {"ACC", "PACC", "p_acc", "pacc"},
    {"ACC_VALIDA", "PACC_VALIDAR", "p_acc_validar", "pacc_validar"},
    {"ORDEN_REP", "PORDENREP", "p_ordenrep", "prep_orden"},
    {"TRABAJ_REP", "PTRABAJOS", "p_trabajos", "prep_trabajo"},
    {"OBJETO_REP", "PAUTOMOVILES", "p_automoviles", "prep_objeto"},
    {"PRE_VENTA", "PPRESUPUESTO", "p_presupuesto", "ppresupuesto"},
    {"PED_VENTA", "PPEDIDO", "p_pedido", "ppedido"},
    {"ALB_VENTA", "PALBARAN", "p_albaran", "palbaran"},
    {"FAC_VENTA", "PFACTURA", "p_factura", "pfactura"},
    {"TRS_STOCK", "PTRANSFERENCIA", "p_transf_stock", "ptransferencia"},
    {"INV_STOCK", "PINVENTARIO", "p_invent_stock", "pinventario"},
    {"FAB_STOCK", "PFABRICACION", "p_fabricacion", "pfabricacion"},
    {"PROCESO", "PPROCESO", "p_proceso", "pproceso"},
    {"FICH_DOCS", "PFICHERO", "p_fichero", "pfichero"},
    {"ACTUALIZAR", "PUPDATES", "p_updates", "pupdates", TTipoValorJSON::Entero},
}};

}  // namespace

// The span stays valid for the whole program because the array is static.
std::span<const TDerecho> DerechosVendedor() { return kDerechos; }
