// Document numbering: the one routine every document issue calls.
//
// A new document takes the first number that no stored document of its kind and
// series uses, searching upward from a floor: the greater of the counter and the
// start number for sales and purchase invoices and delivery notes, 1 for cash
// movements, the counter alone for every other kind (never below 1). The series'
// counter then becomes that number plus one. A document that keeps a number of its
// own (a client that owns a definitive series) moves the counter to that number
// plus one; transfers and stock counts only when the number is at or above the
// counter.
//
// Both run in the caller's transaction, with the series already loaded
// (TSerie::Consultar). They lock the series row first and keep it locked until
// the caller commits or rolls back: a second transaction numbering on the same
// series meanwhile waits for it, at most the database's EsperaBloqueo
// (TIBDatabase), and then fails with ESerieOcupada having written nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "business/core/declaracion.h"
#include "business/documents/serie.h"

// Where the callers that name a kind (not its declaration) search its numbers:
// the table's number column among the rows of one series and, where the table
// holds several kinds, one TIPO_ (0: every row).
struct TTablaNumeracion {
  const char* tabla = nullptr;
  const char* columnaNumero = "";
  const char* columnaSerie = "";
  int tipo = 0;
};

// How a kind numbers: the series counter it moves, the start number that
// raises the floor, whether it searches from 1 whatever the counter, whether an
// own number below the counter leaves it. A declared kind states it on its
// declaration, its numbers searched in its own table and key:
//   .Numerada({.contador = TContadorSerie::SigOrdenReparacion})
// The kinds that other code names stand below, each with its table.
struct TClaseNumeracion {
  TContadorSerie contador{};
  std::optional<TContadorSerie> inicio = std::nullopt;
  bool desdeUno = false;
  bool soloAvanza = false;
  TTablaNumeracion tabla{};

  // One counter, one kind.
  bool operator==(const TClaseNumeracion& otra) const { return contador == otra.contador; }

  static const TClaseNumeracion FacturaVenta, FacturaCompra, AlbaranVenta, AlbaranCompra, PedidoVenta,
      PedidoCompra, PresupuestoVenta, PresupuestoCompra, ParteTransferencia, ParteInventario, ParteFabricacion,
      OrdenReparacion, MovimientoCaja;
};

// clang-format off
inline constexpr TClaseNumeracion TClaseNumeracion::FacturaVenta{.contador = TContadorSerie::SiguienteFactura, .inicio = TContadorSerie::IniFacturaVenta, .tabla = {"FACTURA", "FACTURA_", "SERIE_"}};
inline constexpr TClaseNumeracion TClaseNumeracion::FacturaCompra{.contador = TContadorSerie::SigFacturaCompra, .inicio = TContadorSerie::IniFacturaCompra, .tabla = {"FACTURACOMPRA", "FACTURA_", "SERIEFAC_"}};
inline constexpr TClaseNumeracion TClaseNumeracion::AlbaranVenta{.contador = TContadorSerie::SigAlbaranVenta, .inicio = TContadorSerie::IniAlbaranVenta, .tabla = {"SALIDAALMACEN", "NUMEROSALIDA_", "SERIE_", 10}};
inline constexpr TClaseNumeracion TClaseNumeracion::AlbaranCompra{.contador = TContadorSerie::SigAlbaranCompra, .inicio = TContadorSerie::IniAlbaranCompra, .tabla = {"ENTRADAALMACEN", "NUMEROENTRADA_", "SERIE_", 10}};
inline constexpr TClaseNumeracion TClaseNumeracion::PedidoVenta{.contador = TContadorSerie::SigPedidoVenta, .tabla = {"SALIDAALMACEN", "NUMEROSALIDA_", "SERIE_", 9}};
inline constexpr TClaseNumeracion TClaseNumeracion::PedidoCompra{.contador = TContadorSerie::SigPedidoCompra, .tabla = {"ENTRADAALMACEN", "NUMEROENTRADA_", "SERIE_", 9}};
inline constexpr TClaseNumeracion TClaseNumeracion::PresupuestoVenta{.contador = TContadorSerie::SigPresupuestoVenta, .tabla = {"SALIDAALMACEN", "NUMEROSALIDA_", "SERIE_", 8}};
inline constexpr TClaseNumeracion TClaseNumeracion::PresupuestoCompra{.contador = TContadorSerie::SigPresupuestoCompra, .tabla = {"ENTRADAALMACEN", "NUMEROENTRADA_", "SERIE_", 8}};
inline constexpr TClaseNumeracion TClaseNumeracion::ParteTransferencia{.contador = TContadorSerie::SigParteTransferencia, .soloAvanza = true, .tabla = {"PARTEALMACEN", "NUMERO_", "SERIE_", 20}};
inline constexpr TClaseNumeracion TClaseNumeracion::ParteInventario{.contador = TContadorSerie::SigParteInventario, .soloAvanza = true, .tabla = {"PARTEALMACEN", "NUMERO_", "SERIE_", 21}};
inline constexpr TClaseNumeracion TClaseNumeracion::ParteFabricacion{.contador = TContadorSerie::SigParteFabricacion, .tabla = {"PARTEALMACEN", "NUMERO_", "SERIE_", 22}};
inline constexpr TClaseNumeracion TClaseNumeracion::OrdenReparacion{.contador = TContadorSerie::SigOrdenReparacion, .tabla = {"ORDEN_REPARACION", "NUMERO_", "SERIE_", 24}};
inline constexpr TClaseNumeracion TClaseNumeracion::MovimientoCaja{.contador = TContadorSerie::SigMovimientoCaja, .desdeUno = true, .tabla = {"MOVIMIENTOCAJA", "MOVIMIENTO_", "SERIE_"}};
// clang-format on

// Another transaction held the series row (it was numbering a document of the
// same series and had not committed) for longer than the wait.
class ESerieOcupada : public std::runtime_error {
 public:
  explicit ESerieOcupada(std::int32_t serie);
  std::int32_t Serie() const { return serie_; }

 private:
  std::int32_t serie_;
};

// The counter that a kind advances.
inline TContadorSerie ContadorNumeracion(const TClaseNumeracion& clase) { return clase.contador; }

// Where a first-free search runs: the table's number column, among the rows of
// one series and one kind where the table holds several (an empty series column,
// a kind of 0: every row), from `suelo` up.
struct TBusquedaNumero {
  const char* tabla;
  const char* columnaNumero;
  const char* columnaSerie;  // "" for none
  std::int32_t serie;
  std::optional<std::int32_t> tipo;  // TIPO_, where the table holds several kinds
  std::int32_t suelo;
};

// The first number at or above the floor (at least 1: number 0 means "not
// numbered" to every document) that no row holds; writes nothing. The one walk
// of every document numbering.
std::int32_t PrimerNumeroLibre(TIBQuery& query, const TBusquedaNumero& busqueda);

// Where a declared kind's numbers are stored: its declaration's table in the
// document's variant, `columnaNumero` among its key's columns, the rows those
// that hold the document's values in the other key columns (its series, its
// type). A number column outside the key raises std::logic_error.
struct TLugarNumero {
  const TDeclaracion& declaracion;
  const TPortadorDatos& documento;
  int variante;
  std::string_view columnaNumero;
};

// The floor of a kind in a series as loaded: the counter, raised by the start
// number where the kind has one, never below 1.
std::int32_t SueloNumeracion(const TSerie& serie, const TClaseNumeracion& clase);

// The first free number of the kind in the series at or above its floor, in
// the kind's table (std::logic_error for a kind without one); writes nothing.
std::int32_t PrimerNumeroLibre(const TSerie& serie, const TClaseNumeracion& clase, TIBQuery& query);

// The same for a declared kind, searched where `lugar` says.
std::int32_t PrimerNumeroLibre(const TSerie& serie, const TClaseNumeracion& clase, const TLugarNumero& lugar,
                               TIBQuery& query);

// Numbers a new document: the first free number, then the counter becomes that
// number plus one. Returns the number. When the series has no row, a cash movement
// gets the loaded counter minus one and any other document raises
// std::runtime_error. Raises ESerieOcupada on a lock conflict, EIBError on other
// database errors. `bloqueada`: the caller's transaction holds the series'
// lock (BloquearSerie) already.
std::int32_t NumerarDocumento(TSerie& serie, const TClaseNumeracion& clase, TIBQuery& query, TIBSQL& sql,
                              bool bloqueada = false);
// The same for a declared kind, its first free number searched where `lugar` says.
std::int32_t NumerarDocumento(TSerie& serie, const TClaseNumeracion& clase, const TLugarNumero& lugar, TIBQuery& query,
                              TIBSQL& sql, bool bloqueada = false);

// Locks the series row in the caller's transaction without changing it, so that a
// look-up made next (a resent document's stored twin, the first free number)
// sees every document of the series numbered before and none can be numbered
// meanwhile. While another transaction holds the row it waits, at most the
// database's EsperaBloqueo; then it raises ESerieOcupada. A series without a
// row locks nothing. Locking it again in the same transaction costs one
// statement. With `contadores` the lock reads the row's counters and start
// numbers into `serie` as it finds them. Returns whether the row exists.
bool BloquearSerie(TSerie& serie, TIBQuery& query, bool contadores = false);

// A document saved with its own number: the counter becomes `numero` + 1.
// Returns the rows of SERIE updated (0 when the kind only moves forward and
// `numero` is below the counter). Raises as NumerarDocumento.
int RegistrarNumeroPropio(TSerie& serie, const TClaseNumeracion& clase, std::int32_t numero, TIBSQL& sql,
                          bool bloqueada = false);
