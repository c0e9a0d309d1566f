/*
 * Picks the warehouse object each line books through and creates the ones it owns on first
 * request, so lines naming the same code share one.
 */
#include "business/documents/almacenes_lineas.h"

#include "business/catalogue/almacen.h"
#include "business/lines/linea_almacen.h"

// Keeps a reference: `documento` must outlive this object.
TAlmacenesLineas::TAlmacenesLineas(const TAlmacen& documento) : FDocumento(documento) {}

TAlmacenesLineas::~TAlmacenesLineas() = default;

TAlmacen& TAlmacenesLineas::De(TLineaAlmacen& linea) {
  if (linea.AlmacenConstruido()) {
    TAlmacen& propio = linea.GetAlmacen();
    if (propio.Datos().Almacen.empty()) propio.Copiar(FDocumento);
    return propio;
  }
  if (linea.CodigoAlmacen().empty()) {
    linea.CodigoAlmacen() = FDocumento.Datos().Almacen;
    if (!FDelDocumento) {
      FDelDocumento = std::make_unique<TAlmacen>();
      FDelDocumento->Copiar(FDocumento);
    }
    return *FDelDocumento;
  }
  std::unique_ptr<TAlmacen>& almacen = FPorCodigo[linea.CodigoAlmacen()];
  // A new object gets just its code; nothing is read here.
  if (!almacen) {
    almacen = std::make_unique<TAlmacen>();
    almacen->Datos().Almacen = linea.CodigoAlmacen();
  }
  return *almacen;
}
