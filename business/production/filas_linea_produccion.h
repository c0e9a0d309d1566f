// The rows of the production stock lines: a report process's raw material and
// a repair job's raw material (LINEASALIDA), a report's finished product
// (LINEAENTRADA) and a formula line (LINEAFORMULA). The four share their key,
// the article's codes and the line's amounts (one fragment of columns); each
// line's declaration adds its own. Besides its row, a line writes the property
// values of its selected breakdown (inserting the breakdown first when it is
// new) and, for a report's lines, its link to the formula line it came from.
// Every write takes the caller's statement and lets database errors through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "business/core/declaracion.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/lines/linea_venta.h"
#include "business/production/linea_fabricacion.h"

class TArticulo;
class TField;
class TIBCustomStatement;
class TIBSQL;

// The fields a reader of many rows names, looked up by name on the first row of
// the results only (the statement keeps them while its results stay open, under
// the address of `nombres`, a static array of the reader's).
class TCamposFila {
 public:
  TCamposFila(TIBCustomStatement& fila, std::span<const std::string_view> nombres);
  // The field of nombres[i]; raises as FieldByName does when the results have none.
  TField& operator[](std::size_t i) const;
  // The field of nombres[i]; null when the results have none.
  TField* Buscar(std::size_t i) const { return (*FCampos)[i]; }

 private:
  TIBCustomStatement& FFila;
  std::span<const std::string_view> FNombres;
  const std::vector<TField*>* FCampos;
};

// The key of a production line's row: TIPO_, SERIE_, NUMERO_.
struct TClaveFila {
  std::int32_t Tipo = 0;
  std::int32_t Serie = 0;
  std::int32_t Numero = 0;
};

// "La línea no tiene documento": a line asked for a row without the document
// its row belongs to.
[[noreturn]] void LineaSinDocumento();

// ARTICULO_, MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, PROVEEDOR_ of the article,
// then COMENTARIO, CONCEPTO, CANTIDAD, PRECIO, IMPORTEDTO, BASE, IVA, IMPORTEIVA,
// RECARGO, IMPORTERECARGO of the line and HORA the business clock's moment; with
// the JSON keys the production lines share ("id_" the article).
const TRegistro<TLineaVenta>& ColumnasFilaProduccion();

// The declaration of production line L over `tablas`: its key from
// L::ClaveFila(), NUM_LIN (written, never read: a loaded line is numbered by its
// owner), and the shared columns.
template <class L>
TRegistro<L> DeclararFilaProduccion(std::string nombre, std::initializer_list<TVarianteTabla> tablas) {
  using C = TTipoColumna;
  TRegistro<L> r({.nombre = std::move(nombre)}, tablas);
  r.Calculada("NUMERO_", C::Entero, [](const L& l) { return l.ClaveFila().Numero; })
      .Calculada("SERIE_", C::Entero, [](const L& l) { return l.ClaveFila().Serie; })
      .Calculada("TIPO_", C::Entero, [](const L& l) { return l.ClaveFila().Tipo; })
      .Entero("NUM_LIN", &TDatosLineaVenta::NumLin).SoloEscritura().Json("num_linea_", TTipoValorJSON::EnteroTexto)
      .Incluir(ColumnasFilaProduccion());
  return r;
}

// Inserts `fila`'s row of `declaracion` in `variante` (INSERT values bound);
// returns the rows inserted.
int InsertarFila(TIBSQL& sql, const TDeclaracion& declaracion, const TPortadorDatos& fila, int variante);

// Deletes every row of `tabla` under the document of `clave`: its series and
// number, and its TIPO_ where `conTipo` (a table that holds several kinds).
// Returns the rows deleted.
int EliminarFilasDocumento(TIBSQL& sql, const std::string& tabla, const TClaveFila& clave, bool conTipo);

// The factor of the article's stock formula for its selected breakdown; 1
// without one.
double FactorStock(const TArticulo& articulo);

// The property values of `articulo`'s selected breakdown as rows of `tabla` under
// the line's key and number, after inserting the breakdown when it is new.
// Nothing without a selected breakdown. Returns the rows of the last insert.
// `renumerar`: the breakdown was numbered for this line (InsertarDesgloseSeleccionado).
int InsertarValoresFila(TIBSQL& sql, TArticulo& articulo, TTablaValoresLinea tabla, const TClaveFila& clave,
                        std::int32_t numLin, bool renumerar = false);

// The link of a report's line to its formula line: SALIDAFORMULA for a raw
// material, ENTRADAFORMULA for a finished product.
enum class TTablaEnlaceFormula : std::uint8_t { Salida, Entrada };

// Deletes the link rows of every line of the document of `clave`, both tables;
// returns the rows deleted.
int EliminarEnlacesFormula(TIBSQL& sql, const TClaveFila& clave);

// Reads a stored line's link from its row joined with its link row
// (TIPO_FORMULA, SERIE_FORMULA, NUMERO_FORMULA, NUM_LIN_FORMULA); a line without
// one keeps "from no formula".
void LeerEnlaceFormula(TIBCustomStatement& fila, TDatosFabricacion& fabricacion);

// Writes the link row of the line of `clave` and `numLin` from `fabricacion`'s
// formula fields (-1/0/0/-1 when it came from no formula); returns its rows.
int InsertarEnlaceFormula(TIBSQL& sql, TTablaEnlaceFormula tabla, const TClaveFila& clave, std::int32_t numLin,
                          const TDatosFabricacion& fabricacion);
