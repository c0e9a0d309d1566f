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
      FIva(std::make_unique<TIva>()),
      FProveedor(std::make_unique<TProveedor>()) {
  FSubFamilia->SetFamilia(FFamiliaSubFamilia.get());
}

TObjetosArticulo::~TObjetosArticulo() = default;

void TObjetosArticulo::Adjuntar(TArticulo& articulo) {
  articulo.FSubFamilia = FSubFamilia.get();
  articulo.FFamilia = FFamilia.get();
  articulo.FMagnitud = FMagnitud.get();
  articulo.FIva = FIva.get();
  articulo.FProveedor = FProveedor.get();
  articulo.FObjetos = this;
}

TFamilia& TObjetosArticulo::FamiliaSubFamilia() {
  FSubFamilia->SetFamilia(FFamiliaSubFamilia.get());
  return *FFamiliaSubFamilia;
}
