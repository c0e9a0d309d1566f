/*
 * Loads, stores, copies and clears an article made of component articles, whatever its kind. The
 * kinds supply the select, the component table and the defaults, while the steps and their order
 * live here. The kit's code is held twice, in FKit for the header and component rows and in the
 * kit article for ARTICULO, and the two must agree before a load or a write. Inserting and
 * modifying write the article first, then the header, then the components, in the caller's
 * transaction.
 */
#include "business/catalogue/kit.h"

#include <memory>

#include "business/catalogue/familia.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"

namespace {

// The component article's columns, as the article reads them from a joined row;
// the kinds alias their own header columns away from ARTICULO_ and NOMBRE.
constexpr const char* kColumnasComponente =
    "A.ARTICULO_, A.MAGNITUD_, A.IVA_, A.IVACOMPRA_, A.SUBFAMILIA_, A.FAMILIA_, A.NOMBRE, A.TARIFA1, A.TARIFA1S, "
    "A.TARIFA2, A.TARIFA2S, A.TARIFA3, A.TARIFA3S, A.PTP, A.PRECIOCOSTE, A.PUNTOVERDE, A.FACTOR, A.FACTORCOMPRA, "
    "A.IMPTASA, A.portasa, A.desc_tasa, A.tasa_inc, A.ctacontasaven, A.ctacontasacom, A.DESCRIPCION2N, A.TIPO2N, "
    "A.TEXTO, A.CTACONVEN, A.CTACONCOM, A.ULTPROVEEDOR, A.REFPROVEEDOR, A.IMAGEN, A.PROVEEDOR_, A.GRUPO_, "
    "A.POSICION, I.IVA, I.REC, A.COLORBOTON, A.FONTNAME, A.FONTCOLOR, A.FONTSIZE, A.FONTSTYLE, A.FECHAALTA, "
    "A.FECHABAJA, A.textoampliado, A.peso, A.portes, A.fianza, A.art_asociado_, A.sincronizado, A.timeupdate, "
    "A.intst_cn8, A.dto_compra, A.coste_bruto, A.pordto_maximo, A.litros, A.ordart, A.extrasauto, A.tasa_, "
    "A.marca_, A.AFECTA_STOCK, A.CANJEABLE, A.PUNTOS_CANJE, A.ARTWEB, A.MARGENT1, A.MARGENT2, A.MARGENT3, "
    "A.MARGENT1S, A.MARGENT2S, A.MARGENT3S, A.MARGENCOMT1, A.MARGENCOMT2, A.MARGENCOMT3, A.MARGENCOMT1S, "
    "A.MARGENCOMT2S, A.MARGENCOMT3S, A.MARGENFIJO";

// Closes the query however the read ends.
struct TCierreConsulta {
  TIBQuery& query;
  ~TCierreConsulta() { query.Close(); }
};

void PrepararConsulta(TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
}

// The article as its source holds it: Copiar's record and objects, then what
// Copiar leaves as the holder's (font, price options, increment, profile) and
// the flags, so a copy answers like the source's own load.
void CopiarArticuloKit(TArticulo& destino, const TArticulo& origen) {
  destino.Copiar(origen);
  destino.Datos() = origen.Datos();
  destino.SetNuevo(origen.GetNuevo());
  destino.SetModificado(origen.GetModificado());
  destino.SetCargado(origen.GetCargado());
}

}  // namespace

TKit::TKit(const TDeclaracion& declaracion) : TObjetoGestion(declaracion) {}

TKit::~TKit() = default;

void TKit::Limpiar() {
  TArticulo& a = GetArticulo();
  // Comes before the defaults, which it would otherwise wipe.
  a.Limpiar();
  const TDefectosArticulo d = Defectos();
  a.GetFamilia()->Datos().Familia = d.familia;
  a.GetSubFamilia()->Datos().SubFamilia = d.subfamilia;
  a.GetIva()->Datos().Iva = d.iva;
  a.GetIvaCompra().Datos().Iva = d.iva;
  a.GetMagnitud()->Datos().Magnitud = d.magnitud;
  LimpiarComponentes();
  FKit = {};
  MarcarLimpio();
}

void TKit::SetArticulo(const std::string& codigo) {
  FKit.Codigo = codigo;
  GetArticulo().Datos().Articulo = codigo;
}

void TKit::SetNombre(const std::string& nombre) {
  FKit.Nombre = nombre;
  GetArticulo().Datos().Nombre = nombre;
}

double TKit::GetPrecio() const { return GetArticulo().Datos().Tarifa1; }

void TKit::SetPrecio(double precio) { GetArticulo().Datos().Tarifa1 = precio; }

TArticulo& TKit::AgregarComponente() {
  return FComponentes.Agregar(std::make_unique<TArticuloConObjetos>()).Articulo();
}

void TKit::LimpiarComponentes() { FComponentes.Limpiar(); }

double TKit::CalcularCoste() {
  double coste = 0;
  // Two units costing 2.50 and three costing 1.20 give 5.00 + 3.60 = 8.60.
  for (const auto& c : FComponentes) coste += c->Articulo().Datos().PrecioCoste * c->Articulo().Datos().Factor;
  GetArticulo().Datos().PrecioCoste = coste;
  return coste;
}

void TKit::TrasLeer(TIBCustomStatement&) {
  SetArticulo(FKit.Codigo);
  SetNombre(FKit.Nombre);
}

void TKit::LeerCabecera(TIBCustomStatement& dataset) {
  FKit.Codigo = dataset.FieldByName(Identidad().columnaClave).AsString();
  FKit.Nombre = dataset.FieldByName("NOMBRE").AsString();
}

std::string TKit::TextoSelect(const TSelectKit& select) {
  return select.columnas + kColumnasComponente + "\n" + select.desde;
}

int TKit::ConsultarKit(TIBQuery& query, const TSelectKit& select, const std::function<void(TIBQuery&)>& enlazar,
                       const std::function<void(TArticulo&, TIBQuery&)>& porComponente) {
  PrepararConsulta(query);
  LimpiarComponentes();
  // A code too long for the key column cannot match, so no query runs; with enlazar the filter
  // need not use that code, so the check is skipped.
  if (!enlazar && ClaveFueraDeMedida()) return 0;
  TArticulo& articulo = GetArticulo();
  // Both calls use the same query, so the kit article is complete before the query is prepared
  // again for the join.
  articulo.Consultar(query);
  articulo.CargarAlmacenes(query);

  PrepararConsulta(query);
  query.SQL().Add(TextoSelect(select));
  query.SQL().Add(select.filtro);
  if (enlazar)
    enlazar(query);
  else
    EnlazarCodigo(query);
  // Declared before Open so the query is closed even if Open raises.
  TCierreConsulta cierre{query};
  query.Open();
  const int filas = query.RecordCount();
  if (filas == 0) return 0;
  query.First();
  LeerFilas(query, select, porComponente);
  return filas;
}

int TKit::LeerFilasKit(TIBQuery& filas, const TSelectKit& select) {
  LimpiarComponentes();
  return LeerFilas(filas, select, {});
}

// Reads the rows of one kit, so rows of the same kit must be adjacent: with codes P1, P1, P2 it
// consumes two, returns 2 and leaves the cursor on P2. The caller must have placed filas on a row,
// because the code and header are taken before the end is checked.
int TKit::LeerFilas(TIBQuery& filas, const TSelectKit& select,
                    const std::function<void(TArticulo&, TIBQuery&)>& porComponente) {
  const std::string codigo = filas.FieldByName(select.codigo).AsString();
  LeerDeDataSet(filas);
  int leidas = 0;
  for (; !filas.Eof() && filas.FieldByName(select.codigo).AsString() == codigo; filas.Next(), ++leidas) {
    // The continue still advances and counts the row, so a kit without components returns 1 and
    // holds none.
    if (filas.FieldByName(select.componente).IsNull()) continue;
    TArticulo& componente = AgregarComponente();
    componente.LeerDeDataSet(filas);
    // Follows LeerDeDataSet because the article has a FACTOR column of its own; the link's factor
    // must win.
    componente.Datos().Factor = filas.FieldByName(select.factor).AsDouble();
    if (porComponente) porComponente(componente, filas);
  }
  return leidas;
}

// Components loaded here carry just code, factor and stock flag. Their cost is not read, so
// CalcularCoste gives no meaningful sum after this load.
int TKit::CargarComponentesKit(TIBQuery& query, const std::string& texto,
                               const std::function<void(TIBQuery&)>& cabecera) {
  PrepararConsulta(query);
  LimpiarComponentes();
  if (ClaveFueraDeMedida()) return 0;
  query.SQL().SetText(texto);
  EnlazarCodigo(query);
  TCierreConsulta cierre{query};
  query.Open();
  const int filas = query.RecordCount();
  for (; !query.Eof(); query.Next()) {
    if (cabecera) cabecera(query);
    TDatosArticulo& c = AgregarComponente().Datos();
    c.Articulo = query.FieldByName("ARTICULO_").AsString();
    c.Factor = query.FieldByName("FACTOR").AsDouble();
    c.AfectaStock = query.FieldByName("AFECTA_STOCK").AsString() == "S";
  }
  return filas;
}

void TKit::EnlazarCodigo(TIBQuery& query) const {
  query.ParamByName(Identidad().columnaClave).SetAsString(FKit.Codigo);
}

void TKit::GuardarArticulo(TIBSQL& sql, TIBQuery& auxiliar, bool existe, bool modificar) {
  TArticulo& articulo = GetArticulo();
  // A stored article meeting an insertion matches neither branch and stays as it is.
  if (!existe)
    articulo.Insertar(sql);
  else if (modificar)
    articulo.ActualizarArticulo(sql, auxiliar, false);
}

void TKit::PrepararArticulo(TIBSQL& sql, bool modificar) {
  // Shares the caller's database and transaction, so the existence check sees rows written there
  // but not yet committed.
  TIBQuery auxiliar(sql.Database(), sql.Transaction());
  // Computed before the article is written, so the row takes the new cost.
  CalcularCoste();
  // A separate article does the asking, which leaves the state of the kit's own article alone.
  TArticulo sonda;
  sonda.Datos().Articulo = GetArticulo().Datos().Articulo;
  GuardarArticulo(sql, auxiliar, sonda.Existe(auxiliar), modificar);
}

void TKit::GuardarComponentes(TIBSQL& sql) const {
  const std::string& clave = Identidad().columnaClave;
  // The key column doubles as parameter name, so for a key PACK_ the text reads (PACK_, ARTICULO_,
  // FACTOR) VALUES (:PACK_, :ARTICULO_, :FACTOR).
  const std::string texto = std::string("INSERT INTO ") + TablaComponentes() + " (" + clave +
                            ", ARTICULO_, FACTOR) VALUES (:" + clave + ", :ARTICULO_, :FACTOR)";
  for (const auto& c : FComponentes) {
    sql.Close();
    sql.SQL().SetText(texto);
    sql.ParamByName(clave).SetAsString(FKit.Codigo);
    sql.ParamByName("ARTICULO_").SetAsString(c->Articulo().Datos().Articulo);
    sql.ParamByName("FACTOR").SetAsDouble(c->Articulo().Datos().Factor);
    EjecutarSentencia(sql);
  }
}

int TKit::BorrarComponentes(TIBSQL& sql) const {
  const std::string& clave = Identidad().columnaClave;
  sql.Close();
  sql.SQL().SetText(std::string("DELETE FROM ") + TablaComponentes() + " WHERE " + clave + " = :" + clave);
  sql.ParamByName(clave).SetAsString(FKit.Codigo);
  return EjecutarSentencia(sql);
}

int TKit::Insertar(TIBSQL& sql) {
  PrepararArticulo(sql, false);
  const int filas = Ejecutar(sql, Declaracion().SqlInsertar());
  GuardarComponentes(sql);
  MarcarGuardado();
  return filas;
}

int TKit::Modificar(TIBSQL& sql) {
  ExigirLecturaCompleta();
  PrepararArticulo(sql, true);
  const int filas = Ejecutar(sql, Declaracion().SqlModificar());
  // The component rows are replaced as a whole, so a component dropped from the list disappears
  // from the table too.
  BorrarComponentes(sql);
  GuardarComponentes(sql);
  MarcarCargado();
  return filas;
}

int TKit::Eliminar(TIBSQL& sql) {
  ExigirLecturaCompleta();
  // Component rows go before the header they hang from.
  BorrarComponentes(sql);
  return EliminarCabecera(sql);
}

int TKit::EliminarCabecera(TIBSQL& sql) {
  const int filas = Ejecutar(sql, Declaracion().SqlEliminar());
  LimpiarComponentes();
  MarcarCargado();
  return filas;
}

void TKit::CopiarKit(const TKit& origen) {
  // Copying onto itself would clear the components before they are read.
  if (&origen == this) return;
  FKit = origen.FKit;
  CopiarArticuloKit(GetArticulo(), origen.GetArticulo());
  LimpiarComponentes();
  for (const auto& c : origen.FComponentes) CopiarArticuloKit(AgregarComponente(), c->Articulo());
  SetNuevo(origen.GetNuevo());
  SetModificado(origen.GetModificado());
  SetCargado(origen.GetCargado());
}
