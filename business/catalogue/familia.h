// TFamilia: a family of articles (table FAMILIA, text key FAMILIA_ of 3, stored
// upper-cased by the insert). It is also a collection of subfamilies, served by
// GetSubFamilias(): CargarSubFamilias appends every subfamily of the database (not
// only this family's) without emptying the list first and without attaching a
// family to them.
//
// Reading takes the name and accounts from the aliases of the joins (NOMFAM,
// CTACONF_VENTAS, CTACONF_COMPRAS) or from the table's own columns.
#pragma once

#include <string>

#include "business/catalogue/subfamilia.h"
#include "business/core/conjunto_base.h"
#include "business/core/objeto_declarado.h"

struct TDatosFamilia {
  std::string Familia;
  std::string Nombre;
  std::string CtaConVentas;
  std::string CtaConCompras;
};

class TConjuntoSubFamilias : public TConjuntoObjetos<TSubFamilia> {
 public:
  // Appends every subfamily of the database in code order; returns the rows read.
  int Cargar(TIBQuery& query) override;
};

class TFamilia : public TObjetoDeclarado<TFamilia, TDatosFamilia> {
 public:
  static const TRegistro<TFamilia>& Declaracion();

  TConjuntoSubFamilias& GetSubFamilias() { return FSubFamilias; }
  const TConjuntoSubFamilias& GetSubFamilias() const { return FSubFamilias; }
  int CargarSubFamilias(TIBQuery& query) { return FSubFamilias.Cargar(query); }
  int LimpiarSubFamilias() { return FSubFamilias.Limpiar(); }
  TSubFamilia& GetSubFamilia(int index) const { return FSubFamilias.GetItem(index); }

 protected:
  void TrasLimpiar() override { FSubFamilias.Limpiar(); }

 private:
  TConjuntoSubFamilias FSubFamilias;
};
