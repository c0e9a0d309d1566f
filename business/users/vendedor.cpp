/*
 * Maps a seller to its VENDEDOR row and keeps the related data in step: units of measure, default
 * values and attachments. Declaracion pairs the columns with the members they are read into and
 * written from, and the generic operations of the base work from it. The Tras... methods add what
 * the row alone does not cover, after a clear, read, query, insert or update. Two remembered
 * names, refreshed after a clear or a read, let saving tell whether the caller has since changed
 * the province or country object.
 */
#include "business/users/vendedor.h"

#include <span>
#include <stdexcept>
#include <vector>

#include "business/core/bandera_mientras.h"
#include "business/core/ficheros.h"
#include "platform/rtl/clock.h"

namespace {

using T = TTipoValorJSON;

// A foreign key held by an embedded object: NULL when empty or 0 or less.
TValorCampo CodigoONulo(const std::string& codigo) {
  return declaracion_detail::TextoAValor(codigo, TTipoColumna::Codigo);
}
// With 0 turned into NULL, an unset province, country, commission table or default series is not
// stored as a reference to a row numbered 0.
TValorCampo CodigoEnteroONulo(std::int64_t codigo) {
  return declaracion_detail::EnteroAValor(codigo, TTipoColumna::CodigoEntero);
}

// A unit's code from its column; the unit stays cleared when the column is NULL.
void LeerCodigoMagnitud(TMagnitud& magnitud, const TValorCampo& v) {
  // Cleared before the code is set, so the data of the previous unit cannot remain under the new
  // code.
  magnitud.Limpiar();
  if (!EsNulo(v)) magnitud.Datos().Magnitud = TextoDeValor(v);
}

// The flags of a unit from the columns a joined select adds, when it has them.
void LeerFlagsMagnitud(TMagnitud& magnitud, TIBCustomStatement& dataset, const char* sexagesimal,
                       const char* porCajas) {
  // Without a code there is no unit for the flags to describe. A column missing from the select
  // leaves its flag as it was, and text other than "S" reads as false.
  if (magnitud.Datos().Magnitud.empty()) return;
  if (TField* f = dataset.FindField(sexagesimal)) magnitud.Datos().Sexagesimal = f->AsString() == "S";
  if (TField* f = dataset.FindField(porCajas)) magnitud.Datos().PorCajas = f->AsString() == "S";
}

// Loads the units of `vendedores` that have a code, in one statement per slice
// of codes; units that cannot be loaded keep their codes.
void CargarMagnitudes(TIBQuery& query, std::span<TVendedor* const> vendedores) {
  // Collects pointers to the units inside the sellers, at most two per seller, so the page query
  // fills them in place. Three sellers with two, one and no unit codes give a list of three.
  std::vector<TObjetoGestion*> magnitudes;
  for (TVendedor* v : vendedores)
    for (TMagnitud* m : {&v->GetMagnitud(), &v->GetMagnitud2()})
      if (!m->Datos().Magnitud.empty()) magnitudes.push_back(m);
  // A failure here must not stop the seller from loading. The query is closed in that case because
  // the callers go on to use it for the default values.
  try {
    TObjetoGestion::ConsultarPagina(query, magnitudes);
  } catch (const std::exception&) {
    query.Close();
  }
}

// Builds an accessor for a field of TDatosUsuario, which a member pointer into TDatosVendedor
// cannot reach. The inner lambda takes `v` as const or not, so the same accessor serves reading
// and writing.
auto Usuario(auto miembro) {
  return [miembro](auto& v) -> auto& { return v.DatosUsuario().*miembro; };
}

}  // namespace

// Columns in the order of the clients' seller record (the keys with JSON), then
// the rest of the row.
const TRegistro<TVendedor>& TVendedor::Declaracion() {
  using D = TDatosVendedor;
  using U = TDatosUsuario;
  using V = TVendedor;
  // Built on the first call and shared afterwards. Opcional, Json and EsDescripcion qualify the
  // column declared just before them, so a new column must not be put between a column and its
  // qualifiers. Propia takes a pair of functions, the first from column to object and the second
  // from object to column; change them together, or a value read and saved again will not come
  // back the same.
  static const auto d =
      TRegistro<V>({.nombre = "Vendedor", .codigoEntidad = "VEND", .longitudCodigo = 4}, "VENDEDOR")
          .Clave("VENDEDOR_", Usuario(&U::Vendedor)).Json("vendedor_", T::Texto)
          .Texto("NOMBRE", &D::Nombre).EsDescripcion().Json("nombre", T::Texto)
          .Texto("NOMBRE_COMPLETO", &D::NombreCompleto).Json("nombre_completo", T::Texto)
          .Doble("COMISION", &D::Comision).Json("comision", T::Decimal)
          .Texto("LOGIN", Usuario(&U::Login)).Json("login", T::Texto)
          .Texto("PASS", Usuario(&U::Pass)).Json("pass", T::Cifrado)
          .Propia("DEPARTAMENTO_", TTipoColumna::Codigo,
                  [](V& o, const TValorCampo& v) {
                    // Clearing first drops the previous department's data. A NULL column leaves
                    // the code empty, which the writer below turns back into NULL.
                    o.FDepartamento.Limpiar();
                    if (!EsNulo(v)) o.FDepartamento.Datos().Departamento = TextoDeValor(v);
                  },
                  [](const V& o) { return CodigoONulo(o.FDepartamento.Datos().Departamento); })
          .Opcional().Json("departamento", T::Texto)
          .FlagSN("AVISO_ACCIONES", &D::AvisoAcciones).Opcional().Json("aviso_acciones", T::Texto)
          .Entero("AVISO_ANTELACION_MIN", &D::AvisoAntelacionMin).Opcional().Json("aviso_antelacion_min", T::EnteroTexto)
          .Texto("GOOGLE_CALENDAR_ID", &D::GoogleCalendarId).Opcional().Json("google_calendar_id", T::Texto)
          .Propia("MAGNITUD_", TTipoColumna::Codigo, [](V& o, const TValorCampo& v) { LeerCodigoMagnitud(o.FMagnitud, v); },
                  [](const V& o) { return CodigoONulo(o.FMagnitud.Datos().Magnitud); })
          .Opcional().Json("magnitud_1", T::Texto)
          .Propia("MAGNITUD2_", TTipoColumna::Codigo, [](V& o, const TValorCampo& v) { LeerCodigoMagnitud(o.FMagnitud2, v); },
                  [](const V& o) { return CodigoONulo(o.FMagnitud2.Datos().Magnitud); })
          .Opcional().Json("magnitud_2", T::Texto)
          .Doble("COSTEMO", &D::CosteMO).Json("coste_1", T::Decimal)
          .Doble("COSTEMO_2", &D::CosteMO2).Json("coste_2", T::Decimal)
          .Doble("TARIFAMO_1", &D::TarifaMO1).Json("tarifa_1", T::Decimal)
          .Doble("TARIFAMO_2", &D::TarifaMO2).Json("tarifa_2", T::Decimal)
          .Flag10("REPARTIDOR", &D::Repartidor).Opcional().Json("repartidor", T::EnteroTexto)
          .Texto("PIN", Usuario(&U::Pin))
          .Texto("IMAGEN", &D::Imagen)
          .Propia("TABLACOMISION", TTipoColumna::CodigoEntero,
                  [](V& o, const TValorCampo& v) {
                    o.FTablaComision.Datos().TablaComision = static_cast<std::int16_t>(EnteroDeValor(v));
                  },
                  [](const V& o) { return CodigoEnteroONulo(o.FTablaComision.Datos().TablaComision); })
          .Texto("CATEGORIA", &D::Categoria)
          .Texto("NIF", &D::Nif)
          .Texto("DIRECCION", &D::Direccion)
          .Texto("POBLACION", &D::Poblacion)
          .Propia("PROVINCIA", TTipoColumna::Texto,
                  [](V& o, const TValorCampo& v) { o.Datos().NombreProvincia = TextoDeValor(v); },
                  [](const V& o) { return TValorCampo(o.ProvinciaAGuardar()); })
          .Texto("CPOSTAL", &D::CPostal)
          .Propia("PAIS", TTipoColumna::Texto, [](V& o, const TValorCampo& v) { o.Datos().NombrePais = TextoDeValor(v); },
                  [](const V& o) { return TValorCampo(o.PaisAGuardar()); })
          .Texto("TLFFIJO", &D::TlfFijo)
          .Texto("TLFMOVIL", &D::TlfMovil)
          .Texto("EMAIL", &D::Email)
          .Texto("PUESTO", &D::Puesto)
          .Propia("PROVINCIA_", TTipoColumna::CodigoEntero,
                  [](V& o, const TValorCampo& v) { o.FProvincia.Datos().Provincia = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const V& o) { return CodigoEnteroONulo(o.FProvincia.Datos().Provincia); })
          .Propia("PAIS_", TTipoColumna::CodigoEntero,
                  [](V& o, const TValorCampo& v) {
                    // The code is also given to the country inside the province object, so both
                    // agree after a read. Saving takes PAIS_ from FPais alone: a change made just
                    // in the province's country does not reach the column.
                    const auto pais = static_cast<std::int32_t>(EnteroDeValor(v));
                    o.FPais.Datos().Pais = pais;
                    o.FProvincia.GetPais().Datos().Pais = pais;
                  },
                  [](const V& o) { return CodigoEnteroONulo(o.FPais.Datos().Pais); })
          .Codigo("USRTAGID", Usuario(&U::UsrTagId)).Opcional()
          .Texto("EMAILCC", &D::EmailCC).Opcional()
          .FechaHora("FECHAALTA", &D::FechaAlta).Opcional()
          .FechaHora("FECHABAJA", &D::FechaBaja).Opcional()
          .Texto("CTACONTABLE", &D::CtaContable).Opcional()
          .Propia("PERFIL_", TTipoColumna::Codigo,
                  [](V& o, const TValorCampo& v) {
                    o.GetPerfil().Limpiar();
                    if (!EsNulo(v)) o.GetPerfil().Datos().Perfil = TextoDeValor(v);
                  },
                  [](const V& o) { return CodigoONulo(o.GetPerfil().Datos().Perfil); })
          .Opcional();
  return d;
}

// Virtual calls made in this body reach TVendedor's own hooks, which a base constructor could not
// do, so a new seller already has its joining date set.
TVendedor::TVendedor() {
  CrearFicheros("FICHERO_VENDEDOR");
  Limpiar();
}

TVendedor::~TVendedor() = default;

// Goes further than TUsuario::Limpiar: login, password, PIN and seller code are emptied as well.
void TVendedor::TrasLimpiar() {
  DatosUsuario() = {};
  Datos().FechaAlta = RelojActual().Now();
  for (TObjetoGestion* o : std::initializer_list<TObjetoGestion*>{&FMagnitud, &FMagnitud2, &FTablaComision,
                                                                  &FProvincia, &FPais, &FDepartamento})
    o->Limpiar();
  // Must follow the clearing of the objects. Taken earlier, it would remember the old names, and
  // the emptied ones would then look like a change made by the caller.
  FijarNombresObjetos();
}

void TVendedor::CopiarObjetos(const TVendedor& origen) {
  FTablaComision.Copiar(origen.FTablaComision);
  FMagnitud.Copiar(origen.FMagnitud);
  FMagnitud2.Copiar(origen.FMagnitud2);
  FProvincia.Copiar(origen.FProvincia);
  FPais.Copiar(origen.FPais);
  FDepartamento.Copiar(origen.FDepartamento);
  // The remembered names travel with the objects. Without them the copy would compare its names
  // with its own older ones and might save a different PROVINCIA or PAIS than the original.
  FProvinciaObjetoLeida = origen.FProvinciaObjetoLeida;
  FPaisObjetoLeido = origen.FPaisObjetoLeido;
}

// Runs once the columns are in, since the flags are read only for units that already have a code.
// From the last call on, a different name in the province or country object counts as set by the
// caller.
void TVendedor::TrasLeer(TIBCustomStatement& dataset) {
  LeerFlagsMagnitud(FMagnitud, dataset, "SEXAGESIMAL", "PORCAJAS");
  LeerFlagsMagnitud(FMagnitud2, dataset, "SEXAGESIMAL1", "PORCAJAS1");
  FijarNombresObjetos();
}

int TVendedor::ConsultarParaDocumento(TIBQuery& query) {
  // The flag holds while `bandera` lives, so it ends with this function even if Consultar throws,
  // and later queries load attachments again.
  TBanderaMientras bandera(FSinFicheros);
  return Consultar(query);
}

// The three loads share one query and run in turn. Errors from the units are swallowed; those from
// the default values or the attachments reach the caller.
void TVendedor::TrasConsultar(TIBQuery& query) {
  TVendedor* const uno[] = {this};
  CargarMagnitudes(query, uno);
  LeerValoresDefecto(query);
  if (!FSinFicheros) GetFicheros()->Cargar(query);
}

// Page version of TrasConsultar: one pass sorts the sellers into the pointer types that the three
// page loaders take. FSinFicheros is not looked at here, so attachments are loaded for the whole
// page.
void TVendedor::TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) {
  std::vector<TVendedor*> vendedores;
  std::vector<TUsuario*> usuarios;
  std::vector<TConjuntoFicherosAdjuntos*> ficheros;
  for (TObjetoGestion* o : encontrados) {
    // The cast is unchecked: the objects handed in have to be TVendedor.
    auto* v = static_cast<TVendedor*>(o);
    vendedores.push_back(v);
    usuarios.push_back(v);
    ficheros.push_back(v->GetFicheros());
  }
  CargarMagnitudes(query, vendedores);
  LeerValoresDefectoPagina(query, usuarios);
  TConjuntoFicherosAdjuntos::CargarPagina(query, ficheros);
}

void TVendedor::TrasInsertar(TIBSQL& sql) {
  GuardarValoresDefecto(sql);
  GetFicheros()->Guardar(sql);
}

int TVendedor::Modificar(TIBSQL& sql) {
  if (GetPerfil().Datos().Perfil.empty()) throw std::runtime_error("Debe seleccionar un perfil");
  return TObjetoGestion::Modificar(sql);
}

// Eliminar goes before Guardar, so what it removes cannot include attachments that were just
// written.
void TVendedor::TrasModificar(TIBSQL& sql) {
  GuardarValoresDefecto(sql);
  GetFicheros()->Eliminar(sql);
  GetFicheros()->Guardar(sql);
}

// With no MATCHING clause Firebird finds the row by the table's primary key. Unset values
// overwrite old ones with NULL: series 3 and an empty warehouse store SERIE_ = 3 and ALMACEN_ =
// NULL.
int TVendedor::GuardarValoresDefecto(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText(
      "UPDATE OR INSERT INTO VEND_DEFVAL (VENDEDOR_, SERIE_, ALMACEN_) VALUES (:VENDEDOR_, :SERIE_, :ALMACEN_)");
  sql.ParamByName("VENDEDOR_").SetAsString(DatosUsuario().Vendedor);
  EnlazarCampo(sql.ParamByName("SERIE_"), CodigoEnteroONulo(GetValoresDefecto().serie), TTipoColumna::CodigoEntero);
  EnlazarCampo(sql.ParamByName("ALMACEN_"), CodigoONulo(GetValoresDefecto().almacen), TTipoColumna::Codigo);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

void TVendedor::FijarNombresObjetos() {
  FProvinciaObjetoLeida = FProvincia.Datos().Nombre;
  FPaisObjetoLeido = FPais.Datos().Nombre;
}

// The object's name wins when the caller loaded or renamed the object, or when no
// name was read or set for the seller itself.
std::string TVendedor::ProvinciaAGuardar() const {
  // Say the row gave "Madrid" and the object's name was empty when remembered. Untouched, "Madrid"
  // is written back; if the caller names the object "Toledo", the names differ and "Toledo" is
  // written. A loaded object wins even when its name is unchanged.
  const bool fijada = FProvincia.GetCargado() || FProvincia.Datos().Nombre != FProvinciaObjetoLeida;
  return fijada || Datos().NombreProvincia.empty() ? FProvincia.Datos().Nombre : Datos().NombreProvincia;
}

std::string TVendedor::PaisAGuardar() const {
  // Same rule as for the province. Emptying the name of an object that had one also counts as a
  // change, so an empty PAIS is then written.
  const bool fijado = FPais.GetCargado() || FPais.Datos().Nombre != FPaisObjetoLeido;
  return fijado || Datos().NombrePais.empty() ? FPais.Datos().Nombre : Datos().NombrePais;
}
