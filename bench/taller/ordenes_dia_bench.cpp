// The repair orders of one day (GetOrdenesReparacionJSON) as a client posts it
// over HTTP, beside the SQL of the same loads through Firebird's OO API:
//   the service  five days of 200 orders each, asked day after day (the day
//                changes on every call); each order of one of 20 customers
//                (half through a sub-account) with its vehicle, state, seller,
//                warehouse, payment form and signature, an advance with two
//                movements, and 3 jobs of 5 lines of each kind (raw materials, of
//                an article with a stored breakdown or of a plain one; labour;
//                machinery; other items): 60 lines an order;
//   the SQL      on one open attachment, in a read-only transaction per call:
//                the day's keys, then the headers, jobs, raw materials with their
//                property values, the three cost tables with their masters and
//                the advances of the day's orders (their numbers bound as one IN
//                list), the advances' movements, and the customers, vehicles and
//                articles the day names (by their codes), one statement each,
//                every row fetched and its texts decoded; no JSON.
// Each step runs one call of each, one right after the other. The program prints
// their times and ratio, the statements of each per call (the service's are the
// same for every day: per slice of 64 orders, one statement per table and what
// the slice names read once per distinct code, never more with the orders, jobs
// or lines; printed beside those of a day of 64 orders) and the process's
// private memory after the first call, every tenth and the last. Each step then
// runs the call once more beside its own statements replayed alone (each day's
// captured from one call of that day, replayed on attachments that stay open;
// bench/support/sentencias_capturadas.h).
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "bench/support/sentencias_capturadas.h"
#include "platform/db/ib_statement.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "ORDENESDIA";
constexpr int kDias = 5;
constexpr int kOrdenes = 200;
constexpr int kUnTramo = 64;  // the orders of the extra day, 2030-03-10
constexpr int kLineasPorOrden = 3 * 4 * 5;

// A two-pixel PNG, the orders' signature.
constexpr const char* kFirma =
    "X'89504E470D0A1A0A0000000D4948445200000002000000010800000000D14920560000000B49444154789C6360F80F000102010042BEBC680"
    "000000049454E44AE426082'";

// Order 2/`numero` (:N) of customer 7000 + MOD(:N, 20) on day :D of March 2030,
// its advance (due date :N) and its jobs 801 to 803 with five lines of each kind.
std::string OrdenesDelDia(int dia, int ordenes, int primero) {
  const std::string n = std::to_string(primero);
  return "EXECUTE BLOCK AS DECLARE N INTEGER = " + n + "; DECLARE T INTEGER; DECLARE L INTEGER; "
         "DECLARE C INTEGER; DECLARE F TIMESTAMP = TIMESTAMP '2030-03-" + (dia < 10 ? "0" : "") + std::to_string(dia) +
         " 09:00:00'; BEGIN WHILE (N < " + std::to_string(primero + ordenes) + ") DO BEGIN "
         "C = 7000 + MOD(N, 20); "
         "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, SUBCUENTA, FECHA, ALMACENDESTINO_, NUMLINEAS, "
         "REFERENCIA, VENDEDOR_, FORMAPAGO_, COSTETOTAL, VENTATOTAL, BASE, TOTALIVA, STOCK, FINALIZADA, MATRICULA_, "
         "ANTICIPO, ANTICIPOTOTAL, ESTADO_, TIMEUPDATE, OR_FIRMA, OR_FECHAFIRMA) VALUES (24, 2, :N, :C, "
         "IIF(MOD(:C, 2) = 0, 1, NULL), :F, 'B1', 3, 'Cita ' || :N, '02', 1, 300, 900, 750, 150, 'N', 'N', "
         "'B-' || :C, 50, 50, 'BEN', :F, " + kFirma + ", :F); "
         "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, TIPOPAGO, VENDEDOR_) VALUES (:N, 'A', "
         ":F, 'Anticipo', 50, 'CH', '02'); "
         "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (:N, :C, 2, "
         ":N, 24, 1); "
         "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, SUBTIPO) VALUES "
         "(:N, 1, :F, 'C', 'Anticipo', 50, 0, 'A'); "
         "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, SUBTIPO) VALUES "
         "(:N, 2, :F, 'C', 'Anticipo', 0, 50, 'A'); "
         "T = 801; WHILE (T <= 803) DO BEGIN "
         "INSERT INTO ORDEN_TRABAJO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, COSTETOTAL, VENTATOTAL, OBSERVACIONES) "
         "VALUES (24, 2, :N, :T, :T - 800, 100, 300, 'Trabajo'); "
         "L = 1; WHILE (L <= 5) DO BEGIN "
         "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, ALMACEN_, CONCEPTO, "
         "CANTIDAD, PRECIO, PRECIOCOSTE, BASE, IVA, IMPORTEIVA, IMPORTETOTAL, TRABAJO_, FECHA_CONSUMO, PRECIOVENTA, "
         "TOTALVENTA, FACTURABLE) VALUES (24, 2, :N, :T * 1000 + :L, IIF(MOD(:L, 2) = 1, 'BRUEDA', 'BFILTRO'), 'UD', "
         "21, 'B1', 'Pieza', :L, 10, 10, 20, 21, 4.2, 10, :T, :F, 20, 24.2, 'S'); "
         "IF (MOD(L, 2) = 1) THEN INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, "
         "DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN) VALUES (24, 2, :N, :T * 1000 + :L, 'BMEDIDA', 1, 'BRUEDA', 'R16', "
         "'R 16'); "
         "INSERT INTO ORDEN_TRABAJO_MO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, VENDEDOR_, CANTIDAD, COSTEUD, "
         "COSTETOTAL, MAG_OPERARIO, FECHA_CONSUMO, VENTAUD, VENTATOTAL, FACTURABLE, BASE, IVA_, IVA, IMPORTEIVA) VALUES "
         "(24, 2, :N, :T, :T * 1000 + :L, '02', 1.5, 18.5, 27.75, 1, :F, 40, 72.6, 'S', 60, 21, 21, 12.6); "
         "INSERT INTO ORDEN_TRABAJO_MAQ (TIPO_, SERIE_, NUMERO_, TRABAJO_, MAQUINA_, NUMLIN, CANTIDAD, COSTEUD, "
         "COSTETOTAL, VENTAUD, VENTATOTAL, FECHA_CONSUMO, FACTURABLE, BASE, IVA_, IVA, IMPORTEIVA) VALUES (24, 2, :N, "
         ":T, 'BMAQ', :T * 1000 + :L, 1, 12.5, 12.5, 30, 36.3, :F, 'S', 30, 21, 21, 6.3); "
         "INSERT INTO ORDEN_TRABAJO_OT (TIPO_, SERIE_, NUMERO_, TRABAJO_, ITEMPROCESOVARIOS_, NUMLIN, CANTIDAD, "
         "COSTEUD, COSTETOTAL, FECHA_CONSUMO, VENTATOTAL, VENTAUD, FACTURABLE, BASE, IVA_, IVA, IMPORTEIVA) VALUES "
         "(24, 2, :N, :T, 'BITEM', :T * 1000 + :L, 4, 1.5, 6, :F, 14.52, 3, 'N', 12, 21, 21, 2.52); "
         "L = L + 1; END T = T + 1; END N = N + 1; END END";
}

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_ordenes_dia", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {
        "INSERT INTO IVA (IVA_, IVA, REC) VALUES (21, 21, 5.2)",
        "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('B1', 'Taller')",
        "INSERT INTO ORDEN_REPARACION_ESTADO (ESTADO_, DESCRIPCION, COLOR, COLOR_FUENTE) VALUES ('BEN', 'En curso', "
        "255, 0)",
        "INSERT INTO MAQUINA (MAQUINA_, DESCRIPCION, COSTE, MAGNITUD_, TARIFA) VALUES ('BMAQ', 'Elevador', 12.5, 'HR', "
        "30)",
        "INSERT INTO ITEMPROCESOVARIOS (ITEMPROCESOVARIOS_, DESCRIPCION, COSTE, TARIFA) VALUES ('BITEM', 'Residuos', "
        "1.5, 3)",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_, AFECTA_STOCK) VALUES ('BMO', 'Mano de "
        "obra', 'HR', 21, 21, 'N')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_, AFECTA_STOCK) VALUES ('BFILTRO', "
        "'Filtro', 'UD', 21, 21, 'S')",
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_, AFECTA_STOCK) VALUES ('BRUEDA', "
        "'Rueda', 'UD', 21, 21, 'S')",
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('BMEDIDA', 'Medida')",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('BMEDIDA', 'R16', 'R 16', 1)",
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('BRUEDA', 'BMEDIDA')",
        "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('BRUEDA', 1)",
        "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('BRUEDA', 1, 'BMEDIDA', 'R16')",
        "INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('BRUEDA', 1, 'B1', 40)",
        "EXECUTE BLOCK AS DECLARE T INTEGER = 801; BEGIN WHILE (T <= 803) DO BEGIN INSERT INTO TRABAJO_REPARACION "
        "(TRABAJO_, DESCRIPCION, ARTICULO_, ACTIVO) VALUES (:T, 'Trabajo ' || :T, 'BMO', 'S'); T = T + 1; END END",
        "EXECUTE BLOCK AS DECLARE C INTEGER = 7000; BEGIN WHILE (C < 7020) DO BEGIN "
        "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (:C, 'Cliente ' || :C); "
        "IF (MOD(C, 2) = 0) THEN INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (:C, 1, 'Flota'); "
        "INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO, MODELO) VALUES ('B-' || :C, :C, "
        "IIF(MOD(:C, 2) = 0, 1, NULL), 'Furgoneta'); C = C + 1; END END",
    });
    for (int d = 1; d <= kDias; ++d) e.Ejecutar(empresa, {OrdenesDelDia(d, kOrdenes, 100000 * d)});
    e.Ejecutar(empresa, {OrdenesDelDia(10, kUnTramo, 1000000)});
  });
  return banco;
}

std::string Fecha(int dia) { return std::string("2030-03-") + (dia < 10 ? "0" : "") + std::to_string(dia); }

json Entradas(int dia) { return {0, 999999, "", Fecha(dia) + " 00:00:00.000", "", "S"}; }

// The day's orders as the service selects them (its key statement).
constexpr const char* kDia =
    "SELECT OREP.TIPO_, OREP.SERIE_, OREP.NUMERO_, OREP.CLIENTE_, OREP.MATRICULA_ FROM ORDEN_REPARACION OREP "
    "LEFT JOIN CLIENTE C ON C.CLIENTE_ = OREP.CLIENTE_ WHERE OREP.TIPO_ = 24 AND C.CLIENTE_ >= ? AND "
    "C.CLIENTE_ <= ? AND CAST(OREP.FECHA AS DATE) = ?";

// The distinct values of `valores`, in order.
std::vector<std::string> Distintos(std::vector<std::string> valores) {
  std::sort(valores.begin(), valores.end());
  valores.erase(std::unique(valores.begin(), valores.end()), valores.end());
  return valores;
}

// The raw loads of a day: its keys, then each table's rows of the day's orders
// (series 2, numbers bound as one IN list, as the service binds its keys), the
// advances' movements by their due dates, and the customers, vehicles and
// articles named, by their codes; the statements run and, in `lineas`, the lines
// read (and each statement's time in ms in `tiempos` when given).
int SqlDelDia(TConexionCruda& c, int dia, int& lineas, std::vector<double>* tiempos = nullptr) {
  Firebird::ITransaction* tra = c.IniciarLectura();
  int sentencias = 0;
  // Runs `sql`, keeping the values of the columns named `columnas` in `valores`.
  const auto ejecutar = [&](const std::string& sql, const std::vector<std::string>& parametros,
                            const std::vector<std::string>& columnas, std::vector<std::vector<std::string>>& valores) {
    TConexionCruda::TSentencia& sentencia = c.Preparada(sql);
    std::vector<int> indices;
    for (const std::string& columna : columnas) indices.push_back(sentencia.Columna(columna));
    const auto t0 = std::chrono::steady_clock::now();
    const int filas = sentencia.Ejecutar(tra, parametros, indices, valores);
    if (tiempos != nullptr)
      tiempos->push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    ++sentencias;
    return filas;
  };
  std::vector<std::vector<std::string>> dia_;
  ejecutar(kDia, {"0", "999999", Fecha(dia)}, {"NUMERO_", "CLIENTE_", "MATRICULA_"}, dia_);
  const std::vector<std::string>& numeros = dia_[0];
  const std::string en = " IN (" + TConexionCruda::Marcas(numeros.size()) + ")";
  const auto deLasOrdenes = [&](const char* alias, const char* numero = "NUMERO_") {
    return std::string(" WHERE ") + alias + ".TIPO_ = 24 AND " + alias + ".SERIE_ = 2 AND " + alias + "." + numero +
           en + " ";
  };
  std::vector<std::vector<std::string>> nada, deTrabajos, deLineas, vencimientos;
  ejecutar("SELECT H.* FROM ORDEN_REPARACION H" + deLasOrdenes("H"), numeros, {}, nada);
  ejecutar("SELECT TOR.*, T.DESCRIPCION, T.ARTICULO_, T.ACTIVO FROM ORDEN_TRABAJO TOR LEFT JOIN TRABAJO_REPARACION T "
           "ON TOR.TRABAJO_ = T.TRABAJO_" + deLasOrdenes("TOR") + "ORDER BY TOR.NUMERO_, TOR.NUMLIN",
           numeros, {"ARTICULO_"}, deTrabajos);
  lineas = ejecutar("SELECT L.*, V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN, A.* FROM LINEASALIDA L LEFT JOIN "
                    "VAL_PROP_LIN_SAL V ON L.TIPO_ = V.TIPO_ AND L.SERIE_ = V.SERIE_ AND L.NUMERO_ = V.NUMERO_ AND "
                    "L.NUM_LIN = V.NUM_LIN LEFT JOIN ALMACEN A ON A.ALMACEN_ = L.ALMACEN_" + deLasOrdenes("L") +
                        "ORDER BY L.NUMERO_, L.NUM_LIN",
                    numeros, {"ARTICULO_"}, deLineas);
  for (const char* coste :
       {"SELECT * FROM ORDEN_TRABAJO_MO T LEFT JOIN VENDEDOR V ON T.VENDEDOR_ = V.VENDEDOR_",
        "SELECT * FROM ORDEN_TRABAJO_MAQ T LEFT JOIN MAQUINA Q ON T.MAQUINA_ = Q.MAQUINA_ LEFT JOIN MAGNITUD M ON "
        "Q.MAGNITUD_ = M.MAGNITUD_",
        "SELECT * FROM ORDEN_TRABAJO_OT T LEFT JOIN ITEMPROCESOVARIOS I ON T.ITEMPROCESOVARIOS_ = "
        "I.ITEMPROCESOVARIOS_ LEFT JOIN MAGNITUD M ON I.MAGNITUD_ = M.MAGNITUD_"})
    lineas += ejecutar(std::string(coste) + deLasOrdenes("T") + "ORDER BY T.NUMERO_, T.TRABAJO_, T.NUMLIN", numeros, {}, nada);
  ejecutar("SELECT V.*, VA.* FROM VENCIMIENTO V JOIN VTOANTICOBRO VA ON V.VENCIMIENTO_ = VA.VENCIMIENTO_" +
               deLasOrdenes("VA", "NUMEROSALIDA_"),
           numeros, {"VENCIMIENTO_"}, vencimientos);
  ejecutar("SELECT M.* FROM MOVIMIENTOCARTERA M WHERE M.VENCIMIENTO_ IN (" +
               TConexionCruda::Marcas(vencimientos[0].size()) + ") ORDER BY M.VENCIMIENTO_, M.NUMERO",
           vencimientos[0], {}, nada);
  const std::vector<std::string> clientes = Distintos(dia_[1]), matriculas = Distintos(dia_[2]);
  ejecutar("SELECT * FROM CLIENTE WHERE CLIENTE_ IN (" + TConexionCruda::Marcas(clientes.size()) + ")", clientes, {},
           nada);
  ejecutar("SELECT * FROM AUTOMOVIL WHERE MATRICULA_ IN (" + TConexionCruda::Marcas(matriculas.size()) + ")",
           matriculas, {}, nada);
  std::vector<std::string> codigos = deTrabajos[0];
  codigos.insert(codigos.end(), deLineas[0].begin(), deLineas[0].end());
  codigos = Distintos(std::move(codigos));
  ejecutar("SELECT * FROM ARTICULO WHERE ARTICULO_ IN (" + TConexionCruda::Marcas(codigos.size()) + ")", codigos, {},
           nada);
  c.Confirmar(tra);
  return sentencias;
}

// The orders and lines of an answer.
std::pair<std::size_t, int> Contar(const json& lista) {
  int lineas = 0;
  for (const json& orden : lista)
    for (const json& trabajo : orden.value("ordenes_trabajo", json::array()))
      for (const char* clave : {"lineas_materia_prima", "lineas_mano_obra", "lineas_maquinaria", "lineas_otros_items"})
        lineas += static_cast<int>(trabajo.value(clave, json::array()).size());
  return {lista.size(), lineas};
}

void BM_OrdenesDelDia(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  // The statements of a day of one slice and of one of four, and each day's
  // first answer, which later calls of that day must repeat.
  std::map<int, std::string> respuestas;
  const auto sentencias = [&](int dia, std::size_t ordenes) {
    const std::uint64_t antes = SentenciasEjecutadas();
    const std::string r = b.Llamar("GetOrdenesReparacionJSON", Entradas(dia));
    const std::uint64_t n = SentenciasEjecutadas() - antes;
    const json j = json::parse(r);
    const std::pair<std::size_t, int> esperado{ordenes, kLineasPorOrden * static_cast<int>(ordenes)};
    if (j.at("result").at(0) != "" || Contar(j.at("result").at(1)) != esperado)
      state.SkipWithError(r.substr(0, 200).c_str());
    if (dia <= kDias) respuestas[dia] = r;
    return n;
  };
  const std::uint64_t deUnTramo = sentencias(10, kUnTramo);
  std::printf("statements of GetOrdenesReparacionJSON: a day of 64 orders (one slice) %llu",
              static_cast<unsigned long long>(deUnTramo));
  for (int dia = 1; dia <= kDias; ++dia)
    std::printf(", of 200 (four slices) on day %d: %llu", dia,
                static_cast<unsigned long long>(sentencias(dia, kOrdenes)));
  std::printf("\n");
  for (int i = 0; i < b.Hilos(); ++i) b.Llamar("GetOrdenesReparacionJSON", Entradas(1 + i % kDias));
  std::vector<double> tiempos;
  int lineasSql = 0;
  SqlDelDia(conexion, 1, lineasSql);
  SqlDelDia(conexion, 1, lineasSql, &tiempos);
  std::printf("the SQL's statements on day 1 (ms):");
  for (const double t : tiempos) std::printf(" %.1f", t);
  std::printf("\n");

  std::map<int, TSentenciasCapturadas> propias;
  const std::uint64_t blobs = BlobsLeidos();
  for (int dia = 1; dia <= kDias; ++dia)
    propias[dia] = TSentenciasCapturadas::Capturar([&] { b.Llamar("GetOrdenesReparacionJSON", Entradas(dia)); });
  std::printf("blobs read per call: the service %.1f, its replay %.1f\n",
              static_cast<double>(BlobsLeidos() - blobs) / kDias, static_cast<double>(propias[1].Blobs()));
  TReproduccion reproduccion(b.Entorno().Servidor());
  TMedidaIntercalada medida, frenteAPropias;
  std::int64_t llamadas = 0;
  for (auto _ : state) {
    const int dia = 1 + static_cast<int>(llamadas++ % kDias);
    std::string r;
    medida.Servicio([&] { r = b.Llamar("GetOrdenesReparacionJSON", Entradas(dia)); });
    medida.Base([&] {
      int lineas = 0;
      const int n = SqlDelDia(conexion, dia, lineas);
      if (lineas != kOrdenes * kLineasPorOrden) state.SkipWithError("the SQL read other lines");
      return n;
    });
    if (r != respuestas[dia]) state.SkipWithError("the service's answer of a day changed");
    frenteAPropias.Servicio([&] { r = b.Llamar("GetOrdenesReparacionJSON", Entradas(dia)); });
    frenteAPropias.Base([&] { return reproduccion.Reproducir(propias[dia]); });
    if (r != respuestas[dia]) state.SkipWithError("the service's answer of a day changed");
  }
  const char* nombre = "GetOrdenesReparacionJSON of a day of 200 orders of 60 lines";
  medida.Informar(state, nombre, static_cast<double>(llamadas), "call");
  frenteAPropias.Informar(state, std::string(nombre) + " beside its own statements replayed",
                          static_cast<double>(llamadas), "call");
}

BENCHMARK(BM_OrdenesDelDia)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_ordenes_dia", {}, [] { Entorno(); });
}
