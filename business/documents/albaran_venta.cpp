#include "business/documents/albaran_venta.h"

TAlbaranVenta::TAlbaranVenta() {
  SetTipo(10);
  SetClassName("TAlbaranVenta");
  SetAfectaStock(true);
  SetEsAlbaran(true);
  SetCobrado(false);
  CrearFicheros("FICHERO_SALIDAALMACEN");
}
