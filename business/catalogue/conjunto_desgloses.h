// TConjuntoDesgloses: the breakdowns of one article, which the set owns and points
// to that article.
#pragma once

#include <cstdint>
#include <memory>

#include "business/catalogue/desglose.h"
#include "business/core/lista_propia.h"

class TConjuntoDesgloses {
 public:
  TConjuntoDesgloses() = default;
  TConjuntoDesgloses(const TConjuntoDesgloses&) = delete;
  TConjuntoDesgloses& operator=(const TConjuntoDesgloses&) = delete;

  // Frees every breakdown and clears the generated flag; returns how many there were.
  int Limpiar();
  // Copies of the other set's breakdowns, in order, and its article; the generated
  // flag is not copied.
  void Copiar(const TConjuntoDesgloses& otro);
  // Takes the breakdown and points it to the set's article.
  TDesglose& Agregar(std::unique_ptr<TDesglose> desglose);

  int GetCount() const { return FDesgloses.GetCount(); }
  TDesglose& GetItem(int index) const { return FDesgloses.GetItem(index); }
  TArticulo* GetArticulo() const { return FArticulo; }
  // Points the set and every breakdown in it to `articulo`.
  void SetArticulo(TArticulo* articulo);
  bool GetGenerado() const { return FGenerado; }

  // Selection: the index of the first breakdown with that number (-1 when none);
  // Seleccionar clears every selection and selects each breakdown with that
  // number; the first selected breakdown (null) and its number (0) when none.
  int BuscarPorCodigo(std::int32_t desglose) const;
  void Seleccionar(std::int32_t desglose);
  TDesglose* GetSeleccionado() const;
  std::int32_t GetCodigoSeleccionado() const;

 private:
  TListaPropia<TDesglose> FDesgloses;
  TArticulo* FArticulo = nullptr;
  bool FGenerado = false;
};
