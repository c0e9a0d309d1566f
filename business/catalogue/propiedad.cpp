/*
 * Loads, stores and copies a property together with its list of values, and builds generated
 * values from a mask and a counter. ConsultarPropiedad reads the property row first and then its
 * values, since a flag in that row chooses which values are read. Each value enters the list
 * through AgregarValor, which sets the back pointer that Insertar later needs for the property
 * code. Changes to the stored counter are made by the database itself, so they do not depend on
 * what the object last read.
 */
#include "business/catalogue/propiedad.h"

#include "platform/db/ib_error.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The search resumes after the inserted text, so a value that contains the mark is not replaced
// again. With "<MES>-<MES>" and "03", the first replacement is at 0, the search resumes at 2,
// finds the second mark at 3 and ends with "03-03". The mark must not be empty, or the loop would
// not end.
void ReemplazarTodos(std::string& texto, std::string_view marca, const std::string& valor) {
  for (std::size_t pos = texto.find(marca); pos != std::string::npos; pos = texto.find(marca, pos + valor.size()))
    texto.replace(pos, marca.size(), valor);
}

}  // namespace

TValorPropiedad::TValorPropiedad() = default;

TValorPropiedad::~TValorPropiedad() = default;

// A second call destroys the property made by the first, so references to that one must no longer
// be used. SetPropiedad can later point the value elsewhere without freeing the owned object.
TPropiedad& TValorPropiedad::CrearPropiedad() {
  FPropiedadPropia = std::make_unique<TPropiedad>();
  FPropiedad = FPropiedadPropia.get();
  return *FPropiedadPropia;
}

bool TValorPropiedad::Distinto(const TValorPropiedad& otro) const {
  return Trim(FDatos.Valor) != Trim(otro.FDatos.Valor);
}

void TValorPropiedad::LeerDeDataSet(TIBCustomStatement& dataset) {
  if (TField* f = dataset.FindField("VALOR")) FDatos.Valor = f->AsString();
  if (TField* f = dataset.FindField("VALOR_")) FDatos.Valor = f->AsString();
  if (TField* f = dataset.FindField("DESCRIPCION")) FDatos.Descripcion = f->AsString();
  if (TField* f = dataset.FindField("ORDEN")) FDatos.Orden = static_cast<std::int16_t>(f->AsInteger());
  if (TField* f = dataset.FindField("VALCOMBINABLE")) FDatos.Combinable = f->AsInteger() == 1;
}

int TValorPropiedad::Insertar(TIBSQL& sql) const {
  if (FPropiedad == nullptr) return 0;
  sql.Close();
  sql.SQL().SetText(
      "INSERT INTO VALOR_PROP (propiedad_, valor, descripcion, orden, valcombinable) "
      "VALUES (:propiedad_, :valor, :descripcion, :orden, :valcombinable)");
  // The code is taken from the property at the moment of writing, so values follow a property
  // whose code was changed in memory.
  sql.ParamByName("propiedad_").SetAsString(FPropiedad->Datos().Propiedad);
  sql.ParamByName("valor").SetAsString(FDatos.Valor);
  sql.ParamByName("descripcion").SetAsString(FDatos.Descripcion);
  sql.ParamByName("orden").SetAsInteger(FDatos.Orden);
  sql.ParamByName("valcombinable").SetAsInteger(FDatos.Combinable ? 1 : 0);
  return EjecutarSentencia(sql);
}

bool TValorPropiedad::Existe(TIBQuery& query) const {
  query.Close();
  query.SQL().SetText("SELECT propiedad_,valor FROM VALOR_PROP WHERE propiedad_=:propiedad_ AND valor=:valor_");
  query.ParamByName("propiedad_").SetAsString(FPropiedad != nullptr ? FPropiedad->Datos().Propiedad : std::string());
  query.ParamByName("valor_").SetAsString(FDatos.Valor);
  query.Open();
  const bool existe = !query.IsEmpty();
  query.Close();
  return existe;
}

const TRegistro<TPropiedad>& TPropiedad::Declaracion() {
  using D = TDatosPropiedad;
  static const auto d =
      TRegistro<TPropiedad>({.nombre = "Propiedad", .codigoEntidad = "PROPIE", .longitudCodigo = 8}, "PROPIEDAD")
          .Clave("PROPIEDAD_", &D::Propiedad)
          .Texto("NOMBRE", &D::Nombre)
          .Texto("DESCRIPCION", &D::Descripcion).EsDescripcion()
          .Flag10("VALORESVARIABLES", &D::ValoresVariables)
          .Flag10("VALORESNUMERICOS", &D::ValoresNumericos)
          .Flag10("VALORESDINAMICOS", &D::ValoresDinamicos)
          .Flag10("VALORESFECHA", &D::ValoresFecha)
          .Flag10("VALORESFECHACAD", &D::ValoresFechaCad)
          .Texto("IMAGEN", &D::Imagen)
          .Entero("CONTADOR_GA", &D::Contador)
          .Texto("MASCARA_GA", &D::Mascara)
          .Entero("NUMDIGITCONTADOR", &D::NumDigitContador);
  return d;
}

TPropiedad::TPropiedad() = default;

TPropiedad::~TPropiedad() = default;

bool TPropiedad::Existe(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT * FROM PROPIEDAD WHERE propiedad_ = :propiedad_");
  query.ParamByName("propiedad_").SetAsString(Datos().Propiedad);
  query.Open();
  const bool existe = !query.IsEmpty();
  // The row has to be read before Close, which ends access to its fields.
  if (existe) LeerDeDataSet(query);
  query.Close();
  return existe;
}

int TPropiedad::Consultar(TIBQuery& query) { return ConsultarPropiedad(query, {}); }

int TPropiedad::ConsultarPropiedad(TIBQuery& query, const std::string& articulo) {
  // The qualified call is needed: Consultar is overridden here to call ConsultarPropiedad, so an
  // unqualified call would recurse without end.
  const int encontrados = TObjetoGestion::Consultar(query);
  if (encontrados > 0) {
    // Must follow the read of the property row, because CargarValores decides by the
    // ValoresDinamicos flag just loaded.
    CargarValores(query, articulo);
    MarcarCargado();
  }
  return encontrados;
}

int TPropiedad::CargarValores(TIBQuery& query, const std::string& articulo) {
  FValores.Limpiar();
  query.Close();
  query.SQL().Clear();
  // Both conditions are needed: a dynamic property consulted without an article, as Consultar
  // does, gets its full list.
  if (Datos().ValoresDinamicos && !articulo.empty()) {
    // Several breakdowns may use one value: each value once.
    query.SQL().Add("SELECT DISTINCT VP.PROPIEDAD_, VP.VALOR, VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE");
    query.SQL().Add("FROM VALOR_PROP VP JOIN DESG_PROP_VAL DPV ON VP.PROPIEDAD_=DPV.PROPIEDAD_ AND VP.VALOR=DPV.VALOR_");
    query.SQL().Add("WHERE VP.PROPIEDAD_=:PROPIEDAD_ AND DPV.ARTICULO_=:ARTICULO_");
    query.SQL().Add("ORDER BY ORDEN ASC;");
    query.ParamByName("ARTICULO_").SetAsString(articulo);
  } else {
    query.SQL().Add("SELECT PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE");
    query.SQL().Add("FROM VALOR_PROP");
    query.SQL().Add("WHERE PROPIEDAD_=:PROPIEDAD_");
    query.SQL().Add("ORDER BY ORDEN ASC;");
  }
  // Bound after the branches because both texts use this parameter; ARTICULO_ exists only in the
  // first and is bound there.
  query.ParamByName("PROPIEDAD_").SetAsString(Datos().Propiedad);
  query.Open();
  int leidos = 0;
  for (; !query.Eof(); query.Next(), ++leidos) {
    auto valor = std::make_unique<TValorPropiedad>();
    valor->LeerDeDataSet(query);
    AgregarValor(std::move(valor));
  }
  query.Close();
  return leidos;
}

// The value must not be null, as it is dereferenced before the list takes it. The returned
// reference stays owned by the list and ends when the values are cleared.
TValorPropiedad& TPropiedad::AgregarValor(std::unique_ptr<TValorPropiedad> valor) {
  valor->SetPropiedad(this);
  return FValores.Agregar(std::move(valor));
}

// The result is the number of values in memory, not a sum of the rows each insert reports.
int TPropiedad::InsertarValores(TIBSQL& sql) const {
  for (const auto& valor : FValores) valor->Insertar(sql);
  return GetCountValores();
}

int TPropiedad::EliminarValores(TIBSQL& sql) const {
  sql.Close();
  sql.SQL().SetText("DELETE FROM VALOR_PROP WHERE TRIM(propiedad_) = :propiedad_");
  sql.ParamByName("propiedad_").SetAsString(Datos().Propiedad);
  return EjecutarSentencia(sql);
}

int TPropiedad::LimpiarValores() { return FValores.Limpiar(); }

void TPropiedad::TrasModificar(TIBSQL& sql) {
  // The delete goes first, since afterwards it would also remove the rows just inserted. The
  // values must be in memory before a modification: with an empty list the property ends up with
  // no stored values.
  EliminarValores(sql);
  InsertarValores(sql);
}

int TPropiedad::IncrementarContador(TIBSQL& sql) const {
  sql.Close();
  sql.SQL().SetText("UPDATE PROPIEDAD SET CONTADOR_GA = CONTADOR_GA+1 WHERE PROPIEDAD_ = :PROPIEDAD_");
  sql.ParamByName("PROPIEDAD_").SetAsString(Datos().Propiedad);
  return EjecutarSentencia(sql);
}

// Uses the counter held by the object and changes nothing, so two calls with the same time give
// the same text. With mask "L-<CONTADOR>", counter 12 and 4 digits the result is "L-0012".
std::string TPropiedad::GenerarValorContador(TDateTime ahora) const {
  std::string valor = Datos().Mascara;
  ReemplazarTodos(valor, "<ANO>", FormatDateTime("yyyy", ahora));
  ReemplazarTodos(valor, "<MES>", FormatDateTime("mm", ahora));
  ReemplazarTodos(valor, "<DIA>", FormatDateTime("dd", ahora));
  ReemplazarTodos(valor, "<HORA>", FormatDateTime("hh", ahora));
  // Minutes are "nn" because "mm" is the month in this format.
  ReemplazarTodos(valor, "<MIN>", FormatDateTime("nn", ahora));
  ReemplazarTodos(valor, "<CONTADOR>", ZeroFill(std::to_string(Datos().Contador), Datos().NumDigitContador));
  return valor;
}

// The updated row stays locked until the caller's transaction ends, so a long transaction keeps
// other callers from reserving a value.
std::string TPropiedad::ReservarValorContador(TIBSQL& sql, TDateTime ahora) {
  sql.Close();
  sql.SQL().SetText(
      "UPDATE PROPIEDAD SET CONTADOR_GA = CONTADOR_GA+1 WHERE PROPIEDAD_ = :PROPIEDAD_ RETURNING CONTADOR_GA");
  sql.ParamByName("PROPIEDAD_").SetAsString(Datos().Propiedad);
  try {
    sql.ExecQuery();
  } catch (const EIBError& e) {
    sql.Close();
    // Only a lock conflict becomes EContadorOcupado, whose message asks the user to try again;
    // other database errors go on unchanged.
    if (EsConflictoDeBloqueo(e)) throw EContadorOcupado(std::string(Trim(Datos().Propiedad)));
    throw;
  }
  // The row count and the returned field are both taken before Close.
  const bool hay = sql.RowsAffected() > 0;
  const std::int32_t nuevo = hay ? sql.FieldByName("CONTADOR_GA").AsInteger() : 0;
  sql.Close();
  if (!hay) return {};
  // RETURNING gives the counter after the addition, while the value being reserved is the one
  // before it. A stored 7 becomes 8, 8 comes back, and the object and the generated text use 7.
  Datos().Contador = nuevo - 1;
  return GenerarValorContador(ahora);
}

bool TPropiedad::Distinta(const TPropiedad& otra) const { return Trim(Datos().Propiedad) != Trim(otra.Datos().Propiedad); }

// Builds new value objects instead of sharing those of the source, so each property frees its own.
// AgregarValor points each copy to this property, and the copy's breakdown pointer stays null
// because Copiar takes only the data.
void TPropiedad::CopiarObjetos(const TPropiedad& origen) {
  FValores.Limpiar();
  for (const auto& valor : origen.FValores) {
    auto copia = std::make_unique<TValorPropiedad>();
    copia->Copiar(*valor);
    AgregarValor(std::move(copia));
  }
}
