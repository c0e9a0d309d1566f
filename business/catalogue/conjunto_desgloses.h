// TConjuntoDesgloses: the breakdowns of one article, which the set owns and points
// to that article (not owned). Cargar reads them all with one query, completes the
// set with the combinations of property values that have no breakdown yet (new,
// unmodified breakdowns with the first numbers that neither the set nor the table
// holds) and attaches their bar codes; after it the list is in ascending number.
// At most one breakdown is selected after Seleccionar.
//
// Database errors are not caught: they reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "business/catalogue/desglose.h"
#include "business/core/lista_propia.h"

class TConjuntoDesgloses {
 public:
  TConjuntoDesgloses() = default;
  TConjuntoDesgloses(const TConjuntoDesgloses&) = delete;
  TConjuntoDesgloses& operator=(const TConjuntoDesgloses&) = delete;

  // Frees every breakdown and clears the generated flag; returns how many there were.
  int Limpiar();
  // Copies of the other set's breakdowns, in order, each value with a property
  // object of its own (code, name, description, variable-values flag of the
  // other's), and the other's article; the generated flag is not copied.
  void Copiar(const TConjuntoDesgloses& otro);
  // Takes the breakdown and points it to the set's article.
  TDesglose& Agregar(std::unique_ptr<TDesglose> desglose);

  // Replaces the set by the article's stored breakdowns (none when the article has
  // no properties, which CargarPropiedades loads; a breakdown without values does
  // not load); unless `sinGenerar`, adds the missing combinations (marking the
  // article modified) and loads the bar codes. Returns the rows read plus the
  // breakdowns added; 0 without an article.
  int Cargar(TIBQuery& query, bool sinGenerar);
  // Attaches to each breakdown the bar codes stored with its number; returns the
  // rows read.
  int CargarCodigosBarras(TIBQuery& query);
  // Replaces the set by every combination of the values of the article's
  // properties, the first property varying slowest, numbered from 1 (none without
  // a subfamily, with a property of variable values, or with a property without
  // values). Returns the breakdowns made.
  int GenerarDesgloses();
  // Inserts every breakdown; 0 and nothing written while the article is new.
  int Insertar(TIBSQL& sql);
  // Writes each modified breakdown: inserted when also new, updated otherwise.
  int Guardar(TIBSQL& sql);

  // The index of the first breakdown with the same values of the same properties
  // (-1 when none, for null, or for a breakdown without values).
  int BuscarDesglose(const TDesglose* desglose) const;
  // The index of the first breakdown whose value k has the trimmed code of
  // `desglose`'s value k at every position of `desglose` (a position it lacks
  // holds the empty code); -1 when none.
  int BuscarPorValores(const TDesglose& desglose) const;
  int BuscarPorCodigo(int numero) const;

  int GetCount() const { return FDesgloses.GetCount(); }
  TDesglose& GetItem(int index) const { return FDesgloses.GetItem(index); }
  // The first selected breakdown (null when none) and its number (0 when none).
  TDesglose* GetSeleccionado() const;
  int GetCodigoSeleccionado() const;
  // Selects the breakdowns of that number and no other.
  void Seleccionar(int numero);
  // Clears every selection; with `cantidades` also every selected quantity.
  void LimpiarSeleccion(bool cantidades);

  TArticulo* GetArticulo() const { return FArticulo; }
  // Points the set and every breakdown in it to `articulo`.
  void SetArticulo(TArticulo* articulo);
  bool GetGenerado() const { return FGenerado; }

 private:
  // Adds the combinations of the article's values that no loaded breakdown has;
  // returns how many.
  int Completar(TIBQuery& query);
  // The numbers of the list's breakdowns and of the article's stored ones.
  std::set<int> NumerosOcupados(TIBQuery& query) const;
  void Ordenar();

  TListaPropia<TDesglose> FDesgloses;
  TArticulo* FArticulo = nullptr;
  bool FGenerado = false;
};
