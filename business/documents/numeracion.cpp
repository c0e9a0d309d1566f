#include "business/documents/numeracion.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "platform/db/espera_bloqueo.h"

namespace {

// How a kind moves its counter and, for the callers that name the kind alone,
// where its numbers are stored (a declared kind's come from its declaration's
// key: TLugarNumero).
struct TDefinicionNumeracion {
  TContadorSerie contador;
  std::optional<TContadorSerie> inicio;  // start number that raises the floor
  const char* tabla;
  const char* columnaNumero;
  const char* columnaSerie;
  int tipo;           // TIPO_ of the rows, 0 when the table holds one kind
  bool desdeUno;      // searches from 1, whatever the counter
  bool soloAvanza;    // an own number below the counter leaves it
};

using C = TContadorSerie;

// One line a kind; the switch names every kind, so none can be missing.
TDefinicionNumeracion Definicion(TClaseNumeracion clase) {
  using K = TClaseNumeracion;
  switch (clase) {
    case K::FacturaVenta: return {C::SiguienteFactura, C::IniFacturaVenta, "FACTURA", "FACTURA_", "SERIE_", 0, false, false};
    case K::FacturaCompra: return {C::SigFacturaCompra, C::IniFacturaCompra, "FACTURACOMPRA", "FACTURA_", "SERIEFAC_", 0, false, false};
    case K::AlbaranVenta: return {C::SigAlbaranVenta, C::IniAlbaranVenta, "SALIDAALMACEN", "NUMEROSALIDA_", "SERIE_", 10, false, false};
    case K::AlbaranCompra: return {C::SigAlbaranCompra, C::IniAlbaranCompra, "ENTRADAALMACEN", "NUMEROENTRADA_", "SERIE_", 10, false, false};
    case K::PedidoVenta: return {C::SigPedidoVenta, std::nullopt, "SALIDAALMACEN", "NUMEROSALIDA_", "SERIE_", 9, false, false};
    case K::PedidoCompra: return {C::SigPedidoCompra, std::nullopt, "ENTRADAALMACEN", "NUMEROENTRADA_", "SERIE_", 9, false, false};
    case K::PresupuestoVenta: return {C::SigPresupuestoVenta, std::nullopt, "SALIDAALMACEN", "NUMEROSALIDA_", "SERIE_", 8, false, false};
    case K::PresupuestoCompra: return {C::SigPresupuestoCompra, std::nullopt, "ENTRADAALMACEN", "NUMEROENTRADA_", "SERIE_", 8, false, false};
    case K::ParteTransferencia: return {C::SigParteTransferencia, std::nullopt, "PARTEALMACEN", "NUMERO_", "SERIE_", 20, false, true};
    case K::ParteInventario: return {C::SigParteInventario, std::nullopt, "PARTEALMACEN", "NUMERO_", "SERIE_", 21, false, true};
    case K::ParteFabricacion: return {C::SigParteFabricacion, std::nullopt, "PARTEALMACEN", "NUMERO_", "SERIE_", 22, false, false};
    case K::OrdenReparacion: return {C::SigOrdenReparacion, std::nullopt, "ORDEN_REPARACION", "NUMERO_", "SERIE_", 24, false, false};
    case K::MovimientoCaja: return {C::SigMovimientoCaja, std::nullopt, "MOVIMIENTOCAJA", "MOVIMIENTO_", "SERIE_", 0, true, false};
  }
  throw std::logic_error("TClaseNumeracion " + std::to_string(static_cast<int>(clase)) + " sin numeración");
}

// Ascending stored numbers from the open query: the candidate moves past each one
// it meets and stops at the first gap, or at the largest number a document can
// have.
std::int32_t PrimerHueco(TIBQuery& query, std::int32_t candidato) {
  query.Open();
  for (; !query.Eof() && candidato < std::numeric_limits<std::int32_t>::max(); query.Next()) {
    const std::int32_t usado = query.Fields(0).AsInteger();
    if (usado > candidato) break;
    if (usado == candidato) ++candidato;
  }
  query.Close();
  return candidato;
}

// The first free number at or above `suelo` among the rows of the declared
// table that share the document's key but for its number.
std::int32_t PrimerLibreDeclarado(TIBQuery& query, const TLugarNumero& lugar, std::int32_t suelo) {
  const TDeclaracion& d = lugar.declaracion;
  const std::vector<const TColumna*> claves = d.ColumnasClave();
  const std::vector<TValorSQL> valores = d.ValoresClave(lugar.documento);
  const std::string numero(lugar.columnaNumero);
  std::string sql = "SELECT " + numero + " FROM " + d.Tabla(lugar.variante) + " WHERE " + numero + " >= :INICIO";
  std::vector<std::pair<std::string, const TValorSQL*>> iguales;
  bool conNumero = false;
  for (std::size_t i = 0; i < claves.size(); ++i) {
    if (!claves[i]->EstaEn(lugar.variante)) continue;
    const std::string& nombre = claves[i]->NombreEn(lugar.variante);
    if (nombre == numero) {
      conNumero = true;
      continue;
    }
    sql += " AND " + nombre + " = :" + nombre;
    iguales.emplace_back(nombre, &valores[i]);
  }
  if (!conNumero) throw std::logic_error(d.Identidad().nombre + ": " + numero + " no es columna de su clave");
  sql += " ORDER BY " + numero;
  query.Close();
  query.SQL().SetText(sql);
  const std::int32_t candidato = std::max(suelo, std::int32_t{1});
  query.ParamByName("INICIO").SetAsInteger(candidato);
  for (const auto& [nombre, valor] : iguales) EnlazarCampo(query.ParamByName(nombre), valor->valor, valor->tipo);
  return PrimerHueco(query, candidato);
}

std::int32_t Suelo(const TSerie& serie, const TDefinicionNumeracion& d) {
  if (d.desdeUno) return 1;
  std::int32_t suelo = serie.Datos().Contador(d.contador);
  if (d.inicio) suelo = std::max(suelo, serie.Datos().Contador(*d.inicio));
  // Number 0 means "not numbered yet" to every document.
  return std::max(suelo, std::int32_t{1});
}

// The counter writer of the kind, with a lock conflict turned into ESerieOcupada.
int EscribirContador(TSerie& serie, const TDefinicionNumeracion& d, std::int32_t valor, TIBSQL& sql) {
  try {
    return serie.ActualizarContador(d.contador, sql, valor);
  } catch (const EIBError& e) {
    if (EsConflictoDeBloqueo(e)) {
      sql.Close();
      throw ESerieOcupada(serie.Datos().Serie);
    }
    throw;
  }
}

}  // namespace

ESerieOcupada::ESerieOcupada(std::int32_t serie)
    : std::runtime_error("La serie " + std::to_string(serie) +
                         " está siendo numerada por otra operación. Vuelva a intentarlo."),
      serie_(serie) {}

TContadorSerie ContadorNumeracion(TClaseNumeracion clase) { return Definicion(clase).contador; }

std::int32_t PrimerNumeroLibre(TIBQuery& query, const TBusquedaNumero& b) {
  const std::string numero = b.columnaNumero;
  const bool porSerie = *b.columnaSerie != '\0';
  std::string sql = std::string("SELECT ") + numero + " FROM " + b.tabla + " WHERE " + numero + " >= :INICIO";
  if (porSerie) sql += std::string(" AND ") + b.columnaSerie + " = :SERIE";
  if (b.tipo) sql += " AND TIPO_ = :TIPO";
  sql += " ORDER BY " + numero;

  query.Close();
  query.SQL().SetText(sql);
  const std::int32_t candidato = std::max(b.suelo, std::int32_t{1});
  query.ParamByName("INICIO").SetAsInteger(candidato);
  if (porSerie) query.ParamByName("SERIE").SetAsInteger(b.serie);
  if (b.tipo) query.ParamByName("TIPO").SetAsInteger(*b.tipo);
  return PrimerHueco(query, candidato);
}

std::int32_t SueloNumeracion(const TSerie& serie, TClaseNumeracion clase) { return Suelo(serie, Definicion(clase)); }

std::int32_t PrimerNumeroLibre(const TSerie& serie, TClaseNumeracion clase, TIBQuery& query) {
  const TDefinicionNumeracion d = Definicion(clase);
  std::optional<std::int32_t> tipo;
  if (d.tipo != 0) tipo = d.tipo;
  return PrimerNumeroLibre(query, {d.tabla, d.columnaNumero, d.columnaSerie, serie.Datos().Serie, tipo, Suelo(serie, d)});
}

namespace {

// Numbers with the first free number `buscar` finds in the locked series.
template <class F>
std::int32_t Numerar(TSerie& serie, const TDefinicionNumeracion& d, TIBQuery& query, TIBSQL& sql, F buscar) {
  // Locked first: the search then sees every number a save committed before it,
  // and none can be taken until this transaction ends.
  BloquearSerie(serie, query);
  const std::int32_t numero = buscar();
  if (EscribirContador(serie, d, numero + 1, sql) > 0) return numero;
  // Without its row the counter cannot move. The cash register takes the loaded
  // counter minus one, as it always has; any other document could be handed a
  // number twice, so it is refused.
  if (d.desdeUno) return serie.Datos().Contador(d.contador) - 1;
  throw std::runtime_error("No existe la serie " + std::to_string(serie.Datos().Serie));
}

}  // namespace

std::int32_t NumerarDocumento(TSerie& serie, TClaseNumeracion clase, TIBQuery& query, TIBSQL& sql) {
  return Numerar(serie, Definicion(clase), query, sql, [&] { return PrimerNumeroLibre(serie, clase, query); });
}

std::int32_t PrimerNumeroLibre(const TSerie& serie, TClaseNumeracion clase, const TLugarNumero& lugar,
                               TIBQuery& query) {
  return PrimerLibreDeclarado(query, lugar, Suelo(serie, Definicion(clase)));
}

std::int32_t NumerarDocumento(TSerie& serie, TClaseNumeracion clase, const TLugarNumero& lugar, TIBQuery& query,
                              TIBSQL& sql) {
  return Numerar(serie, Definicion(clase), query, sql, [&] { return PrimerNumeroLibre(serie, clase, lugar, query); });
}

void BloquearSerie(TSerie& serie, TIBQuery& query) {
  ExigirTransaccionActiva(query);
  const TDeclaracion& declaracion = TSerie::Declaracion();
  const TIBDatabase* bd = query.Database();
  try {
    EsperarBloqueo(bd != nullptr ? bd->EsperaBloqueo() : std::chrono::milliseconds{0}, [&] {
      query.Close();
      query.SQL().SetText(declaracion.SqlBloquear());
      declaracion.Enlazar(serie, query);
      query.Open();
    });
  } catch (const EIBError& e) {
    query.Close();
    if (!EsConflictoDeBloqueo(e)) throw;
    Avisar(TNivelLog::Informacion, "Serie " + std::to_string(serie.Datos().Serie) + " bloqueada: " + e.what());
    throw ESerieOcupada(serie.Datos().Serie);
  }
  query.Close();
}

int RegistrarNumeroPropio(TSerie& serie, TClaseNumeracion clase, std::int32_t numero, TIBSQL& sql) {
  const TDefinicionNumeracion d = Definicion(clase);
  TIBQuery query(sql.Database(), sql.Transaction());
  BloquearSerie(serie, query);
  if (d.soloAvanza && numero < serie.Datos().Contador(d.contador)) return 0;
  return EscribirContador(serie, d, numero + 1, sql);
}
