/*
 * Holds the SQL and column mappings that production stock lines share. A line's declaration takes
 * in the common fragment of columns, and InsertarFila turns such a declaration into an INSERT with
 * bound values. Beside the row itself go the property values of the selected breakdown and the
 * link to a formula line, both stored under the line's key and number. Deletes work on a whole
 * document's key, not on one line. The writers reuse the caller's statement, closing it and
 * setting its text before they bind, so nothing left in it survives a call.
 */
#include "business/production/filas_linea_produccion.h"

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "business/catalogue/articulo.h"
#include "business/catalogue/desglose.h"
#include "business/core/conjunto_detalle.h"
#include "business/core/objeto_gestion.h"
#include "business/lines/linea_almacen.h"
#include "platform/db/ibx.h"
#include "platform/rtl/clock.h"

namespace {

using V = TLineaVenta;
using D = TDatosLineaVenta;

// A rate read into the line and into its article's VAT type, asking for the
// article to change it only where it differs (every bit): the lines of a page
// may share their article.
auto LeerTasa(double D::*linea, double TDatosIva::*iva) {
  return [linea, iva](V& l, const TValorCampo& v) {
    const double tasa = l.Datos().*linea = DobleDeValor(v);
    // std::as_const picks the read-only GetArticulo, so the comparison does not itself ask for an
    // article to change. Comparing bits also tells 0.0 from -0.0 and finds a NaN equal to the same
    // NaN, where == would do neither.
    if (std::bit_cast<std::uint64_t>(std::as_const(l).GetArticulo().GetIva()->Datos().*iva) !=
        std::bit_cast<std::uint64_t>(tasa))
      l.GetArticulo().GetIva()->Datos().*iva = tasa;
  };
}

// The link row of a production stock line.
struct TDatosEnlaceFormula {
  // InsertarEnlaceFormula fills these three fields by position, so a change in their order must be
  // made there too.
  TClaveFila Clave;
  std::int32_t NumLin = 0;
  TDatosFabricacion Formula;
};

class TEnlaceFormula : public TPortadorDatos {
 public:
  static const TRegistro<TEnlaceFormula>& Declaracion() {
    using E = TDatosEnlaceFormula;
    const auto clave = [](std::int32_t TClaveFila::*m) {
      // The generic parameter and the auto& result let one accessor serve both ways: a const
      // object yields a const reference for binding, a mutable one a reference to write through.
      return [m](auto& e) -> auto& { return e.Datos().Clave.*m; };
    };
    const auto formula = [](std::int32_t TDatosFabricacion::*m) {
      return [m](auto& e) -> auto& { return e.Datos().Formula.*m; };
    };
    // Both tables have the same columns, so one declaration covers them; the enum value, cast to
    // int, selects the table in the insert and in the deletes.
    static const auto d = TRegistro<TEnlaceFormula>({.nombre = "Enlace con la fórmula"},
                                                    {{TTablaEnlaceFormula::Salida, "SALIDAFORMULA"},
                                                     {TTablaEnlaceFormula::Entrada, "ENTRADAFORMULA"}})
                              .Entero("NUMERO_", clave(&TClaveFila::Numero))
                              .Entero("SERIE_", clave(&TClaveFila::Serie))
                              .Entero("TIPO_", clave(&TClaveFila::Tipo))
                              .Entero("NUM_LIN", &E::NumLin)
                              .Entero("TIPO_FORMULA", formula(&TDatosFabricacion::TipoFormula))
                              .Entero("SERIE_FORMULA", formula(&TDatosFabricacion::SerieFormula))
                              .Entero("NUMERO_FORMULA", formula(&TDatosFabricacion::NumeroFormula))
                              .Entero("NUM_LIN_FORMULA", formula(&TDatosFabricacion::NumLinFormula));
    return d;
  }

  TDatosEnlaceFormula& Datos() { return FDatos; }
  const TDatosEnlaceFormula& Datos() const { return FDatos; }

 private:
  TDatosEnlaceFormula FDatos;
};

}  // namespace

// The list of fields belongs to the statement and is only pointed to here, so an instance must not
// outlive the results it was made on. Building one per row is cheap: after the first row the list
// is found already filled.
TCamposFila::TCamposFila(TIBCustomStatement& fila, std::span<const std::string_view> nombres)
    : FFila(fila), FNombres(nombres) {
  bool nueva = false;
  std::vector<TField*>& campos = fila.FieldTable(nombres.data(), 0, {}, nueva);
  if (nueva) {
    campos.reserve(nombres.size());
    // A name absent from the results is stored as null instead of being skipped, which keeps index
    // i of the list in step with nombres[i].
    for (std::string_view nombre : nombres) campos.push_back(fila.FindField(nombre));
  }
  FCampos = &campos;
}

TField& TCamposFila::operator[](std::size_t i) const {
  TField* campo = (*FCampos)[i];
  // Reached for a null entry only: looking the name up again makes FieldByName raise its own
  // error, naming the column.
  return campo != nullptr ? *campo : FFila.FieldByName(FNombres[i]);
}

void LineaSinDocumento() { throw std::runtime_error("La línea no tiene documento"); }

const TRegistro<TLineaVenta>& ColumnasFilaProduccion() {
  using C = TTipoColumna;
  using J = TTipoValorJSON;
  // A fragment has no table or key; DeclararFilaProduccion includes it after the key columns. IVA
  // and RECARGO need LeerTasa because reading them must also bring the article's VAT type into
  // line, while writing takes the line's own rate.
  static const auto f =
      TRegistro<V>::Fragmento()
          .Incluir(TLineaAlmacen::ColumnasArticulo())
          .Ajustar("ARTICULO_").Json("id_", J::Texto)
          .Texto("COMENTARIO", &D::Comentario).Json("comentario", J::Texto)
          .Texto("CONCEPTO", &D::Concepto).Json("concepto", J::Texto)
          .Doble("CANTIDAD", &D::Cantidad).Json("cantidad", J::Decimal)
          .Doble("PRECIO", &D::Precio)
          .Doble("IMPORTEDTO", &D::ImporteDto).Json("imp_dto", J::Decimal)
          .Doble("BASE", &D::Base).Json("base", J::Decimal)
          .Propia("IVA", C::Doble, LeerTasa(&D::Iva, &TDatosIva::PorIva), [](const V& l) -> TValorCampo { return l.Datos().Iva; })
          .Json("por_iva", J::Decimal).Porcentaje()
          .Doble("IMPORTEIVA", &D::ImporteIva).Json("imp_iva", J::Decimal)
          .Propia("RECARGO", C::Doble, LeerTasa(&D::Recargo, &TDatosIva::PorRec),
                  [](const V& l) -> TValorCampo { return l.Datos().Recargo; })
          .Json("por_rec", J::Decimal).Porcentaje()
          .Doble("IMPORTERECARGO", &D::ImporteRecargo).Json("imp_rec", J::Decimal)
          // The moment of the write, whatever the line holds.
          .Propia("HORA", C::FechaHora, [](V& l, const TValorCampo& v) { l.Datos().Hora = DobleDeValor(v); },
                  [](const V&) -> TValorCampo { return RelojActual().Now(); });
  return f;
}

int InsertarFila(TIBSQL& sql, const TDeclaracion& declaracion, const TPortadorDatos& fila, int variante) {
  // The same statement serves one write after another, so it is closed before its text is
  // replaced.
  sql.Close();
  sql.SQL().SetText(declaracion.SqlInsertar(variante));
  declaracion.Enlazar(fila, sql, true);
  return EjecutarSentencia(sql);
}

int EliminarFilasDocumento(TIBSQL& sql, const std::string& tabla, const TClaveFila& clave, bool conTipo) {
  sql.Close();
  // SQL cannot bind a table name, so it is joined into the text, while the key values are
  // parameters.
  sql.SQL().SetText("DELETE FROM " + tabla + " WHERE SERIE_ = :SERIE_ AND NUMERO_ = :NUMERO_" +
                    (conTipo ? " AND TIPO_ = :TIPO_" : ""));
  sql.ParamByName("SERIE_").SetAsInteger(clave.Serie);
  sql.ParamByName("NUMERO_").SetAsInteger(clave.Numero);
  // The TIPO_ parameter exists only when the condition was added to the text above, so both must
  // depend on the same flag.
  if (conTipo) sql.ParamByName("TIPO_").SetAsInteger(clave.Tipo);
  return EjecutarSentencia(sql);
}

double FactorStock(const TArticulo& articulo) {
  const TDesglose* desglose = articulo.GetDesgloses().GetSeleccionado();
  // A factor of 1 leaves a quantity as it is: 5 units stay 5.
  return desglose != nullptr ? desglose->EvaluarFormulaStock() : 1;
}

int InsertarValoresFila(TIBSQL& sql, TArticulo& articulo, TTablaValoresLinea tabla, const TClaveFila& clave,
                        std::int32_t numLin, bool renumerar) {
  if (articulo.GetDesgloses().GetSeleccionado() == nullptr) return 0;
  // The breakdown goes in before its values are collected, so the rows below are built from the
  // breakdown as its insertion leaves it.
  InsertarDesgloseSeleccionado(sql, articulo, renumerar);
  TConjuntoDetalle<TValorLinea> valores;
  ValoresDesgloseSeleccionado(articulo, valores);
  const TDeclaracion& declaracion = TValorLinea::Declaracion();
  // The four key columns are no part of the value's own declaration, so they are added here and
  // bound by hand in the loop under the same names. The text is the same for every value and is
  // built once.
  const std::string texto =
      declaracion.TextoInsertar(static_cast<int>(tabla), {"TIPO_", "SERIE_", "NUMERO_", "NUM_LIN"});
  int filas = 0;
  for (int i = 0; i < valores.GetCount(); ++i) {
    sql.Close();
    sql.SQL().SetText(texto);
    declaracion.Enlazar(valores.GetItem(i), sql, true);
    sql.ParamByName("TIPO_").SetAsInteger(clave.Tipo);
    sql.ParamByName("SERIE_").SetAsInteger(clave.Serie);
    sql.ParamByName("NUMERO_").SetAsInteger(clave.Numero);
    sql.ParamByName("NUM_LIN").SetAsInteger(numLin);
    // Assigned, not added up: three values inserted with one row each return 1, not 3. With no
    // values the result stays 0.
    filas = EjecutarSentencia(sql);
  }
  return filas;
}

int InsertarEnlaceFormula(TIBSQL& sql, TTablaEnlaceFormula tabla, const TClaveFila& clave, std::int32_t numLin,
                          const TDatosFabricacion& fabricacion) {
  TEnlaceFormula enlace;
  enlace.Datos() = {clave, numLin, fabricacion};
  return InsertarFila(sql, TEnlaceFormula::Declaracion(), enlace, static_cast<int>(tabla));
}

int EliminarEnlacesFormula(TIBSQL& sql, const TClaveFila& clave) {
  const TDeclaracion& d = TEnlaceFormula::Declaracion();
  // Each call sets its own text and parameters, so the order in which the two run does not matter.
  // Two rows deleted from one table and one from the other return 3.
  return EliminarFilasDocumento(sql, d.Tabla(static_cast<int>(TTablaEnlaceFormula::Salida)), clave, true) +
         EliminarFilasDocumento(sql, d.Tabla(static_cast<int>(TTablaEnlaceFormula::Entrada)), clave, true);
}

void LeerEnlaceFormula(TIBCustomStatement& fila, TDatosFabricacion& fabricacion) {
  // Static because the statement remembers the resolved fields under this array's address. The
  // indices used below follow this order, in which the series comes first.
  static constexpr std::string_view kNombres[] = {"SERIE_FORMULA", "NUMERO_FORMULA", "TIPO_FORMULA", "NUM_LIN_FORMULA"};
  const TCamposFila campos(fila, kNombres);
  const TField& serie = campos[0];
  // A null series means that the join found no link row; leaving here keeps the values the
  // caller's struct already had.
  if (serie.IsNull()) return;
  fabricacion.SerieFormula = serie.AsInteger();
  fabricacion.NumeroFormula = campos[1].AsInteger();
  fabricacion.TipoFormula = campos[2].AsInteger();
  fabricacion.NumLinFormula = campos[3].AsInteger();
}
