// TMenuTPV: the set menu a sale line sells: its courses (TGrupo) in order, which
// it owns. A course's position in the list is its position in the menu.
#pragma once

#include "business/catalogue/grupo.h"
#include "business/core/lista_propia.h"

class TMenuTPV {
 public:
  TMenuTPV();
  virtual ~TMenuTPV();
  TMenuTPV(const TMenuTPV&) = delete;
  TMenuTPV& operator=(const TMenuTPV&) = delete;

  int GetCountGrupos() const { return FGrupos.GetCount(); }
  // Raises std::out_of_range outside 0..GetCountGrupos()-1.
  TGrupo& GetGrupo(int index) const { return FGrupos.GetItem(index); }
  // A new course appended, whose menu is this one.
  TGrupo& NuevoGrupo();
  void LimpiarGrupos() { FGrupos.Limpiar(); }

  // A deep copy: new courses, copies of the source's, whose menu is this one.
  TMenuTPV& Copiar(const TMenuTPV& origen);

 private:
  TListaPropia<TGrupo> FGrupos;
};
