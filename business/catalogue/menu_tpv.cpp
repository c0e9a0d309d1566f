/*
 * Loads, stores, copies and costs a set menu held in memory as an ordered list of courses, each
 * with its dishes. Reading runs through Consultar, which walks one joined select, opens a course
 * when ORDGRUPO changes and rebuilds a dish's breakdown from consecutive rows with DesgloseLeido
 * and Seleccionar. Writing runs the other way: TKit writes first, then InsertarPlatos numbers
 * courses and dishes by their place in the lists. The order in memory therefore decides what is
 * stored, and the ORDER BY of the select decides what is rebuilt.
 */
#include "business/catalogue/menu_tpv.h"

#include "business/catalogue/desglose.h"
#include "business/catalogue/propiedad.h"
#include "business/core/bloqueo.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The whole menu in one select: a row per dish, or per property value of a dish's
// breakdown; a menu without dishes gives one row without ARTMENU columns.
constexpr const char* kConsulta[] = {
    "SELECT M.MENU_ AS MMENU_, M.NOMBRE AS MNOMBRE, M.NPLATOS AS MNPLATOS, M.FIJO, M.ARTINDIVIDUAL, AM.ORDGRUPO AS "
    "AMORDGRUPO, AM.ARTICULO_ AS AMARTICULO_, AM.DESGLOSE_, DPV.PROPIEDAD_, DPV.VALOR_, VP.DESCRIPCION AS VALORDESC, "
    "AM.SUBFAMILIA_ AS AMSUBFAMILIA_, AM.FAMILIA_ AS AMFAMILIA_, AM.IVA_ AS AMIVA_, AM.MAGNITUD_ AS AMMAGNITUD_, "
    "AM.PROVEEDOR_ AS AMPROVEEDOR_, AM.CANTIDAD AS AMCANTIDAD, AM.DESCRIPCION AS AMDESCRIPCION, AM.MINPLATOS AS "
    "AMMINPLATOS, AM.MAXPLATOS AS AMMAXPLATOS, AM.INCPRECIO AS AMINCPRECIO, AM.MORDART, A.AFECTA_STOCK AS "
    "AMAFECTA_STOCK, A.ARTICULO_, A.MAGNITUD_, A.IVA_, A.IVACOMPRA_, A.SUBFAMILIA_, A.FAMILIA_, A.NOMBRE, A.TARIFA1, "
    "A.TARIFA1S, A.TARIFA2, A.TARIFA2S, A.TARIFA3, A.TARIFA3S, A.PTP, A.PRECIOCOSTE, A.PUNTOVERDE, A.FACTOR, "
    "A.FACTORCOMPRA, A.IMPTASA, A.portasa, A.desc_tasa, A.tasa_inc, A.ctacontasaven, A.ctacontasacom, "
    "A.DESCRIPCION2N, A.TIPO2N, A.TEXTO, A.CTACONVEN, A.CTACONCOM, A.ULTPROVEEDOR, A.REFPROVEEDOR, A.IMAGEN, "
    "A.PROVEEDOR_, A.GRUPO_, A.POSICION, I.IVA, I.REC, A.COLORBOTON, A.FONTNAME, A.FONTCOLOR, A.FONTSIZE, "
    "A.FONTSTYLE, A.FECHAALTA, A.FECHABAJA, A.textoampliado, A.peso, A.portes, A.fianza, A.art_asociado_, "
    "A.sincronizado, A.timeupdate, A.intst_cn8, A.dto_compra, A.coste_bruto, A.pordto_maximo, A.litros, A.ordart, "
    "A.extrasauto, A.tasa_, A.marca_, A.AFECTA_STOCK, A.CANJEABLE, A.PUNTOS_CANJE, A.ARTWEB, A.MARGENT1, "
    "A.MARGENT2, A.MARGENT3, A.MARGENT1S, A.MARGENT2S, A.MARGENT3S, A.MARGENCOMT1, A.MARGENCOMT2, A.MARGENCOMT3, "
    "A.MARGENCOMT1S, A.MARGENCOMT2S, A.MARGENCOMT3S, A.MARGENFIJO, A.TIEMPOPREPARACION",
    "FROM MENU M LEFT OUTER JOIN ARTMENU AM ON M.MENU_=AM.MENU_ LEFT OUTER JOIN ARTICULO A ON "
    "A.ARTICULO_=AM.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_",
    "LEFT OUTER JOIN DESG_PROP_VAL DPV ON AM.ARTICULO_=DPV.ARTICULO_ AND AM.DESGLOSE_=DPV.DESGLOSE_",
    "LEFT OUTER JOIN VALOR_PROP VP ON VP.PROPIEDAD_=DPV.PROPIEDAD_ AND VP.VALOR=DPV.VALOR_",
    "WHERE M.MENU_ = :menu_ AND A.FECHABAJA IS NULL",
    "ORDER BY M.MENU_, AM.ORDGRUPO, AM.GORDART",
};

// The breakdown of a dish made from the rows from the current one on that have its
// article and number; the cursor stays on the last of them.
std::unique_ptr<TDesglose> DesgloseLeido(TIBQuery& query, const TArticulo& plato, std::int32_t numero) {
  auto desglose = std::make_unique<TDesglose>();
  desglose->Datos().Desglose = numero;
  const std::string articulo = query.FieldByName("AMARTICULO_").AsString();
  for (;;) {
    // Each value is made through the dish's own properties, so the caller must have loaded them
    // before coming here.
    auto valor = plato.GetPropiedades().NuevoValor(query.FieldByName("PROPIEDAD_").AsString(),
                                                   query.FieldByName("VALOR_").AsString(),
                                                   query.FieldByName("VALORDESC").AsString());
    desglose->AgregarValor(std::move(valor));
    query.Next();
    if (query.Eof() || query.FieldByName("AMARTICULO_").AsString() != articulo ||
        query.FieldByName("DESGLOSE_").AsInteger() != numero)
      break;
  }
  // The loop has stepped one row too far, and the loop in Consultar will call Next again. With a
  // breakdown on rows 5 to 7 the cursor reaches 8, goes back to 7, and the caller's Next lands on
  // 8; without this the next dish would lose its first row. At the end of the data there is
  // nothing to give back.
  if (!query.Eof()) query.Prior();
  return desglose;
}

// Same values, position by position, by their trimmed codes.
bool MismosValores(const TDesglose& a, const TDesglose& b) {
  // Comparing the counts first keeps the index valid for both lists. Order matters afterwards:
  // ROJO, M does not match M, ROJO.
  if (a.Valores().GetCount() != b.Valores().GetCount()) return false;
  for (int i = 0; i < a.Valores().GetCount(); ++i)
    if (Trim(a.GetValorPropiedad(i).Datos().Valor) != Trim(b.GetValorPropiedad(i).Datos().Valor)) return false;
  return true;
}

// The dish's selected breakdown: a stored one with the same values, or `nuevo`
// with its stock rows.
void Seleccionar(TIBQuery& auxiliar, TArticulo& plato, std::unique_ptr<TDesglose> nuevo) {
  TConjuntoDesgloses& desgloses = plato.GetDesgloses();
  for (int i = 0; i < desgloses.GetCount(); ++i) {
    if (!MismosValores(*nuevo, desgloses.GetItem(i))) continue;
    // On a match `nuevo` is dropped when the function returns, so the dish does not end up with
    // the same combination twice.
    desgloses.GetItem(i).Datos().Seleccionado = true;
    return;
  }
  nuevo->Datos().Seleccionado = true;
  // The breakdown came from stored rows, so it must not stay new: InsertarPlatos inserts a
  // selected breakdown that is new.
  nuevo->SetNuevo(false);
  nuevo->SetCargado(true);
  // Ownership passes to the list here; from now on only the returned reference may be used, as
  // `nuevo` is empty.
  TDesglose& d = desgloses.Agregar(std::move(nuevo));
  if (plato.Datos().AfectaStock) d.CargarStock(auxiliar);
}

}  // namespace

const TRegistro<TMenuTPV>& TMenuTPV::Declaracion() {
  using D = TDatosMenu;
  static const auto d = [] {
    // Extends the declaration that DeclararKit starts. NPLATOS carries the alias MNPLATOS because
    // the select of Consultar returns it under that name, while FIJO and ARTINDIVIDUAL keep their
    // own names there.
    auto r = DeclararKit<TMenuTPV>({.nombre = "Menú", .codigoEntidad = "MENU", .longitudCodigo = 14}, "MENU", "MENU_",
                                   "M");
    r.Entero("NPLATOS", &D::NPlatos).Alias("MNPLATOS")
        .FlagNoCero("FIJO", &D::Fijo)
        .FlagNoCero("ARTINDIVIDUAL", &D::ArtIndividual);
    return r;
  }();
  return d;
}

TMenuTPV::TMenuTPV() { TMenuTPV::Limpiar(); }

TMenuTPV::~TMenuTPV() = default;

void TMenuTPV::Limpiar() {
  // Both flags are saved before the base clears the record and put back afterwards; reading them
  // later would give the cleared values.
  const bool fijo = Datos().Fijo, individual = Datos().ArtIndividual;
  LimpiarGrupos();
  TObjetoDeclarado::Limpiar();
  Datos().Fijo = fijo;
  Datos().ArtIndividual = individual;
}

TGrupo& TMenuTPV::NuevoGrupo() {
  TGrupo& grupo = FGrupos.Agregar(std::make_unique<TGrupo>());
  // The course points back to its menu, so courses have to be created here rather than added to
  // the list directly.
  grupo.SetMenu(this);
  return grupo;
}

void TMenuTPV::MoverGrupo(int desde, int hasta) { FGrupos.Mover(desde, hasta); }

TMenuTPV& TMenuTPV::Copiar(const TMenuTPV& origen) {
  // Copying a menu onto itself would otherwise empty the course list before reading from it.
  if (&origen == this) return *this;
  CopiarKit(origen);
  Datos() = origen.Datos();
  LimpiarGrupos();
  for (const auto& grupo : origen.FGrupos) NuevoGrupo().Copiar(*grupo);
  return *this;
}

int TMenuTPV::CargarComponentes(TIBQuery&) { return 0; }

void TMenuTPV::LeerCabecera(TIBCustomStatement& dataset) {
  TKit::LeerCabecera(dataset);
  // Reads the plain column name, not the alias MNPLATOS, so the dataset given here must have a
  // column called NPLATOS.
  Datos().NPlatos = dataset.FieldByName("NPLATOS").AsInteger();
  MarcarCargado();
}

double TMenuTPV::CalcularCoste() {
  double coste = 0;
  for (const auto& grupo : FGrupos) {
    // An empty course adds nothing and would otherwise divide by zero. Example: dishes of 2 x 1
    // and 4 x 1 average 3, a second course with one dish of 5 x 2 gives 10, and the menu costs 13.
    if (grupo->GetCount() == 0) continue;
    double suma = 0;
    for (int j = 0; j < grupo->GetCount(); ++j) {
      const TDatosArticulo& plato = grupo->GetArticulo(j).Datos();
      suma += plato.PrecioCoste * plato.Cantidad;
    }
    coste += suma / grupo->GetCount();
  }
  GetArticulo().Datos().PrecioCoste = coste;
  return coste;
}

// The dish counter advances together with the inner index, so courses of 3 and 2 dishes return 5.
int TMenuTPV::CargarGruposExtra(TIBQuery& query) {
  int platos = 0;
  for (const auto& grupo : FGrupos)
    for (int j = 0; j < grupo->GetCount(); ++j, ++platos) grupo->GetArticulo(j).CargarGruposExtra(query);
  return platos;
}

void TMenuTPV::InsertarPlatos(TIBSQL& sql) {
  const std::string texto =
      "INSERT INTO ARTMENU (menu_, ordgrupo, articulo_, desglose_, cantidad, descripcion, minplatos, maxplatos, "
      "incprecio, mordart, gordart) VALUES (:menu_, :ordgrupo, :articulo_, :desglose_, :cantidad, :descripcion, "
      ":minplatos, :maxplatos, :incprecio, :mordart, :gordart)";
  for (int g = 0; g < FGrupos.GetCount(); ++g) {
    TGrupo& grupo = FGrupos.GetItem(g);
    // The position in the list replaces whatever number the course had, so a course moved with
    // MoverGrupo is stored in its new place.
    grupo.Datos().OrdGrupo = g;
    // Name, minimum and maximum of a course are repeated in each of its dish rows; a course
    // without dishes writes no row at all.
    for (int j = 0; j < grupo.GetCount(); ++j) {
      TArticulo& plato = grupo.GetArticulo(j);
      TDesglose* desglose = plato.GetDesgloses().GetSeleccionado();
      // Has to come before the dish row, which refers to the breakdown by its number.
      if (desglose != nullptr && desglose->GetNuevo()) desglose->Insertar(sql);
      sql.Close();
      // The text is set again for each dish because the breakdown's insert above works through
      // this same statement object.
      sql.SQL().SetText(texto);
      sql.ParamByName("menu_").SetAsString(DatosKit().Codigo);
      sql.ParamByName("ordgrupo").SetAsInteger(g);
      sql.ParamByName("articulo_").SetAsString(plato.Datos().Articulo);
      if (desglose != nullptr)
        sql.ParamByName("desglose_").SetAsInteger(desglose->Datos().Desglose);
      else
        sql.ParamByName("desglose_").Clear();
      sql.ParamByName("cantidad").SetAsDouble(plato.Datos().Cantidad);
      sql.ParamByName("descripcion").SetAsString(grupo.Datos().Grupo);
      sql.ParamByName("minplatos").SetAsInteger(grupo.Datos().MinPlatos);
      sql.ParamByName("maxplatos").SetAsInteger(grupo.Datos().MaxPlatos);
      sql.ParamByName("incprecio").SetAsDouble(plato.Datos().IncPrecio);
      sql.ParamByName("mordart").SetAsInteger(plato.Datos().OrdArt);
      // GORDART takes the dish's index in the course, which the select sorts by; MORDART
      // separately keeps the dish's own OrdArt.
      sql.ParamByName("gordart").SetAsInteger(j);
      EjecutarSentencia(sql);
    }
  }
}

int TMenuTPV::Insertar(TIBSQL& sql) {
  // The returned count is the one TKit gives; dish rows are not added to it. The same holds for
  // Modificar.
  const int filas = TKit::Insertar(sql);
  InsertarPlatos(sql);
  return filas;
}

int TMenuTPV::Modificar(TIBSQL& sql) {
  // The lock runs in the caller's transaction but on a query of its own, leaving `sql` free for
  // the writes that follow.
  TIBQuery bloqueo(sql.Database(), sql.Transaction());
  BloquearFila(Declaracion(), *this, bloqueo);
  const int filas = TKit::Modificar(sql);
  InsertarPlatos(sql);
  return filas;
}

int TMenuTPV::Eliminar(TIBSQL& sql) {
  const int filas = TKit::Eliminar(sql);
  // The courses in memory go only once the deletion has returned; if it raises, they are still
  // there.
  LimpiarGrupos();
  return filas;
}

const std::string& TMenuTPV::TextoConsulta() {
  static const std::string texto = [] {
    std::string t;
    // The line break between pieces also separates words: without it the last column of the select
    // list would run into FROM.
    for (const char* linea : kConsulta) t += (t.empty() ? "" : "\n") + std::string(linea);
    return t;
  }();
  return texto;
}

int TMenuTPV::Consultar(TIBQuery& query) {
  query.Close();
  // Old courses go before the select runs, so a code that is not found returns 0 with no courses
  // left.
  LimpiarGrupos();
  query.SQL().SetText(TextoConsulta());
  query.ParamByName("menu_").SetAsString(DatosKit().Codigo);
  query.Open();
  // Counts joined rows, not dishes: a dish whose breakdown has three property values accounts for
  // three.
  const int filas = query.RecordCount();
  if (filas == 0) {
    query.Close();
    return 0;
  }
  // Properties and stock of a dish are loaded while `query` is still being walked, so they need a
  // second query in the same transaction.
  TIBQuery auxiliar(query.Database(), query.Transaction());
  query.First();
  LeerDeDataSet(query);
  TGrupo* grupo = nullptr;
  std::int32_t ultimo = -1;
  for (; !query.Eof(); query.Next()) {
    // The single row of a menu without dishes has no course number; the header has already been
    // taken from it.
    if (query.FieldByName("AMORDGRUPO").IsNull()) continue;
    const std::int32_t orden = query.FieldByName("AMORDGRUPO").AsInteger();
    // The null test opens the first course whatever its number is. Grouping by change of number
    // works because the rows arrive sorted by ORDGRUPO.
    if (grupo == nullptr || orden != ultimo) {
      grupo = &NuevoGrupo();
      TDatosGrupo& g = grupo->Datos();
      g.Grupo = query.FieldByName("AMDESCRIPCION").AsString();
      g.OrdGrupo = orden;
      g.MinPlatos = query.FieldByName("AMMINPLATOS").AsInteger();
      g.MaxPlatos = query.FieldByName("AMMAXPLATOS").AsInteger();
      ultimo = orden;
    }
    TArticulo& plato = grupo->NuevoArticulo();
    plato.LeerDeDataSet(query);  // with its automatic-extras, stock and preparation-time columns
    TDatosArticulo& p = plato.Datos();
    p.IncPrecio = query.FieldByName("AMINCPRECIO").AsDouble();
    p.Cantidad = query.FieldByName("AMCANTIDAD").AsDouble();
    p.OrdArt = static_cast<std::int16_t>(query.FieldByName("MORDART").AsInteger());
    const std::int32_t numero = query.FieldByName("DESGLOSE_").AsInteger();
    // A dish without a breakdown was stored with NULL, which does not pass this test.
    if (numero > 0) {
      plato.CargarPropiedades(auxiliar);
      if (plato.GetPropiedades().GetCount() > 0) Seleccionar(auxiliar, plato, DesgloseLeido(query, plato, numero));
    }
    // The trim removes the joining space when the description is empty, so "Vino" stays "Vino" and
    // not "Vino ".
    if (const TDesglose* d = plato.GetDesgloses().GetSeleccionado())
      p.Nombre = std::string(TrimRight(p.Nombre + " " + d->GetDescripcion()));
  }
  // The joined select is finished with, and the same query now serves the menu's own article and
  // its warehouse rows.
  query.Close();
  GetArticulo().Consultar(query);
  GetArticulo().CargarAlmacenes(query);
  return filas;
}
