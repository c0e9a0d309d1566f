/*
 * Moves the rows that name a stock document from its old key to its current one, with one UPDATE
 * per list entry. The document's side and its line declaration yield that list of tables, key
 * columns and fixed conditions, which the mover runs in order on the caller's statement. The
 * header closes the list because the mover returns the count of its last UPDATE, which the
 * renumbering hands back as the header rows moved.
 */
#include "business/documents/renumeracion_almacen.h"

#include <string>
#include <vector>

#include "business/core/bloqueo.h"
#include "business/core/ficheros.h"
#include "business/documents/documento_almacen.h"

namespace {

std::vector<TFilasDocumento> FilasDe(const TDocumentoAlmacen& documento) {
  const TLado lado = documento.Lado();
  const int variante = static_cast<int>(lado);
  const bool venta = lado == TLado::Venta;
  const std::string letra = venta ? "'S'" : "'E'";
  const TDeclaracion& linea = TLineaAlmacen::Declaracion();
  const std::vector<std::string>& clave = TLineaAlmacen::kClaveDocumento;

  // The lines first: rows that hold a line follow it.
  std::vector<TFilasDocumento> filas{{linea.Tabla(variante), clave[0], clave[1], clave[2], ""}};
  for (const TDetalle& hija : linea.Detalles())
    if (hija.presencia.EstaEn(variante))
      filas.push_back({hija.item->Tabla(variante), clave[0], clave[1], clave[2], hija.condicion});
  for (const TVinculo& v : linea.Vinculos())
    if (v.presencia.EstaEn(variante)) {
      // Pointing at the lines, the declaration keeps only the rows naming this side.
      filas.push_back({v.presencia.NombreEn(variante, v.tabla), v.columnas[0], v.columnas[1], v.columnas[2], v.condicion});
    }
  const std::string numero = ColumnaNumeroAlmacen(lado);
  filas.push_back({venta ? "VTOANTICOBRO" : "VTOANTIPAGO", "TIPO_", "SERIE_", numero, ""});
  // The table names documents through two column triples, so it is listed twice: a row that names
  // this document in both has each triple moved by its own UPDATE.
  filas.push_back({"REFERENCIASVTO", "TIPODOC_", "SERIE_", "NUMERODOC_", "ES = " + letra});
  filas.push_back({"REFERENCIASVTO", "TIPO_REF", "SERIE_REF", "NUMDOC_REF", "ES = " + letra});
  if (documento.GetFicheros() != nullptr) filas.push_back({documento.GetFicheros()->GetTabla(), "TIPO_", "SERIE_", "NUMERO_", ""});
  filas.push_back({TablaAlmacen(lado), "TIPO_", "SERIE_", numero, ""});
  return filas;
}

}  // namespace

int MoverFilasDocumento(TIBSQL& sql, const std::vector<TFilasDocumento>& filas, const TMovimientoClave& clave,
                        const std::string& descripcion) {
  // A failure at a later table leaves the earlier ones already moved; only the caller's rollback
  // undoes them.
  ExigirTransaccionActiva(sql);
  int movidas = 0;
  for (const TFilasDocumento& f : filas) {
    // A move of the key itself over every row of each table: no partial write by the key.
    sql.Close();
    // Key columns appear in both SET and WHERE, hence separate OLD_ and NEW_ parameters; the kind
    // only filters.
    sql.SQL().SetText("UPDATE " + f.tabla + " SET " + f.serie + "=:NEW_SERIE, " + f.numero + "=:NEW_NUMERO WHERE " +
                      f.tipo + "=:TIPO_ AND " + f.serie + "=:OLD_SERIE AND " + f.numero + "=:OLD_NUMERO" +
                      (f.condicion.empty() ? "" : " AND " + f.condicion));
    sql.ParamByName("NEW_SERIE").SetAsInteger(clave.serie);
    sql.ParamByName("NEW_NUMERO").SetAsInteger(clave.numero);
    sql.ParamByName("TIPO_").SetAsInteger(clave.tipo);
    sql.ParamByName("OLD_SERIE").SetAsInteger(clave.serieAnterior);
    sql.ParamByName("OLD_NUMERO").SetAsInteger(clave.numeroAnterior);
    // Overwritten, not summed: 12 lines and then 1 header moved return 1, and an empty list
    // returns 0.
    movidas = static_cast<int>(EscribirSinConflicto(sql, descripcion));
  }
  sql.Close();
  return movidas;
}

int RenumerarDocumentoAlmacen(TIBSQL& sql, const TDocumentoAlmacen& documento, std::int32_t serieAnterior,
                              std::int32_t numeroAnterior) {
  // The new key is read from the document, so it must already hold its new series and number when
  // this is called.
  return MoverFilasDocumento(sql, FilasDe(documento),
                             {documento.Datos().Tipo, serieAnterior, numeroAnterior, documento.GetSerie().Datos().Serie,
                              documento.Datos().Numero},
                             documento.GetDescripcion());
}
