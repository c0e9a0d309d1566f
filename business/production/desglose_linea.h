// The breakdown a stored production or repair stock line names, rebuilt from its
// property-value rows as its loaders read them: the line's row joined with its
// value rows (one row per value; value columns NULL for a line without values),
// in line order and, within a line, in the order the values were written.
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

class TArticulo;
class TDesglose;
class TIBCustomStatement;
class TIBQuery;
class TLineaVenta;
class TPaginaVenta;

// The line's pack: when a pack of the line's article code exists, it loads and
// becomes the line's kit; otherwise the line keeps none.
// With `pagina`, each article's pack, properties and breakdowns are read once
// per page and copied.
void LeerPackLinea(TLineaVenta& linea, TIBQuery& auxiliar, TPaginaVenta* pagina = nullptr);

// Whose value rows: a stock line's (values by code), a formula process's raw
// material's (descriptions) or a formula's product line's (values by code, the
// article's breakdowns loaded with their missing combinations generated).
enum class TValoresLinea : unsigned char { Stock, Formula, ProductoFormula };

void LeerDesgloseLinea(TIBQuery& filas, TArticulo& articulo, TIBQuery& auxiliar,
                       TValoresLinea valores = TValoresLinea::Stock, TPaginaVenta* pagina = nullptr);

// LeerDesgloseLinea for a reader fed one row at a time: EmpezarDesgloseLinea on
// the line's first row (the article's properties and breakdowns; answers the
// breakdown being built, or null), AgregarValorDesgloseLinea on each of the
// line's rows (the first included), TerminarDesgloseLinea once they are read.
std::unique_ptr<TDesglose> EmpezarDesgloseLinea(TIBCustomStatement& fila, TArticulo& articulo, TIBQuery& auxiliar,
                                                TValoresLinea valores = TValoresLinea::Stock,
                                                TPaginaVenta* pagina = nullptr);
void AgregarValorDesgloseLinea(TDesglose* desglose, TArticulo& articulo, TIBCustomStatement& fila,
                               TValoresLinea valores = TValoresLinea::Stock);
void TerminarDesgloseLinea(std::unique_ptr<TDesglose> desglose, TArticulo& articulo, TIBQuery& auxiliar,
                           TValoresLinea valores = TValoresLinea::Stock, TPaginaVenta* pagina = nullptr);
