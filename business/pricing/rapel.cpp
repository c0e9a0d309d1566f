/*
 * Keeps a customer rebate with its quantity brackets and works out what it has earned. A rebate
 * may be narrowed to an article, family or subfamily, held as objects that are created from the
 * code columns. CalcularAcumulado sums the customer's lines from three sources in one query, picks
 * the measure for the rebate's kind, finds its bracket with ImporteTramo and saves the result.
 * ImporteLinea later shares it out by line, relying on the stored total. Brackets are saved as a
 * whole: the stored ones are deleted and the list in memory is inserted again.
 */
#include "business/pricing/rapel.h"

#include <cmath>
#include <exception>
#include <optional>

#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/catalogue/subfamilia.h"
#include "business/core/bandera_mientras.h"
#include "business/documents/documento_tpv.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/core/lectura_filas.h"

namespace {

// The scope of a rebate as a condition on the lines of one source.
struct TAmbitoRapel {
  // Becomes part of the SQL text and also the parameter's name, so it must be one of these fixed
  // column names; the code itself travels as a parameter.
  const char* columna;  // ARTICULO_, FAMILIA_ or SUBFAMILIA_ of the lines
  std::string codigo;
};

// One source of sales: its lines (alias and VAT-amount column) and the joins and
// conditions of its header, each with the period and the customer.
struct TFuenteRapel {
  const char* alias;
  const char* iva;
  // Must end inside an open WHERE and use the same alias as above, because SqlAcumulado appends
  // its scope condition with AND.
  const char* desde;
};

constexpr TFuenteRapel kFuentes[] = {
    {"LS", "IMPORTEIVA",
     "FROM LINEASALIDA LS "
     "LEFT JOIN SALIDAALMACEN SA ON SA.TIPO_=LS.TIPO_ AND SA.SERIE_=LS.SERIE_ AND SA.NUMEROSALIDA_=LS.NUMERO_ "
     "LEFT JOIN CLIENTE C ON C.CLIENTE_ = SA.CLIENTE_ "
     "LEFT JOIN ARTICULO A ON A.ARTICULO_ = LS.ARTICULO_ "
     "WHERE (SA.TIPO_=10 AND SA.STOCK = 'S') "
     "AND (CAST(:FECHAINICIAL AS DATE) <= SA.FECHA AND SA.FECHA < CAST(:FECHAFINAL AS DATE) + 1) "
     "AND (C.CLIENTE_ = :CLIENTE_)"},
    {"LV", "CUANTIAIVA",
     "FROM LINEAVENTA LV "
     "LEFT JOIN TICKET TI ON TI.TICKET_=LV.TICKET_ AND TI.SERIE_=LV.SERIE_ AND TI.CAJA_=LV.CAJA_ "
     "LEFT JOIN CLIENTE C ON C.CLIENTE_ = TI.CLIENTE_ "
     "LEFT JOIN ARTICULO A ON A.ARTICULO_ = LV.ARTICULO_ "
     "WHERE (CAST(:FECHAINICIAL AS DATE) <= TI.FECHA_APERTURA "
     "AND TI.FECHA_APERTURA < CAST(:FECHAFINAL AS DATE) + 1) "
     "AND (C.CLIENTE_ = :CLIENTE_)"},
    {"LF", "CUANTIAIVA",
     "FROM LINEAFACTURA LF "
     "LEFT JOIN FACTURA F ON F.FACTURA_=LF.FACTURA_ AND F.SERIE_=LF.SERIE_ "
     "LEFT JOIN ARTICULO A ON A.ARTICULO_ = LF.ARTICULO_ "
     "WHERE (CAST(:FECHAINICIAL AS DATE) <= F.FECHA_APERTURA "
     "AND F.FECHA_APERTURA < CAST(:FECHAFINAL AS DATE) + 1) "
     "AND (F.CLIENTE_ = :CLIENTE_)"},
};

// Units, litres, net and gross amounts of the customer's lines in the period,
// every line column named with its source's alias; each period ends after its
// last day.
std::string SqlAcumulado(const TAmbitoRapel* ambito) {
  std::string sql =
      "SELECT SUM(CANTIDAD) AS CANTIDAD, SUM(LITROS) AS LITROS, SUM(NETO) AS NETO, SUM(BRUTO) AS BRUTO FROM (";
  bool primera = true;
  for (const TFuenteRapel& f : kFuentes) {
    const std::string a = f.alias;
    // UNION ALL and not UNION, which would merge equal rows: 10 units on tickets and the same
    // figures on invoices must add up to 20.
    if (!primera) sql += " UNION ALL ";
    primera = false;
    // Litres come from the article's content times the units, so each source has to join ARTICULO
    // under the alias A. Gross is the base plus the source's own VAT column.
    sql += "SELECT SUM(" + a + ".CANTIDAD) AS CANTIDAD, SUM(" + a + ".CANTIDAD*A.LITROS) AS LITROS, SUM(" + a +
           ".BASE) AS NETO, SUM(" + a + ".BASE)+SUM(" + a + "." + f.iva + ") AS BRUTO " + f.desde;
    // The parameter has the same name in the three sources, so they all filter by one code.
    if (ambito != nullptr) sql += " AND (" + a + "." + ambito->columna + " = :" + ambito->columna + ")";
  }
  return sql + ")";
}

}  // namespace

// Brackets ------------------------------------------------------------------------------

namespace {

// A bound: read as a whole number, written truncated toward zero.
TValorCampo Entero(double valor) { return TValorCampo(static_cast<std::int64_t>(std::trunc(valor))); }

}  // namespace

const TRegistro<TRapelTramo>& TRapelTramo::Declaracion() {
  using D = TDatosRapelTramo;
  using T = TRapelTramo;
  static const auto d =
      TRegistro<T>({}, "RAPEL_TRAMO")
          .ClaveEntera("RAPEL_", &D::Rapel).Opcional()  // the rebate's load knows it
          .ClaveEntera("TRAMO_", &D::Tramo)
          .Propia("UDS_INICIAL", TTipoColumna::Entero,
                  [](T& t, const TValorCampo& v) { t.Datos().UdsInicial = static_cast<double>(EnteroDeValor(v)); },
                  [](const T& t) { return Entero(t.Datos().UdsInicial); })
          .Propia("UDS_FINAL", TTipoColumna::Entero,
                  [](T& t, const TValorCampo& v) { t.Datos().UdsFinal = static_cast<double>(EnteroDeValor(v)); },
                  [](const T& t) { return Entero(t.Datos().UdsFinal); })
          .Doble("CUANTIA", &D::Cuantia);
  return d;
}

void TRapelTramo::LeerDeDataSet(TIBCustomStatement& dataset) {
  try {
    Declaracion().Leer(*this, dataset);
  } catch (const std::exception&) {
    // The columns read before the failure keep their values.
  }
}

int TRapelTramo::Insertar(TIBSQL& sql) { return Ejecutar(sql, Declaracion().SqlInsertar()); }

int TRapelTramo::Eliminar(TIBSQL& sql) { return Ejecutar(sql, Declaracion().SqlEliminar()); }

// Reads one bracket by its two keys, which must be set beforehand. The flags are cleared after
// reading, so the bracket counts as stored and unchanged.
int TRapelTramo::Consultar(TIBQuery& query) {
  query.Close();
  query.SQL().SetText(
      "SELECT RAPEL_, TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA FROM RAPEL_TRAMO "
      "WHERE RAPEL_ = :RAPEL_ AND TRAMO_ = :TRAMO_ ORDER BY TRAMO_");
  Declaracion().Enlazar(*this, query);
  return AbrirYLeer(query, [&] {
    LeerDeDataSet(query);
    SetNuevo(false);
    SetModificado(false);
  });
}

// Rebates -------------------------------------------------------------------------------

namespace {

// A scope column: a new object of the code when not NULL; the object's code, or
// NULL without one.
template <class O>
auto LeerAmbito(std::unique_ptr<O> TRapel::*objeto, O& (TRapel::*crear)(const std::string&)) {
  // The old object goes first, so a NULL column leaves the rebate without that scope instead of
  // keeping the one from an earlier row.
  return [objeto, crear](TRapel& r, const TValorCampo& v) {
    (r.*objeto).reset();
    if (!EsNulo(v)) (r.*crear)(TextoDeValor(v));
  };
}

template <class O>
auto EscribirAmbito(std::unique_ptr<O> TRapel::*objeto) {
  return [objeto](const TRapel& r) {
    const O* o = (r.*objeto).get();
    return o != nullptr ? declaracion_detail::TextoAValor(o->GetCodigo().AsString(), TTipoColumna::Codigo)
                        : TValorCampo();
  };
}

}  // namespace

const TRegistro<TRapel>& TRapel::Declaracion() {
  using D = TDatosRapel;
  using T = TRapel;
  static const auto d =
      TRegistro<T>({}, "RAPEL")
          .ClaveEntera("RAPEL_", &D::Rapel)
          .Texto("NOMBRE", &D::Nombre).EsDescripcion()
          .Propia("CLIENTE_", TTipoColumna::Entero,
                  [](T& r, const TValorCampo& v) { r.CrearCliente(static_cast<std::int32_t>(EnteroDeValor(v))); },
                  [](const T& r) {
                    return r.FCliente ? TValorCampo(std::int64_t{r.FCliente->Datos().Cliente}) : TValorCampo();
                  })
          .Fecha("FECHAINI", &D::FechaIni)
          .Fecha("FECHAFIN", &D::FechaFin)
          .Texto("PERIODICIDAD", &D::Periodicidad)
          .Propia("ARTICULO_", TTipoColumna::Codigo, LeerAmbito(&T::FArticulo, &T::CrearArticulo),
                  EscribirAmbito(&T::FArticulo))
          .Propia("SUBFAMILIA_", TTipoColumna::Codigo, LeerAmbito(&T::FSubFamilia, &T::CrearSubFamilia),
                  EscribirAmbito(&T::FSubFamilia))
          .Propia("FAMILIA_", TTipoColumna::Codigo, LeerAmbito(&T::FFamilia, &T::CrearFamilia),
                  EscribirAmbito(&T::FFamilia))
          // Written as the decimal text of the kind.
          .Propia("TIPO_RAPEL", TTipoColumna::Texto,
                  [](T& r, const TValorCampo& v) { r.Datos().TipoRapel = static_cast<std::int32_t>(EnteroDeValor(v)); },
                  [](const T& r) { return TValorCampo(std::to_string(r.Datos().TipoRapel)); })
          .Doble("IMPORTE_GENERADO", &D::ImporteGenerado)
          .Doble("IMPORTE_PAGADO", &D::ImportePagado)
          .Texto("REFERENCIA_PAGO", &D::ReferenciaPago)
          .Doble("CANTIDAD_VENDIDA", &D::CantidadVendida)
          .FlagSN("CERRADO", &D::Cerrado);
  return d;
}

TRapel::TRapel() = default;

TRapel::~TRapel() = default;

// Replaces the previous customer; references to it end here. Only the code is set, and the
// remaining data waits for TrasConsultar.
TCliente& TRapel::CrearCliente(std::int32_t cliente) {
  FCliente = std::make_unique<TCliente>();
  FCliente->Datos().Cliente = cliente;
  return *FCliente;
}

TArticulo& TRapel::CrearArticulo(const std::string& articulo) {
  // The old article is released before the objects it was attached to, which the next line
  // replaces.
  FArticulo.reset();
  FObjetosArticulo = std::make_unique<TObjetosArticulo>();
  FArticulo = std::make_unique<TArticulo>();
  FObjetosArticulo->Adjuntar(*FArticulo);
  FArticulo->Datos().Articulo = articulo;
  return *FArticulo;
}

TSubFamilia& TRapel::CrearSubFamilia(const std::string& subfamilia) {
  FSubFamilia.reset();
  // SetFamilia gets a plain pointer, so this family must live as long as the subfamily; hence its
  // own member, apart from FFamilia, which is the rebate's scope.
  FFamiliaSubFamilia = std::make_unique<TFamilia>();
  FSubFamilia = std::make_unique<TSubFamilia>();
  FSubFamilia->SetFamilia(FFamiliaSubFamilia.get());
  FSubFamilia->Datos().SubFamilia = subfamilia;
  return *FSubFamilia;
}

TFamilia& TRapel::CrearFamilia(const std::string& familia) {
  FFamilia = std::make_unique<TFamilia>();
  FFamilia->Datos().Familia = familia;
  return *FFamilia;
}

// Article and subfamily go before the objects they are tied to, the same order as in the Crear
// methods.
void TRapel::LiberarObjetos() {
  FCliente.reset();
  FArticulo.reset();
  FObjetosArticulo.reset();
  FSubFamilia.reset();
  FFamiliaSubFamilia.reset();
  FFamilia.reset();
}

// A cleared rebate has a period from 1899 to 2999, no customer or scope, and one empty bracket
// numbered 1.
void TRapel::TrasLimpiar() {
  Datos().FechaIni = EncodeDate(1899, 1, 1);
  Datos().FechaFin = EncodeDate(2999, 1, 1);
  LiberarObjetos();
  FTramos.Limpiar();
  NuevoTramo().Datos().Tramo = 1;
}

// The list owns the bracket, which points back to this rebate; the reference ends when FTramos is
// cleared.
TRapelTramo& TRapel::NuevoTramo() {
  TRapelTramo& tramo = FTramos.Agregar(std::make_unique<TRapelTramo>());
  tramo.SetRapel(this);
  return tramo;
}

int TRapel::ConsultarCodigos(TIBQuery& query) {
  // While this flag is set, TrasConsultar loads the brackets but not the data of the customer,
  // article, subfamily and family, which then hold just their codes.
  TBanderaMientras bandera(FSoloCodigos);
  return Consultar(query);
}

void TRapel::TrasConsultar(TIBQuery& query) {
  if (FSoloCodigos) {
    CargarTramos(query, Datos().Rapel);
    return;
  }
  try {
    if (FCliente) FCliente->Consultar(query);
    if (FArticulo) FArticulo->Consultar(query);
    if (FSubFamilia) FSubFamilia->Consultar(query);
    if (FFamilia) FFamilia->Consultar(query);
  } catch (const std::exception&) {
    // What the rebate names need not exist: the rest of its loads are skipped.
    query.Close();
  }
  // Outside the try, so the brackets are loaded even when one of the named objects could not be
  // read. It comes last because all these loads share one query.
  CargarTramos(query, Datos().Rapel);
}

// The list in memory replaces the stored brackets completely, so it must hold all of them before
// saving: a stored bracket that is not in FTramos is lost.
void TRapel::TrasModificar(TIBSQL& sql) {
  EliminarTramos(sql);
  InsertarTramos(sql);
}

int TRapel::Eliminar(TIBSQL& sql) {
  // Comes before the first DELETE, so that a refusal leaves the brackets in place. They are then
  // removed ahead of the rebate they belong to.
  ExigirLecturaCompleta();
  EliminarTramos(sql);
  return TObjetoGestion::Eliminar(sql);
}

int TRapel::CargarTramos(TIBQuery& query, std::int32_t rapel) {
  query.Close();
  query.SQL().SetText("SELECT TRAMO_, UDS_INICIAL, UDS_FINAL, CUANTIA FROM RAPEL_TRAMO WHERE RAPEL_ = :RAPEL_ "
                      "ORDER BY TRAMO_ ASC");
  query.ParamByName("RAPEL_").SetAsInteger(rapel);
  return AbrirYLeer(query, [&] {
    // Drops what was there, including the empty bracket that clearing the rebate adds.
    FTramos.Limpiar();
    for (; !query.Eof(); query.Next()) {
      TRapelTramo& tramo = NuevoTramo();
      tramo.LeerDeDataSet(query);
      // Set by hand because the SELECT does not bring RAPEL_; the declaration marks that column
      // optional for this reason.
      tramo.Datos().Rapel = rapel;
    }
  });
}

int TRapel::InsertarTramos(TIBSQL& sql) {
  int numero = 0;
  for (const auto& tramo : FTramos) {
    tramo->Datos().Rapel = Datos().Rapel;
    // Numbers follow the list order without gaps: after removing the second of four brackets, 1, 3
    // and 4 are saved as 1, 2 and 3.
    tramo->Datos().Tramo = ++numero;
    tramo->Insertar(sql);
  }
  return numero;
}

int TRapel::EliminarTramos(TIBSQL& sql) {
  sql.Close();
  sql.SQL().SetText("DELETE FROM RAPEL_TRAMO WHERE RAPEL_=:RAPEL_");
  sql.ParamByName("RAPEL_").SetAsInteger(Datos().Rapel);
  const int filas = EjecutarSentencia(sql);
  MarcarGuardado();
  return filas;
}

double TRapel::ImporteTramo(double valor) const {
  for (const auto& tramo : FTramos) {
    const TDatosRapelTramo& t = tramo->Datos();
    // The lower bound is exclusive, the upper inclusive, and an upper bound of 0 means no limit.
    // With brackets 0 to 100 at 2 and 100 to 0 at 3, a value of 100 gives 2, 101 gives 3, and 0
    // falls in neither and gives 0. If brackets overlap, the first in the list wins.
    if (t.UdsInicial < valor && (t.UdsFinal >= valor || t.UdsFinal == 0)) return t.Cuantia;
  }
  return 0;
}

double TRapel::ImporteLinea(const TLineaAlmacen& linea) const {
  // The bracket comes from the accumulated total and not from this line, so CantidadVendida must
  // have been calculated or loaded before.
  const double t = ImporteTramo(Datos().CantidadVendida);
  const TDatosLineaVenta& l = linea.Datos();
  switch (Datos().TipoRapel) {
    case 1: return l.Cantidad * t;
    case 2: return l.Cantidad * linea.GetArticulo().Datos().Litros * t;
    // Kinds 1 and 2 pay an amount per unit or litre; 3 and 4 pay a percentage. With t = 5, a base
    // of 200 and 42 of VAT, kind 3 gives 10 and kind 4 gives 12.10.
    case 3: return t / 100 * l.Base;
    case 4: return (l.Base + l.ImporteIva) * t / 100;
    default: return 0;
  }
}

void TRapel::CalcularAcumulado(TIBQuery& query) {
  // The narrowest scope the rebate names; a family wins over a subfamily.
  std::optional<TAmbitoRapel> ambito;
  if (FArticulo)
    ambito = TAmbitoRapel{"ARTICULO_", FArticulo->Datos().Articulo};
  else if (FFamilia)
    ambito = TAmbitoRapel{"FAMILIA_", FFamilia->Datos().Familia};
  else if (FSubFamilia)
    ambito = TAmbitoRapel{"SUBFAMILIA_", FSubFamilia->Datos().SubFamilia};

  query.Close();
  query.SQL().SetText(SqlAcumulado(ambito ? &*ambito : nullptr));
  query.ParamByName("FECHAINICIAL").SetAsDate(Datos().FechaIni);
  query.ParamByName("FECHAFINAL").SetAsDate(Datos().FechaFin);
  if (FCliente)
    query.ParamByName("CLIENTE_").SetAsInteger(FCliente->Datos().Cliente);
  else
    query.ParamByName("CLIENTE_").Clear();
  // The parameter exists only when SqlAcumulado was given a scope.
  if (ambito) query.ParamByName(ambito->columna).SetAsString(ambito->codigo);
  query.Open();
  // Sums without GROUP BY return one row even when no line matches, so it is read without testing
  // for the end, and before the query closes.
  const double medidas[] = {query.FieldByName("CANTIDAD").AsDouble(), query.FieldByName("LITROS").AsDouble(),
                            query.FieldByName("NETO").AsDouble(), query.FieldByName("BRUTO").AsDouble()};
  query.Close();

  TDatosRapel& d = Datos();
  if (d.TipoRapel >= 1 && d.TipoRapel <= 4) {
    // The order of `medidas` follows the kinds: 1 units, 2 litres, 3 net, 4 gross.
    const double medida = medidas[d.TipoRapel - 1];
    const double cuantia = ImporteTramo(medida);
    // The whole measure takes the amount of the one bracket it falls in; it is not spread over the
    // lower ones. Kind 3 with a net of 2000 in a bracket of 5 gives 5 / 100 * 2000 = 100.
    d.ImporteGenerado = d.TipoRapel <= 2 ? medida * cuantia : cuantia / 100 * medida;
    d.CantidadVendida = medida;
  } else {
    // For another kind the amount is cleared while CantidadVendida keeps its value.
    d.ImporteGenerado = 0;
  }
  // Uses the query's own transaction, so the saved result is kept or undone together with the
  // caller's work.
  TIBSQL sql(query.Database(), query.Transaction());
  Modificar(sql);
}

// More than a read: the recalculated rebate is also saved. An unknown code returns 0 and writes
// nothing.
double ImporteGeneradoRapel(std::int32_t codigo, TIBQuery& query) {
  TRapel rapel;
  rapel.Datos().Rapel = codigo;
  if (rapel.Consultar(query) == 0) return 0;
  rapel.CalcularAcumulado(query);
  return rapel.Datos().ImporteGenerado;
}
