// TObjetosArticulo: the classification objects an article holds but never owns —
// its subfamily (with a family of its own), its family, unit, sales VAT and
// supplier. Whoever creates an article that will be loaded, cleared, copied into or
// written creates one of these, attaches it and frees it after the article (or
// with it: the article never touches them when it is freed). It also owns the
// family the article's Copiar gives a subfamily that has none.
#pragma once

#include <memory>
#include <string>

class TArticulo;
class TFamilia;
class TIva;
class TMagnitud;
class TProveedor;
class TSubFamilia;

class TObjetosArticulo {
 public:
  TObjetosArticulo();
  ~TObjetosArticulo();
  TObjetosArticulo(const TObjetosArticulo&) = delete;
  TObjetosArticulo& operator=(const TObjetosArticulo&) = delete;

  // Points the article's subfamily, family, unit, VAT and supplier to these objects.
  void Adjuntar(TArticulo& articulo);

  // The subfamily's own family, attached to the subfamily again when it lost it.
  TFamilia& FamiliaSubFamilia();

  TSubFamilia& SubFamilia() { return *FSubFamilia; }
  TFamilia& Familia() { return *FFamilia; }
  TMagnitud& Magnitud() { return *FMagnitud; }
  TIva& Iva() { return *FIva; }
  // The supplier is built when first asked for (an article read for a line
  // rarely needs more than its code): until then the code the article was given
  // and whether it was cleared stand for it.
  TProveedor& Proveedor();
  bool ProveedorConstruido() const { return FProveedor != nullptr; }

 private:
  friend class TArticulo;

  std::unique_ptr<TFamilia> FFamiliaSubFamilia;
  std::unique_ptr<TSubFamilia> FSubFamilia;
  std::unique_ptr<TFamilia> FFamilia;
  std::unique_ptr<TMagnitud> FMagnitud;
  std::unique_ptr<TIva> FIva;
  std::unique_ptr<TProveedor> FProveedor;
  std::string FCodigoProveedor;       // while not built
  bool FProveedorLimpiado = false;    // while not built
};
