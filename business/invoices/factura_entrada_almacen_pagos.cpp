// The purchase invoice's instalments made, written and its advances loaded
// (vencimientos_factura_plantillas.h over the payable side): the supplier is
// credited the instalments and debited what the advances settle.
#include <memory>

#include "business/documents/albaran_compra.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/vencimientos_factura_plantillas.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/proveedor.h"
#include "platform/db/ibx.h"

std::string TFacturaEntradaAlmacen::ConceptoVencimiento(int numero) const {
  return ConceptoVencimientoFactura("Vto. Fra. ", GetSerie().Datos().Serie, Datos().Numero, numero);
}

int TFacturaEntradaAlmacen::GuardarVencimientos(TIBSQL& sql) {
  const TImportesVencimientos importes = GuardarVencimientosFactura(*this, kVencimientosPago, sql);
  // Added to what is stored, so that another document of the supplier saved
  // meanwhile keeps its amounts.
  GetProveedor().SumarDebeHaber(sql, importes.liquidado, importes.cargado);
  return importes.filas;
}

int TFacturaEntradaAlmacen::CargarAnticipos(TIBQuery& query) {
  TFacturaEntradaAlmacen* const una[] = {this};
  return CargarAnticiposPagina(query, una);
}

TVtoAnticipoPago& TFacturaEntradaAlmacen::AgregarAnticipo(std::unique_ptr<TVtoAnticipoPago> anticipo) {
  return Anticipos().Agregar(std::move(anticipo));
}

template class TFacturaConVencimientos<TFacturaEntradaAlmacen, kVencimientosPago>;
