#include "business/documents/numeracion.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "business/core/avisos.h"
#include "business/core/bloqueo.h"
#include "platform/db/espera_bloqueo.h"

namespace {

// Where the numbers of a kind are stored and how its floor is found.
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

constexpr TDefinicionNumeracion kDefiniciones[] = {
    /* FacturaVenta */ {C::SiguienteFactura, C::IniFacturaVenta, "FACTURA", "FACTURA_", "SERIE_", 0, false, false},
    /* FacturaCompra */ {C::SigFacturaCompra, C::IniFacturaCompra, "FACTURACOMPRA", "FACTURA_", "SERIEFAC_", 0, false, false},
    /* AlbaranVenta */ {C::SigAlbaranVenta, C::IniAlbaranVenta, "SALIDAALMACEN", "NUMEROSALIDA_", "SERIE_", 10, false, false},
    /* AlbaranCompra */ {C::SigAlbaranCompra, C::IniAlbaranCompra, "ENTRADAALMACEN", "NUMEROENTRADA_", "SERIE_", 10, false, false},
    /* PedidoVenta */ {C::SigPedidoVenta, std::nullopt, "SALIDAALMACEN", "NUMEROSALIDA_", "SERIE_", 9, false, false},
    /* PedidoCompra */ {C::SigPedidoCompra, std::nullopt, "ENTRADAALMACEN", "NUMEROENTRADA_", "SERIE_", 9, false, false},
    /* PresupuestoVenta */ {C::SigPresupuestoVenta, std::nullopt, "SALIDAALMACEN", "NUMEROSALIDA_", "SERIE_", 8, false, false},
    /* PresupuestoCompra */ {C::SigPresupuestoCompra, std::nullopt, "ENTRADAALMACEN", "NUMEROENTRADA_", "SERIE_", 8, false, false},
    /* ParteTransferencia */ {C::SigParteTransferencia, std::nullopt, "PARTEALMACEN", "NUMERO_", "SERIE_", 20, false, true},
    /* ParteInventario */ {C::SigParteInventario, std::nullopt, "PARTEALMACEN", "NUMERO_", "SERIE_", 21, false, true},
    /* ParteFabricacion */ {C::SigParteFabricacion, std::nullopt, "PARTEALMACEN", "NUMERO_", "SERIE_", 22, false, false},
    /* OrdenReparacion */ {C::SigOrdenReparacion, std::nullopt, "ORDEN_REPARACION", "NUMERO_", "SERIE_", 24, false, false},
    /* MovimientoCaja */ {C::SigMovimientoCaja, std::nullopt, "MOVIMIENTOCAJA", "MOVIMIENTO_", "SERIE_", 0, true, false},
};

const TDefinicionNumeracion& Definicion(TClaseNumeracion clase) {
  return kDefiniciones[static_cast<std::size_t>(clase)];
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
  std::int32_t candidato = std::max(b.suelo, std::int32_t{1});
  query.ParamByName("INICIO").SetAsInteger(candidato);
  if (porSerie) query.ParamByName("SERIE").SetAsInteger(b.serie);
  if (b.tipo) query.ParamByName("TIPO").SetAsInteger(*b.tipo);
  query.Open();
  // Ascending stored numbers: the candidate moves past each one it meets and stops
  // at the first gap, or at the largest number a document can have.
  for (; !query.Eof() && candidato < std::numeric_limits<std::int32_t>::max(); query.Next()) {
    const std::int32_t usado = query.Fields(0).AsInteger();
    if (usado > candidato) break;
    if (usado == candidato) ++candidato;
  }
  query.Close();
  return candidato;
}

std::int32_t SueloNumeracion(const TSerie& serie, TClaseNumeracion clase) { return Suelo(serie, Definicion(clase)); }

std::int32_t PrimerNumeroLibre(const TSerie& serie, TClaseNumeracion clase, TIBQuery& query) {
  const TDefinicionNumeracion& d = Definicion(clase);
  std::optional<std::int32_t> tipo;
  if (d.tipo != 0) tipo = d.tipo;
  return PrimerNumeroLibre(query, {d.tabla, d.columnaNumero, d.columnaSerie, serie.Datos().Serie, tipo, Suelo(serie, d)});
}

std::int32_t NumerarDocumento(TSerie& serie, TClaseNumeracion clase, TIBQuery& query, TIBSQL& sql) {
  const TDefinicionNumeracion& d = Definicion(clase);
  // Locked first: the search then sees every number a save committed before it,
  // and none can be taken until this transaction ends.
  BloquearSerie(serie, query);
  const std::int32_t numero = PrimerNumeroLibre(serie, clase, query);
  if (EscribirContador(serie, d, numero + 1, sql) > 0) return numero;
  // Without its row the counter cannot move. The cash register takes the loaded
  // counter minus one, as it always has; any other document could be handed a
  // number twice, so it is refused.
  if (d.desdeUno) return serie.Datos().Contador(d.contador) - 1;
  throw std::runtime_error("No existe la serie " + std::to_string(serie.Datos().Serie));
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
  const TDefinicionNumeracion& d = Definicion(clase);
  TIBQuery query(sql.Database(), sql.Transaction());
  BloquearSerie(serie, query);
  if (d.soloAvanza && numero < serie.Datos().Contador(d.contador)) return 0;
  return EscribirContador(serie, d, numero + 1, sql);
}
