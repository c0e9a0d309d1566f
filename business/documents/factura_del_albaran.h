// The invoice that holds a delivery note (the note's GetFactura) as the note's
// header shows it: its series, number and date. The invoices area, above the
// documents, defines the readers (factura_salida_almacen_lectura.cpp,
// factura_entrada_almacen.cpp), so a note needs nothing of the invoices' classes.
#pragma once

#include <cstdint>

#include "platform/rtl/datetime.h"

class TFacturaEntradaAlmacen;
class TFacturaSalidaAlmacen;

struct TFacturaDelAlbaran {
  std::int32_t serie = 0;
  std::int32_t numero = 0;
  TDateTime fecha = 0;
};

// A sales invoice's series, number and closing date.
TFacturaDelAlbaran FacturaDelAlbaran(const TFacturaSalidaAlmacen& factura);
// A purchase invoice's series, number and date.
TFacturaDelAlbaran FacturaDelAlbaran(const TFacturaEntradaAlmacen& factura);
