/*
 * Maps three administrative units onto prefixed columns of one row and keeps the proposing bodies,
 * stored in a second table under the same three codes. A unit's position links its prefix, its
 * data and its place, so all three follow one order. A load by the codes empties the bodies, reads
 * the row and then looks up the places and the bodies. A save stamps the current codes on each
 * body before inserting it, and an update first deletes the stored ones.
 */
#include "business/parties/centros_administrativos.h"

namespace {

// The order must match kOficinaContable, kOrganoGestor and kUnidadTramitadora: position 1 is both
// OG_ and the managing body. Reordering one side alone would exchange the units' columns.
constexpr const char* kPrefijos[] = {"OC_", "OG_", "UT_"};

// The five texts of a unit, as `unidad(o)` gives it, under `prefijo`.
template <class T, class FUnidad>
void TextosUnidad(TRegistro<T>& r, const std::string& prefijo, FUnidad unidad) {
  using U = TDatosUnidadAdministrativa;
  // Prefix OP_ with NOMBRE gives the column OP_NOMBRE. The inner accessor captures by value
  // because the registry keeps it after this function has returned.
  auto texto = [&](const char* columna, std::string U::*m) {
    r.Texto(prefijo + columna, [unidad, m](auto& o) -> auto& { return unidad(o).*m; }).Opcional();
  };
  texto("NOMBRE", &U::Nombre);
  texto("DIRECCION", &U::Direccion);
  texto("POBLACION", &U::Poblacion);
  texto("CODPOSTAL", &U::CodPostal);
}

}  // namespace

const TRegistro<TOrganoProponente>& TOrganoProponente::Declaracion() {
  using D = TDatosOrganoProponente;
  static const auto d = [] {
    TRegistro<TOrganoProponente> r({.nombre = "Órgano proponente"}, "FACE_ORG_PROPONENTE");
    // A body's key is the centres' three codes plus its own, so the same OP_CODIGO may appear
    // under different centres.
    r.Clave("OC_CODIGO", &D::OcCodigo).Opcional()
        .Clave("OG_CODIGO", &D::OgCodigo).Opcional()
        .Clave("UT_CODIGO", &D::UtCodigo).Opcional()
        .Clave("OP_CODIGO", [](auto& o) -> auto& { return o.Datos().Organo.Codigo; }).Opcional();
    TextosUnidad(r, "OP_", [](auto& o) -> auto& { return o.Datos().Organo; });
    r.CodigoEntero("OP_PROVINCIA", [](auto& o) -> auto& { return o.GetProvincia().Datos().Provincia; }).Opcional()
        .CodigoEntero("OP_PAIS", [](auto& o) -> auto& { return o.GetPais().Datos().Pais; }).Opcional()
        // The names, from the joined PROVINCIA and PAIS rows.
        .Texto("PROVINCIA", [](auto& o) -> auto& { return o.GetProvincia().Datos().Nombre; }).Opcional().SoloLectura()
        .Texto("PAIS", [](auto& o) -> auto& { return o.GetPais().Datos().Nombre; }).Opcional().SoloLectura();
    return r;
  }();
  return d;
}

const TRegistro<TCentrosAdministrativos>& TCentrosAdministrativos::Declaracion() {
  static const auto d = [] {
    TRegistro<TCentrosAdministrativos> r({.nombre = "Centros administrativos"}, "FACE_CENTROS_ADMINISTRATIVOS");
    for (int i = 0; i < 3; ++i) {
      const std::string prefijo = kPrefijos[i];
      // Capturing i by value ties each accessor to its own unit; by reference, all would refer to
      // a loop variable that no longer exists when they run.
      r.Clave(prefijo + "CODIGO", [i](auto& o) -> auto& { return o.Unidad(i).Codigo; }).Opcional();
      TextosUnidad(r, prefijo, [i](auto& o) -> auto& { return o.Unidad(i); });
      // Entero keeps a 0 as 0 when writing, unlike the CodigoEntero used for the bodies, which
      // turns it into NULL.
      r.Entero(prefijo + "PROVINCIA", [i](auto& o) -> auto& { return o.Lugar(i).GetProvincia().Datos().Provincia; })
          .Opcional()
          .Entero(prefijo + "PAIS", [i](auto& o) -> auto& { return o.Lugar(i).GetPais().Datos().Pais; })
          .Opcional();
    }
    return r;
  }();
  return d;
}

TCentrosAdministrativos::TCentrosAdministrativos() = default;

TCentrosAdministrativos::~TCentrosAdministrativos() = default;

void TCentrosAdministrativos::TrasLimpiar() {
  for (TLugarAdministrativo& l : FLugares) l.Limpiar();
  LimpiarOrganosProponentes();
}

void TCentrosAdministrativos::CopiarObjetos(const TCentrosAdministrativos& origen) {
  for (int i = 0; i < 3; ++i) Lugar(i).Copiar(origen.Lugar(i));
  // Emptied first because the loop below appends; each body is a new object, so later changes to
  // one list do not reach the other.
  LimpiarOrganosProponentes();
  for (const auto& o : origen.FOrganos) FOrganos.Agregar(std::make_unique<TOrganoProponente>()).Copiar(*o);
}

int TCentrosAdministrativos::Consultar(TIBQuery& query) {
  // Done before the query so that a centre whose codes have no row does not keep the bodies of the
  // codes loaded before.
  LimpiarOrganosProponentes();
  return TObjetoDeclarado::Consultar(query);
}

void TCentrosAdministrativos::TrasConsultar(TIBQuery& query) {
  // The centres' row holds only the place keys, so each unit needs its own two lookups, while the
  // bodies get their names from a join.
  for (TLugarAdministrativo& l : FLugares) {
    l.GetProvincia().Consultar(query);
    l.GetPais().Consultar(query);
  }
  CargarOrganosProponentes(query);
}

void TCentrosAdministrativos::TrasModificar(TIBSQL& sql) {
  // The delete must come first: both steps go by the same three codes, so the reverse order would
  // remove the rows just inserted. The list has to be loaded before an update, since an empty one
  // leaves no stored bodies.
  EliminarOrganosProponentes(sql);
  InsertarOrganosProponentes(sql);
}

// The statement's text must already name all three parameters when this runs.
void TCentrosAdministrativos::EnlazarCodigos(TIBCustomStatement& statement) const {
  for (int i = 0; i < 3; ++i)
    statement.ParamByName(std::string(kPrefijos[i]) + "CODIGO").SetAsString(Unidad(i).Codigo);
}

int TCentrosAdministrativos::CargarOrganosProponentes(TIBQuery& query) {
  LimpiarOrganosProponentes();
  query.Close();
  query.SQL().Clear();
  // PAIS and PROVINCIA feed the bodies' read-only name fields. The outer joins keep a body whose
  // province or country is NULL or not found.
  query.SQL().Add("SELECT O.*, P.PAIS, PR.PROVINCIA");
  // A province is numbered within its country.
  query.SQL().Add(
      "FROM FACE_ORG_PROPONENTE O LEFT OUTER JOIN PAIS P ON O.OP_PAIS=P.PAIS_ LEFT OUTER JOIN PROVINCIA PR ON "
      "O.OP_PROVINCIA=PR.PROVINCIA_ AND O.OP_PAIS=PR.PAIS_");
  query.SQL().Add("WHERE OC_CODIGO=:OC_CODIGO AND OG_CODIGO=:OG_CODIGO AND UT_CODIGO=:UT_CODIGO");
  EnlazarCodigos(query);
  query.Open();
  for (; !query.Eof(); query.Next()) FOrganos.Agregar(std::make_unique<TOrganoProponente>()).LeerDeDataSet(query);
  query.Close();
  return FOrganos.GetCount();
}

void TCentrosAdministrativos::InsertarOrganosProponentes(TIBSQL& sql) {
  for (const auto& o : FOrganos) {
    // The codes are set on the list's own items, so a body that was added by hand, or read under
    // other codes, is saved under the centre's present ones.
    TDatosOrganoProponente& d = o->Datos();
    d.OcCodigo = Unidad(kOficinaContable).Codigo;
    d.OgCodigo = Unidad(kOrganoGestor).Codigo;
    d.UtCodigo = Unidad(kUnidadTramitadora).Codigo;
    o->Insertar(sql);
  }
  sql.Close();
}

void TCentrosAdministrativos::EliminarOrganosProponentes(TIBSQL& sql) {
  sql.Close();
  sql.SQL().Clear();
  sql.SQL().Add("DELETE FROM FACE_ORG_PROPONENTE");
  sql.SQL().Add("WHERE OC_CODIGO=:OC_CODIGO AND OG_CODIGO=:OG_CODIGO AND UT_CODIGO=:UT_CODIGO");
  EnlazarCodigos(sql);
  sql.ExecQuery();
  sql.Close();
}
