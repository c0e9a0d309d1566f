// A ticket's stock booking and its offers, each beside a baseline measured in the
// same run:
//   ActualizarStock of a ticket of 500 lines (every tenth a set menu of two
//     courses of two dishes, every fifth line with an extra), beside the same
//     UPDATEs of ARTALMACEN as raw prepared statements through Firebird's API
//     (TConexionCruda), each step one booking of each, both committed. The
//     booking also looks up every line's rebate and whether each dish is a
//     combined article, which the baseline does not: the ratio shows what that
//     costs.
//   AplicarOfertas over 500 lines whose articles have 50 offers between them (ten
//     articles, five offers each, all loaded per line from the database) beside
//     the same walk over a ticket whose articles have offers that fit no line
//     (the same loads, nothing applied).
//   Consultar of a point-of-sale invoice of 500 lines (each article with two
//     properties and its breakdown's two values, every fifth line with an extra)
//     beside the raw line SELECT the load runs, read to its end.
// Prints the times per 1,000 lines and their ratios, the statements run and the
// process's private memory over repeated runs.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/grupo.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/menu_tpv.h"
#include "business/invoices/factura_tpv.h"
#include "business/pos/ticket.h"

namespace {

constexpr const char* kEmpresa = "TICKETS";
constexpr int kLineas = 500;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_tickets", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('TK', 'Tickets')",
        // Line articles BA0..BA499, dishes BP0..BP3, the extra BX; OFA0..OFA9 with
        // five offers each that fit (X-for-Y 3 for 2, volume from 10, discounts of
        // 10 %), OFN0..OFN9 with five that fit no line (X-for-Y and volume from
        // 1,000, discounts of nothing).
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, AFECTA_STOCK) VALUES ('BA' || :I, 'Línea ' || :I, 'S'); "
        "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('BA' || :I, 'TK', 1000000); I = I + 1; END END",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 4) DO BEGIN "
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, AFECTA_STOCK) VALUES ('BP' || :I, 'Plato ' || :I, 'S'); "
        "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('BP' || :I, 'TK', 1000000); I = I + 1; END END",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, AFECTA_STOCK) VALUES ('BX', 'Extra', 'S')",
        "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('BX', 'TK', 1000000)",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE O INTEGER; DECLARE K INTEGER; DECLARE A VARCHAR(14); "
        "BEGIN WHILE (I < 100) DO BEGIN "
        "O = 9000 + :I; K = MOD(:I / 10, 5); "
        "A = IIF(:I < 50, 'OFA', 'OFN') || MOD(:I, 10); "
        "IF (:I = MOD(:I, 10) OR :I - 50 = MOD(:I, 10)) THEN "
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, AFECTA_STOCK) VALUES (:A, 'Con ofertas', 'S'); "
        "INSERT INTO OFERTA (OFERTA_, TIPO_, ACUMULA_POR_ART) VALUES (:O, IIF(:K = 0, 2, IIF(:K = 1, 3, 1)), 'S'); "
        "IF (:K = 0) THEN INSERT INTO OFERTA_XY (OFERTA_, TIPO_, FECHAINI, FECHAFIN, HORAINI, HORAFIN, DIASEMANA, X, Y) "
        "VALUES (:O, 2, '2020-01-01', '2030-12-31', '00:00:00', '23:59:59', '1111111', IIF(:I < 50, 3, 1000), 2); "
        "ELSE IF (:K = 1) THEN INSERT INTO OFERTA_VOL (OFERTA_, TIPO_, FECHAINI, FECHAFIN, HORAINI, HORAFIN, DIASEMANA, "
        "DTO, PRECIO, VOLVENTAMIN, VOLVENTAMAX) VALUES (:O, 3, '2020-01-01', '2030-12-31', '00:00:00', '23:59:59', "
        "'1111111', 10, 0, IIF(:I < 50, 10, 1000), 0); "
        "ELSE INSERT INTO OFERTA_DTO (OFERTA_, TIPO_, FECHAINI, FECHAFIN, HORAINI, HORAFIN, DIASEMANA, DTO, PRECIO) "
        "VALUES (:O, 1, '2020-01-01', '2030-12-31', '00:00:00', '23:59:59', '1111111', IIF(:I < 50, 10, 0), 0); "
        "INSERT INTO OFERTADETALLE (OFERTA_, TIPO, ARTICULO) VALUES (:O, IIF(:K = 0, 'XY', IIF(:K = 1, 'VOL', 'DTO')), "
        ":A); I = I + 1; END END",
        // Point-of-sale invoice 1 of series 1 on register 1: lines on BA0..BA499,
        // each with TALLA M and COLOR ROJO of breakdown 1, every fifth with extra BX.
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')",
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')",
        "INSERT INTO FACTURA (SERIE_, FACTURA_, CAJA_, CLIENTE_, TIPO_FACTURA) VALUES (1, 1, 1, 1, 1)",
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE N INTEGER = 0; BEGIN WHILE (I < 500) DO BEGIN "
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('BA' || :I, 'TALLA'); "
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('BA' || :I, 'COLOR'); "
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (1, 'BA' || :I, 1, 1); "
        "INSERT INTO LINEAFACTURA (FACTURA_, SERIE_, CAJA_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, BASE, "
        "CODIGOMENU, ESEXTRA) VALUES (1, 1, 1, :N, 'BA' || :I, 'Línea', 1, 2, 2, '0', 0); "
        "INSERT INTO VAL_PROP_LINEAFACTURA (CAJA_, SERIE_, FACTURA_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
        "VALOR_LIN) VALUES (1, 1, 1, :N, 'TALLA', 1, 'BA' || :I, 'M', 'M'); "
        "INSERT INTO VAL_PROP_LINEAFACTURA (CAJA_, SERIE_, FACTURA_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
        "VALOR_LIN) VALUES (1, 1, 1, :N, 'COLOR', 1, 'BA' || :I, 'ROJO', 'ROJO'); "
        "IF (MOD(:I, 5) = 0) THEN BEGIN N = N + 1; "
        "INSERT INTO LINEAFACTURA (FACTURA_, SERIE_, CAJA_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, CODIGOMENU, "
        "ESEXTRA, NUM_LIN_REF, FACTORV, INCEXTRA) VALUES (1, 1, 1, :N, 'BX', 'Extra', 1, 0, '0', 1, :N - 1, 1, 0.5); END "
        "N = N + 1; I = I + 1; END END",
    });
  });
  return banco;
}

TArticulo& Articulo(TArticulo& a, const std::string& codigo) {
  a.Datos().Articulo = codigo;
  a.Datos().AfectaStock = true;
  a.Datos().Factor = 1;
  return a;
}

// The booked ticket: its lines, set menus and extras.
std::unique_ptr<TTicket> TicketStock() {
  auto t = std::make_unique<TTicket>();
  t->Datos().Numero = 1;
  t->GetTurno().GetCaja().GetAlmacen().Datos().Almacen = "TK";
  t->GetCliente().Datos().Cliente = 1;
  for (int i = 0; i < kLineas; ++i) {
    TLineaVenta& l = t->NuevaLinea();
    l.Datos().Cantidad = 2;
    Articulo(l.GetArticulo(), "BA" + std::to_string(i));
    if (i % 5 == 0) {
      TExtraArticulo& extra = l.GetArticulo().NuevoExtra();
      Articulo(*extra.GetArticulo(), "BX");
      extra.Datos().Factor = 1;
    }
    if (i % 10 != 0) continue;
    auto menu = std::make_unique<TMenuTPV>();
    for (int g = 0; g < 2; ++g) {
      TGrupo& grupo = menu->NuevoGrupo();
      for (int p = 0; p < 2; ++p) Articulo(grupo.NuevoArticulo(), "BP" + std::to_string(2 * g + p)).Datos().Cantidad = 1;
    }
    l.SetMenu(std::move(menu));
  }
  return t;
}

// The UPDATEs the booking makes, in its order: article and quantity.
std::vector<std::pair<std::string, double>> Reservas(const TTicket& t) {
  std::vector<std::pair<std::string, double>> r;
  for (int i = 0; i < t.GetCount(); ++i) {
    const TLineaVenta& l = t.GetLinea(i);
    r.emplace_back(l.GetArticulo().Datos().Articulo, l.Datos().Cantidad);
    if (i % 5 == 0) r.emplace_back("BX", l.Datos().Cantidad);
    if (l.GetMenu() == nullptr) continue;
    for (int g = 0; g < l.GetMenu()->GetCountGrupos(); ++g)
      for (int p = 0; p < l.GetMenu()->GetGrupo(g).GetCount(); ++p)
        r.emplace_back(l.GetMenu()->GetGrupo(g).GetArticulo(p).Datos().Articulo, 1);
  }
  return r;
}

void BM_ActualizarStock(benchmark::State& state) {
  TConexionEmpresa c(Entorno());
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  auto ticket = TicketStock();
  const auto reservas = Reservas(*ticket);
  TConexionCruda::TSentencia& update = crudo.Preparada(
      "UPDATE ARTALMACEN SET stock = stock - ?, sincronizado_artalm=? WHERE (almacen_ = ? AND articulo_ = ?)");
  TMedidaIntercalada medida;
  std::int64_t lineas = 0;
  for (auto _ : state) {
    medida.Servicio([&] {
      c.t.StartTransaction();
      ticket->ActualizarStock(c.sql);
      c.t.Commit();
    });
    medida.Base([&] {
      Firebird::ITransaction* tra = crudo.Iniciar();
      for (const auto& [articulo, cantidad] : reservas) update.Escribir(tra, {std::to_string(cantidad), "N", "TK", articulo});
      crudo.Confirmar(tra);
      return static_cast<int>(reservas.size());
    });
    lineas += kLineas;
  }
  medida.Informar(state, "ActualizarStock, 500 lines with set menus and extras", static_cast<double>(lineas) / 1000,
                  "1,000 lines");
}

// 500 lines over the ten articles of `prefijo`, 5 units each at 2.00.
std::unique_ptr<TTicket> TicketOfertas(const std::string& prefijo) {
  auto t = std::make_unique<TTicket>();
  t->GetTurno().Datos().FechaApertura = 45361;  // 10/03/2024
  for (int i = 0; i < kLineas; ++i) {
    TLineaVenta& l = t->NuevaLinea();
    l.GetArticulo().Datos().Articulo = prefijo + std::to_string(i % 10);
    l.Datos().Cantidad = 5;
    l.Datos().Precio = 2;
  }
  return t;
}

void BM_AplicarOfertas(benchmark::State& state) {
  TConexionEmpresa c(Entorno());
  TMedidaIntercalada medida;
  std::int64_t lineas = 0, aplicadas = 0;
  c.t.StartTransaction();
  for (auto _ : state) {
    auto conOfertas = TicketOfertas("OFA");
    auto sinOfertas = TicketOfertas("OFN");
    medida.Servicio([&] { conOfertas->AplicarOfertas(c.query, false); });
    medida.Base([&] {
      const std::uint64_t antes = SentenciasEjecutadas();
      sinOfertas->AplicarOfertas(c.query, false);
      return static_cast<int>(SentenciasEjecutadas() - antes);
    });
    for (int i = 0; i < conOfertas->GetCount(); ++i) aplicadas += conOfertas->GetLinea(i).Datos().TPV->OfertaAplicada;
    for (int i = 0; i < sinOfertas->GetCount(); ++i)
      if (sinOfertas->GetLinea(i).Datos().TPV->OfertaAplicada) state.SkipWithError("an offer fit a line it should not");
    lineas += kLineas;
  }
  c.t.Commit();
  std::printf("lines that took an offer per run: %lld of %d\n",
              static_cast<long long>(aplicadas / static_cast<std::int64_t>(state.iterations())), kLineas);
  medida.Informar(state, "AplicarOfertas, 500 lines, 50 offers (baseline: offers that fit no line)",
                  static_cast<double>(lineas) / 1000, "1,000 lines");
}

void BM_ConsultarFacturaTPV(benchmark::State& state) {
  TConexionEmpresa c(Entorno());
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  TConexionCruda::TSentencia& lineas = crudo.Preparada(
      "SELECT DISTINCT L.*, V.*, A.*, M.*, AGE.ARTICULO_ AS TIENEEXTRAS, EMP.NOMBRE AS NOMVENDEDOR, O.TIPO_ AS "
      "TIPO_OFERTA FROM LINEAFACTURA L LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ "
      "LEFT OUTER JOIN MAGNITUD M ON M.MAGNITUD_=A.MAGNITUD_ LEFT OUTER JOIN ARTGRUPOEXTRA AGE ON "
      "AGE.ARTICULO_=A.ARTICULO_ LEFT OUTER JOIN VAL_PROP_LINEAFACTURA V ON (L.SERIE_=V.SERIE_ AND "
      "L.FACTURA_=V.FACTURA_ AND L.NUM_LIN=V.NUM_LIN) LEFT OUTER JOIN VENDEDOR EMP ON L.VENDEDOR_=EMP.VENDEDOR_ "
      "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_ WHERE L.FACTURA_ = ? AND L.SERIE_ = ? ORDER BY L.NUM_LIN ASC");
  TMedidaIntercalada medida;
  std::int64_t cargadas = 0;
  std::uint64_t sentencias = 0;
  c.t.StartTransaction();
  for (auto _ : state) {
    TFacturaTPV factura;
    factura.Datos().Numero = 1;
    factura.GetTurno().GetCaja().Datos().Caja = 1;
    factura.GetTurno().GetCaja().GetSerie().Datos().Serie = 1;
    medida.Servicio([&] {
      const std::uint64_t antes = SentenciasEjecutadas();
      factura.Consultar(c.query);
      sentencias += SentenciasEjecutadas() - antes;
    });
    if (factura.GetCount() != kLineas || !factura.GetErrorLectura().empty())
      state.SkipWithError(("the invoice did not load whole: " + factura.GetErrorLectura()).c_str());
    medida.Base([&] {
      Firebird::ITransaction* tra = crudo.Iniciar();
      const int filas = lineas.Ejecutar(tra, {"1", "1"});
      crudo.Confirmar(tra);
      return filas;
    });
    cargadas += kLineas;
  }
  c.t.Commit();
  std::printf("statements per line of the load: %.2f\n",
              static_cast<double>(sentencias) / static_cast<double>(cargadas));
  medida.Informar(state, "Consultar of a point-of-sale invoice, 500 lines with property values and extras",
                  static_cast<double>(cargadas) / 1000, "1,000 lines");
}

BENCHMARK(BM_ActualizarStock)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_AplicarOfertas)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_ConsultarFacturaTPV)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return EjecutarBancos(argc, argv, "bench_tickets", {}, [] { Entorno(); }); }
