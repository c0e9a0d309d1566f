// Loading an article: the row with its unit, VAT types, font and fee, the complete
// load with properties, breakdowns and attachments, and the small loaders.
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_completo.h"
#include "business/catalogue/grupo_extra_articulo.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/core/avisos.h"
#include "business/core/clave_compartida.h"
#include "business/core/ficheros.h"
#include "business/pricing/tasa.h"
#include "platform/db/valor_campo.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Reads the stored number back into a style, mirroring EstiloGuardado in the column declaration: 0
// is bold, 1 italic, 2 underline, 3 strike-out. The two mappings must change together, or an
// article would come back with another style after a save.
TEstiloFuente EstiloLeido(const TField& campo) {
  if (campo.IsNull()) return TEstiloFuente::Ninguno;
  switch (campo.AsInteger()) {
    case 0: return TEstiloFuente::Negrita;
    case 1: return TEstiloFuente::Cursiva;
    case 2: return TEstiloFuente::Subrayado;
    case 3: return TEstiloFuente::Tachado;
    // A number outside 0 to 3 counts as no style, the same as NULL. A stored 7, for example, reads
    // as Ninguno and would be written back as NULL.
    default: return TEstiloFuente::Ninguno;
  }
}

// A font without name is the ERP's default button font.
TFuenteBoton FuenteLeida(TIBCustomStatement& dataset, TFuenteBoton fuente) {
  // The name decides for the whole font: while it is empty, the size and style columns of the row
  // are not looked at.
  const std::string nombre = dataset.FieldByName("FONTNAME").AsString();
  if (nombre.empty()) {
    fuente.Nombre = "Arial";
    fuente.Tamano = 7;
    fuente.Estilo = TEstiloFuente::Negrita;
    // Color is not touched on this path, so it keeps whatever the font passed in already had.
    return fuente;
  }
  fuente.Nombre = nombre;
  fuente.Color = dataset.FieldByName("FONTCOLOR").AsInteger();
  fuente.Tamano = dataset.FieldByName("FONTSIZE").AsInteger();
  fuente.Estilo = EstiloLeido(dataset.FieldByName("FONTSTYLE"));
  return fuente;
}

// Closes the query however the read ends.
struct TCierreConsulta {
  // Holds a reference, so the guard must not outlive the query. The loaders declare it before
  // Open(), which means the query is closed even when Open() itself throws.
  TIBQuery& query;
  ~TCierreConsulta() { query.Close(); }
};

}  // namespace

std::string TArticulo::PerfilClave() const { return PerfilArticuloCompleto(*this); }

void TArticulo::TrasLeer(TIBCustomStatement& dataset) {
  // The unit and the sale VAT type are optional objects and are skipped when absent, whereas the
  // purchase VAT type is a plain member and always reads.
  if (FMagnitud != nullptr) FMagnitud->LeerDeDataSet(dataset);
  if (FIva != nullptr) FIva->LeerDeDataSet(dataset);
  FIvaCompra.LeerIvaCompra(dataset);
  Datos().Fuente = FuenteLeida(dataset, Datos().Fuente);
  // The old fee goes first, so an article reloaded from a row without one does not keep the fee of
  // its previous load.
  FTasa.reset();
  if (!dataset.FieldByName("TASA_").IsNull()) CrearTasa().LeerDeDataSet(dataset);
}

namespace {

// The fields of `fila` that a read of declaration `d`'s columns takes (by alias
// first, else by name), looked up on the first row of the results only; `clave`
// tells this table from the others the row keeps.
std::vector<TField*>& CamposDeFila(const TDeclaracion& d, TIBCustomStatement& fila, const char* clave) {
  // The result runs parallel to d.Columnas(): entry i belongs to column i, and nullptr marks a
  // column this read does not take. Callers rely on that index and must test for nullptr.
  const int variante = d.Variante(kVariantePrincipal);
  bool nueva = false;
  std::vector<TField*>& campos = fila.FieldTable(clave, variante, {}, nueva);
  const std::vector<TColumna>& columnas = d.Columnas();
  if (nueva) {
    campos.assign(columnas.size(), nullptr);
    for (std::size_t i = 0; i < columnas.size(); ++i) {
      const TColumna& c = columnas[i];
      // Write-only columns and columns that do not exist in this variant stay nullptr, even if the
      // row happens to have a field of that name.
      if (c.soloEscritura || !c.EstaEn(variante)) continue;
      if (!c.alias.empty()) campos[i] = fila.FindField(c.alias);
      if (campos[i] == nullptr) campos[i] = fila.FindField(c.NombreEn(variante));
    }
  }
  return campos;
}

// All three hold the same value, so only their distinct addresses can tell the tables apart. Each
// table needs its own constant, because reusing one would hand the fields of one declaration to
// another.
const char kCamposArticulo = 0;
const char kCamposMagnitud = 0;
const char kCamposIva = 0;

// Columns the row lacks add nothing to the key, not even a placeholder, so keys are comparable
// only between rows with the same set of columns.
void AgregarValores(const std::vector<TField*>& campos, std::string& clave) {
  for (const TField* campo : campos)
    if (campo != nullptr) AgregarValorClave(*campo, clave);
}

}  // namespace

// Builds a key from the row's values for the article, its unit and its sale VAT type, appending to
// whatever `clave` already holds. Rows that give equal keys carry the same values in those
// columns.
bool TArticulo::ClaveDeFilaLinea(TIBCustomStatement& fila, std::string& clave) {
  // A row with a fee gets no key, since the fee's columns are not part of it. The test comes
  // before anything is appended, so `clave` is unchanged when the result is false.
  if (const TField* tasa = fila.FindField("TASA_"); tasa != nullptr && !tasa->IsNull()) return false;
  AgregarValores(CamposDeFila(Declaracion(), fila, &kCamposArticulo), clave);
  // The separator is added even when the next part is missing, which keeps the position of each
  // part fixed: a row with no unit but a VAT type still has two separators before the VAT values.
  clave += '\x1d';
  if (fila.FindField("MAGNITUD_") != nullptr)
    AgregarValores(CamposDeFila(TMagnitud::Declaracion(), fila, &kCamposMagnitud), clave);
  clave += '\x1d';
  if (fila.FindField("IVA_") != nullptr) AgregarValores(CamposDeFila(TIva::Declaracion(), fila, &kCamposIva), clave);
  return true;
}

// Reads the article from a row that belongs to a line. It uses the same field table as
// ClaveDeFilaLinea, so the fields are looked up once for both methods and the whole result set.
void TArticulo::LeerDeFilaLinea(TIBCustomStatement& fila) {
  const TDeclaracion& d = Declaracion();
  std::vector<TField*>& campos = CamposDeFila(d, fila, &kCamposArticulo);
  const std::vector<TColumna>& columnas = d.Columnas();
  for (std::size_t i = 0; i < columnas.size(); ++i) {
    if (campos[i] == nullptr) continue;
    try {
      // Columns declared with SinLectura, such as MAGNITUD_, IVA_ and TASA_, do nothing here;
      // their objects are read after the loop.
      columnas[i].leer(*this, LeerCampo(*campos[i], columnas[i].tipo));
    } catch (const EConvertError& e) {
      // A value that cannot be converted is noted with its table and column, and the loop goes on
      // with the next one. Other exceptions leave the method.
      MarcarErrorLectura(d.Identidad().nombre + " " + columnas[i].nombre + ": " + e.what());
    }
  }
  // The unit and the sale VAT type by their codes; a line's row holds no font
  // and no purchase VAT columns.
  if (FMagnitud != nullptr && fila.FindField("MAGNITUD_") != nullptr) FMagnitud->LeerDeDataSet(fila);
  if (FIva != nullptr && fila.FindField("IVA_") != nullptr) FIva->LeerDeDataSet(fila);
  // The fee is replaced only when the row has the column at all. Without TASA_ the current fee
  // stays; with a NULL in it the fee is removed.
  if (const TField* tasa = fila.FindField("TASA_")) {
    FTasa.reset();
    if (!tasa->IsNull()) CrearTasa().LeerDeDataSet(fila);
  }
}

// The profile's group and position win over the article's own when set. The profile is matched in
// the join and not in a WHERE, so an article without a row for that profile is still found and
// falls back to its own values. IVA is joined four times: sale and purchase for the article, then
// purchase and sale for its fee.
const char* const kSqlArticuloCompleto =
    "SELECT COALESCE(AP.GRUPO_,A.GRUPO_) AS GRUPO_,COALESCE(AP.POSICION,A.POSICION) AS POSICION, "
    "A.*,I.*,IC.*,M.*,T.*,ICT.*,IVT.*\n"
    "FROM ARTICULO A\n"
    "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ \n"
    "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ \n"
    "LEFT OUTER JOIN magnitud m on a.magnitud_ = m. magnitud_ \n"
    "LEFT OUTER JOIN TASAS T ON T.TASA_=A.TASA_ \n"
    "LEFT OUTER JOIN IVA ICT ON ICT.IVA_=T.IVACOMPRA_TASA_ \n"
    "LEFT OUTER JOIN IVA IVT ON IVT.IVA_=T.IVAVENTA_TASA_ \n"
    "LEFT OUTER JOIN ART_PERFIL AP ON A.ARTICULO_=AP.ARTICULO_ AND AP.PERFIL_=:PERFIL_";

// Cuts the profile to ten characters; ConsultarCompleto binds the result, through PerfilClave, as
// the PERFIL_ parameter.
std::string PerfilArticuloCompleto(const TArticulo& articulo) { return LeftStr(articulo.Datos().Perfil, 10); }

void AvisarDesgloses(const TArticulo& articulo, const std::string& error) {
  Avisar(TNivelLog::Excepcion, "Error cargando los desgloses del artículo " + articulo.Datos().Articulo + ": " + error);
}

// `fila` and `query` may be the same object, as in ConsultarCompleto. The row must therefore be
// read first, because CargarPropiedades closes the query and gives it new SQL. An empty
// `propiedades` or `desgloses` means the part is loaded with `query`; otherwise the callback
// supplies it.
void CompletarArticulo(TArticulo& articulo, TIBCustomStatement& fila, TIBQuery& query, bool sinGenerar,
                       const std::function<void(TArticulo&)>& propiedades, bool ficheros,
                       const std::function<void(TArticulo&)>& desgloses) {
  // Found: the article counts as loaded even when a later part fails. The
  // breakdowns' completion may leave it modified (combinations not stored yet).
  const auto avisarDesgloses = [&articulo](const std::string& error) { AvisarDesgloses(articulo, error); };
  const auto marcarCargado = [&articulo] {
    articulo.SetNuevo(false);
    articulo.SetCargado(true);
  };
  try {
    articulo.LeerDeDataSet(fila);
    if (propiedades)
      propiedades(articulo);
    else
      articulo.CargarPropiedades(query);
    // A failure in the breakdowns is only reported, so the attachments still load. A failure in
    // the row, the properties or the attachments reaches the caller through the outer handler.
    try {
      if (desgloses)
        desgloses(articulo);
      else
        articulo.GetDesgloses().Cargar(query, sinGenerar);
    } catch (const std::exception& e) {
      avisarDesgloses(e.what());
    } catch (...) {
      avisarDesgloses("error desconocido");
    }
    if (ficheros) articulo.GetFicheros()->Cargar(query);
  } catch (...) {
    marcarCargado();
    query.Close();
    throw;
  }
  marcarCargado();
  query.Close();
}

// Returns the number of articles found, 0 for none. A search by name can match several; the first
// is loaded and the count tells the caller there were more.
int TArticulo::ConsultarCompleto(TIBQuery& query, bool sinGenerar) {
  // The code wins when there is one, and the name is used only without a code. With both empty the
  // search is by the empty code, never by an empty name.
  const bool porCodigo = !Datos().Articulo.empty() || Datos().Nombre.empty();
  if (porCodigo && ClaveFueraDeMedida()) return 0;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(kSqlArticuloCompleto);
  if (porCodigo) {
    query.SQL().Add("WHERE A.articulo_ = :articulo_");
    query.ParamByName("articulo_").SetAsString(Datos().Articulo);
  } else {
    query.SQL().Add("WHERE UPPER(nombre) = UPPER(:nombre)");
    query.ParamByName("nombre").SetAsString(LeftStr(Datos().Nombre, 60));
  }
  query.ParamByName("PERFIL_").SetAsString(PerfilClave());
  query.Open();
  // Taken before CompletarArticulo, which reuses and closes this same query.
  const int encontrados = query.RecordCount();
  if (encontrados == 0) {
    query.Close();
    return 0;
  }
  query.First();
  CompletarArticulo(*this, query, query, sinGenerar, {}, true);
  return encontrados;
}

// Besides answering, it replaces the code and name in memory with the stored ones when the article
// exists. When it does not, both stay as they were.
bool TArticulo::Existe(TIBQuery& query) {
  if (ClaveFueraDeMedida()) return false;
  query.Close();
  query.SQL().SetText("SELECT articulo_,nombre FROM ARTICULO WHERE articulo_ = :articulo_");
  query.ParamByName("articulo_").SetAsString(Datos().Articulo);
  query.Open();
  const bool existe = !query.IsEmpty();
  if (existe) {
    Datos().Articulo = query.FieldByName("ARTICULO_").AsString();
    Datos().Nombre = query.FieldByName("NOMBRE").AsString();
  }
  query.Close();
  return existe;
}

// Empties the list before querying, so a second call does not duplicate warehouses and a failed
// one does not leave the old list. Returns the rows read.
int TArticulo::CargarAlmacenes(TIBQuery& query) {
  FAlmacenes.Limpiar();
  query.Close();
  query.SQL().SetText(
      "SELECT * FROM ALMACEN A, ARTALMACEN AA WHERE AA.ARTICULO_ = :articulo_ AND A.ALMACEN_ = AA.ALMACEN_ "
      "ORDER BY A.ALMACEN_ ASC;");
  query.ParamByName("articulo_").SetAsString(Datos().Articulo);
  TCierreConsulta cierre{query};
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) LeerAlmacen(query);
  return filas;
}

void TArticulo::LeerAlmacen(TIBCustomStatement& fila) {
  // The list owns the warehouse, which in turn is given a pointer back to this article. One joined
  // row feeds both the warehouse data and its stock.
  TAlmacen& almacen = FAlmacenes.Agregar(std::make_unique<TAlmacen>());
  almacen.LeerDeDataSet(fila);
  almacen.LeerStock(fila);
  almacen.SetArticulo(this);
}

int TArticulo::CargarPropiedades(TIBQuery& query) {
  FPropiedades.Limpiar();
  query.Close();
  query.SQL().Clear();
  // The shared text follows SELECT directly and has to define the aliases AP and P, which the
  // WHERE and ORDER BY below use.
  query.SQL().Add(std::string("SELECT ") + kSqlPropiedades);
  query.SQL().Add("WHERE AP.ARTICULO_ = :ARTICULO_");
  query.SQL().Add("ORDER BY P.PROPIEDAD_ ASC;");
  query.ParamByName("ARTICULO_").SetAsString(Datos().Articulo);
  TCierreConsulta cierre{query};
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) FPropiedades.Agregar(std::make_unique<TPropiedad>()).LeerDeDataSet(query);
  return filas;
}

int TArticulo::CargarGruposExtra(TIBQuery& query) {
  FGruposExtra.Limpiar();
  query.Close();
  query.SQL().Clear();
  // The article's own limits win over those of the group. With MINEXTRAS NULL and the group's
  // MINIMO at 1 the result is 1, but a MINEXTRAS of 0 stays 0.
  query.SQL().Add(
      "SELECT AG.GRUPOEXTRA_, AG.ARTICULO_, AG.ORDENEXTRA, COALESCE (AG.MINEXTRAS, G.MINIMO) AS MINEXTRAS, "
      "COALESCE (AG.MAXEXTRAS, G.MAXIMO) AS MAXEXTRAS, G.DESCGRUPOEXTRA");
  query.SQL().Add("FROM ARTGRUPOEXTRA AG JOIN GRUPOEXTRA G ON AG.GRUPOEXTRA_=G.GRUPOEXTRA_");
  query.SQL().Add("WHERE AG.ARTICULO_ = :ARTICULO_");
  query.SQL().Add("ORDER BY AG.ORDENEXTRA ASC;");
  query.ParamByName("ARTICULO_").SetAsString(Datos().Articulo);
  TCierreConsulta cierre{query};
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas)
    FGruposExtra.Agregar(std::make_unique<TGrupoExtraArticulo>()).LeerDeDataSet(query);
  return filas;
}

double TArticulo::ConsultarCoste(TIBQuery& query) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT preciocoste, dto_compra, coste_bruto");
  query.SQL().Add("FROM ARTICULO");
  query.SQL().Add("WHERE ARTICULO_=:ARTICULO_");
  query.ParamByName("ARTICULO_").SetAsString(Datos().Articulo);
  TCierreConsulta cierre{query};
  query.Open();
  // An unknown article gives 0 and leaves the three cost fields alone. A stored gross cost of 0
  // returns the same, so the result does not tell whether the article exists.
  if (query.IsEmpty()) return 0;
  TDatosArticulo& d = Datos();
  d.PrecioCoste = query.FieldByName("PRECIOCOSTE").AsDouble();
  d.DtoCompra = query.FieldByName("DTO_COMPRA").AsDouble();
  d.CosteBruto = query.FieldByName("COSTE_BRUTO").AsDouble();
  return d.CosteBruto;
}

bool TArticulo::EsCombinado(TIBQuery& query) const {
  query.Close();
  query.SQL().SetText("SELECT COMBINADO_ FROM COMBINADO WHERE COMBINADO_ = :articulo_");
  query.ParamByName("articulo_").SetAsString(Datos().Articulo);
  TCierreConsulta cierre{query};
  query.Open();
  // The result is worked out before `cierre` is destroyed, so IsEmpty() still sees the open query.
  return !query.IsEmpty();
}
