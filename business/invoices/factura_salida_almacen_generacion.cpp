// The sales invoice's instalments made from its delivery notes
// (vencimientos_factura_plantillas.h over the receivable side).
#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/vencimientos_factura_plantillas.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"

// Hands the invoice itself to the shared instalment template with the receivable side's constants.
// An instalment's text is built from the series, the invoice number and the instalment's own
// number, with its own prefix when the series is marked corrective.
std::string TFacturaSalidaAlmacen::ConceptoVencimiento(int numero) const {
  return ConceptoVencimientoFactura(GetSerie().Datos().Rectificativa ? "Vto. Fra/Rect. " : "Vto. Fra. ",
                                    GetSerie().Datos().Serie, Datos().Numero, numero);
}

int TFacturaSalidaAlmacen::GenerarVencimientos(TIBQuery& query, bool agrupar) {
  return GenerarVencimientosFactura(*this, kVencimientosCobro, query, agrupar);
}
