/*
 * Owns the objects an article points to and lends them through Adjuntar as plain pointers, so they
 * have to outlive their use by the article. The supplier alone is built on demand.
 */
#include "business/catalogue/objetos_articulo.h"

#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/parties/proveedor.h"

TObjetosArticulo::TObjetosArticulo()
    : FFamiliaSubFamilia(std::make_unique<TFamilia>()),
      FSubFamilia(std::make_unique<TSubFamilia>()),
      FFamilia(std::make_unique<TFamilia>()),
      FMagnitud(std::make_unique<TMagnitud>()),
      FIva(std::make_unique<TIva>()) {
  FSubFamilia->SetFamilia(FFamiliaSubFamilia.get());
}

TObjetosArticulo::~TObjetosArticulo() = default;

void TObjetosArticulo::Adjuntar(TArticulo& articulo) {
  articulo.FSubFamilia = FSubFamilia.get();
  articulo.FFamilia = FFamilia.get();
  articulo.FMagnitud = FMagnitud.get();
  articulo.FIva = FIva.get();
  articulo.FProveedor = FProveedor.get();
  // Without a built supplier the pointer above is null, and this flag marks it as pending.
  articulo.FProveedorPendiente = !FProveedor;
  articulo.FObjetos = this;
}

TProveedor& TObjetosArticulo::Proveedor() {
  if (!FProveedor) {
    FProveedor = std::make_unique<TProveedor>();
    // Clearing comes before the code is set, so that it cannot wipe the code.
    if (FProveedorLimpiado) FProveedor->Limpiar();
    FProveedor->Datos().Proveedor = std::move(FCodigoProveedor);
    FCodigoProveedor.clear();
  }
  return *FProveedor;
}

TFamilia& TObjetosArticulo::FamiliaSubFamilia() {
  FSubFamilia->SetFamilia(FFamiliaSubFamilia.get());
  return *FFamiliaSubFamilia;
}
