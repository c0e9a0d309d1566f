/*
 * Persists sellers in table VENDEDOR on top of the login data of TUsuario, and supplies the SQL
 * condition that tells active sellers from those who have left. A shared column map moves the row
 * in both directions, while units, default values and attached files are loaded or saved in
 * further steps that reuse the caller's query or statement. Province and country exist both as a
 * text of the seller and as an embedded object; names recorded at load time decide which of the
 * two is saved.
 */
#include "business/core/vendedor.h"

#include <stdexcept>

#include "business/core/columnas.h"
#include "business/core/ficheros.h"

namespace {

// The stored forms of foreign keys held by other objects: NULL when empty or ≤ 0.
void CodigoONulo(TParam& p, const std::string& codigo) {
  columnas_detail::CodigoVacio(codigo) ? p.Clear() : p.SetAsString(codigo);
}
void CodigoEnteroONulo(TParam& p, std::int64_t codigo) { codigo <= 0 ? p.Clear() : p.SetAsInt64(codigo); }

// A unit's code from its column; the unit stays cleared when the column is NULL.
void LeerCodigoMagnitud(TMagnitud& magnitud, const TField& f) {
  // The NULL test keeps AsString from setting an empty code; clearing the unit beforehand is the
  // caller's task.
  if (!f.IsNull()) magnitud.SetMagnitud(f.AsString());
}

// The flags of a unit from the columns a joined select adds, when it has them.
void LeerFlagsMagnitud(TMagnitud& magnitud, TIBCustomStatement& dataset, const char* sexagesimal,
                       const char* porCajas) {
  // Without a code there is no unit to describe, so the joined columns are ignored.
  if (magnitud.GetMagnitud().empty()) return;
  // Datasets that do not join the units lack these columns, and the flag then keeps its value. Any
  // text other than "S" reads as false.
  if (TField* f = dataset.FindField(sexagesimal)) magnitud.SetSexagesimal(f->AsString() == "S");
  if (TField* f = dataset.FindField(porCajas)) magnitud.SetPorCajas(f->AsString() == "S");
}

// Loads a unit by its code; a unit that cannot be loaded keeps its code.
void CargarMagnitud(TMagnitud& magnitud, TIBQuery& query) {
  if (magnitud.GetMagnitud().empty()) return;
  try {
    magnitud.Consultar(query);
  } catch (const std::exception&) {
    // The failure is swallowed so that a problem with a unit does not stop the seller from
    // loading. Closing the query leaves it ready for the next step, which uses the same object.
    query.Close();
  }
}

}  // namespace

// Builds a condition to append after AND; the outer parentheses keep its ORs from escaping the
// rest of the WHERE. A seller counts as active with no leaving date, with the zero date
// 30/12/1899, or with a date after today: one leaving tomorrow still passes, one leaving today
// does not. The alias goes into the SQL as given, so "V" yields V.FECHABAJA and an empty one the
// bare column.
std::string SqlVendedorEnActivo(const std::string& alias) {
  const std::string c = (alias.empty() ? std::string() : alias + ".") + "FECHABAJA";
  return "(" + c + " IS NULL OR " + c + " = '12/30/1899' OR " + c + " > CAST('Now' AS DATE))";
}

// Describes each column of VENDEDOR once for reading and writing. Foreign keys held by embedded
// objects are written as NULL when empty or not positive, and the province and country texts are
// chosen at save time by ProvinciaAGuardar and PaisAGuardar.
struct TVendedorColumnas {
  using V = TVendedor;
  static const TColumnas<V>& Get() {
    // Built on the first call and shared by all sellers afterwards. The accessors receive the
    // seller as an argument, so the map holds no state of any one of them.
    static const TColumnas<V> columnas =
        TColumnas<V>("VENDEDOR")
            .Clave("VENDEDOR_", &V::FVendedor)
            .Texto("NOMBRE", &V::FNombre)
            .Doble("COMISION", &V::FComision)
            .Texto("LOGIN", &V::FLogin)
            .Texto("PASS", &V::FPass)
            .Texto("PIN", &V::FPin)
            .Propia("MAGNITUD_", [](V& o, const TField& f) { LeerCodigoMagnitud(o.FMagnitud, f); },
                    [](const V& o, TParam& p) { CodigoONulo(p, o.FMagnitud.GetMagnitud()); })
            .Opcional()
            .Doble("COSTEMO", &V::FCosteMO)
            .Texto("IMAGEN", &V::FImagen)
            .Propia("TABLACOMISION",
                    [](V& o, const TField& f) { o.FTablaComision.SetTablaComision(static_cast<std::int16_t>(f.AsInteger())); },
                    [](const V& o, TParam& p) { CodigoEnteroONulo(p, o.FTablaComision.GetTablaComision()); })
            .Texto("CATEGORIA", &V::FCategoria)
            .Texto("NIF", &V::FNif)
            .Texto("NOMBRE_COMPLETO", &V::FNombreCompleto)
            .Texto("DIRECCION", &V::FDireccion)
            .Texto("POBLACION", &V::FPoblacion)
            .Propia("PROVINCIA", [](V& o, const TField& f) { o.FNombreProvincia = f.AsString(); },
                    [](const V& o, TParam& p) { p.SetAsString(o.ProvinciaAGuardar()); })
            .Texto("CPOSTAL", &V::FCPostal)
            .Propia("PAIS", [](V& o, const TField& f) { o.FNombrePais = f.AsString(); },
                    [](const V& o, TParam& p) { p.SetAsString(o.PaisAGuardar()); })
            .Texto("TLFFIJO", &V::FTlfFijo)
            .Texto("TLFMOVIL", &V::FTlfMovil)
            .Texto("EMAIL", &V::FEmail)
            .Texto("PUESTO", &V::FPuesto)
            .Doble("COSTEMO_2", &V::FCosteMO2)
            .Doble("TARIFAMO_1", &V::FTarifaMO1)
            .Doble("TARIFAMO_2", &V::FTarifaMO2)
            .Propia("MAGNITUD2_", [](V& o, const TField& f) { LeerCodigoMagnitud(o.FMagnitud2, f); },
                    [](const V& o, TParam& p) { CodigoONulo(p, o.FMagnitud2.GetMagnitud()); })
            .Opcional()
            .Propia("PROVINCIA_", [](V& o, const TField& f) { o.FProvincia.SetProvincia(f.AsInteger()); },
                    [](const V& o, TParam& p) { CodigoEnteroONulo(p, o.FProvincia.GetProvincia()); })
            .Propia("PAIS_",
                    [](V& o, const TField& f) {
                      // One column feeds two objects, the seller's country and the one inside the
                      // province; saving takes the code from the seller's country alone.
                      o.FPais.SetPais(f.AsInteger());
                      o.FProvincia.GetPais().SetPais(f.AsInteger());
                    },
                    [](const V& o, TParam& p) { CodigoEnteroONulo(p, o.FPais.GetPais()); })
            .Codigo("USRTAGID", &V::FUsrTagId).Opcional()
            .Propia("DEPARTAMENTO_",
                    [](V& o, const TField& f) {
                      // A NULL leaves the department untouched, which is why LeerDeDataSet clears
                      // it before using the map.
                      if (!f.IsNull()) o.FDepartamento.SetDepartamento(f.AsString());
                    },
                    [](const V& o, TParam& p) { CodigoONulo(p, o.FDepartamento.GetDepartamento()); })
            .Opcional()
            .Texto("GOOGLE_CALENDAR_ID", &V::FGoogleCalendarId).Opcional()
            .FlagSN("AVISO_ACCIONES", &V::FAvisoAcciones).Opcional()
            .Entero("AVISO_ANTELACION_MIN", &V::FAvisoAntelacionMin).Opcional()
            .Texto("EMAILCC", &V::FEmailCC).Opcional()
            .FechaHora("FECHAALTA", &V::FFechaAlta).Opcional()
            .FechaHora("FECHABAJA", &V::FFechaBaja).Opcional()
            .Texto("CTACONTABLE", &V::FCtaContable).Opcional()
            // Read with the user's fields (TUsuario::LeerDeDataSet).
            .Propia("PERFIL_", [](V&, const TField&) {},
                    [](const V& o, TParam& p) { CodigoONulo(p, o.FPerfil.GetPerfil()); })
            .Opcional()
            .Flag10("REPARTIDOR", &V::FRepartidor).Opcional();
    return columnas;
  }
};

namespace {
const TColumnas<TVendedor>& Columnas() { return TVendedorColumnas::Get(); }
}  // namespace

TVendedor::TVendedor()
    : TUsuario({.nombre = "Vendedor",
                .codigoEntidad = "VEND",
                .tabla = "VENDEDOR",
                .columnaClave = "VENDEDOR_",
                .claveEntera = false,
                .longitudCodigo = 4}) {
  CrearFicheros("FICHERO_VENDEDOR");
  Limpiar();
}

TVendedor::~TVendedor() = default;

void TVendedor::Limpiar() {
  FVendedor.clear();
  FNombre.clear();
  FLogin.clear();
  FPass.clear();
  FPin.clear();
  FImagen.clear();
  FComision = FCosteMO = FCosteMO2 = FTarifaMO1 = FTarifaMO2 = 0;
  FMagnitud.Limpiar();
  // Qualified so that the base part is cleared without calling this override again; it empties the
  // profile, the defaults and the tag.
  TUsuario::Limpiar();
  FTablaComision.Limpiar();
  for (std::string* texto : {&FCategoria, &FNif, &FNombreCompleto, &FDireccion, &FPoblacion, &FNombreProvincia,
                             &FCPostal, &FNombrePais, &FTlfFijo, &FTlfMovil, &FEmail, &FPuesto})
    texto->clear();
  FMagnitud2.Limpiar();
  FProvincia.Limpiar();
  FPais.Limpiar();
  FGoogleCalendarId.clear();
  FEmailCC.clear();
  // A new seller starts with the current date and time as joining date. The 0 below is the zero
  // date 30/12/1899, which SqlVendedorEnActivo accepts as not having left.
  FFechaAlta = Now();
  FFechaBaja = 0;
  FDepartamento.Limpiar();
  FCtaContable.clear();
  FAvisoAcciones = false;
  FRepartidor = false;
  FAvisoAntelacionMin = 0;
  // Must follow the clearing of province and country, so that the names they hold when cleared are
  // not later taken for a change made by the caller.
  FijarNombresObjetos();
  MarcarLimpio();
}

void TVendedor::LeerDeDataSet(TIBCustomStatement& dataset) {
  // The base reads first and is the one that fills the profile: the map's reader for PERFIL_ does
  // nothing.
  TUsuario::LeerDeDataSet(dataset);
  // The map skips NULL codes for these three objects, so without clearing them a reused seller
  // would keep the previous row's units and department.
  FMagnitud.Limpiar();
  FMagnitud2.Limpiar();
  FDepartamento.Limpiar();
  Columnas().Leer(*this, dataset);
  // The flags need the unit codes, so they come after the map has read the row. The second unit's
  // columns carry the suffix 1 because both units' flags share one result set.
  LeerFlagsMagnitud(FMagnitud, dataset, "SEXAGESIMAL", "PORCAJAS");
  LeerFlagsMagnitud(FMagnitud2, dataset, "SEXAGESIMAL1", "PORCAJAS1");
  FijarNombresObjetos();
  MarcarCargado();
}

int TVendedor::Consultar(TIBQuery& query) {
  const int encontrados = Columnas().Consultar(*this, query);
  if (encontrados > 0) {
    // From here on the same query object serves each step in turn, and the seller code just loaded
    // selects the defaults.
    CargarMagnitud(FMagnitud, query);
    CargarMagnitud(FMagnitud2, query);
    LeerValoresDefecto(query);
    GetFicheros()->Cargar(query);
    MarcarCargado();
  }
  return encontrados;
}

int TVendedor::Insertar(TIBSQL& sql) {
  const int filas = Columnas().Insertar(*this, sql);
  // The seller's own row goes first, then the data that hang from it. The result counts only the
  // row of VENDEDOR.
  GuardarValoresDefecto(sql);
  GetFicheros()->Guardar(sql);
  MarcarGuardado();
  return filas;
}

int TVendedor::Modificar(TIBSQL& sql) {
  // Checked before any statement runs, so a seller without a profile is rejected with nothing
  // written.
  if (FPerfil.GetPerfil().empty()) throw std::runtime_error("Debe seleccionar un perfil");
  const int filas = Columnas().Modificar(*this, sql);
  GuardarValoresDefecto(sql);
  // The stored files are deleted and saved anew, so the set held by the object replaces the
  // earlier one. The order matters: deleting second would remove what was just saved.
  GetFicheros()->Eliminar(sql);
  GetFicheros()->Guardar(sql);
  MarcarCargado();
  return filas;
}

int TVendedor::Eliminar(TIBSQL& sql) {
  const int filas = Columnas().Eliminar(*this, sql);
  MarcarGuardado();
  return filas;
}

int TVendedor::GuardarValoresDefecto(TIBSQL& sql) {
  sql.Close();
  // Without a MATCHING clause, Firebird looks for the row by primary key, so one statement serves
  // new and existing sellers and both Insertar and Modificar can call it.
  sql.SQL().SetText(
      "UPDATE OR INSERT INTO VEND_DEFVAL (VENDEDOR_, SERIE_, ALMACEN_) VALUES (:VENDEDOR_, :SERIE_, :ALMACEN_)");
  sql.ParamByName("VENDEDOR_").SetAsString(FVendedor);
  // A default series of 0 and an empty warehouse are stored as NULL, meaning no default.
  CodigoEnteroONulo(sql.ParamByName("SERIE_"), FValoresDefecto.serie);
  CodigoONulo(sql.ParamByName("ALMACEN_"), FValoresDefecto.almacen);
  sql.ExecQuery();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

// Takes a snapshot of the names inside the embedded objects. The save compares against it, so it
// has to be renewed whenever those objects are cleared or read afresh.
void TVendedor::FijarNombresObjetos() {
  FProvinciaObjetoLeida = FProvincia.GetNombre();
  FPaisObjetoLeido = FPais.GetNombre();
}

// The object's name wins when the caller loaded or renamed the object, or when no
// name was read or set for the seller itself.
std::string TVendedor::ProvinciaAGuardar() const {
  // Suppose the row's text is "Lugo" and the object's name is empty both at load and now: nothing
  // was set, so "Lugo" is saved. If the caller then names the object "Lleida", it differs from the
  // snapshot and "Lleida" is saved instead.
  const bool fijada = FProvincia.GetCargado() || FProvincia.GetNombre() != FProvinciaObjetoLeida;
  return fijada || FNombreProvincia.empty() ? FProvincia.GetNombre() : FNombreProvincia;
}

std::string TVendedor::PaisAGuardar() const {
  // Compared with the snapshot and not with an empty text, so a name the country already had when
  // loaded does not count as a change and the seller's own text is kept.
  const bool fijado = FPais.GetCargado() || FPais.GetNombre() != FPaisObjetoLeido;
  return fijado || FNombrePais.empty() ? FPais.GetNombre() : FNombrePais;
}

TVendedor& TVendedor::Copiar(const TVendedor& origen) {
  // Brings over the seller code, credentials, profile code, defaults and administrator mark. The
  // attached files are not copied by this method.
  TUsuario::Copiar(origen);
  FNombre = origen.FNombre;
  FFechaAlta = origen.FFechaAlta;
  FFechaBaja = origen.FFechaBaja;
  FComision = origen.FComision;
  FImagen = origen.FImagen;
  FCosteMO = origen.FCosteMO;
  FTablaComision.Copiar(origen.FTablaComision);
  FMagnitud.Copiar(origen.FMagnitud);
  FCategoria = origen.FCategoria;
  FNif = origen.FNif;
  FNombreCompleto = origen.FNombreCompleto;
  FDireccion = origen.FDireccion;
  FPoblacion = origen.FPoblacion;
  FNombreProvincia = origen.FNombreProvincia;
  FCPostal = origen.FCPostal;
  FNombrePais = origen.FNombrePais;
  FTlfFijo = origen.FTlfFijo;
  FTlfMovil = origen.FTlfMovil;
  FEmail = origen.FEmail;
  FPuesto = origen.FPuesto;
  FCosteMO2 = origen.FCosteMO2;
  FTarifaMO1 = origen.FTarifaMO1;
  FTarifaMO2 = origen.FTarifaMO2;
  FProvincia.Copiar(origen.FProvincia);
  FPais.Copiar(origen.FPais);
  FMagnitud2.Copiar(origen.FMagnitud2);
  FDepartamento.Copiar(origen.FDepartamento);
  FGoogleCalendarId = origen.FGoogleCalendarId;
  FAvisoAcciones = origen.FAvisoAcciones;
  FAvisoAntelacionMin = origen.FAvisoAntelacionMin;
  FEmailCC = origen.FEmailCC;
  FRepartidor = origen.FRepartidor;
  FCtaContable = origen.FCtaContable;
  // The snapshots travel with the names; otherwise the copy could see a difference the caller
  // never made and save the object's name over the seller's text.
  FProvinciaObjetoLeida = origen.FProvinciaObjetoLeida;
  FPaisObjetoLeido = origen.FPaisObjetoLeido;
  return *this;
}
