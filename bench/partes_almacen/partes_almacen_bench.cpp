// Stock counts and warehouse transfers beside their raw SQL, each step running the
// service's call and then its baseline so that both meet the same load:
//
//   Consultar        the load of a stored count of 2,000 lines (half of them a
//                    two-value breakdown, one in ten a pack of two components),
//                    beside the same reads through Firebird's API (TConexionCruda):
//                    both joined selects, and per line the pack check, the
//                    article's properties on each side, a breakdown's stock rows
//                    and a pack's article and components; 50 loads, with the
//                    private memory after each;
//   ActualizarStock  of a stored transfer of the same 2,000 lines, and of the
//                    count, locked and loaded beforehand, beside the raw updates of
//                    the same stock rows and of STOCK (a count also recalculates
//                    each breakdown article's row); both sides roll back untimed.
//                    The service also reads once which ARTALMACEN rows the lines'
//                    articles have, which its baseline does not.
//
// Each reports, per 1,000 lines, its time and its baseline's, their ratio and the
// statements of each.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR): bench/support/tres_pasadas.sh runs it three times.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/pack.h"
#include "business/documents/parte_transferencia.h"
#include "platform/db/ibx.h"
#include "tests/support/company_database.h"

namespace {

constexpr const char* kEmpresa = "PARTES";
constexpr int kLineas = 2000;
constexpr int kSerie = 5;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_partes_almacen", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa,
               {"INSERT INTO SERIE (SERIE_, SIGPARTEINVENTARIO, SIGPARTETRANSFERENCIA) VALUES (5, 1, 1)",
                "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Origen')",
                "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('02', 'Destino')",
                "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color')",
                "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')",
                "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) "
                "SELECT A, A, 'UD' FROM (SELECT 'SIMPLE' AS A FROM RDB$DATABASE UNION ALL SELECT 'CAMISA' FROM "
                "RDB$DATABASE UNION ALL SELECT 'PACK1' FROM RDB$DATABASE UNION ALL SELECT 'COMP2' FROM RDB$DATABASE "
                "UNION ALL SELECT 'COMP5' FROM RDB$DATABASE) T",
                "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PACK1', 'Pack')",
                "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PACK1', 'COMP2', 2)",
                "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PACK1', 'COMP5', 5)",
                "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'COLOR')",
                "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'TALLA')",
                "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 1)",
                "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 2)",
                "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) SELECT ARTICULO_, ALMACEN_, 1000000 FROM "
                "ARTICULO CROSS JOIN ALMACEN",
                "INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) SELECT ARTICULO_, DESGLOSE_, "
                "ALMACEN_, 1000000 FROM DESGLOSE CROSS JOIN ALMACEN"});
  });
  return banco;
}

struct TConexion : TConexionEmpresa {
  TConexion() : TConexionEmpresa(Entorno()) {}
};

// Line i: a pack every tenth, else breakdown 1 or 2 of CAMISA every other, else SIMPLE.
std::string ArticuloLinea(int i) { return i % 10 == 9 ? "PACK1" : i % 2 == 1 ? "CAMISA" : "SIMPLE"; }
int DesgloseLinea(int i) { return ArticuloLinea(i) == "CAMISA" ? 1 + (i / 2) % 2 : 0; }

// The stored count and transfer of number 1 in series 5, written once.
void Documentos() {
  static const bool hechos = [] {
    TConexion c;
    c.t.StartTransaction();
    TPack pack;
    pack.SetArticulo("PACK1");
    pack.Consultar(c.query);
    for (bool transferencia : {false, true}) {
      std::unique_ptr<TParteInventario> p;
      if (transferencia) {
        auto t = std::make_unique<TParteTransferencia>();
        t->GetAlmacenDestino().Datos().Almacen = "02";
        p = std::move(t);
      } else {
        p = std::make_unique<TParteInventario>();
      }
      p->GetSerie().Datos().Serie = kSerie;
      p->GetAlmacen().Datos().Almacen = "01";
      for (int i = 0; i < kLineas; ++i) {
        TLineaTransferencia& l = p->Lineas().Agregar(std::make_unique<TLineaTransferencia>());
        p->EnlazarLinea(l);
        l.GetArticulo().Datos().Articulo = ArticuloLinea(i);
        l.GetAlmacenOrigen().Datos().Almacen = "01";
        l.GetAlmacenDestino().Datos().Almacen = transferencia ? "02" : "01";
        l.Datos().StockInicial = 10;
        l.Datos().Cantidad = 1 + i % 5;
        l.Datos().Precio = 3.5;
        if (ArticuloLinea(i) == "PACK1") {
          auto kit = std::make_unique<TPack>();
          kit->Copiar(pack);
          l.SetKit(std::move(kit));
        }
        if (const int numero = DesgloseLinea(i); numero > 0)
          l.GetArticulo().GetDesgloses().Agregar(DesgloseColorTalla(numero));
      }
      // Stored with their amounts, as a client's save stores them.
      p->CalcularTotales(c.query);
      p->Insertar(c.sql);
    }
    c.t.Commit();
    return true;
  }();
  (void)hechos;
}

template <class P>
std::unique_ptr<P> Clave() {
  auto p = std::make_unique<P>();
  p->GetSerie().Datos().Serie = kSerie;
  p->Datos().Numero = 1;
  return p;
}

// Runs `paso` on every iteration, then reports per 1,000 lines.
void Medir(benchmark::State& state, const char* nombre, const std::function<void(TMedidaIntercalada&)>& paso) {
  MedirIntercalado(state, nombre, kLineas / 1000.0, "1,000 lines", paso);
}

// Loading -------------------------------------------------------------------------------------

// The joined select with "?" in place of its named parameters (numero, serie, tipo).
std::string Cruda(TLado lado) {
  std::string sql = TParteInventario::SqlLineas(lado);
  for (const char* nombre : {":NUMERO_", ":SERIE_", ":TIPO_"}) sql.replace(sql.find(nombre), std::string(nombre).size(), "?");
  return sql;
}

// The reads of a load through the API: the header, both joined selects, and per
// line the pack check, the article's properties on each side, a breakdown's stock
// rows and a pack's article and components. Returns the statements run.
int ConsultarCrudo(TConexionCruda& crudo, benchmark::State& state) {
  auto& cabecera = crudo.Preparada("SELECT * FROM PARTEALMACEN WHERE TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ?");
  auto& salida = crudo.Preparada(Cruda(TLado::Venta));
  auto& entrada = crudo.Preparada(Cruda(TLado::Compra));
  auto& esPack = crudo.Preparada("SELECT PACK_ FROM PACK WHERE PACK_ = ?");
  auto& propiedades = crudo.Preparada(
      "SELECT P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, P.VALORESVARIABLES FROM ARTICULO A JOIN ART_PROP AP ON "
      "A.ARTICULO_=AP.ARTICULO_ JOIN PROPIEDAD P ON AP.PROPIEDAD_=P.PROPIEDAD_ WHERE AP.ARTICULO_ = ? ORDER BY "
      "P.PROPIEDAD_");
  auto& stock = crudo.Preparada("SELECT almacen_, stock, exmin, exmax FROM DESG_ALMACEN WHERE articulo_=? AND desglose_=?");
  auto& articulo = crudo.Preparada("SELECT * FROM ARTICULO WHERE ARTICULO_ = ?");
  auto& componentes = crudo.Preparada(
      "SELECT P.PACK_, P.NOMBRE, AP.ARTICULO_, AP.FACTOR, A.* FROM PACK P LEFT OUTER JOIN ARTPACK AP ON "
      "P.PACK_=AP.PACK_ LEFT OUTER JOIN ARTICULO A ON A.ARTICULO_=AP.ARTICULO_ WHERE P.PACK_ = ?");
  const auto columnas = [](const TConexionCruda::TSentencia& s) {
    return std::vector<int>{s.Columna("NUM_LIN"), s.Columna("ARTICULO_"), s.Columna("DESGLOSE_")};
  };
  const std::vector<std::string> clave = {"1", std::to_string(kSerie), "21"};
  int sentencias = 0;
  Firebird::ITransaction* tra = crudo.IniciarLectura();
  cabecera.Ejecutar(tra, {clave[2], clave[1], clave[0]});
  std::vector<std::vector<std::string>> filas(3);
  salida.Ejecutar(tra, clave, columnas(salida), filas);
  sentencias += 2;
  std::string anterior;
  int lineas = 0;
  for (std::size_t i = 0; i < filas[0].size(); ++i) {
    if (filas[0][i] == anterior) continue;
    anterior = filas[0][i];
    ++lineas;
    const std::string& codigo = filas[1][i];
    const bool conPack = esPack.Ejecutar(tra, {codigo}) > 0;
    propiedades.Ejecutar(tra, {codigo});
    sentencias += 2;
    if (!filas[2][i].empty() && filas[2][i] != "0") {
      stock.Ejecutar(tra, {codigo, filas[2][i]});
      ++sentencias;
    }
    if (conPack) {
      articulo.Ejecutar(tra, {codigo});
      componentes.Ejecutar(tra, {codigo});
      sentencias += 2;
    }
  }
  std::vector<std::vector<std::string>> entrantes(3);
  entrada.Ejecutar(tra, clave, columnas(entrada), entrantes);
  ++sentencias;
  anterior.clear();
  for (std::size_t i = 0; i < entrantes[0].size(); ++i) {
    if (entrantes[0][i] == anterior) continue;
    anterior = entrantes[0][i];
    propiedades.Ejecutar(tra, {entrantes[1][i]});
    ++sentencias;
  }
  crudo.Confirmar(tra);
  if (lineas != kLineas) state.SkipWithError("raw: not loaded");
  return sentencias;
}

void BM_Consultar(benchmark::State& state) {
  Documentos();
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  Medir(state, "Consultar of a 2,000-line count", [&](TMedidaIntercalada& medida) {
    c.t.StartTransaction();
    auto p = Clave<TParteInventario>();
    medida.Servicio([&] {
      if (p->Consultar(c.query) != 1 || p->Lineas().GetCount() != kLineas) state.SkipWithError("not loaded");
    });
    c.t.Commit();
    medida.Base([&] { return ConsultarCrudo(crudo, state); });
  });
}

// Booking -------------------------------------------------------------------------------------

// The raw updates of a booking: STOCK switched, then per line the article's row out
// of the origin and into the destination, a breakdown's rows the same, a pack's
// components by their factors; a count recalculates each breakdown article's row.
// Runs in `tra`; returns the statements run.
int ReservarCrudo(TConexionCruda& crudo, Firebird::ITransaction* tra, bool transferencia) {
  const std::string tipo = transferencia ? "20" : "21";
  auto& estado = crudo.Preparada("UPDATE PARTEALMACEN SET STOCK = ? WHERE TIPO_ = ? AND SERIE_ = ? AND NUMERO_ = ?");
  auto& articulo = crudo.Preparada(
      "UPDATE ARTALMACEN SET stock = stock - ?, sincronizado_artalm = 'N' WHERE almacen_ = ? AND articulo_ = ?");
  auto& desglose = crudo.Preparada(
      "UPDATE DESG_ALMACEN SET stock = stock - ? WHERE almacen_ = ? AND articulo_ = ? AND desglose_ = ?");
  auto& recalcular = crudo.Preparada(
      "UPDATE ARTALMACEN SET stock = (SELECT SUM(stock) FROM DESG_ALMACEN WHERE articulo_ = ? AND almacen_ = ?) "
      "WHERE articulo_ = ? AND almacen_ = ?");
  const std::string destino = transferencia ? "02" : "01";
  estado.Escribir(tra, {"S", tipo, std::to_string(kSerie), "1"});
  int sentencias = 1;
  for (int i = 0; i < kLineas; ++i) {
    const std::string codigo = ArticuloLinea(i);
    const double c = 1 + i % 5;
    const double fuera = transferencia ? c : 10;
    for (const auto& [almacen, q] : {std::pair{std::string("01"), fuera}, std::pair{destino, -c}}) {
      articulo.Escribir(tra, {std::to_string(q), almacen, codigo});
      ++sentencias;
      if (codigo == "PACK1") {
        for (const auto& [componente, factor] : {std::pair{"COMP2", 2.0}, std::pair{"COMP5", 5.0}})
          articulo.Escribir(tra, {std::to_string(transferencia ? q * factor : q), almacen, componente});
        sentencias += 2;
      }
      if (const int numero = DesgloseLinea(i); numero > 0) {
        desglose.Escribir(tra, {std::to_string(q), almacen, codigo, std::to_string(numero)});
        ++sentencias;
      }
    }
    if (!transferencia && DesgloseLinea(i) > 0) {
      recalcular.Escribir(tra, {codigo, destino, codigo, destino});
      ++sentencias;
    }
  }
  return sentencias;
}

// ActualizarStock of the stored document, locked and loaded beforehand, beside the
// raw updates; both sides' writes are rolled back after being timed.
template <class P>
void Reservar(benchmark::State& state, const char* nombre) {
  Documentos();
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  const bool transferencia = std::is_same_v<P, TParteTransferencia>;
  Medir(state, nombre, [&](TMedidaIntercalada& medida) {
    c.t.StartTransaction();
    auto p = Clave<P>();
    if (p->Bloquear(c.query) != 1 || p->Datos().Stock) state.SkipWithError("not stored unbooked");
    medida.Servicio([&] { p->ActualizarStock(c.sql); });
    if (!p->Datos().Stock) state.SkipWithError("not booked");
    c.t.Rollback();
    Firebird::ITransaction* tra = crudo.Iniciar();
    medida.Base([&] { return ReservarCrudo(crudo, tra, transferencia); });
    crudo.Deshacer(tra);
  });
}

void BM_ReservarTraspaso(benchmark::State& state) {
  Reservar<TParteTransferencia>(state, "ActualizarStock of a 2,000-line transfer");
}
void BM_ReservarInventario(benchmark::State& state) {
  Reservar<TParteInventario>(state, "ActualizarStock of a 2,000-line count");
}

// 50 loads: the service's private memory after each is in the report.
BENCHMARK(BM_Consultar)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_ReservarTraspaso)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReservarInventario)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_partes_almacen", {}, [] {
    Entorno();
    Documentos();
  });
}
