// The sales invoice's instalments made, written and its advances loaded
// (vencimientos_factura_plantillas.h over the receivable side): the customer is
// charged the instalments and credited what the advances settle.
#include <memory>

#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/vencimientos_factura_plantillas.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "platform/db/ibx.h"

std::string TFacturaSalidaAlmacen::ConceptoVencimiento(int numero) const {
  return ConceptoVencimientoFactura(GetSerie().Datos().Rectificativa ? "Vto. Fra/Rect. " : "Vto. Fra. ",
                                    GetSerie().Datos().Serie, Datos().Numero, numero);
}

int TFacturaSalidaAlmacen::CargarAnticipos(TIBQuery& query) {
  TFacturaSalidaAlmacen* const una[] = {this};
  CargarAnticiposPagina(query, una);
  return NumAnticipos();
}

int TFacturaSalidaAlmacen::GuardarVencimientos(TIBSQL& sql, bool actualizarCliente) {
  const TImportesVencimientos importes = GuardarVencimientosFactura(*this, kVencimientosCobro, sql);
  // Added to what is stored, so that another document of the customer saved
  // meanwhile keeps its amounts.
  if (actualizarCliente) GetCliente().SumarDebeHaber(sql, importes.cargado, importes.liquidado);
  return importes.filas;
}

template class TFacturaConVencimientos<TFacturaSalidaAlmacen, kVencimientosCobro>;
