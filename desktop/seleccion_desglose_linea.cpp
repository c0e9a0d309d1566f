/*
 * Looks up the owners of one document line once, in the constructor: its sales document and, for a
 * transfer line, its count and transfer documents. Each method then answers from those pointers.
 * An owner that is absent stays null and turns the answer into false, 0 or null, so callers need
 * no checks of their own. The line and its owners are only borrowed and must outlive this object.
 */
#include "desktop/seleccion_desglose_linea.h"

#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/magnitud.h"
#include "business/documents/documento_almacen.h"
#include "business/documents/parte_inventario.h"
#include "business/lines/linea_transferencia.h"

// FTransferencia must stay declared before the two owners, which are read through it. Casting a
// null line gives null, so without a line every pointer is null.
TLineaSeleccion::TLineaSeleccion(const TLineaAlmacen* linea)
    : FLinea(linea),
      FTransferencia(dynamic_cast<const TLineaTransferencia*>(linea)),
      FVenta(linea ? linea->GetSalidaAlmacen() : nullptr),
      FInventario(FTransferencia ? FTransferencia->GetParteInventario() : nullptr),
      FParteTransferencia(FTransferencia ? FTransferencia->GetParteTransferencia() : nullptr) {}

bool TLineaSeleccion::EsInventario() const {
  return FInventario && FInventario->ClaveTipo() == TDocumentoAlmacenLinea::kTipoInventario;
}

bool TLineaSeleccion::EsPedido() const { return FVenta && FVenta->ClaveTipo() == TDocumentoAlmacenLinea::kTipoPedido; }

bool TLineaSeleccion::EsCajas() const {
  const bool documento = (FInventario && FInventario->ClaveTipo() == 2) ||
                         (FParteTransferencia && FParteTransferencia->ClaveTipo() == TDocumentoAlmacenLinea::kTipoTransferencia);
  // documento is true only through an owner obtained from the line, so FLinea cannot be null here.
  const TMagnitud* unidad = documento ? FLinea->GetArticulo().GetMagnitud() : nullptr;
  return unidad && unidad->Datos().PorCajas;
}

bool TLineaSeleccion::StockFecha() const {
  const auto* parte = dynamic_cast<const TParteInventario*>(FInventario);
  return parte && parte->Datos().StockFecha;
}

TDateTime TLineaSeleccion::FechaInventario() const {
  const auto* documento = dynamic_cast<const TDocumento*>(FInventario);
  return documento ? documento->Datos().Fecha : 0;
}

TAlmacen* TLineaSeleccion::AlmacenOrigen() const {
  return FTransferencia ? &FTransferencia->GetAlmacenOrigen() : nullptr;
}

double TLineaSeleccion::CantidadOtrasLineas(const TDesglose& desglose) const {
  if (!FVenta) return 0;
  double total = 0;
  if (FVenta->ClaveTipo() == TDocumentoAlmacenLinea::kTipoAlbaran) {
    const auto* albaran = dynamic_cast<const TDocumentoAlmacen*>(FVenta);
    if (!albaran) return 0;
    const auto& lineas = albaran->Lineas();
    for (int i = 0; i < lineas.GetCount(); ++i) {
      const TLineaAlmacen& otra = lineas.GetItem(i);
      if (otra.Datos().NumLin == FLinea->Datos().NumLin) continue;
      const TDesglose* elegido = otra.GetArticulo().GetDesgloses().GetSeleccionado();
      if (elegido && elegido->Igual(&desglose)) total += otra.Datos().Cantidad;
    }
  } else if (FVenta->ClaveTipo() == TDocumentoAlmacenLinea::kTipoPedido) {
    const TConjuntoDesgloses& propios = FLinea->GetArticulo().GetDesgloses();
    for (int i = 0; i < propios.GetCount(); ++i)
      if (propios.GetItem(i).Igual(&desglose)) total += propios.GetItem(i).Datos().CantidadSeleccionada;
  }
  return total;
}
