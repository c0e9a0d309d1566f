// The breakdown a stored production or repair stock line names, rebuilt from its
// property-value rows as its loaders read them: the line's row joined with its
// value rows (one row per value; value columns NULL for a line without values),
// in line order and, within a line, in the order the values were written (a
// declared load's reader, TLecturaLineasStock, takes them in any order and
// orders them by the value row's DB_KEY, where its read selects it as DBKEY_VALOR).
//
// LeerDesgloseLinea starts on the line's first row and reads every row of the
// line (same document key and NUM_LIN), leaving `filas` on the next line's first
// row or at its end. The line's article (loaded by code) loads its properties and, when
// it has some, its stored breakdowns with `auxiliar`. When the first row carries
// DESGLOSE_ above 0 or a PROPIEDAD_ that is not blank, a breakdown is built from
// the rows: DESGLOSE_ its number (FACTOR_DESG_V and FACTOR_DESG_C its factors
// where the row has them), one value per row with its property (name,
// description and free-values flag of the article's property of that code) and
// VALOR_ (a formula line's "0") and VALOR_LIN. The first of the article's
// breakdowns with as many values, equal position by position (trimmed codes; a
// formula line's descriptions), is selected and the built one dropped; without
// one the built breakdown is selected, loaded and not new, added to the article
// and loads its stock rows (with a page, the page's DesglosesConStock takes it,
// and the page's loader reads the stock of them all at once). A line without
// such rows gets no breakdown.
#pragma once

#include <memory>
#include <vector>

class TArticulo;
class TDesglose;
class TIBCustomStatement;
class TIBQuery;
class TLineaVenta;
class TPaginaDocumentos;

// The line's pack: when a pack of the line's article code exists, it loads and
// becomes the line's kit; otherwise the line keeps none.
// With `pagina`, each article's pack, properties and breakdowns are read once
// per page and copied.
void LeerPackLinea(TLineaVenta& linea, TIBQuery& auxiliar, TPaginaDocumentos* pagina = nullptr);

// Whose value rows: a stock line's (values by code), a formula process's raw
// material's (descriptions) or a formula's product line's (values by code, the
// article's breakdowns loaded with their missing combinations generated).
enum class TValoresLinea : unsigned char { Stock, Formula, ProductoFormula };

void LeerDesgloseLinea(TIBQuery& filas, TArticulo& articulo, TIBQuery& auxiliar,
                       TValoresLinea valores = TValoresLinea::Stock, TPaginaDocumentos* pagina = nullptr);

// Whether a line's first row names a breakdown: DESGLOSE_ above 0 or a
// PROPIEDAD_ that is not blank (what the line builds one from, where its
// article has properties).
bool FilaConDesglose(TIBCustomStatement& fila);

// LeerDesgloseLinea for a reader that walks the rows itself (a declared load's):
// EmpezarDesgloseLinea on the line's first row loads what the article needs and
// answers the breakdown the rows build (null for none); AgregarValorDesglose
// adds the value of each row of the line, the first included;
// SeleccionarDesgloseLinea, once they are read, selects it on the article.
std::unique_ptr<TDesglose> EmpezarDesgloseLinea(TIBCustomStatement& fila, TArticulo& articulo, TIBQuery& auxiliar,
                                                TValoresLinea valores, TPaginaDocumentos* pagina);
void AgregarValorDesglose(TDesglose& desglose, TIBCustomStatement& fila, TArticulo& articulo, TValoresLinea valores);
void SeleccionarDesgloseLinea(std::unique_ptr<TDesglose> desglose, TArticulo& articulo, TIBQuery& auxiliar,
                              TValoresLinea valores, TPaginaDocumentos* pagina);

// The stock lines of a declared load (TLecturaDetalle), read row by row: on a
// line's first row its pack (LeerPackLinea) and what its article needs loaded,
// each row of the line kept as its value; Terminar, once every row is read,
// builds each line's breakdown from its value rows in their DB_KEY's order (a
// read of many documents gives them in no order) and selects it. What it reads
// apart goes through a statement of its own on the load's connection
// (Privada); with `pagina`, what is read once per page comes from it.
class TLecturaLineasStock {
 public:
  TLecturaLineasStock(TIBCustomStatement& fila, TPaginaDocumentos* pagina);
  ~TLecturaLineasStock();
  TLecturaLineasStock(const TLecturaLineasStock&) = delete;
  TLecturaLineasStock& operator=(const TLecturaLineasStock&) = delete;

  TIBQuery& Privada();
  TPaginaDocumentos* Pagina() const { return FPagina; }
  // A row of `linea` (its first with `primera`), whose values are read as `valores`.
  void Leer(TLineaVenta& linea, TIBCustomStatement& fila, bool primera, TValoresLinea valores);
  void Terminar();

 private:
  struct TLineaLeida;
  std::unique_ptr<TIBQuery> FPrivada;
  TPaginaDocumentos* FPagina;
  std::vector<TLineaLeida> FLineas;
};
