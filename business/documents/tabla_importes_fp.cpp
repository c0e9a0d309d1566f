/*
 * Builds and runs the SQL that reads, writes and deletes a document's payment rows in the table a
 * TTablaImportesFP names. The load, the insert and the delete go through Preparar, which binds the
 * document's key, so both key parameters must appear in each text handed to it. InsertarImportesFP
 * deletes nothing and numbers from 0, so a document saved again needs EliminarImportesFP first.
 */
#include "business/documents/tabla_importes_fp.h"

#include "business/core/objeto_gestion.h"
#include "business/treasury/forma_pago.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Table and column names are the callers' constants, never input.
template <class S>
void Preparar(S& sentencia, const std::string& texto, const TTablaImportesFP& t) {
  sentencia.Close();
  // The text goes in before the parameters, which are found by the names it contains.
  sentencia.SQL().SetText(texto);
  sentencia.ParamByName("SERIE_").SetAsInteger(t.serie);
  sentencia.ParamByName(t.columnaNumero).SetAsInteger(t.numero);
}

std::string DondeDocumento(const TTablaImportesFP& t, const std::string& alias) {
  // With alias "TFP." and column TICKET_ this gives WHERE TFP.SERIE_=:SERIE_ AND
  // TFP.TICKET_=:TICKET_; the parameter bears the column's name, which is how Preparar finds it.
  return "WHERE " + alias + "SERIE_=:SERIE_ AND " + alias + t.columnaNumero + "=:" + t.columnaNumero;
}

}  // namespace

std::string SelectImportesFP(const std::string& tabla, const std::string& mas) {
  // The inner join leaves out a payment row whose method is not in FORMAPAGO.
  return "SELECT TFP.FORMAPAGO_,TFP.DESCFORMAPAGO AS DESCRIPCION, TFP.IMPORTE, COALESCE(TFP.CTACONTABLEFP, "
         "FP.CTACONTABLE) AS CTACONTABLE, FP.*" +
         (mas.empty() ? "" : ", " + mas) + "\nFROM " + tabla + " TFP JOIN FORMAPAGO FP ON TFP.FORMAPAGO_=FP.FORMAPAGO_\n";
}

int CargarImportesFP(TConjuntoImportesFP& formas, TIBQuery& query, const TTablaImportesFP& tabla) {
  formas.Limpiar();
  Preparar(query, SelectImportesFP(tabla.tabla) + DondeDocumento(tabla, "TFP.") + "\nORDER BY TFP.NUMERO ASC", tabla);
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) formas.Anadir(query, query.FieldByName("IMPORTE").AsDouble());
  query.Close();
  return filas;
}

int InsertarImportesFP(const TConjuntoImportesFP& formas, TIBSQL& sql, const TTablaImportesFP& tabla) {
  const std::string texto = "INSERT INTO " + tabla.tabla + " (SERIE_, " + tabla.columnaNumero +
                            ", NUMERO, FORMAPAGO_, DESCFORMAPAGO, CTACONTABLEFP, IMPORTE) VALUES (:SERIE_, :" +
                            tabla.columnaNumero + ", :NUMERO, :FORMAPAGO_, :DESCFORMAPAGO, :CTACONTABLEFP, :IMPORTE)";
  for (int i = 0; i < formas.GetCount(); ++i) {
    const TImporteFP& item = formas.GetItem(i);
    const TDatosFormaPago& forma = item.FormaPago->Datos();
    Preparar(sql, texto, tabla);
    sql.ParamByName("NUMERO").SetAsString(std::to_string(i));
    sql.ParamByName("FORMAPAGO_").SetAsInteger(forma.FormaPago);
    sql.ParamByName("DESCFORMAPAGO").SetAsString(forma.Descripcion);
    // NULL, not an empty string, lets the COALESCE of SelectImportesFP fall back to the method's
    // account.
    if (Trim(forma.CtaContable).empty())
      sql.ParamByName("CTACONTABLEFP").Clear();
    else
      sql.ParamByName("CTACONTABLEFP").SetAsString(forma.CtaContable);
    sql.ParamByName("IMPORTE").SetAsDouble(item.Importe);
    sql.ExecQuery();
  }
  sql.Close();
  return formas.GetCount();
}

int EliminarImportesFP(TIBSQL& sql, const TTablaImportesFP& tabla) {
  Preparar(sql, "DELETE FROM " + tabla.tabla + " " + DondeDocumento(tabla, ""), tabla);
  return EjecutarSentencia(sql);
}
