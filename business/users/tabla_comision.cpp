/*
 * Stores a commission table as a set of COMISIONVENDEDOR rows that share its number, with no
 * header row of its own. Reading takes the number from the first row and then builds one line per
 * row, while saving replaces the whole set. Lines enter a table through AgregarLinea, which gives
 * them the owner and the position that their insert relies on.
 */
#include "business/users/tabla_comision.h"

#include <stdexcept>

#include "business/core/lectura_filas.h"


namespace {

// A code, NULL when empty.
void EnlazarCodigo(TParam& p, const std::string& codigo) {
  EnlazarCampo(p, declaracion_detail::TextoAValor(codigo, TTipoColumna::Codigo), TTipoColumna::Codigo);
}

void LeerTexto(TIBCustomStatement& dataset, const char* columna, std::string& destino) {
  if (const TField* f = dataset.FindField(columna)) destino = f->AsString();
}

}  // namespace

void TLineaTablaComision::LeerDeDataSet(TIBCustomStatement& dataset) {
  LeerTexto(dataset, "ARTICULO_", FArticulo.Datos().Articulo);
  LeerTexto(dataset, "NOMART", FArticulo.Datos().Nombre);
  LeerTexto(dataset, "SUBFAMILIA_", FSubFamilia.Datos().SubFamilia);
  LeerTexto(dataset, "NOMSUBF", FSubFamilia.Datos().Nombre);
  LeerTexto(dataset, "FAMILIA_", FFamilia.Datos().Familia);
  LeerTexto(dataset, "NOMFAM", FFamilia.Datos().Nombre);
  if (const TField* f = dataset.FindField("COMISION")) FDatos.Comision = f->AsDouble();
}

int TLineaTablaComision::Insertar(TIBSQL& sql) const {
  // The table's number is part of the row, so a line must have gone through AgregarLinea before it
  // can be inserted.
  if (FTabla == nullptr) throw std::logic_error("Línea de comisión sin tabla");
  sql.Close();
  sql.SQL().SetText(
      "INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN, ARTICULO_, SUBFAMILIA_, FAMILIA_, COMISION) "
      "VALUES (:TABLACOMISION_, :NUM_LIN, :ARTICULO_, :SUBFAMILIA_, :FAMILIA_, :COMISION)");
  sql.ParamByName("TABLACOMISION_").SetAsInteger(FTabla->Datos().TablaComision);
  sql.ParamByName("NUM_LIN").SetAsInteger(FDatos.NumLin);
  EnlazarCodigo(sql.ParamByName("ARTICULO_"), FArticulo.Datos().Articulo);
  EnlazarCodigo(sql.ParamByName("SUBFAMILIA_"), FSubFamilia.Datos().SubFamilia);
  EnlazarCodigo(sql.ParamByName("FAMILIA_"), FFamilia.Datos().Familia);
  sql.ParamByName("COMISION").SetAsDouble(FDatos.Comision);
  return EjecutarSentencia(sql);
}

void TLineaTablaComision::Copiar(const TLineaTablaComision& origen) {
  if (&origen == this) return;
  FArticulo.Copiar(origen.FArticulo);
  FSubFamilia.Copiar(origen.FSubFamilia);
  FFamilia.Copiar(origen.FFamilia);
  FDatos.Comision = origen.FDatos.Comision;
}

const TRegistro<TTablaComision>& TTablaComision::Declaracion() {
  static const auto d =
      TRegistro<TTablaComision>({.nombre = "Tabla de comisiones", .codigoEntidad = "TCOMIS"}, "COMISIONVENDEDOR")
          .ClaveEntera("TABLACOMISION_", &TDatosTablaComision::TablaComision);
  return d;
}

TVariant TTablaComision::NuevoCodigo(TIBQuery& query) {
  // Grouping gives each used number once, in ascending order, so the first gap can be found in one
  // pass: with 1, 2 and 4 in use the answer is 3.
  return TVariant(static_cast<std::int64_t>(PrimerNumeroLibre(
      query, "SELECT tablacomision_ FROM COMISIONVENDEDOR GROUP BY tablacomision_ ORDER BY tablacomision_ ASC",
      kUltimaTabla, "No quedan números de tabla de comisiones libres")));
}

TLineaTablaComision& TTablaComision::AgregarLinea(std::unique_ptr<TLineaTablaComision> linea) {
  TLineaTablaComision& l = FLineas.Agregar(std::move(linea));
  l.FTabla = this;
  // Counted after the append, so the first line gets 0 and the third gets 2.
  l.FDatos.NumLin = FLineas.GetCount() - 1;
  return l;
}

void TTablaComision::CopiarObjetos(const TTablaComision& origen) {
  // Without this test, copying a table onto itself would clear the very lines it is about to copy.
  if (&origen == this) return;
  LimpiarLineas();
  for (const auto& linea : origen.FLineas) {
    auto copia = std::make_unique<TLineaTablaComision>();
    copia->Copiar(*linea);
    AgregarLinea(std::move(copia));
  }
}

void TTablaComision::LeerDeDataSet(TIBCustomStatement& dataset) {
  // The cast loses nothing for numbers up to kUltimaTabla, the largest value of 16 bits.
  Datos().TablaComision = static_cast<std::int16_t>(dataset.FieldByName("tablacomision_").AsInteger());
  LimpiarLineas();
  MarcarCargado();
}

void TTablaComision::LeerDeDataSet(TIBQuery& query) {
  // The cast selects the overload that reads the number and drops the old lines; without it this
  // method would call itself endlessly.
  LeerDeDataSet(static_cast<TIBCustomStatement&>(query));
  // A result without line columns gives the number alone, and the cursor stays where it was.
  if (query.FindField("ARTICULO_") == nullptr) return;
  for (; !query.Eof(); query.Next()) {
    if (query.FieldByName("NUM_LIN").AsInteger() < 0) continue;  // the placeholder of an empty table
    auto linea = std::make_unique<TLineaTablaComision>();
    linea->LeerDeDataSet(query);
    AgregarLinea(std::move(linea));
  }
}

int TTablaComision::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(
      "SELECT T.TABLACOMISION_, T.NUM_LIN, T.ARTICULO_, T.SUBFAMILIA_, T.FAMILIA_, T.COMISION, A.NOMBRE AS NOMART, "
      "F.NOMBRE AS NOMFAM, S.NOMBRE AS NOMSUBF FROM COMISIONVENDEDOR T "
      "LEFT OUTER JOIN ARTICULO A ON T.ARTICULO_=A.ARTICULO_ "
      "LEFT OUTER JOIN SUBFAMILIA S ON T.SUBFAMILIA_=S.SUBFAMILIA_ "
      "LEFT OUTER JOIN FAMILIA F ON T.FAMILIA_=F.FAMILIA_ "
      "WHERE T.TABLACOMISION_=:CODIGO ORDER BY T.TABLACOMISION_ ASC, T.NUM_LIN ASC");
  query.ParamByName("CODIGO").SetAsInteger(Datos().TablaComision);
  // The query is passed with its own type, so the overload that also reads the lines is the one
  // called.
  return AbrirYLeer(query, [&] { LeerDeDataSet(query); });
}

int TTablaComision::Insertar(TIBSQL& sql) {
  if (FLineas.GetCount() == 0) {
    sql.Close();
    sql.SQL().SetText("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (:TABLACOMISION_, :NUM_LIN)");
    sql.ParamByName("TABLACOMISION_").SetAsInteger(Datos().TablaComision);
    // Real lines count from 0, so -1 cannot clash with one, and the row keeps the number of an
    // empty table in use.
    sql.ParamByName("NUM_LIN").SetAsInteger(-1);
    EjecutarSentencia(sql);
    return 1;
  }
  int escritas = 0;
  for (const auto& linea : FLineas)
    if (linea->Insertar(sql) > 0) ++escritas;
  return escritas;
}

int TTablaComision::Modificar(TIBSQL& sql) {
  // The delete must come first: lines are renumbered by position, and a table cut from five lines
  // to three would otherwise keep its old rows 3 and 4.
  TObjetoGestion::Eliminar(sql);
  const int escritas = Insertar(sql);
  // Insertar leaves the flags alone, so the table is marked here, once its rows are written.
  MarcarCargado();
  return escritas;
}
