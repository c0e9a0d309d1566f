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
#include <string>
#include <vector>

#include "business/catalogue/desglose.h"
#include "business/core/lista_propia.h"

class TConsulta;

// How two breakdowns' values are compared: by their trimmed codes and their
// properties' codes, by the trimmed codes alone (a stored line's values), or by
// the trimmed descriptions alone (a formula line's values, which carry no code);
// these three need as many values on both sides. CodigosDelBuscado compares the
// trimmed codes at the positions of the breakdown searched for only, a position
// the candidate lacks holding the empty code (a stock count's or transfer's line).
enum class TCompararValores : std::uint8_t { CodigosYPropiedades, Codigos, Descripciones, CodigosDelBuscado };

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
  // A copy of `origen` made as Copiar makes each, appended and pointed to the
  // set's article.
  TDesglose& AgregarCopia(const TDesglose& origen);

  // Replaces the set by the article's stored breakdowns (none when the article has
  // no properties, which CargarPropiedades loads; a breakdown without values does
  // not load); unless `sinGenerar`, adds the missing combinations (marking the
  // article modified) and loads the bar codes. Returns the rows read plus the
  // breakdowns added; 0 without an article.
  int Cargar(TIBQuery& query, bool sinGenerar);
  // Cargar(query, true) for many articles at once: the statements that read the
  // breakdowns of the articles stored as `articulos`, one per slice of codes,
  // their rows ordered by article and then as Cargar orders one article's.
  static std::vector<TConsulta> ConsultasPagina(const std::vector<std::string>& articulos);
  // Replaces the set as Cargar(query, true) does from those rows: `filas` stands
  // at the article's first row (null: it has none) and is left at the first row
  // of another article.
  void CargarDeFilas(TIBQuery* filas);
  // The same from the breakdowns those rows made (TDesglose::LeerFilas, in row
  // order), read apart from the article.
  void CargarLeidos(std::vector<std::unique_ptr<TDesglose>> leidos);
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

  // The index of the first breakdown whose values match `desglose`'s as `como`
  // compares them (-1 when none or for null; for a breakdown without values, -1
  // unless `como` is CodigosDelBuscado, which any breakdown then matches).
  int BuscarDesglose(const TDesglose* desglose,
                     TCompararValores como = TCompararValores::CodigosYPropiedades) const;
  // Selects the breakdown a stored line names, rebuilt from its value rows: the
  // first of the set that matches `leido` as `como` compares (`leido` dropped),
  // else `leido` itself, added selected, loaded and not new, with its stock rows
  // read through `query`, or left to the caller (a page reads them for all its
  // lines at once) by appending it to `sinStock` when given.
  void SeleccionarLeido(std::unique_ptr<TDesglose> leido, TCompararValores como, TIBQuery& query,
                        std::vector<TDesglose*>* sinStock = nullptr);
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
  // Adds the breakdowns of the rows from the current one on that belong to the
  // current row's article.
  void LeerFilas(TIBQuery& query);
  // Adds `desglose` as read: a breakdown of an article of dynamic values
  // (`dinamicos`) takes the article's factors.
  void AgregarLeido(std::unique_ptr<TDesglose> desglose, bool dinamicos);

  TListaPropia<TDesglose> FDesgloses;
  TArticulo* FArticulo = nullptr;
  bool FGenerado = false;
};
