/*
 * Keeps what all kinds of offer share: the OFERTA row, the scope in OFERTADETALLE (articles,
 * subfamilies and brands) and the hours in OFERTAHORARIO. The kind's own table comes from
 * Declaracion(), the common one from DeclaracionComun(), and a write goes through both. Before an
 * offer is inserted or modified, its scope and days are checked against the other offers.
 * Modifying then either replaces all the rows or, when some line already names the offer, updates
 * the header rows in place. The statements run in the caller's transaction.
 */
#include "business/pricing/oferta.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "business/catalogue/articulo.h"
#include "business/catalogue/marca.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/lectura_filas.h"
#include "platform/rtl/clock.h"

namespace {

constexpr const char* kConflicto =
    "ESTA OFERTA ENTRA EN CONFLICTO CON ALGUNA OTRA.\n"
    "REVISE CONFIGURACIÓN DE ARTÍCULOS, MARCAS, SUBFAMILIAS Y VALIDEZ!";

// Offer numbers are four digits wide in the ERP.
constexpr std::int32_t kUltimaOferta = 9999;

// The line tables that may name an offer, in the order they are asked.
constexpr const char* kTablasLineas[] = {"LINEASALIDA",          "LINEAVENTA",      "LINEAFACTURA",
                                         "LINEAVENTA_APARCADO", "LINEAVENTA_RESERVADO", "LINEAVENTA_TEMP",
                                         "LINEACOMANDA"};

// Milliseconds in a day: 24 * 60 * 60 * 1000.
constexpr std::int64_t kMsDia = 86400000;

// Whole milliseconds keep the tiny errors of a fraction of a day out of the comparisons in
// EnHorario: 0.5 gives 43200000. A time that rounds up to a full day wraps to 0.
std::int64_t MsDelDia(TDateTime momento) { return std::llround(TimeOf(momento) * kMsDia) % kMsDia; }

// Builds an accessor that reaches a common field through DatosOferta(), for constant and
// modifiable offers alike.
auto Comun(auto miembro) {
  return [miembro](auto& o) -> auto& { return o.DatosOferta().*miembro; };
}

// The scope of one sort: its list, its OFERTADETALLE column and the parameter the
// conflict check binds it to.
struct TAmbito {
  const char* condicion;
  // Without the colon that condicion puts before it.
  const char* parametro;
};

// One branch per kind table; another offer that names the same code and overlaps
// this one's days.
std::string SqlConflicto(const TAmbito& ambito) {
  // For an offer from day 10 to 20, one from 1 to 15 is caught by the first date test and one from
  // 15 to 30 by the second, while 21 to 30 passes. The offer's own number is left out, so a stored
  // offer does not conflict with itself when it is modified.
  std::string sql;
  for (const char* tabla : {"OFERTA_DTO", "OFERTA_VOL", "OFERTA_XY"}) {
    if (!sql.empty()) sql += " UNION ";
    sql += std::string("SELECT O.OFERTA_ FROM ") + tabla +
           " O JOIN OFERTADETALLE D ON D.OFERTA_=O.OFERTA_ AND D.TIPO_=O.TIPO_ "
           "WHERE O.OFERTA_<>:OFERTA_ AND ((O.FECHAINI<:INICIO AND O.FECHAFIN>:INICIO) OR "
           "(O.FECHAINI>=:INICIO AND O.FECHAINI<=:FIN)) " +
           ambito.condicion;
  }
  return sql;
}

// Exact comparison; with repeated codes the first entry wins. The list still owns the result,
// which is null when nothing matches.
template <class T>
T* Buscar(const TListaPropia<T>& lista, const std::string& codigo, std::string T::TDatos::*miembro) {
  for (const auto& item : lista)
    if (item->Datos().*miembro == codigo) return item.get();
  return nullptr;
}

template <class T>
void CopiarEntradas(TListaPropia<T>& destino, const TListaPropia<T>& origen) {
  destino.Limpiar();
  for (const auto& item : origen) destino.Agregar(std::make_unique<T>()).Copiar(*item);
}

}  // namespace

TOferta::TOferta(const TDeclaracion& declaracion) : TObjetoGestion(declaracion) {}

TOferta::~TOferta() = default;

const TRegistro<TOferta>& TOferta::DeclaracionComun() {
  using D = TDatosOferta;
  static const auto d = TRegistro<TOferta>({.nombre = "Oferta"}, "OFERTA")
                            .ClaveEntera("OFERTA_", Comun(&D::Oferta))
                            .Entero("TIPO_", Comun(&D::Tipo)).Opcional()
                            .Codigo("CODIGO_PROMOCION", Comun(&D::CodigoPromocion)).Opcional()
                            .FlagSN("ACUMULA_POR_ART", Comun(&D::AcumulaPorArt)).Opcional()
                            .Texto("TEXTO_MAILING", Comun(&D::TextoMailing)).Opcional()
                            .FlagSN("ENVIADA", Comun(&D::Enviada)).Opcional();
  return d;
}

// Both ends of the period are set to the present moment, so a new offer covers today alone until
// it is given other dates.
void TOferta::IniciarDatos() {
  TDatosOferta& d = DatosOferta();
  d.Tipo = NumeroTipo();
  d.FechaIni = d.FechaFin = RelojActual().Now();
}

void TOferta::LimpiarHorarios() { FHorarios.Limpiar(); }
void TOferta::LimpiarArticulos() { FArticulos.Limpiar(); }
void TOferta::LimpiarSubFamilias() { FSubFamilias.Limpiar(); }
void TOferta::LimpiarMarcas() { FMarcas.Limpiar(); }

void TOferta::Limpiar() {
  IniciarDatos();
  FArticulos.Limpiar();
  FSubFamilias.Limpiar();
  FMarcas.Limpiar();
  FHorarios.Limpiar();
}

// Copies the scope and the hours only; number, type, dates and the other common data are not
// touched here. Without the check for the same object, clearing the lists would empty the source
// too.
void TOferta::Copiar(const TOferta& origen) {
  if (&origen == this) return;
  CopiarEntradas(FSubFamilias, origen.FSubFamilias);
  CopiarEntradas(FMarcas, origen.FMarcas);
  FArticulos.Limpiar();
  for (const auto& articulo : origen.FArticulos) {
    TArticulo& copia = FArticulos.Agregar(std::make_unique<TArticulo>());
    copia.Copiar(*articulo);
    copia.Datos().IncPrecio = articulo->Datos().IncPrecio;  // the article's Copiar keeps its own
  }
  FHorarios.Limpiar();
  for (const auto& horario : origen.FHorarios) FHorarios.Agregar(std::make_unique<THorarioOferta>(*horario));
}

// A row without TIPO_ takes the number of the object's own kind. The common columns are then read
// from the same row.
void TOferta::TrasLeer(TIBCustomStatement& dataset) {
  if (dataset.FindField("TIPO_") == nullptr) DatosOferta().Tipo = NumeroTipo();
  DeclaracionComun().Leer(*this, dataset);
}

// The text must contain :OFERTA_. Callers close the statement before they come here.
void TOferta::PrepararConNumero(TIBCustomStatement& sentencia, const std::string& texto) const {
  sentencia.SQL().SetText(texto);
  sentencia.ParamByName("OFERTA_").SetAsInteger(DatosOferta().Oferta);
}

// Runs a statement of the OFERTA table, with its parameters bound from the common declaration; the
// kind's table goes through Ejecutar.
int TOferta::EjecutarComun(TIBSQL& sql, const std::string& texto) const {
  sql.Close();
  sql.SQL().SetText(texto);
  DeclaracionComun().Enlazar(*this, sql);
  return EjecutarSentencia(sql);
}

// The kinds' numbers together, in order: the first gap from 1 is free.
TVariant TOferta::NuevoCodigo(TIBQuery& query) {
  // The search for a gap relies on ascending numbers, hence the ORDER BY. OFERTA itself is not
  // consulted.
  return TVariant(static_cast<std::int64_t>(PrimerNumeroLibre(
      query,
      "SELECT OFERTA_XY.OFERTA_ FROM OFERTA_XY UNION SELECT OFERTA_VOL.OFERTA_ FROM OFERTA_VOL "
      "UNION SELECT OFERTA_DTO.OFERTA_ FROM OFERTA_DTO ORDER BY 1",
      kUltimaOferta, "No quedan números de oferta libres")));
}

// Returns 0 when OFERTA has no row with this number.
int TOferta::ConsultarTipo(TIBQuery& query) {
  query.Close();
  PrepararConNumero(query, "SELECT TIPO_ FROM OFERTA WHERE OFERTA_ = :OFERTA_");
  query.Open();
  const int tipo = query.IsEmpty() ? 0 : query.Fields(0).AsInteger();
  query.Close();
  return tipo;
}

// Tells whether any line names the offer, not how many do, and stops at the first table with a
// match. COUNT returns a row even when nothing matches, so there is no test for an empty result.
bool TOferta::VecesAplicada(TIBQuery& query) {
  for (const char* tabla : kTablasLineas) {
    query.Close();
    PrepararConNumero(query, std::string("SELECT COUNT(*) AS VECES_APLICADA FROM ") + tabla +
                                 " WHERE OFERTA_=:OFERTA_");
    query.Open();
    const bool usada = query.FieldByName("VECES_APLICADA").AsInteger() > 0;
    query.Close();
    if (usada) return true;
  }
  return false;
}

bool TOferta::ComprobarConflictoOferta(TIBQuery& query) {
  const auto comprobar = [&](const TAmbito& ambito, const auto& lista, auto codigo) {
    // An empty list is skipped, so an offer without any scope finds no conflict.
    if (lista.GetCount() == 0) return false;
    query.Close();
    PrepararConNumero(query, SqlConflicto(ambito));
    // Number and days are bound once for each sort of scope; the loop below changes only the code
    // and opens the query again.
    query.ParamByName("INICIO").SetAsDate(DatosOferta().FechaIni);
    query.ParamByName("FIN").SetAsDate(DatosOferta().FechaFin);
    for (const auto& entrada : lista) {
      query.Close();
      query.ParamByName(ambito.parametro).SetAsString(codigo(*entrada));
      query.Open();
      const bool conflicto = !query.IsEmpty();
      query.Close();
      if (conflicto) return true;
    }
    return false;
  };
  return comprobar({"AND D.ARTICULO=:ARTICULO_", "ARTICULO_"}, FArticulos,
                   [](const TArticulo& a) { return a.Datos().Articulo; }) ||
         comprobar({"AND D.MARCA_=:MARCA_", "MARCA_"}, FMarcas, [](const TMarca& m) { return m.Datos().Marca; }) ||
         comprobar({"AND D.SUBFAMILIA=:SUBFAMILIA", "SUBFAMILIA"}, FSubFamilias,
                   [](const TSubFamilia& s) { return s.Datos().SubFamilia; });
}

// Uses a query of its own on the transaction of sql, so the check also sees what that transaction
// has already written. Raising here, before the first write, leaves the tables untouched.
void TOferta::ExigirSinConflicto(TIBSQL& sql) {
  TIBQuery query(sql.Database(), sql.Transaction());
  if (ComprobarConflictoOferta(query)) throw std::runtime_error(kConflicto);
}

// Changes the stored flag only; Enviada in this object keeps its value.
int TOferta::MarcarEnviada(TIBSQL& sql, bool enviada) {
  sql.Close();
  PrepararConNumero(sql, "UPDATE OFERTA SET ENVIADA=:ENVIADA WHERE OFERTA_=:OFERTA_");
  sql.ParamByName("ENVIADA").SetAsString(enviada ? "S" : "N");
  return EjecutarSentencia(sql);
}

int TOferta::EliminarDetalle(TIBSQL& sql) {
  sql.Close();
  PrepararConNumero(sql, "DELETE FROM OFERTADETALLE WHERE OFERTA_ = :OFERTA_");
  const int filas = EjecutarSentencia(sql);
  MarcarCargado();
  return filas;
}

// Writes one row per entry: two subfamilies, a brand and three articles make six. An offer without
// scope still gets a single row with the three codes NULL, so that it is present in OFERTADETALLE.
void TOferta::InsertarDetalle(TIBSQL& sql, bool conMarcas) {
  sql.Close();
  const bool sinAmbito = FArticulos.GetCount() == 0 && FSubFamilias.GetCount() == 0 && FMarcas.GetCount() == 0;
  // The statement without scope has no APLICADTO or INCOFER parameters, so conMarcas must not ask
  // for them.
  conMarcas = conMarcas && !sinAmbito;
  PrepararConNumero(sql, sinAmbito ? "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, SUBFAMILIA, ARTICULO, MARCA_, TIPO_) "
                                     "VALUES (:OFERTA_, :TIPO, NULL, NULL, NULL, :TIPO_)"
                         : conMarcas ? "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, SUBFAMILIA, ARTICULO, MARCA_, TIPO_, "
                                       "APLICADTO, INCOFER) VALUES (:OFERTA_, :TIPO, :SUBFAMILIA, :ARTICULO, :MARCA_, "
                                       ":TIPO_, :APLICADTO, :INCOFER)"
                                     : "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, SUBFAMILIA, ARTICULO, MARCA_, TIPO_) "
                                       "VALUES (:OFERTA_, :TIPO, :SUBFAMILIA, :ARTICULO, :MARCA_, :TIPO_)");
  sql.ParamByName("TIPO").SetAsString(TextoTipo());
  sql.ParamByName("TIPO_").SetAsInteger(DatosOferta().Tipo);
  if (sinAmbito) {
    EjecutarSentencia(sql);
    return;
  }
  // One row per entry: its code in its own column, NULL in the other two.
  const auto insertar = [&sql, conMarcas](const char* columna, const std::string& codigo,
                                          const TObjetoGestion& entrada, double incremento) {
    // The same statement serves every entry, so the code of the previous one has to be cleared or
    // it would be written again in its column.
    for (const char* c : {"SUBFAMILIA", "ARTICULO", "MARCA_"}) sql.ParamByName(c).Clear();
    sql.ParamByName(columna).SetAsString(codigo);
    if (conMarcas) {
      // The entry's Entero1 carries the APLICADTO mark, and AgregarAmbito puts it back there on
      // reading; above 0 it is stored as 1.
      sql.ParamByName("APLICADTO").SetAsInteger(entrada.GetEntero1() > 0 ? 1 : 0);
      sql.ParamByName("INCOFER").SetAsDouble(incremento);
    }
    EjecutarSentencia(sql);
  };
  for (const auto& s : FSubFamilias) insertar("SUBFAMILIA", s->Datos().SubFamilia, *s, s->Datos().IncOferta);
  for (const auto& m : FMarcas) insertar("MARCA_", m->Datos().Marca, *m, m->Datos().IncOferta);
  for (const auto& a : FArticulos) insertar("ARTICULO", a->Datos().Articulo, *a, a->Datos().IncPrecio);
}

// Adds to the hours already held, so the list has to be cleared first, as ConsultarOferta does.
int TOferta::CargarHorarios(TIBQuery& query) {
  query.Close();
  PrepararConNumero(query, "SELECT * FROM OFERTAHORARIO WHERE oferta_ = :OFERTA_ ORDER BY DESDE,HASTA");
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) AgregarHorario(query);
  query.Close();
  return filas;
}

void TOferta::AgregarHorario(TIBCustomStatement& fila) {
  auto horario = std::make_unique<THorarioOferta>();
  horario->Desde = fila.FieldByName("DESDE").AsDateTime();
  horario->Hasta = fila.FieldByName("HASTA").AsDateTime();
  FHorarios.Agregar(std::move(horario));
}

void TOferta::InsertarHorarios(TIBSQL& sql) {
  sql.Close();
  PrepararConNumero(sql, "INSERT INTO OFERTAHORARIO (OFERTA_, DESDE, HASTA) VALUES (:OFERTA_, :DESDE, :HASTA)");
  for (const auto& horario : FHorarios) {
    sql.ParamByName("DESDE").SetAsTime(horario->Desde);
    sql.ParamByName("HASTA").SetAsTime(horario->Hasta);
    EjecutarSentencia(sql);
  }
}

int TOferta::EliminarHorarios(TIBSQL& sql) {
  sql.Close();
  PrepararConNumero(sql, "DELETE FROM OFERTAHORARIO WHERE OFERTA_ = :OFERTA_");
  return EjecutarSentencia(sql);
}

// An offer without hours applies all day. Both ends belong to the interval: 09:00 to 14:00 accepts
// 14:00 exactly and refuses one millisecond later. The date part of the moment is ignored.
bool TOferta::EnHorario(TDateTime momento) const {
  if (FHorarios.GetCount() == 0) return true;
  const std::int64_t hora = MsDelDia(momento);
  for (const auto& horario : FHorarios)
    if (MsDelDia(horario->Desde) <= hora && hora <= MsDelDia(horario->Hasta)) return true;
  return false;
}

// One character per day in the order of DiasSemana, 1 for an active day and 0 for the rest.
std::string TOferta::GetDiaSemana() const {
  std::string dias;
  for (bool dia : DatosOferta().DiasSemana) dias += dia ? '1' : '0';
  return dias;
}

// Changes only the days the text reaches: "10" sets the first, clears the second and leaves the
// others alone. Characters beyond the week are ignored, and anything other than 1 clears its day.
void TOferta::SetDiaSemana(const std::string& dias) {
  auto& semana = DatosOferta().DiasSemana;
  for (std::size_t i = 0; i < semana.size() && i < dias.size(); ++i) semana[i] = dias[i] == '1';
}

TArticulo& TOferta::AgregarArticulo(const std::string& codigo, const std::string& nombre) {
  TArticulo& a = FArticulos.Agregar(std::make_unique<TArticulo>());
  a.Datos().Articulo = codigo;
  a.Datos().Nombre = nombre;
  return a;
}

TSubFamilia& TOferta::AgregarSubFamilia(const std::string& codigo, const std::string& nombre) {
  TSubFamilia& s = FSubFamilias.Agregar(std::make_unique<TSubFamilia>());
  s.Datos().SubFamilia = codigo;
  s.Datos().Nombre = nombre;
  return s;
}

TMarca& TOferta::AgregarMarca(const std::string& codigo, const std::string& nombre) {
  TMarca& m = FMarcas.Agregar(std::make_unique<TMarca>());
  m.Datos().Marca = codigo;
  m.Datos().Nombre = nombre;
  return m;
}

TArticulo* TOferta::BuscarArticulo(const std::string& codigo) const {
  return Buscar(FArticulos, codigo, &TDatosArticulo::Articulo);
}

TSubFamilia* TOferta::BuscarSubFamilia(const std::string& codigo) const {
  return Buscar(FSubFamilias, codigo, &TDatosSubFamilia::SubFamilia);
}

TMarca* TOferta::BuscarMarca(const std::string& codigo) const { return Buscar(FMarcas, codigo, &TDatosMarca::Marca); }

// Returns 0 when the offer does not exist, and otherwise the number of scope rows, or 1 if there
// are none. When it is not found, the lists keep their contents.
int TOferta::ConsultarOferta(TIBQuery& query, bool conMarcas) {
  query.Close();
  // The outer join returns the common row even when the kind's table has none for this number.
  PrepararConNumero(query, std::string("SELECT * FROM OFERTA O LEFT OUTER JOIN ") + Identidad().tabla +
                               " K ON K.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_");
  if (LeerPrimeraFila(query) == 0) return 0;

  LimpiarAmbitoYHorarios();
  query.Close();
  PrepararConNumero(query, SqlAmbito(conMarcas) + "WHERE O.oferta_ = :OFERTA_");
  query.Open();
  int filas = 0;
  for (; !query.Eof(); query.Next(), ++filas) AgregarAmbito(query, conMarcas);
  query.Close();
  if (filas == 0) return 1;
  CargarHorarios(query);
  return filas;
}

void TOferta::LimpiarAmbitoYHorarios() {
  LimpiarSubFamilias();
  LimpiarMarcas();
  LimpiarArticulos();
  LimpiarHorarios();
}

// Ends in a space and without a WHERE, so the caller can append its own condition on the alias O.
// The outer joins keep entries whose code has no name row, and also the row without scope.
std::string TOferta::SqlAmbito(bool conMarcas) {
  return std::string("SELECT O.OFERTA_, O.TIPO, O.SUBFAMILIA, S.NOMBRE AS SUBFNOM, O.ARTICULO, "
                     "A.NOMBRE AS NOMART, O.MARCA_, M.MARCA AS NOMBRE_MARCA") +
         (conMarcas ? ", O.APLICADTO, O.INCOFER" : "") +
         " FROM OFERTADETALLE O LEFT OUTER JOIN SUBFAMILIA S ON O.SUBFAMILIA=S.SUBFAMILIA_ "
         "LEFT OUTER JOIN ARTICULO A ON O.ARTICULO=A.ARTICULO_ "
         "LEFT OUTER JOIN MARCA M ON M.MARCA_=O.MARCA_ ";
}

// Turns a detail row into an entry for each code that is not empty, so the row of an offer without
// scope adds nothing. conMarcas must match the value given to SqlAmbito, since the two extra
// columns are selected only then.
void TOferta::AgregarAmbito(TIBCustomStatement& fila, bool conMarcas) {
  const std::int32_t marca = conMarcas ? fila.FieldByName("APLICADTO").AsInteger() : 0;
  const double incremento = conMarcas ? fila.FieldByName("INCOFER").AsDouble() : 0;
  if (const std::string c = fila.FieldByName("SUBFAMILIA").AsString(); !c.empty()) {
    TSubFamilia& s = AgregarSubFamilia(c, fila.FieldByName("SUBFNOM").AsString());
    s.SetEntero1(marca);
    s.Datos().IncOferta = incremento;
  }
  if (const std::string c = fila.FieldByName("ARTICULO").AsString(); !c.empty()) {
    TArticulo& a = AgregarArticulo(c, fila.FieldByName("NOMART").AsString());
    a.SetEntero1(marca);
    a.Datos().IncPrecio = incremento;
  }
  if (const std::string c = fila.FieldByName("MARCA_").AsString(); !c.empty()) {
    TMarca& m = AgregarMarca(c, fila.FieldByName("NOMBRE_MARCA").AsString());
    m.SetEntero1(marca);
    m.Datos().IncOferta = incremento;
  }
}

// The OFERTA row is written first and the details last. The count returned is that of the kind's
// table.
int TOferta::InsertarFilas(TIBSQL& sql, bool conMarcas) {
  EjecutarComun(sql, DeclaracionComun().SqlInsertar());
  InsertarHorarios(sql);
  const int filas = Ejecutar(sql, Declaracion().SqlInsertar());
  InsertarDetalle(sql, conMarcas);
  return filas;
}

int TOferta::InsertarOferta(TIBSQL& sql, bool conMarcas) {
  ExigirSinConflicto(sql);
  const int filas = InsertarFilas(sql, conMarcas);
  MarcarGuardado();
  return filas;
}

// An offer that no line names is deleted and inserted anew. Once a line names it, its header rows
// are updated and never removed; only hours and scope are deleted and written again.
int TOferta::ModificarOferta(TIBSQL& sql, bool conMarcas) {
  ExigirLecturaCompleta();
  ExigirSinConflicto(sql);
  bool usada = false;
  {
    // The query lives in its own block, so it is gone before the writes begin.
    TIBQuery query(sql.Database(), sql.Transaction());
    usada = VecesAplicada(query);
  }
  int filas = 0;
  if (!usada) {
    Eliminar(sql);
    filas = InsertarFilas(sql, conMarcas);
  } else {
    EjecutarComun(sql, DeclaracionComun().SqlModificar());
    EliminarHorarios(sql);
    InsertarHorarios(sql);
    filas = Ejecutar(sql, Declaracion().SqlModificar());
    EliminarDetalle(sql);
    InsertarDetalle(sql);
  }
  MarcarCargado();
  return filas;
}

// Goes through the tables with OFERTA last, where InsertarFilas has it first, and returns the rows
// deleted there. It does not ask whether lines name the offer; ModificarOferta asks before calling
// it.
int TOferta::Eliminar(TIBSQL& sql) {
  ExigirLecturaCompleta();
  Ejecutar(sql, Declaracion().SqlEliminar());
  EliminarDetalle(sql);
  EliminarHorarios(sql);
  const int filas = EjecutarComun(sql, DeclaracionComun().SqlEliminar());
  MarcarCargado();
  return filas;
}
