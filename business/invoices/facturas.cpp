#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/factura_tpv.h"

TFacturaSalidaAlmacen::TFacturaSalidaAlmacen() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TFacturaSalidaAlmacen");
}

TFacturaSalidaRectificativa::TFacturaSalidaRectificativa() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TFacturaSalidaRectificativa");
}

TFacturaTPV::TFacturaTPV() {
  Datos().Tipo = kTipoDocumento;
  SetClassName("TFacturaTPV");
  CrearLineas();
  CrearFormasPago();
}

TFacturaEntradaAlmacen::TFacturaEntradaAlmacen() { SetClassName("TFacturaEntradaAlmacen"); }
