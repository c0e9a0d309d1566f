// Writing an article: its row with every satellite, the full update that brings
// the satellites in line, the price update, the delete, the button placement and
// the stock of a warehouse row from its breakdowns.
#include <vector>

#include "business/catalogue/alergeno.h"
#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/codigo_barras.h"
#include "business/catalogue/enlaces.h"
#include "business/catalogue/grupo_extra_articulo.h"
#include "business/catalogue/ref_proveedor.h"
#include "business/core/consulta.h"
#include "business/core/ficheros.h"
#include "business/catalogue/impresora.h"
#include "business/catalogue/monitor_cocina.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Runs `texto` with :ARTICULO_ bound to the article's code.
int EjecutarDelArticulo(TIBSQL& sql, const char* texto, const std::string& articulo) {
  // The same statement object serves a whole series of texts, so the previous one is closed before
  // its text is replaced. The result is the number of rows the statement reports.
  sql.Close();
  sql.SQL().SetText(texto);
  sql.ParamByName("ARTICULO_").SetAsString(articulo);
  return EjecutarSentencia(sql);
}

// One link row per item: `texto` with :ARTICULO_ and what `enlazar` binds for item
// i. Returns the number of items.
template <class Enlazar>
int InsertarEnlaces(TIBSQL& sql, const char* texto, const std::string& articulo, int cuantos, Enlazar enlazar) {
  // The text is set anew for each item and both parameters are bound after it, so no value carries
  // over from the item before. With no items nothing runs and the statement object is left as it
  // was.
  for (int i = 0; i < cuantos; ++i) {
    sql.Close();
    sql.SQL().SetText(texto);
    sql.ParamByName("ARTICULO_").SetAsString(articulo);
    // `texto` has to name its second parameter :CODIGO_, whatever the column is called, because
    // the callback receives that parameter and not the statement.
    enlazar(sql.ParamByName("CODIGO_"), i);
    EjecutarSentencia(sql);
  }
  return cuantos;
}

void EjecutarConsulta(TIBSQL& sql, const TConsulta& consulta) {
  sql.Close();
  consulta.Preparar(sql);
  EjecutarSentencia(sql);
}

}  // namespace

// Points the child rows back at this article, which both the insert and the update do before
// writing any of them. Supplier references also carry their own copy of the article code; it is
// refreshed here, so references filled before the code was set or changed are written under the
// current one.
void TArticulo::AdoptarFilas() {
  for (const auto& fila : FAlmacenes) fila->SetArticulo(this);
  for (const auto& codigo : FCodigosBarras) codigo->SetArticulo(this);
  for (const auto& referencia : FRefsProveedor) {
    referencia->SetArticulo(this);
    referencia->Datos().Articulo = Datos().Articulo;
  }
  FDesgloses.SetArticulo(this);
}

// Writes the satellites of a new article with plain inserts, without the deletes and existence
// checks of ActualizarArticulo, as a new code is expected to have no satellite rows yet. The
// article's row must already be there: GuardarPosicion may update it.
void TArticulo::TrasInsertar(TIBSQL& sql) {
  AdoptarFilas();
  GuardarPosicion(sql);
  for (const auto& fila : FAlmacenes) fila->InsertarArtAlmacen(sql);
  for (const auto& codigo : FCodigosBarras) codigo->Insertar(sql);
  for (const auto& referencia : FRefsProveedor) referencia->Insertar(sql);
  InsertarGruposExtra(sql);
  InsertarImpresoras(sql);
  InsertarMonitoresCocina(sql);
  InsertarAlergenos(sql);
  InsertarPropiedades(sql);
  // The row exists now, so the breakdowns can refer to it.
  for (int i = 0; i < FDesgloses.GetCount(); ++i) FDesgloses.GetItem(i).Insertar(sql);
  GetFicheros()->Guardar(sql);
}

// Brings the stored article in line with the object. Warehouse rows, barcodes and supplier
// references are compared with what is stored, while groups, printers, monitors, allergens,
// properties and files are deleted and written again. The check comes first because everything the
// object does not hold is deleted: an article loaded in part would lose the rest. The result
// counts the rows of the first statement alone, not those of the satellites.
int TArticulo::ActualizarArticulo(TIBSQL& sql, TIBQuery& query, bool conStock) {
  ExigirLecturaCompleta();
  AdoptarFilas();
  const int filas = Ejecutar(sql, Declaracion().SqlModificar());
  GuardarPosicion(sql);
  GuardarAlmacenes(sql, query, conStock);
  GuardarCodigosBarras(sql, query);
  GuardarRefsProveedor(sql, query);
  EliminarGruposExtra(sql);
  InsertarGruposExtra(sql);
  EliminarImpresoras(sql);
  InsertarImpresoras(sql);
  EliminarMonitoresCocina(sql);
  InsertarMonitoresCocina(sql);
  EliminarAlergenos(sql);
  InsertarAlergenos(sql);
  GuardarPropiedades(sql);
  FDesgloses.Guardar(sql);
  // The delete has to precede the save, or it would remove the files just written.
  GetFicheros()->Eliminar(sql);
  GetFicheros()->Guardar(sql);
  // Reached only when no step raised, so a failed update does not mark the article as loaded.
  MarcarCargado();
  return filas;
}

// The existence checks need a query of their own beside the writing statement. It shares the
// statement's transaction, so it sees the deletes made just before. Stock is left out: `conStock`
// is false here.
int TArticulo::Modificar(TIBSQL& sql) {
  TIBQuery query(sql.Database(), sql.Transaction());
  return ActualizarArticulo(sql, query, false);
}

// Deletes the warehouse rows the object no longer holds, then updates or inserts the others.
// Holding warehouses 01 and 02, the delete ends in "AND almacen_ NOT IN (" with those two values
// bound.
void TArticulo::GuardarAlmacenes(TIBSQL& sql, TIBQuery& query, bool conStock) {
  TConsulta borrar;
  borrar.Linea("DELETE FROM ARTALMACEN WHERE articulo_ = :?", {TValorSQL::Texto(Datos().Articulo)});
  std::vector<TValorSQL> almacenes;
  for (const auto& fila : FAlmacenes) almacenes.push_back(TValorSQL::Texto(fila->Datos().Almacen));
  // With no warehouses the condition is left out, since an empty IN list is not valid SQL; the
  // delete then removes all the article's warehouse rows.
  if (!almacenes.empty()) borrar.Lista(" AND almacen_ NOT IN (", almacenes, ")");
  EjecutarConsulta(sql, borrar);
  for (const auto& fila : FAlmacenes) {
    // `conStock` reaches only rows that already exist; an insert takes no such choice.
    if (fila->ExisteArtAlmacen(query))
      fila->ModificarArtAlmacen(sql, conStock);
    else
      fila->InsertarArtAlmacen(sql);
  }
}

// Works as GuardarAlmacenes does, but within breakdown 0: the condition on desglose_ keeps the
// barcodes of the other breakdowns out of the delete, which would otherwise remove them as codes
// this list does not hold.
void TArticulo::GuardarCodigosBarras(TIBSQL& sql, TIBQuery& query) {
  // The article's own codes are those of breakdown 0.
  TConsulta borrar;
  borrar.Linea("DELETE FROM CODIGOBARRAS WHERE articulo_ = :? AND desglose_ = :?",
               {TValorSQL::Texto(Datos().Articulo), TValorSQL::Entero(0)});
  std::vector<TValorSQL> codigos;
  for (const auto& codigo : FCodigosBarras) codigos.push_back(TValorSQL::Texto(codigo->Datos().Codigo));
  if (!codigos.empty()) borrar.Lista(" AND codigo_ NOT IN (", codigos, ")");
  EjecutarConsulta(sql, borrar);
  for (const auto& codigo : FCodigosBarras) {
    if (codigo->ExisteCodigo(query))
      codigo->Modificar(sql);
    else
      codigo->Insertar(sql);
  }
}

// Deletes the references whose pair is not in the list, then inserts the missing ones. A pair
// already stored is left untouched, as there is no update branch. With two references the text
// ends in AND NOT ((refarticulo_ = :? AND proveedor_ = :?) OR (refarticulo_ = :? AND proveedor_ =
// :?)).
void TArticulo::GuardarRefsProveedor(TIBSQL& sql, TIBQuery& query) {
  // A reference is kept by its pair of reference and supplier.
  TConsulta borrar;
  borrar.Linea("DELETE FROM REFSPROVEEDOR WHERE articulo_ = :?", {TValorSQL::Texto(Datos().Articulo)});
  bool primera = true;
  for (const auto& referencia : FRefsProveedor) {
    borrar.Linea(primera ? " AND NOT ((refarticulo_ = :? AND proveedor_ = :?)" : " OR (refarticulo_ = :? AND proveedor_ = :?)",
                 {TValorSQL::Texto(referencia->Datos().RefArticulo), TValorSQL::Texto(referencia->Datos().Proveedor)});
    primera = false;
  }
  // Closes the outer parenthesis that the first pair opened. Without references none was opened,
  // and the delete applies to all the article's references.
  if (!primera) borrar.Linea(")");
  EjecutarConsulta(sql, borrar);
  for (const auto& referencia : FRefsProveedor)
    if (!referencia->Existe(query)) referencia->Insertar(sql);
}

// Passes the delete and the insert to ReescribirEnlaces as two callbacks, each working on the
// statement it is handed.
void TArticulo::GuardarPropiedades(TIBSQL& sql) const {
  ReescribirEnlaces(sql, [this](TIBSQL& s) { EliminarPropiedades(s); }, [this](TIBSQL& s) { InsertarPropiedades(s); });
}

int TArticulo::ModificarTarifas(TIBSQL& sql) {
  ExigirLecturaCompleta();
  sql.Close();
  sql.SQL().SetText(
      "UPDATE ARTICULO SET tarifa1=:tarifa1, tarifa1s=:tarifa1s, tarifa2=:tarifa2, tarifa2s=:tarifa2s, "
      "tarifa3=:tarifa3, tarifa3s=:tarifa3s WHERE articulo_=:articulo_");
  // The declaration binds the values here as it does in GuardarPosicion, though the text has only
  // seven parameters: the six prices and the code. Columns of the declaration that the text does
  // not mention must therefore be tolerated.
  Declaracion().Enlazar(*this, sql);
  const int filas = EjecutarSentencia(sql);
  MarcarCargado();
  return filas;
}

// Dependent rows go first and the article's own row last, through the base class, whose count is
// the result. The helper binds ARTICULO_ while these texts write :articulo_, so parameter names
// have to match regardless of case.
int TArticulo::Eliminar(TIBSQL& sql) {
  ExigirLecturaCompleta();
  for (const char* texto : {"DELETE FROM ARTALMACEN WHERE articulo_ = :articulo_",
                            "DELETE FROM CODIGOBARRAS WHERE articulo_ = :articulo_",
                            "DELETE FROM REFSPROVEEDOR WHERE articulo_ = :articulo_"})
    EjecutarDelArticulo(sql, texto, Datos().Articulo);
  return TObjetoGestion::Eliminar(sql);
}

// Stores the button placement in one of two places. Without a profile it goes to the article's own
// row. With one it goes to ART_PERFIL, where a blank group means no placement and removes the row,
// and any other group inserts or replaces the single row of that profile and article.
int TArticulo::GuardarPosicion(TIBSQL& sql) const {
  const TDatosArticulo& d = Datos();
  sql.Close();
  if (d.Perfil.empty()) {
    sql.SQL().SetText("UPDATE ARTICULO SET POSICION=:POSICION, GRUPO_=:GRUPO_ WHERE ARTICULO_=:ARTICULO_");
  } else if (Trim(d.Grupo).empty()) {
    sql.SQL().SetText("DELETE FROM ART_PERFIL WHERE PERFIL_=:PERFIL_ AND ARTICULO_=:ARTICULO_;");
  } else {
    sql.SQL().SetText(
        "UPDATE OR INSERT INTO ART_PERFIL (PERFIL_,ARTICULO_,GRUPO_,POSICION) VALUES "
        "(:PERFIL_,:ARTICULO_,:GRUPO_,:POSICION) MATCHING (PERFIL_,ARTICULO_);");
  }
  // The statement without a profile has no PERFIL_ parameter, hence the lookup that may return
  // null.
  if (TParam* p = sql.FindParam("PERFIL_")) p->SetAsString(PerfilClave());
  // ARTICULO_, GRUPO_ (NULL when blank) and POSICION as the row stores them.
  Declaracion().Enlazar(*this, sql);
  return EjecutarSentencia(sql);
}

// Sets one warehouse row's stock to the sum of its breakdown rows in the database: stocks of 3, 4
// and -1 give 6. `fila` supplies only the warehouse code and is not changed in memory. Each
// parameter name occurs twice in the text and is bound once, so one binding has to serve both
// places.
int TArticulo::RecalcularStockDesgloses(TIBSQL& sql, const TAlmacen& fila) const {
  sql.Close();
  sql.SQL().Clear();
  // Without breakdown stock rows the sum is NULL: the row then holds 0, so the
  // movements booked on it later still add up.
  sql.SQL().Add("update artalmacen set stock=");
  sql.SQL().Add("(select coalesce(sum(stock), 0) as stock");
  sql.SQL().Add("from desg_almacen");
  sql.SQL().Add("where articulo_=:articulo_ AND almacen_=:almacen_)");
  sql.SQL().Add("where articulo_=:articulo_ AND almacen_=:almacen_");
  sql.ParamByName("articulo_").SetAsString(Datos().Articulo);
  sql.ParamByName("almacen_").SetAsString(fila.Datos().Almacen);
  return EjecutarSentencia(sql);
}

// These links carry an order and limits of their own, so they do not go through InsertarEnlaces.
int TArticulo::InsertarGruposExtra(TIBSQL& sql) const {
  for (const auto& grupo : FGruposExtra) {
    const TDatosGrupoExtraArticulo& g = grupo->Datos();
    sql.Close();
    sql.SQL().SetText(
        "INSERT INTO ARTGRUPOEXTRA (GRUPOEXTRA_, ARTICULO_, ORDENEXTRA, MINEXTRAS, MAXEXTRAS) "
        "VALUES (:GRUPOEXTRA_, :ARTICULO_, :ORDENEXTRA, :MINEXTRAS, :MAXEXTRAS)");
    sql.ParamByName("GRUPOEXTRA_").SetAsString(g.GrupoExtra);
    sql.ParamByName("ARTICULO_").SetAsString(Datos().Articulo);
    sql.ParamByName("ORDENEXTRA").SetAsInteger(g.Orden);
    // The two limits are bound by the rules of an integer-code column, unlike the order, which is
    // stored as a plain integer.
    EnlazarCampo(sql.ParamByName("MINEXTRAS"), declaracion_detail::AValor(g.Minimo, TTipoColumna::CodigoEntero),
                 TTipoColumna::CodigoEntero);
    EnlazarCampo(sql.ParamByName("MAXEXTRAS"), declaracion_detail::AValor(g.Maximo, TTipoColumna::CodigoEntero),
                 TTipoColumna::CodigoEntero);
    EjecutarSentencia(sql);
  }
  return FGruposExtra.GetCount();
}

int TArticulo::InsertarImpresoras(TIBSQL& sql) const {
  return InsertarEnlaces(sql, "INSERT INTO ARTIMPRE (ARTICULO_, CODIMPRE_) VALUES (:ARTICULO_, :CODIGO_)",
                         Datos().Articulo, FImpresoras.GetCount(), [this](TParam& p, int i) {
                           p.SetAsString(GetImpresora(i).DatosDispositivo().Codigo);
                         });
}

int TArticulo::InsertarMonitoresCocina(TIBSQL& sql) const {
  return InsertarEnlaces(sql, "INSERT INTO ARTMONITOR(ARTICULO_, CODMON_) VALUES (:ARTICULO_, :CODIGO_)",
                         Datos().Articulo, FMonitoresCocina.GetCount(), [this](TParam& p, int i) {
                           // The code is taken as text, the same form TieneMonitorCocina compares.
                           p.SetAsString(GetMonitorCocina(i).GetCodigo().AsString());
                         });
}

int TArticulo::InsertarAlergenos(TIBSQL& sql) const {
  return InsertarEnlaces(sql, "INSERT INTO ARTALER(ARTICULO_, CODALER_) VALUES (:ARTICULO_, :CODIGO_)",
                         Datos().Articulo, FAlergenos.GetCount(), [this](TParam& p, int i) {
                           p.SetAsString(GetAlergeno(i).DatosDispositivo().Codigo);
                         });
}

int TArticulo::InsertarPropiedades(TIBSQL& sql) const {
  return InsertarEnlaces(sql, "INSERT INTO ART_PROP (articulo_, propiedad_) VALUES (:ARTICULO_, :CODIGO_)",
                         Datos().Articulo, FPropiedades.GetCount(), [this](TParam& p, int i) {
                           p.SetAsString(FPropiedades.GetPropiedad(i).Datos().Propiedad);
                         });
}

// Deletes by article code alone, whatever the object holds, so links dropped from the list
// disappear too. ActualizarArticulo runs it before the matching insert; the printer, monitor and
// allergen deletes work the same way.
int TArticulo::EliminarGruposExtra(TIBSQL& sql) const {
  return EjecutarDelArticulo(sql, "DELETE FROM ARTGRUPOEXTRA WHERE ARTICULO_ = :ARTICULO_", Datos().Articulo);
}

int TArticulo::EliminarImpresoras(TIBSQL& sql) const {
  return EjecutarDelArticulo(sql, "DELETE FROM ARTIMPRE WHERE ARTICULO_ = :ARTICULO_", Datos().Articulo);
}

int TArticulo::EliminarMonitoresCocina(TIBSQL& sql) const {
  return EjecutarDelArticulo(sql, "DELETE FROM ARTMONITOR WHERE ARTICULO_ = :ARTICULO_", Datos().Articulo);
}

int TArticulo::EliminarAlergenos(TIBSQL& sql) const {
  return EjecutarDelArticulo(sql, "DELETE FROM ARTALER WHERE ARTICULO_ = :ARTICULO_", Datos().Articulo);
}

// First half of the rewrite in GuardarPropiedades; run after InsertarPropiedades, it would remove
// the new rows.
int TArticulo::EliminarPropiedades(TIBSQL& sql) const {
  return EjecutarDelArticulo(sql, "DELETE FROM ART_PROP WHERE ARTICULO_ = :ARTICULO_", Datos().Articulo);
}
