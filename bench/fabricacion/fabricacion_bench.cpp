// A production report beside its raw SQL, each step running the business call
// and then its baseline so that both meet the same load:
//
//   Consultar     the load of a stored report of 20 processes x 20 raw
//                 materials (every other one a two-value breakdown) and one
//                 finished product, beside the same reads through Firebird's API
//                 (TConexionCruda): the header, the products' and the steps'
//                 selects, per step its raw materials' joined select and its
//                 three cost-line selects, and per line the pack check, the
//                 article's properties and breakdowns, and a breakdown's stock
//                 rows; 1,000 loads, with the private memory after each;
//   ValidarStock  of that report, locked and loaded beforehand, beside the raw
//                 updates of the same ARTALMACEN and DESG_ALMACEN rows and of
//                 STOCK; both sides roll back untimed. The validation also
//                 stores the product's cost and rewrites the whole report, which
//                 its baseline does not.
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
#include <vector>

#include "bench/support/banco_servicio.h"
#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/production/parte_fabricacion.h"
#include "platform/db/ibx.h"
#include "tests/support/company_database.h"

namespace {

constexpr const char* kEmpresa = "FABRICA";
constexpr int kProcesos = 20;
constexpr int kPorProceso = 20;
constexpr int kLineas = kProcesos * kPorProceso;
constexpr int kSerie = 5;

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_fabricacion", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    e.Ejecutar(empresa, {"INSERT INTO SERIE (SERIE_, SIGPARTEFABRICACION) VALUES (5, 1)"});
    for (const std::string& sentencia : SentenciasFabricacion()) e.Ejecutar(empresa, {sentencia});
    e.Ejecutar(empresa,
               {"INSERT INTO PROCESOFABRICACION (PROCESOFABRICACION_, DESCRIPCION) "
                "SELECT FIRST 20 ROW_NUMBER() OVER (), 'Paso' FROM RDB$RELATIONS",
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

// Raw material i of a step: breakdown 1 or 2 of CAMISA every other one, else SIMPLE.
std::string ArticuloLinea(int i) { return i % 2 == 1 ? "CAMISA" : "SIMPLE"; }
int DesgloseLinea(int i) { return i % 2 == 1 ? 1 + (i / 2) % 2 : 0; }

std::unique_ptr<TParteFabricacion> Clave() {
  auto p = std::make_unique<TParteFabricacion>();
  p->GetSerie().Datos().Serie = kSerie;
  p->Datos().Numero = 1;
  return p;
}

// The stored report, written once.
void Parte() {
  static const bool hecho = [] {
    TConexion c;
    c.t.StartTransaction();
    auto p = Clave();
    p->GetAlmacen().Datos().Almacen = "01";
    p->GetAlmacenDestino().Datos().Almacen = "02";
    TLineaProductoTerminado& producto = p->NuevoProducto();
    producto.GetArticulo().Datos().Articulo = "PRODUCTO";
    producto.Datos().Cantidad = 10;
    producto.Datos().ImputacionCoste = 100;
    for (int n = 1; n <= kProcesos; ++n) {
      TProceso& proceso = p->NuevoProceso();
      proceso.SetProcesoFabricacion(n);
      for (int i = 0; i < kPorProceso; ++i) {
        TLineaMateriaPrima& l = proceso.NuevaLineaMateriaPrima();
        l.GetArticulo().Datos().Articulo = ArticuloLinea(i);
        l.Datos().Cantidad = 1 + i % 5;
        l.Datos().Precio = 3.5;
        if (const int numero = DesgloseLinea(i); numero > 0)
          l.GetArticulo().GetDesgloses().Agregar(DesgloseColorTalla(numero));
      }
    }
    p->Guardar(c.sql);
    c.t.Commit();
    return true;
  }();
  (void)hecho;
}

void Medir(benchmark::State& state, const char* nombre, const std::function<void(TMedidaIntercalada&)>& paso) {
  MedirIntercalado(state, nombre, kLineas / 1000.0, "1,000 lines", paso);
}

// Loading -------------------------------------------------------------------------------------

// The reads of a load through the API. Returns the statements run.
int ConsultarCrudo(TConexionCruda& crudo, benchmark::State& state) {
  const std::string serie = std::to_string(kSerie);
  auto& cabecera = crudo.Preparada("SELECT * FROM PARTEALMACEN WHERE SERIE_ = ? AND NUMERO_ = ? AND TIPO_ = 22");
  auto& productos = crudo.Preparada(
      "SELECT L.*, V.PROPIEDAD_, V.VALOR_ FROM LINEAENTRADA L LEFT OUTER JOIN VAL_PROP_LIN_ENT V ON "
      "(L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN) "
      "WHERE L.SERIE_ = ? AND L.NUMERO_ = ? AND L.TIPO_ = 22 ORDER BY L.NUM_LIN");
  auto& pasos = crudo.Preparada(
      "SELECT S.*, P.DESCRIPCION FROM PARTE_PROCESO S LEFT OUTER JOIN PROCESOFABRICACION P ON "
      "S.PROCESOFABRICACION_=P.PROCESOFABRICACION_ WHERE S.SERIE_ = ? AND S.NUMERO_ = ? AND S.TIPO_ = 22");
  auto& materias = crudo.Preparada(
      "SELECT L.*, V.PROPIEDAD_, V.DESGLOSE_, V.VALOR_, V.VALOR_LIN, A.FACTORCOMPRA, D.FACTOR FROM LINEASALIDA L "
      "LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON "
      "(L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN) LEFT OUTER JOIN "
      "DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.ARTICULO_=D.ARTICULO_) WHERE L.TIPO_ = 22 AND L.SERIE_ = ? AND "
      "L.NUMERO_ = ? AND L.PROCESOFABRICACION_ = ? ORDER BY L.NUM_LIN");
  std::vector<TConexionCruda::TSentencia*> costes;
  for (const char* tabla : {"PARTE_PROCESO_MO", "PARTE_PROCESO_MA", "PARTE_PROCESO_OT"})
    costes.push_back(&crudo.Preparada(std::string("SELECT * FROM ") + tabla +
                                      " WHERE TIPO_ = 22 AND SERIE_ = ? AND NUMERO_ = ? AND PROCESOFABRICACION_ = ?"));
  auto& esPack = crudo.Preparada("SELECT PACK_ FROM PACK WHERE PACK_ = ?");
  auto& propiedades = crudo.Preparada(
      "SELECT P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, P.VALORESVARIABLES FROM ART_PROP AP JOIN PROPIEDAD P ON "
      "AP.PROPIEDAD_=P.PROPIEDAD_ WHERE AP.ARTICULO_ = ? ORDER BY P.PROPIEDAD_");
  auto& desgloses = crudo.Preparada(
      "SELECT D.*, V.PROPIEDAD_, V.VALOR_ FROM DESGLOSE D LEFT OUTER JOIN DESG_PROP_VAL V ON "
      "D.ARTICULO_=V.ARTICULO_ AND D.DESGLOSE_=V.DESGLOSE_ WHERE D.ARTICULO_ = ? ORDER BY D.DESGLOSE_");
  auto& stock = crudo.Preparada("SELECT almacen_, stock, exmin, exmax FROM DESG_ALMACEN WHERE articulo_=? AND desglose_=?");
  const std::vector<std::string> clave = {serie, "1"};
  Firebird::ITransaction* tra = crudo.IniciarLectura();
  cabecera.Ejecutar(tra, clave);
  productos.Ejecutar(tra, clave);
  std::vector<std::vector<std::string>> codigos(1);
  pasos.Ejecutar(tra, clave, {pasos.Columna("PROCESOFABRICACION_")}, codigos);
  int sentencias = 3;
  int lineas = 0;
  for (const std::string& proceso : codigos[0]) {
    std::vector<std::vector<std::string>> filas(3);
    materias.Ejecutar(tra, {serie, "1", proceso},
                      {materias.Columna("NUM_LIN"), materias.Columna("ARTICULO_"), materias.Columna("DESGLOSE_")}, filas);
    for (auto* s : costes) s->Ejecutar(tra, {serie, "1", proceso});
    sentencias += 4;
    std::string anterior;
    for (std::size_t i = 0; i < filas[0].size(); ++i) {
      if (filas[0][i] == anterior) continue;
      anterior = filas[0][i];
      ++lineas;
      const std::string& codigo = filas[1][i];
      esPack.Ejecutar(tra, {codigo});
      const int conPropiedades = propiedades.Ejecutar(tra, {codigo});
      sentencias += 2;
      if (conPropiedades > 0) {
        desgloses.Ejecutar(tra, {codigo});
        ++sentencias;
      }
      if (!filas[2][i].empty() && filas[2][i] != "0") {
        stock.Ejecutar(tra, {codigo, filas[2][i]});
        ++sentencias;
      }
    }
  }
  crudo.Confirmar(tra);
  if (lineas != kLineas) state.SkipWithError("raw: not loaded");
  return sentencias;
}

void BM_Consultar(benchmark::State& state) {
  Parte();
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  Medir(state, "Consultar of a report of 20 x 20 raw materials", [&](TMedidaIntercalada& medida) {
    c.t.StartTransaction();
    auto p = Clave();
    medida.Servicio([&] {
      if (p->Consultar(c.query) != 1 || p->Procesos().GetCount() != kProcesos) state.SkipWithError("not loaded");
    });
    c.t.Commit();
    medida.Base([&] { return ConsultarCrudo(crudo, state); });
  });
}

// Booking -------------------------------------------------------------------------------------

// The raw updates of a validation: per raw material its article's row out of the
// origin and a breakdown's row the same, the product's row into the destination,
// and STOCK. Runs in `tra`; returns the statements run.
int ValidarCrudo(TConexionCruda& crudo, Firebird::ITransaction* tra) {
  auto& estado = crudo.Preparada("UPDATE PARTEALMACEN SET STOCK = 'S' WHERE TIPO_ = 22 AND SERIE_ = ? AND NUMERO_ = 1");
  auto& articulo = crudo.Preparada(
      "UPDATE ARTALMACEN SET stock = stock - ?, sincronizado_artalm = 'N' WHERE almacen_ = ? AND articulo_ = ?");
  auto& desglose = crudo.Preparada(
      "UPDATE DESG_ALMACEN SET stock = stock - ? WHERE almacen_ = ? AND articulo_ = ? AND desglose_ = ?");
  int sentencias = 0;
  for (int n = 0; n < kProcesos; ++n)
    for (int i = 0; i < kPorProceso; ++i) {
      const std::string cantidad = std::to_string(1 + i % 5);
      articulo.Escribir(tra, {cantidad, "01", ArticuloLinea(i)});
      ++sentencias;
      if (const int numero = DesgloseLinea(i); numero > 0) {
        desglose.Escribir(tra, {cantidad, "01", ArticuloLinea(i), std::to_string(numero)});
        ++sentencias;
      }
    }
  articulo.Escribir(tra, {"-10", "02", "PRODUCTO"});
  estado.Escribir(tra, {std::to_string(kSerie)});
  return sentencias + 2;
}

void BM_Validar(benchmark::State& state) {
  Parte();
  TConexion c;
  TConexionCruda crudo(Entorno().Entorno(), kEmpresa);
  Medir(state, "ValidarStock of a report of 20 x 20 raw materials", [&](TMedidaIntercalada& medida) {
    c.t.StartTransaction();
    auto p = Clave();
    if (p->Bloquear(c.query) != 1 || p->Datos().Stock) state.SkipWithError("not stored unbooked");
    medida.Servicio([&] { p->ValidarStock(c.sql); });
    if (!p->Datos().Stock) state.SkipWithError("not booked");
    c.t.Rollback();
    Firebird::ITransaction* tra = crudo.Iniciar();
    medida.Base([&] { return ValidarCrudo(crudo, tra); });
    crudo.Deshacer(tra);
  });
}

// 1,000 loads: the private memory after each is in the report.
BENCHMARK(BM_Consultar)->Unit(benchmark::kMillisecond)->Iterations(1000)->UseRealTime();
BENCHMARK(BM_Validar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_fabricacion", {}, [] {
    Entorno();
    Parte();
  });
}
