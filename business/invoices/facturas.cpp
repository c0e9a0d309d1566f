#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/factura_tpv.h"

TFacturaSalidaAlmacen::TFacturaSalidaAlmacen() {
  SetTipo(kTipoDocumento);
  SetClassName("TFacturaSalidaAlmacen");
}

TFacturaSalidaRectificativa::TFacturaSalidaRectificativa() {
  SetTipo(kTipoDocumento);
  SetClassName("TFacturaSalidaRectificativa");
}

TFacturaTPV::TFacturaTPV() {
  SetTipo(kTipoDocumento);
  SetClassName("TFacturaTPV");
  CrearFormasPago();
}

TFacturaEntradaAlmacen::TFacturaEntradaAlmacen() { SetClassName("TFacturaEntradaAlmacen"); }
