// The lines of other documents a warehouse line is related to, and its served,
// ordered and bought quantities.
#include <string>
#include <utility>

#include "business/core/bloqueo.h"
#include "business/lines/linea_almacen.h"

namespace {

// The two halves of the load: the lines of one side that point to a line of
// `lado`, with their documents' keys.
std::string MitadReferencias(TLado suyas, TLado lado) {
  // Both the reference table and the line table follow the side of the pointing lines, since the
  // join matches each reference to the line that holds it.
  const bool venta = suyas == TLado::Venta;
  const std::string tablaRef = venta ? "REFERENCIASSALIDA" : "REFERENCIASENTRADA";
  const std::string tablaLinea = venta ? "LINEASALIDA" : "LINEAENTRADA";
  // Only table names and side letters are put into the text; the keys stay as parameters, so one
  // text serves every line of a side.
  return "SELECT R.ES, R.TIPO_, R.SERIE_, R.NUMERO_, R.NUM_LIN, L.ARTICULO_, L.CONCEPTO, L.CANTIDAD, L.CANT_SERVIDA FROM " +
         tablaRef + " R\nJOIN " + tablaLinea +
         " L ON L.TIPO_=R.TIPO_ AND L.SERIE_=R.SERIE_ AND L.NUMERO_=R.NUMERO_ AND L.NUM_LIN=R.NUM_LIN \nWHERE ES='" +
         LetraLado(suyas) + "' AND ES_REF='" + LetraLado(lado) +
         "'\nAND TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_ AND NUM_LIN_REF=:NUM_LIN";
}

const std::string& SqlReferencias(TLado lado) {
  const auto texto = [](TLado propio, TLado otro) {
    // Column 5 is NUM_LIN, so adding or moving a column in the SELECT before it changes the order
    // of the rows. UNION ALL keeps the rows of both halves without merging equal ones.
    return MitadReferencias(propio, propio) + "\nUNION ALL\n" + MitadReferencias(otro, propio) + "\nORDER BY 5";
  };
  // Built once, on first use, and kept for the whole run, so the reference returned stays valid.
  static const std::string venta = texto(TLado::Venta, TLado::Compra);
  static const std::string compra = texto(TLado::Compra, TLado::Venta);
  return lado == TLado::Venta ? venta : compra;
}

// The row by which a line of `lado` points to another.
const std::string& SqlInsertarReferencia(TLado lado) {
  // The columns ending in REF hold the line pointed to, the others the line that points. The table
  // is that of the pointing line's side.
  const auto texto = [](const char* tabla) {
    return std::string("INSERT INTO ") + tabla +
           " (\nTIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, \nTIPO_, SERIE_, NUMERO_, NUM_LIN, \nES, ES_REF\n)\n"
           "VALUES(\n:TIPO_REF, :SERIE_REF, :NUMERO_REF, :NUM_LIN_REF, \n:TIPO_, :SERIE_, :NUMERO_, :NUM_LIN, \n"
           ":ES, :ES_REF\n)";
  };
  static const std::string venta = texto("REFERENCIASSALIDA");
  static const std::string compra = texto("REFERENCIASENTRADA");
  return lado == TLado::Venta ? venta : compra;
}

void Ejecutar(TIBSQL& sql) {
  sql.ExecQuery();
  // Leaves the statement closed, so GuardarReferencias can give it a new text on each turn of its
  // loop.
  sql.Close();
}

}  // namespace

int TLineaAlmacen::LimpiarReferencias() {
  if (std::as_const(*this).Referencias().GetCount() == 0) return 0;
  // FLineaEnlazada may point to a line this list owns, so it is cleared before Limpiar destroys
  // that line. A pointer to a line outside the list is kept.
  for (const auto& ref : Referencias())
    if (FLineaEnlazada == ref.get()) FLineaEnlazada = nullptr;
  return Referencias().Limpiar();
}

// Replaces the list with the lines that point to this one and returns the query's row count.
int TLineaAlmacen::ConsultarReferencias(TIBQuery& query) {
  const TLado lado = Lado();
  query.Close();
  LimpiarReferencias();
  query.SQL().SetText(SqlReferencias(lado));
  Declaracion().Enlazar(*this, query);
  if (!query.Prepared()) query.Prepare();
  query.Open();
  const int filas = query.RecordCount();
  for (query.First(); !query.Eof(); query.Next()) {
    auto linea = std::make_unique<TLineaAlmacen>();
    const std::int32_t tipo = query.FieldByName("TIPO_").AsInteger();
    const std::string es = query.FieldByName("ES").AsString();
    // Quotes and delivery notes by this line's side, orders by the row's letter.
    TLado suyo = lado;
    bool conDocumento = tipo > 0;
    // For an order the row's letter chooses the side: a purchase line that finds an order with "S"
    // gets a sale document. An order with any other letter than S or E gets no document.
    if (tipo == TDocumentoAlmacenLinea::kTipoPedido) {
      conDocumento = es == "S" || es == "E";
      suyo = es == "E" ? TLado::Compra : TLado::Venta;
    }
    // A row whose document is not created is still added to the list, carrying just its letter.
    if (conDocumento &&
        linea->CrearDocumento(suyo, tipo, query.FieldByName("SERIE_").AsInteger(), query.FieldByName("NUMERO_").AsInteger())) {
      TDatosLineaAlmacen& d = linea->Datos();
      d.NumLin = query.FieldByName("NUM_LIN").AsInteger();
      linea->GetArticulo().Datos().Articulo = query.FieldByName("ARTICULO_").AsString();
      d.Concepto = query.FieldByName("CONCEPTO").AsString();
      d.Cantidad = query.FieldByName("CANTIDAD").AsDouble();
      d.CantServida = query.FieldByName("CANT_SERVIDA").AsDouble();
    }
    // The letter is kept as read because it can differ from the side given to the document above;
    // GuardarReferencias writes it back in preference to that side.
    linea->FLetraReferencia = es.empty() ? '\0' : es.front();
    // Each row takes over the link, so after the loop it points to the last one, which has the
    // highest NUM_LIN.
    FLineaEnlazada = &Referencias().Agregar(std::move(linea));
  }
  return filas;
}

namespace {

// Binds the row by which `l` points to `r`; the letter of `r`'s side is `esRef`.
void EnlazarReferencia(TIBSQL& sql, const TLineaAlmacen& l, const TLineaAlmacen& r, char esRef) {
  // Both lines must have a document, since their keys are read straight from it.
  const TDocumentoAlmacenLinea& dl = *l.Documento();
  const TDocumentoAlmacenLinea& dr = *r.Documento();
  sql.ParamByName("TIPO_REF").SetAsInteger(dr.ClaveTipo());
  sql.ParamByName("SERIE_REF").SetAsInteger(dr.ClaveSerie());
  sql.ParamByName("NUMERO_REF").SetAsInteger(dr.ClaveNumero());
  sql.ParamByName("NUM_LIN_REF").SetAsInteger(r.Datos().NumLin);
  sql.ParamByName("TIPO_").SetAsInteger(dl.ClaveTipo());
  sql.ParamByName("SERIE_").SetAsInteger(dl.ClaveSerie());
  sql.ParamByName("NUMERO_").SetAsInteger(dl.ClaveNumero());
  sql.ParamByName("NUM_LIN").SetAsInteger(l.Datos().NumLin);
  sql.ParamByName("ES").SetAsString(std::string(1, LetraLado(l.Lado())));
  // Passed in by the caller, not taken from `r`, because a loaded reference may carry a letter of
  // its own.
  sql.ParamByName("ES_REF").SetAsString(std::string(1, esRef));
}

}  // namespace

// Writes one row, from `l` to `r`; the opposite link takes another call with the two swapped. If
// either is null nothing is written.
void TLineaAlmacen::InsertarReferencia(TIBSQL& sql, TLineaAlmacen* l, TLineaAlmacen* r) {
  if (l == nullptr || r == nullptr) return;
  const TLado lado = l->Lado();
  const char esRef = LetraLado(r->Lado());
  sql.Close();
  sql.SQL().SetText(SqlInsertarReferencia(lado));
  EnlazarReferencia(sql, *l, *r, esRef);
  Ejecutar(sql);
}

void TLineaAlmacen::GuardarReferencias(TIBSQL& sql) {
  // With an empty list the method ends before the DELETE, so rows already stored remain.
  if (std::as_const(*this).Referencias().GetCount() == 0) return;
  TListaPropia<TLineaAlmacen>& referencias = Referencias();
  const TLado lado = Lado();
  for (const auto& ref : referencias) ref->Lado();
  sql.Close();
  // Removes the rows that start from this line, not those by which other lines point to it. The
  // inserts below rebuild them from the list, so both steps belong in one transaction, which is
  // not opened here.
  sql.SQL().SetText(std::string(lado == TLado::Venta ? "DELETE FROM REFERENCIASSALIDA " : "DELETE FROM REFERENCIASENTRADA ") +
                    "\nWHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND NUM_LIN=:NUM_LIN");
  Declaracion().Enlazar(*this, sql);
  Ejecutar(sql);
  for (const auto& r : referencias) {
    TLineaAlmacen& ref = *r;
    // Moves the link to the reference being written; it ends on the last of the list.
    FLineaEnlazada = &ref;
    const char esRef = ref.FLetraReferencia != '\0' ? ref.FLetraReferencia : LetraLado(ref.Lado());
    sql.SQL().SetText(SqlInsertarReferencia(lado));
    EnlazarReferencia(sql, *this, ref, esRef);
    Ejecutar(sql);
  }
}

namespace {

// The addition is done by the database on its current value, not on the quantity in memory, which
// is left unchanged. A stored 4 becomes 7 with 3, and 2 with -2. `columna` goes into the text as
// it is, so it must be a fixed column name.
int SumarCantidad(TIBSQL& sql, const TLineaAlmacen& linea, const char* columna, double cantidad) {
  const std::string c = columna;
  sql.Close();
  sql.SQL().SetText(std::string(linea.Lado() == TLado::Venta ? "UPDATE LINEASALIDA SET " : "UPDATE LINEAENTRADA SET ") +
                    "\n" + c + "=" + c + "+:" + c +
                    "\nWHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ \nAND NUM_LIN=:NUM_LIN");
  TLineaAlmacen::Declaracion().Enlazar(linea, sql);
  // Set after Enlazar, so the parameter ends up with the amount to add even if binding the line
  // has filled one of the same name.
  sql.ParamByName(c).SetAsDouble(cantidad);
  const int filas = static_cast<int>(EscribirSinConflicto(sql, "Línea " + std::to_string(linea.Datos().NumLin)));
  sql.Close();
  return filas;
}

}  // namespace

int TLineaAlmacen::SumarCantServida(TIBSQL& sql, double cantidad) {
  return SumarCantidad(sql, *this, "CANT_SERVIDA", cantidad);
}

int TLineaAlmacen::SumarCantPedida(TIBSQL& sql, double cantidad) {
  return SumarCantidad(sql, *this, "CANT_PEDIDA", cantidad);
}

// Unlike the two sums above, this replaces the stored quantity and also updates the line in
// memory, before the write. Without FSalidaAlmacen it changes nothing and returns 0.
int TLineaAlmacen::GuardarCantComprada(TIBSQL& sql, double cantidad) {
  if (FSalidaAlmacen == nullptr) return 0;
  Datos().Comercial.Poner(&TDatosComercialesLinea::CantComprada, cantidad);
  sql.Close();
  sql.SQL().SetText(
      "UPDATE LINEASALIDA SET \nCANT_COMPRADA=:CANT_COMPRADA, COMPRADO=:COMPRADO\nWHERE NUMERO_=:NUMERO_ AND "
      "SERIE_=:SERIE_ AND TIPO_=:TIPO_ \nAND NUM_LIN=:NUM_LIN");
  // Supplies the keys and also COMPRADO, which gets no value of its own here; the quantity is then
  // set explicitly.
  Declaracion().Enlazar(*this, sql);
  sql.ParamByName("CANT_COMPRADA").SetAsDouble(cantidad);
  const int filas = static_cast<int>(EscribirSinConflicto(sql, "Línea " + std::to_string(Datos().NumLin)));
  sql.Close();
  return filas;
}
