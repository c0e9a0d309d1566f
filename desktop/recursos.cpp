/*
 * Builds the shared picture lists and their greyed copies. ListaAcciones draws a list index by
 * index, and DisabledImages then derives the grey one from the finished list. Both kinds end up
 * owned by the same module, which Compartidos creates when it is first asked for.
 */
#include "desktop/recursos.h"

#include <QCoreApplication>
#include <QPointer>

#include <QPainter>

#include "desktop/qt_puente.h"
#include "desktop/dibujos.h"
#include "desktop/utiles_graficos.h"

void GrayOutBitmap(QImage& bitmap) {
  for (int y = 0; y < bitmap.height(); ++y) {
    auto* fila = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
    for (int x = 0; x < bitmap.width(); ++x) {
      // The alpha of the source pixel is ignored and the result is written opaque; transparency
      // has to be restored afterwards, as DisabledImages does with a mask.
      const TColor gris = DisabledColor(TColorDe(QColor::fromRgb(fila[x])));
      fila[x] = qRgb(GetRValue(gris), GetGValue(gris), GetBValue(gris));
    }
  }
}

TImageList* DisabledImages(const TImageList& source) {
  auto* lista = new TImageList(source.parent(), source.Width(), source.Height(), source.ColorDepth());
  QImage trabajo(source.Width(), source.Height(), QImage::Format_RGB32);
  const QColor fondo = QColorDe(clMedGray);
  for (int i = 0; i < source.Count(); ++i) {
    // The work image is reused, so each round must first wipe the previous picture.
    trabajo.fill(fondo);
    {
      // The inner block ends the painter before GrayOutBitmap changes the pixels directly.
      QPainter g(&trabajo);
      g.drawImage(0, 0, source.Image(i));
    }
    GrayOutBitmap(trabajo);
    // The background has been greyed along with the picture, so the mask is the greyed colour, not
    // clMedGray itself. Picture pixels that grey to the same value turn transparent too.
    lista->AddMasked(trabajo, DisabledColor(clMedGray));
  }
  return lista;
}

namespace {

TDibujo DibujoDeIndice(int indice) {
  switch (indice) {
    case TFResources::kCerrar: return TDibujo::Cerrar;
    case TFResources::kExportar: return TDibujo::Exportar;
    case TFResources::kAceptar: return TDibujo::Aceptar;
    case TFResources::kRestaurarDiseno: return TDibujo::RestaurarDiseno;
    case TFResources::kVistaPestanas: return TDibujo::VistaPestanas;
    default: return TDibujo::Neutro;
  }
}

TImageList* ListaAcciones(QObject* owner, int lado, int cuantas) {
  auto* lista = new TImageList(owner, lado, lado);
  // Drawn once and added for every index without a picture of its own, which keeps the other
  // indexes at their fixed positions.
  const QImage neutro = Dibujar(TDibujo::Neutro, lado);
  for (int i = 0; i < cuantas; ++i) {
    const TDibujo d = DibujoDeIndice(i);
    lista->Add(d == TDibujo::Neutro ? neutro : Dibujar(d, lado));
  }
  return lista;
}

}  // namespace

// Members are initialised in the order of their declaration, so each disabled list must stay
// declared after the list it reads.
TFResources::TFResources(QObject* owner)
    : QObject(owner),
      imlBaseActions22px(ListaAcciones(this, 22, kAcciones)),
      imlBaseActions22px_disabled(DisabledImages(*imlBaseActions22px)),
      imlBaseActions32px(ListaAcciones(this, 32, kAcciones)),
      imlBaseActions32px_disabled(DisabledImages(*imlBaseActions32px)),
      iml16px(ListaAcciones(this, 16, kIconos16)) {
  setObjectName("FResources");
}

TFResources& TFResources::Compartidos() {
  static QPointer<TFResources> modulo;
  // The pointer becomes null when the application destroys the module, and a later call makes a
  // new one instead of using a dead object.
  if (!modulo) modulo = new TFResources(QCoreApplication::instance());
  return *modulo;
}
