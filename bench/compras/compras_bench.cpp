// The purchase delivery note beside its baselines, in one run:
//
//   Cargar    Consultar of a stored note of 500 lines (header, lines, property
//             values, intrastat rows, the articles' rows, each line's pack and
//             properties) beside the same selects run raw through Firebird's API
//             (TConexionCruda);
//   Stock     ActualizarStock of a stored note of 200 lines whose articles have
//             no warehouse row yet, beside the same selects, inserts and updates
//             run raw (the warehouse rows are removed again before each step);
//   Propuesta AnadirPropuesta of a stored proposal of 1,000 lines into an empty
//             purchase order (each line's picture, reload with its references
//             and properties, ordered quantity and two reference rows) beside the
//             same statements run raw, both rolled back after each step;
//   Totales   CalcularTotales of a note of 1,000 lines (each line's amounts and
//             the header's, every operation rounded upward) beside the same
//             formulas in plain round-to-nearest arithmetic.
//
// Each line prints the service's time, the baseline's and their ratio; then the
// statements per line of Cargar and Stock, and the process's private memory over
// 100 loads.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "business/catalogue/almacen.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/propuesta_compra.h"
#include "business/parties/proveedor.h"
#include "platform/db/ibx.h"

namespace {

constexpr const char* kEmpresa = "COMPRAS";
constexpr int kLineasCarga = 500;
constexpr int kLineasStock = 200;
constexpr int kLineasTotales = 1000;
constexpr int kNotaCarga = 1;
constexpr int kNotaStock = 2;
constexpr int kLineasPropuesta = 1000;
constexpr int kPropuesta = 3;

std::string Lineas(int nota, int lineas, const char* prefijo, int tipo = 10) {
  const std::string n = std::to_string(nota);
  return "EXECUTE BLOCK AS DECLARE L INTEGER = 0; BEGIN WHILE (L < " + std::to_string(lineas) +
         ") DO BEGIN INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, "
         "ALMACEN_, CONCEPTO, CANTIDAD, PRECIO, IVA, FACTORC) VALUES (" + std::to_string(tipo) + ", 1, " + n + ", :L, '" + prefijo +
         "' || LPAD(:L, 5, '0'), 'UD', 21, '01', 'Línea ' || :L, 2, 3.5, 21, 1); L = L + 1; END END";
}

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_compras", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa,
               {"UPDATE OR INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central') MATCHING (ALMACEN_)",
                "UPDATE OR INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2) MATCHING (IVA_)",
                // The articles of both notes: C… loaded, S… booked.
                "EXECUTE BLOCK AS DECLARE A INTEGER = 0; BEGIN WHILE (A < 500) DO BEGIN "
                "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_) VALUES ('C' || LPAD(:A, 5, "
                "'0'), 'Artículo C' || :A, 'UD', 21, 21); "
                "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_) VALUES ('S' || LPAD(:A, 5, "
                "'0'), 'Artículo S' || :A, 'UD', 21, 21); A = A + 1; END END",
                "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_, STOCK) VALUES "
                "(10, 1, 1, 'P001', '01', 'N')",
                "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_, STOCK) VALUES "
                "(10, 1, 2, 'P001', '01', 'N')",
                "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_) VALUES "
                "(8, 1, 3, 'P001', '01')",
                Lineas(kNotaCarga, kLineasCarga, "C"), Lineas(kNotaStock, kLineasStock, "S"),
                Lineas(kPropuesta, kLineasPropuesta, "C", 8)});
  });
  return banco;
}

struct TConexion : TConexionEmpresa {
  TConexion() : TConexionEmpresa(Entorno()) {}
};

std::map<std::string, double> gSentencias;

std::unique_ptr<TAlbaranCompra> Cargada(TConexion& c, int numero) {
  auto n = std::make_unique<TAlbaranCompra>();
  n->GetSerie().Datos().Serie = 1;
  n->Datos().Numero = numero;
  n->Consultar(c.query);
  return n;
}

// Loading ----------------------------------------------------------------------------------

void BM_Servicio_Cargar(benchmark::State& state) {
  TConexion c;
  std::int64_t lineas = 0;
  const std::uint64_t antes = SentenciasEjecutadas();
  for (auto _ : state) {
    c.t.StartTransaction();
    const auto n = Cargada(c, kNotaCarga);
    c.t.Commit();
    if (n->Lineas().GetCount() != kLineasCarga) state.SkipWithError("not loaded");
    lineas += n->Lineas().GetCount();
  }
  gSentencias["Cargar"] = static_cast<double>(SentenciasEjecutadas() - antes) / static_cast<double>(lineas);
}

void BM_Crudo_Cargar(benchmark::State& state) {
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  const std::string clave = " WHERE TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ?";
  auto cabecera = crudo.Preparar(
      "SELECT * FROM ENTRADAALMACEN E LEFT JOIN FORMAPAGO FP ON E.FORMAPAGO_ = FP.FORMAPAGO_ LEFT JOIN FORMAENVIO FE "
      "ON E.FORMAENVIO_ = FE.FORMAENVIO_ WHERE E.TIPO_ = ? AND E.SERIE_ = ? AND E.NUMEROENTRADA_ = ?");
  auto proveedor = crudo.Preparar("SELECT * FROM PROVEEDOR WHERE PROVEEDOR_ = ?");
  auto lineas = crudo.Preparar("SELECT * FROM LINEAENTRADA" + clave + " ORDER BY NUM_LIN");
  auto valores = crudo.Preparar("SELECT * FROM VAL_PROP_LIN_ENT" + clave + " ORDER BY NUM_LIN, PROPIEDAD_");
  auto intrastat = crudo.Preparar("SELECT * FROM INTST_DECLARACION" + clave + " AND ES = 'E'");
  auto articulos = crudo.Preparar(
      "SELECT L.*, A.*, I.*, M.* FROM LINEAENTRADA L LEFT JOIN ARTICULO A ON L.ARTICULO_ = A.ARTICULO_ "
      "LEFT JOIN IVA I ON A.IVA_ = I.IVA_ LEFT JOIN MAGNITUD M ON A.MAGNITUD_ = M.MAGNITUD_ "
      "WHERE L.TIPO_ = ? AND L.SERIE_ = ? AND L.NUMERO_ = ? ORDER BY L.NUM_LIN");
  auto pack = crudo.Preparar("SELECT PACK_ FROM PACK WHERE PACK_ = ?");
  auto propiedades = crudo.Preparar("SELECT * FROM ART_PROP AP JOIN PROPIEDAD P ON P.PROPIEDAD_ = AP.PROPIEDAD_ "
                                    "WHERE AP.ARTICULO_ = ?");
  const std::vector<std::string> k = {"10", "1", std::to_string(kNotaCarga)};
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    cabecera->Ejecutar(tra, k);
    proveedor->Ejecutar(tra, {"P001"});
    lineas->Ejecutar(tra, k);
    valores->Ejecutar(tra, k);
    intrastat->Ejecutar(tra, k);
    std::vector<std::string> codigos;
    if (articulos->Ejecutar(tra, k, articulos->Columna("ARTICULO_"), &codigos) != kLineasCarga)
      state.SkipWithError("not loaded");
    for (const std::string& a : codigos) {
      pack->Ejecutar(tra, {a});
      propiedades->Ejecutar(tra, {a});
    }
    crudo.Confirmar(tra);
  }
}

// Booking stock ----------------------------------------------------------------------------

void SinFilasDeAlmacen(TConexion& c) {
  c.Ejecutar("DELETE FROM ARTALMACEN WHERE ARTICULO_ STARTING WITH 'S'");
  c.Ejecutar("UPDATE ENTRADAALMACEN SET STOCK = 'N' WHERE TIPO_ = 10 AND SERIE_ = 1 AND NUMEROENTRADA_ = 2");
}

void BM_Servicio_Stock(benchmark::State& state) {
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SinFilasDeAlmacen(c);
    c.t.StartTransaction();
    auto n = Cargada(c, kNotaStock);
    state.ResumeTiming();
    const std::uint64_t antes = SentenciasEjecutadas();
    n->ActualizarStock(c.sql);
    c.t.Commit();
    sentencias += SentenciasEjecutadas() - antes;
  }
  gSentencias["Stock"] = static_cast<double>(sentencias) / static_cast<double>(state.iterations() * kLineasStock);
}

void BM_Crudo_Stock(benchmark::State& state) {
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  auto existe = crudo.Preparar("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE NUMEROENTRADA_ = ? AND SERIE_ = ? "
                               "AND TIPO_ = ?");
  auto fila = crudo.Preparar("SELECT ARTICULO_ FROM ARTALMACEN WHERE ARTICULO_ = ? AND ALMACEN_ = ?");
  auto insertar = crudo.Preparar("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES (?, ?, 0)");
  auto sumar = crudo.Preparar("UPDATE ARTALMACEN SET STOCK = STOCK - ?, SINCRONIZADO_ARTALM = 'N' WHERE ARTICULO_ = ? "
                              "AND ALMACEN_ = ?");
  auto marcar = crudo.Preparar("UPDATE ENTRADAALMACEN SET STOCK = 'S' WHERE NUMEROENTRADA_ = ? AND SERIE_ = ? AND "
                               "TIPO_ = ?");
  const std::vector<std::string> k = {std::to_string(kNotaStock), "1", "10"};
  for (auto _ : state) {
    state.PauseTiming();
    SinFilasDeAlmacen(c);
    state.ResumeTiming();
    Firebird::ITransaction* tra = crudo.Iniciar();
    existe->Ejecutar(tra, k);
    for (int i = 0; i < kLineasStock; ++i) {
      char codigo[16];
      std::snprintf(codigo, sizeof codigo, "S%05d", i);
      if (fila->Ejecutar(tra, {codigo, "01"}) == 0) insertar->Escribir(tra, {codigo, "01"});
      sumar->Escribir(tra, {"-2", codigo, "01"});
    }
    marcar->Escribir(tra, k);
    crudo.Confirmar(tra);
  }
}

// Assembling an order from a proposal --------------------------------------------------

void BM_Servicio_Propuesta(benchmark::State& state) {
  TConexion c;
  std::uint64_t sentencias = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.t.StartTransaction();
    auto propuesta = std::make_unique<TPropuestaCompra>();
    propuesta->GetSerie().Datos().Serie = 1;
    propuesta->Datos().Numero = kPropuesta;
    propuesta->Consultar(c.query);
    TPedidoCompra pedido;
    state.ResumeTiming();
    const std::uint64_t antes = SentenciasEjecutadas();
    if (pedido.AnadirPropuesta(propuesta.get(), c.query) != 1 || pedido.Lineas().GetCount() != kLineasPropuesta)
      state.SkipWithError("not assembled");
    sentencias += SentenciasEjecutadas() - antes;
    state.PauseTiming();
    c.t.Rollback();
    state.ResumeTiming();
  }
  gSentencias["Propuesta"] =
      static_cast<double>(sentencias) / static_cast<double>(state.iterations() * kLineasPropuesta);
}

void BM_Crudo_Propuesta(benchmark::State& state) {
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  const std::string linea = " WHERE TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ? AND NUM_LIN = ?";
  auto serie = crudo.Preparar("SELECT * FROM SERIE WHERE SERIE_ = ?");
  auto numeros = crudo.Preparar("SELECT NUMEROENTRADA_ FROM ENTRADAALMACEN WHERE TIPO_ = 9 AND SERIE_ = ? AND "
                                "NUMEROENTRADA_ >= ? ORDER BY NUMEROENTRADA_");
  auto imagen = crudo.Preparar("SELECT LSIMG FROM LINEAENTRADA" + linea);
  auto fila = crudo.Preparar("SELECT * FROM LINEAENTRADA L LEFT JOIN VAL_PROP_LIN_ENT V ON L.TIPO_ = V.TIPO_ AND "
                             "L.SERIE_ = V.SERIE_ AND L.NUMERO_ = V.NUMERO_ AND L.NUM_LIN = V.NUM_LIN WHERE "
                             "L.TIPO_ = ? AND L.SERIE_ = ? AND L.NUMERO_ = ? AND L.NUM_LIN = ?");
  const std::string mitad = " R JOIN LINEAENTRADA L ON L.TIPO_ = R.TIPO_ AND L.SERIE_ = R.SERIE_ AND L.NUMERO_ = "
                            "R.NUMERO_ AND L.NUM_LIN = R.NUM_LIN WHERE TIPO_REF = ? AND SERIE_REF = ? AND "
                            "NUMERO_REF = ? AND NUM_LIN_REF = ?";
  auto referencias = crudo.Preparar("SELECT R.ES, R.NUM_LIN FROM REFERENCIASENTRADA" + mitad +
                                    " UNION ALL SELECT R.ES, R.NUM_LIN FROM REFERENCIASSALIDA" +
                                    mitad.substr(0, mitad.find(" JOIN")) + " JOIN LINEASALIDA L" +
                                    mitad.substr(mitad.find(" ON")));
  auto propiedades = crudo.Preparar("SELECT * FROM ART_PROP AP JOIN PROPIEDAD P ON P.PROPIEDAD_ = AP.PROPIEDAD_ "
                                    "WHERE AP.ARTICULO_ = ?");
  auto pedir = crudo.Preparar("UPDATE LINEAENTRADA SET CANT_PEDIDA = CANT_PEDIDA + ?" + linea);
  auto referencia = crudo.Preparar("INSERT INTO REFERENCIASENTRADA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, "
                                   "TIPO_, SERIE_, NUMERO_, NUM_LIN, ES, ES_REF) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'E', 'E')");
  const std::string p = std::to_string(kPropuesta);
  for (auto _ : state) {
    Firebird::ITransaction* tra = crudo.Iniciar();
    serie->Ejecutar(tra, {"1"});
    numeros->Ejecutar(tra, {"1", "1"});
    for (int i = 0; i < kLineasPropuesta; ++i) {
      const std::string l = std::to_string(i);
      char articulo[16];
      std::snprintf(articulo, sizeof articulo, "C%05d", i);
      imagen->Ejecutar(tra, {"8", "1", p, l});
      fila->Ejecutar(tra, {"8", "1", p, l});
      referencias->Ejecutar(tra, {"8", "1", p, l, "8", "1", p, l});
      propiedades->Ejecutar(tra, {articulo});
      pedir->Escribir(tra, {"2", "8", "1", p, l});
      referencia->Escribir(tra, {"8", "1", p, l, "9", "1", "1", l});
      referencia->Escribir(tra, {"9", "1", "1", l, "8", "1", p, l});
    }
    state.PauseTiming();
    crudo.Deshacer(tra);
    state.ResumeTiming();
  }
}

// Totals -----------------------------------------------------------------------------------

std::unique_ptr<TAlbaranCompra> NotaEnMemoria() {
  auto n = std::make_unique<TAlbaranCompra>();
  n->GetProveedor().Datos().Cee = 'N';
  n->GetProveedor().Datos().TipoIva = 1;
  for (int i = 0; i < kLineasTotales; ++i) {
    auto l = std::make_unique<TLineaAlmacen>();
    n->VincularLinea(*l);
    l->Datos().Cantidad = 1 + i % 7;
    l->Datos().Precio = 3.1 + i * 0.013;
    l->Datos().Dto = i % 3;
    l->GetArticulo().GetIvaCompra().Datos().PorIva = 21;
    n->Lineas().Agregar(std::move(l));
  }
  n->Datos().PorDto = 2.5;
  n->Datos().Portes = 12;
  return n;
}

void BM_Servicio_Totales(benchmark::State& state) {
  auto n = NotaEnMemoria();
  TConexion c;
  for (auto _ : state) {
    n->CalcularTotales(c.query);
    benchmark::DoNotOptimize(n->Datos().ImporteTotal);
  }
}

// The same formulas, round-to-nearest, r(x) in plain double.
void BM_Plano_Totales(benchmark::State& state) {
  const auto n = NotaEnMemoria();
  const auto r = [](double x) { return std::trunc(x / 0.01 + (x >= 0 ? 0.5 : -0.5)) * 0.01; };
  for (auto _ : state) {
    double base = 0, iva = 0;
    for (int i = 0; i < n->Lineas().GetCount(); ++i) {
      const TDatosLineaAlmacen& l = n->Lineas().GetItem(i).Datos();
      const double bruto = l.Cantidad * l.Precio;
      const double dto = bruto * l.Dto / 100;
      const double linea = bruto - dto;
      base += r(linea);
      iva += r(linea * 21 / 100);
    }
    double sub = base, dto = sub * 2.5 / 100;
    sub -= dto;
    base -= base * 2.5 / 100;
    iva -= iva * 2.5 / 100;
    base += 12;
    iva += 12 * 21.0 / 100;
    const double total = r(base) + r(iva) + r(sub) * 0;
    benchmark::DoNotOptimize(total);
  }
}

BENCHMARK(BM_Crudo_Cargar)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Servicio_Cargar)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Crudo_Stock)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_Servicio_Stock)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_Crudo_Propuesta)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Servicio_Propuesta)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Plano_Totales)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Servicio_Totales)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const int resultado = EjecutarBancos(argc, argv, "bench_compras", {"Crudo", "Plano"}, [] { Entorno(); });
  if (resultado != 0) return resultado;
  std::printf("statements per line, Cargar: %.3f\n", gSentencias["Cargar"]);
  std::printf("statements per line, Stock: %.3f\n", gSentencias["Stock"]);
  std::printf("statements per line, Propuesta: %.3f\n", gSentencias["Propuesta"]);
  TConexion c;
  MemoriaTrasCienVeces("load", [&c] {
    c.t.StartTransaction();
    Cargada(c, kNotaCarga);
    c.t.Commit();
  });
  return 0;
}
