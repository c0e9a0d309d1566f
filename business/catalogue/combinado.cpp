/*
 * Maps a combined article to COMBINADO and supplies what differs from the general kit: the base
 * article, the property with its value, and the SQL of its loads. Declaracion describes the
 * columns, SelectKit and CargarComponentes give TKit the statements to run, and TrasLeer puts the
 * base article's code in place after a row is read. GuardarArticulo decides whether the base
 * article is inserted, updated or left alone when the combination is stored.
 */
#include "business/catalogue/combinado.h"

#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/text_helpers.h"

namespace {

// Property and value are stored together or not at all.
bool ConPropiedad(const TCombinado& c) {
  // Blanks count as missing. A property "COLOR" with a blank value therefore writes neither
  // column, since both go through this test.
  return !Trim(c.GetPropiedad().Datos().Propiedad).empty() && !Trim(c.GetValorPropiedad().Datos().Valor).empty();
}

TValorCampo CodigoConPropiedad(const TCombinado& c, const std::string& codigo) {
  return ConPropiedad(c) ? TValorCampo(codigo) : TValorCampo();
}

}  // namespace

const TRegistro<TCombinado>& TCombinado::Declaracion() {
  using C = TCombinado;
  // Built once, on the first call, and shared by the combinations from then on.
  static const auto d = [] {
    auto r = DeclararKit<C>({.nombre = "Combinado", .codigoEntidad = "COMBI", .longitudCodigo = 14}, "COMBINADO",
                            "COMBINADO_", "C");
    // The joined load names the component ARTICULO_: the base code is read from
    // CODARTBASE (TrasLeer).
    r.Propia("ARTICULO_", TTipoColumna::Codigo, [](C&, const TValorCampo&) {},
             [](const C& c) { return declaracion_detail::AValor(c.GetArticulo().Datos().Articulo, TTipoColumna::Codigo); })
        .SoloEscritura()
        .Propia("PROPIEDAD_", TTipoColumna::Codigo,
                [](C& c, const TValorCampo& v) { c.GetPropiedad().Datos().Propiedad = TextoDeValor(v); },
                [](const C& c) { return CodigoConPropiedad(c, c.GetPropiedad().Datos().Propiedad); })
        .Opcional()
        .Propia("VALOR_PROP", TTipoColumna::Codigo,
                [](C& c, const TValorCampo& v) { c.GetValorPropiedad().Datos().Valor = TextoDeValor(v); },
                [](const C& c) { return CodigoConPropiedad(c, c.GetValorPropiedad().Datos().Valor); })
        .Opcional();
    return r;
  }();
  return d;
}

TCombinado::TCombinado() : TKit(Declaracion()) {
  // The property object must exist before Limpiar runs, because GetPropiedad dereferences it
  // without a check.
  FValorPropiedad.CrearPropiedad();
  TCombinado::Limpiar();
}

TCombinado::~TCombinado() = default;

void TCombinado::Limpiar() {
  TKit::Limpiar();
  GetPropiedad().Limpiar();
  // The value's code is emptied here; its other data stay as they are.
  FValorPropiedad.Datos().Valor.clear();
}

void TCombinado::TrasLeer(TIBCustomStatement& dataset) {
  TKit::TrasLeer(dataset);
  // CODARTBASE is an alias of the joined load, so a row from a plain read lacks it and the
  // article's code is left alone.
  if (TField* base = dataset.FindField("CODARTBASE")) GetArticulo().Datos().Articulo = base->AsString();
}

void TCombinado::LeerCabecera(TIBCustomStatement& dataset) {
  TKit::LeerCabecera(dataset);
  MarcarCargado();
}

// The left joins keep a combination without components as a row whose AC columns are NULL. The
// column list ends in a comma, so more columns must follow it, and codigo, componente and factor
// must match the aliases given in that list.
const TKit::TSelectKit& TCombinado::SelectKit() {
  static const TSelectKit select{
      .columnas = "SELECT C.ARTICULO_ AS CODARTBASE, C.COMBINADO_ AS CCOMBINADO_, C.NOMBRE AS CNOMBRE, "
                  "c.propiedad_, C.valor_prop, AC.ARTICULO_ AS ACARTICULO_, AC.MAGNITUD_ AS ACMAGNITUD_, AC.IVA_ AS "
                  "ACIVA_, AC.SUBFAMILIA_ AS ACSUBFAMILIA_, AC.FAMILIA_ AS ACFAMILIA_, AC.PROVEEDOR_ AS "
                  "ACPROVEEDOR_, AC.FACTOR AS ACFACTOR, ",
      .desde = "FROM COMBINADO C LEFT OUTER JOIN ARTCOMBINADO AC ON C.COMBINADO_=AC.COMBINADO_ LEFT OUTER JOIN "
               "ARTICULO A ON A.ARTICULO_=AC.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_",
      .filtro = "WHERE C.COMBINADO_ = :combinado_",
      .clave = "C.COMBINADO_",
      .codigo = "CCOMBINADO_",
      .componente = "ACARTICULO_",
      .factor = "ACFACTOR",
      .orden = "AC.RDB$DB_KEY"};
  return select;
}

int TCombinado::Consultar(TIBQuery& query) { return ConsultarKit(query, SelectKit()); }

// The inner joins give no row for a combination without components, unlike the left joins of
// SelectKit.
int TCombinado::CargarComponentes(TIBQuery& query) {
  return CargarComponentesKit(
      query,
      "SELECT C.ARTICULO_ AS CODARTBASE, C.NOMBRE, AC.*, A.AFECTA_STOCK FROM ARTCOMBINADO AC JOIN COMBINADO C ON "
      "C.COMBINADO_=AC.COMBINADO_ JOIN ARTICULO A ON AC.ARTICULO_=A.ARTICULO_ WHERE AC.COMBINADO_ = :combinado_ "
      "ORDER BY AC.combinado_, AC.articulo_",
      [this](TIBQuery& q) {
        GetArticulo().Datos().Articulo = q.FieldByName("CODARTBASE").AsString();
        SetNombre(q.FieldByName("NOMBRE").AsString());
      });
}

void TCombinado::GuardarArticulo(TIBSQL& sql, TIBQuery& auxiliar, bool existe, bool modificar) {
  TArticulo& base = GetArticulo();
  if (Trim(base.Datos().Articulo).empty()) return;
  if (!existe) {
    base.Datos().Sincronizado = false;
    // An article inserted while modifying keeps the creation date it carries; a plain insertion
    // stamps the current time.
    if (!modificar) base.Datos().FechaAlta = RelojActual().Now();
    base.Insertar(sql);
  } else if (modificar && DatosKit().Codigo == base.Datos().Articulo) {
    base.Datos().Sincronizado = false;
    base.ActualizarArticulo(sql, auxiliar, false);
  }
}

// The self-check comes before anything is overwritten. The property's data are copied in a step of
// their own, after the value's.
TCombinado& TCombinado::Copiar(const TCombinado& origen) {
  if (&origen == this) return *this;
  CopiarKit(origen);
  FValorPropiedad.Copiar(origen.FValorPropiedad);
  GetPropiedad().Copiar(origen.GetPropiedad());
  return *this;
}
