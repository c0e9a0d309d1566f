// TOpcionesCalculo: the ERP options of the call that a stock document's amounts
// follow. The document's creator fills them from the call's configuration
// (TConfigAlmacen: RedondearLineasVentas, NDecimales); the document holds them
// and its lines read them. Nothing of it is process-wide.
#pragma once

#include <cstdint>

struct TOpcionesCalculo {
  bool RedondearLineas = false;    // sales line amounts rounded to NDecimales
  std::int32_t NDecimales = 2;
};
