// The paged export of full article records (GetArticulosAlmacenJSON_V3) through the
// service, beside the same page and per-article statements run through Firebird's
// OO API, and the search of the article documents folders measured apart.
//
// The company holds erp/'s catalogue (3,000 articles, every 5th with 12
// breakdowns) and 7,000 copies of its articles ("B00001"…): 10,000 articles, of
// which those not yet started are never sent. A run walks every family (and the
// articles without one) from page 0 to the first empty page, as a client does,
// and times each page twice, one right after the other, so that both meet the
// same load of the machine:
//   the service   HTTP on loopback, one connection per call, the session in Pragma;
//   the API       on one open attachment, a transaction per page: the page's
//                 statement, then for each article the full load's statements
//                 (article row with its joins, properties, and for articles with
//                 properties their breakdowns, each property with its values and
//                 the breakdowns' bar codes; attached files; brand), prepared once,
//                 every row fetched.
// Articulos: no documents folder (the company names a Windows path that the
// settings do not map), so nothing is searched. ArticulosConCarpetas: the path is
// mapped to a folder per article (a third with a file, some with hidden files
// only, some missing); the baseline opens each folder too.
// The folder search alone, over the 10,000 codes:
//   Servicio_Carpetas   TRaizCarpetas::TieneFicheros, as the export does it;
//   Crudo_Carpetas      opendir/readdir of root/code, nothing resolved.
// The argument is the page size ("NumArticulos"). The program prints each
// ratio, the core count and the process's memory.
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"
#include "erp/catalogue.h"
#include "platform/os/raiz_carpetas.h"
#include "platform/rtl/ini_file.h"

namespace fs = std::filesystem;

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "ARTICULOS";
constexpr const char* kVacia = R"({"result":["",[]]})";

// Article B<i> copies A<(i - 1) mod 3000 + 1> with its stock, properties,
// breakdowns and bar codes (new codes).
constexpr const char* kCopias = R"(EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
  DECLARE A VARCHAR(14);
  DECLARE N VARCHAR(14);
BEGIN
  WHILE (I <= 7000) DO
  BEGIN
    A = 'A' || LPAD(MOD(I - 1, 3000) + 1, 5, '0');
    N = 'B' || LPAD(I, 5, '0');
    INSERT INTO ARTICULO (ARTICULO_, NOMBRE, ARTALIAS, FAMILIA_, SUBFAMILIA_, MARCA_, MAGNITUD_, IVA_, IVACOMPRA_,
        TARIFA1, TARIFA1S, TARIFA2, TARIFA2S, TARIFA3, TARIFA3S, PRECIOCOSTE, PESO, FECHAALTA, FECHABAJA)
      SELECT :N, NOMBRE, ARTALIAS, FAMILIA_, SUBFAMILIA_, MARCA_, MAGNITUD_, IVA_, IVACOMPRA_, TARIFA1, TARIFA1S,
        TARIFA2, TARIFA2S, TARIFA3, TARIFA3S, PRECIOCOSTE, PESO, FECHAALTA, FECHABAJA FROM ARTICULO WHERE ARTICULO_ = :A;
    INSERT INTO ARTALMACEN (ALMACEN_, ARTICULO_, STOCK, UBICART, FAMILIA_)
      SELECT ALMACEN_, :N, STOCK, UBICART, FAMILIA_ FROM ARTALMACEN WHERE ARTICULO_ = :A;
    INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) SELECT :N, PROPIEDAD_ FROM ART_PROP WHERE ARTICULO_ = :A;
    INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_, TARIFA1, TARIFA1S, TARIFA2, TARIFA2S, TARIFA3, TARIFA3S, PORTASA,
        IMPTASA, IMAGEN, FECHACAD)
      SELECT :N, DESGLOSE_, TARIFA1, TARIFA1S, TARIFA2, TARIFA2S, TARIFA3, TARIFA3S, PORTASA, IMPTASA, IMAGEN,
        FECHACAD FROM DESGLOSE WHERE ARTICULO_ = :A;
    INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_)
      SELECT :N, DESGLOSE_, PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_ = :A;
    INSERT INTO DESG_ALMACEN (ALMACEN_, ARTICULO_, DESGLOSE_, STOCK, DESGFECHAALTA)
      SELECT ALMACEN_, :N, DESGLOSE_, STOCK, DESGFECHAALTA FROM DESG_ALMACEN WHERE ARTICULO_ = :A;
    INSERT INTO CODIGOBARRAS (CODIGO_, TIPO, ARTICULO_, DESGLOSE_, FAMILIA_)
      SELECT '77' || LPAD(:I, 6, '0') || LPAD(DESGLOSE_, 3, '0'), TIPO, :N, DESGLOSE_, FAMILIA_
      FROM CODIGOBARRAS WHERE ARTICULO_ = :A;
    I = I + 1;
  END
END)";

TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_articulos", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    FillCatalogue(e.Servidor(), e.FicheroEmpresa(empresa));
    e.Ejecutar(empresa, {kCopias,
                         "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) "
                         "VALUES ('Almacen', 'ArtDocsPath', 'D:\\Documentos')"});
  });
  return banco;
}

json Datos(const std::string& familia, int pagina) {
  return {{"FIELD_ART_INI", "A"},
          {"FIELD_ART_FIN", "C"},
          {"FIELD_FAMILIA", familia},
          {"FIELD_ALMACEN", ""},
          {"FIELD_ITER", std::to_string(pagina)},
          {"FIELD_INACTIVOS", "1"}};
}

// ------------------------------------------------------------------ folders

std::vector<std::string> Codigos() {
  std::vector<std::string> codigos;
  for (int i = 1; i <= 3000; ++i)
    codigos.push_back("A" + std::string(5 - std::to_string(i).size(), '0') + std::to_string(i));
  for (int i = 1; i <= 7000; ++i)
    codigos.push_back("B" + std::string(5 - std::to_string(i).size(), '0') + std::to_string(i));
  return codigos;
}

// One folder per code: a file in every 3rd, hidden files only in every 7th,
// none for every 11th.
const fs::path& Carpetas() {
  static const fs::path raiz = [] {
    const fs::path r = Entorno().Entorno().Raiz() / "documentos";
    int n = 0;
    for (const std::string& codigo : Codigos()) {
      ++n;
      if (n % 11 == 0) continue;
      fs::create_directories(r / codigo);
      if (n % 3 == 0) std::ofstream(r / codigo / "ficha.pdf") << "pdf";
      if (n % 7 == 0) std::ofstream(r / codigo / ".oculto") << "x";
    }
    return r;
  }();
  return raiz;
}

// A code's folder has a file, as the crude search sees it.
bool TieneFicheroCrudo(const std::string& carpeta) {
  DIR* d = ::opendir(carpeta.c_str());
  if (d == nullptr) return false;
  bool con = false;
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] != '.' && e->d_type == DT_REG) {
      con = true;
      break;
    }
  ::closedir(d);
  return con;
}

void BM_Servicio_Carpetas(benchmark::State& state) {
  const std::vector<std::string> codigos = Codigos();
  const fs::path& raiz = Carpetas();
  int con = 0;
  for (auto _ : state) {
    const TRaizCarpetas carpetas(raiz);
    for (const std::string& c : codigos) con += carpetas.TieneFicheros(c);
  }
  state.counters["con_ficheros"] = benchmark::Counter(con, benchmark::Counter::kAvgIterations);
}

void BM_Crudo_Carpetas(benchmark::State& state) {
  const std::vector<std::string> codigos = Codigos();
  const std::string raiz = Carpetas().string() + "/";
  int con = 0;
  for (auto _ : state) {
    for (const std::string& c : codigos) con += TieneFicheroCrudo(raiz + c);
  }
  state.counters["con_ficheros"] = benchmark::Counter(con, benchmark::Counter::kAvgIterations);
}

// --------------------------------------------------------------- raw SQL

// The full load's statements, as the service's business objects run them.
struct TCargaCruda {
  explicit TCargaCruda(TConexionCruda& c)
      : articulo(c.Preparar(
            "SELECT COALESCE(AP.GRUPO_,A.GRUPO_) AS GRUPO_,COALESCE(AP.POSICION,A.POSICION) AS POSICION, "
            "A.*,I.*,IC.*,M.*,T.*,ICT.*,IVT.* FROM ARTICULO A "
            "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ "
            "LEFT OUTER JOIN magnitud m on a.magnitud_ = m. magnitud_ LEFT OUTER JOIN TASAS T ON T.TASA_=A.TASA_ "
            "LEFT OUTER JOIN IVA ICT ON ICT.IVA_=T.IVACOMPRA_TASA_ LEFT OUTER JOIN IVA IVT ON "
            "IVT.IVA_=T.IVAVENTA_TASA_ "
            "LEFT OUTER JOIN ART_PERFIL AP ON A.ARTICULO_=AP.ARTICULO_ AND AP.PERFIL_=? WHERE A.articulo_ = ?")),
        propiedades(c.Preparar(
            "SELECT P.PROPIEDAD_, P.NOMBRE, P.DESCRIPCION, P.VALORESVARIABLES, P.VALORESDINAMICOS, "
            "P.VALORESNUMERICOS, P.VALORESFECHA, P.VALORESFECHACAD, P.IMAGEN, P.CONTADOR_GA, P.MASCARA_GA, "
            "P.NUMDIGITCONTADOR FROM ARTICULO A JOIN ART_PROP AP ON A.ARTICULO_=AP.ARTICULO_ JOIN PROPIEDAD P ON "
            "AP.PROPIEDAD_=P.PROPIEDAD_ WHERE AP.ARTICULO_ = ? ORDER BY P.PROPIEDAD_ ASC")),
        desgloses(c.Preparar(Desgloses())),
        propiedad(c.Preparar("SELECT * FROM PROPIEDAD WHERE PROPIEDAD_ = ?")),
        valores(c.Preparar("SELECT PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE FROM VALOR_PROP "
                           "WHERE PROPIEDAD_=? ORDER BY ORDEN ASC")),
        codigos(c.Preparar("SELECT D.DESGLOSE_,D.ARTICULO_,CB.CODIGO_, CB.TIPO FROM DESGLOSE D LEFT JOIN "
                           "CODIGOBARRAS CB ON (D.DESGLOSE_=CB.DESGLOSE_ AND D.ARTICULO_ = CB.ARTICULO_) "
                           "WHERE D.ARTICULO_ = ? ORDER BY D.DESGLOSE_ ASC")),
        ficheros(c.Preparar("SELECT PATH,DESCRIPCION, DOCUMENTO, FECHA FROM FICHERO_ARTICULO F WHERE F.ARTICULO_ = ?")),
        marca(c.Preparar("SELECT * FROM MARCA WHERE MARCA_ = ?")),
        columnaMarca(articulo->Columna("MARCA_")) {}

  static std::string Desgloses() {
    const std::string columnas =
        "SELECT D.DESGLOSE_, D.ARTICULO_, D.TARIFA1, D.TARIFA1S, D.TARIFA2, D.TARIFA2S, D.TARIFA3, D.TARIFA3S, "
        "D.FACTOR, D.FACTORCOMPRA, D.IMAGEN, COALESCE(D.MARGENT1,A.MARGENT1) AS MARGENT1, "
        "COALESCE(D.MARGENT2,A.MARGENT2) AS MARGENT2, COALESCE(D.MARGENT3,A.MARGENT3) AS MARGENT3, "
        "COALESCE(D.MARGENT1S,A.MARGENT1S) AS MARGENT1S, COALESCE(D.MARGENT2S,A.MARGENT2S) AS MARGENT2S, "
        "COALESCE(D.MARGENT3S,A.MARGENT3S) AS MARGENT3S, COALESCE(D.MARGENCOMT1,A.MARGENCOMT1) AS MARGENCOMT1, "
        "COALESCE(D.MARGENCOMT2,A.MARGENCOMT2) AS MARGENCOMT2, COALESCE(D.MARGENCOMT3,A.MARGENCOMT3) AS MARGENCOMT3, "
        "COALESCE(D.MARGENCOMT1S,A.MARGENCOMT1S) AS MARGENCOMT1S, COALESCE(D.MARGENCOMT2S,A.MARGENCOMT2S) AS "
        "MARGENCOMT2S, COALESCE(D.MARGENCOMT3S,A.MARGENCOMT3S) AS MARGENCOMT3S, DPV.PROPIEDAD_, DPV.VALOR_, "
        "VP.VALOR, VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE, ";
    const std::string resto =
        ", D.PRECIOCOSTE, D.PORTASA, D.IMPTASA, D.DTO_COMPRA, D.COSTE_BRUTO, D.FECHACAD, D.VISIBLE ";
    const std::string valores =
        "FROM DESGLOSE D JOIN DESG_PROP_VAL DPV ON (D.DESGLOSE_=DPV.DESGLOSE_ AND D.ARTICULO_ = DPV.ARTICULO_) "
        "JOIN VALOR_PROP VP ON (VP.PROPIEDAD_ = DPV.PROPIEDAD_ AND VP.VALOR = DPV.VALOR_) ";
    return columnas +
           "DA.ALMACEN_ AS ALMACEN_,CAST(DA.STOCK AS DOUBLE PRECISION) AS STOCK,DA.EXMIN AS EXMIN,DA.EXMAX AS EXMAX" +
           resto + valores +
           "JOIN DESG_ALMACEN DA ON (D.DESGLOSE_=DA.DESGLOSE_ AND D.ARTICULO_ = DA.ARTICULO_) "
           "JOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_ WHERE D.ARTICULO_ = ? UNION " +
           columnas +
           "CAST(NULL AS VARCHAR(3)) AS ALMACEN_,CAST(NULL AS DOUBLE PRECISION) AS STOCK,"
           "CAST(NULL AS DOUBLE PRECISION) AS EXMIN ,CAST(NULL AS DOUBLE PRECISION) AS EXMAX" +
           resto + valores +
           "JOIN ARTICULO A ON A.ARTICULO_=D.ARTICULO_ WHERE D.ARTICULO_ = ? AND D.DESGLOSE_ NOT IN (SELECT "
           "DG.DESGLOSE_ FROM DESGLOSE DG JOIN DESG_ALMACEN DAL ON (DG.DESGLOSE_=DAL.DESGLOSE_ AND DG.ARTICULO_ = "
           "DAL.ARTICULO_) WHERE DG.ARTICULO_=?) ORDER BY 1 ASC, 30 ASC, 24";
  }

  void Cargar(Firebird::ITransaction* tra, const std::string& codigo) {
    std::vector<std::string> marcas, props;
    articulo->Ejecutar(tra, {"", codigo}, columnaMarca, &marcas);
    propiedades->Ejecutar(tra, {codigo}, 0, &props);
    if (!props.empty()) {
      desgloses->Ejecutar(tra, {codigo, codigo, codigo});
      for (const std::string& p : props) {
        propiedad->Ejecutar(tra, {p});
        valores->Ejecutar(tra, {p});
      }
      codigos->Ejecutar(tra, {codigo});
    }
    ficheros->Ejecutar(tra, {codigo});
    marca->Ejecutar(tra, {marcas.empty() ? std::string() : marcas.front()});
  }

  std::unique_ptr<TConexionCruda::TSentencia> articulo, propiedades, desgloses, propiedad, valores, codigos, ficheros,
      marca;
  int columnaMarca;
};

std::string CondicionFamilia(const std::string& familia) {
  return "AND (UPPER(A.FAMILIA_)=UPPER('" + familia + "') " + (familia.empty() ? " OR A.FAMILIA_ is null " : "") + " )";
}

// Page by page, one family after another: the service's page, then the same page
// through the API, each timed on its own, so that both meet the same load of the
// machine. With folders, the service searches each article's documents folder
// (found through the [Rutas ERP] setting) and the baseline opens each folder.
void Intercalado(benchmark::State& state, bool conCarpetas) {
  TBancoServicio& b = Entorno();
  const int tamano = static_cast<int>(state.range(0));
  b.TamanoPagina(tamano);
  const std::string raiz = Carpetas().string() + "/";
  TIniFile& ini = b.Entorno().Datos().IniServicio();
  ini.EraseSection("Rutas ERP");
  if (conCarpetas) ini.WriteString("Rutas ERP", "D:\\Documentos", Carpetas().string());
  TConexionCruda conexion(b.Entorno(), kEmpresa);
  TCargaCruda carga(conexion);
  using Reloj = std::chrono::steady_clock;
  Reloj::duration servicio{}, sql{};
  std::int64_t llamadas = 0, articulos = 0, documentados = 0;
  for (auto _ : state) {
    for (const std::string& familia : FamiliasCatalogo()) {
      for (int pagina = 0;; ++pagina) {
        const Reloj::time_point t0 = Reloj::now();
        const std::string respuesta = b.Llamar("GetArticulosAlmacenJSON_V3", json::array({Datos(familia, pagina)}));
        const Reloj::time_point t1 = Reloj::now();
        Firebird::ITransaction* tra = conexion.Iniciar();
        const auto sentencia = conexion.Preparar(
            "SELECT FIRST " + std::to_string(tamano) + " SKIP " + std::to_string(tamano * pagina) +
            " DISTINCT(A.ARTICULO_) FROM ARTICULO A LEFT JOIN ARTALMACEN AA ON A.ARTICULO_=AA.ARTICULO_ "
            "WHERE UPPER(A.ARTICULO_)>=UPPER('A') AND UPPER(A.ARTICULO_)<=UPPER('C') "
            "AND (A.FECHAALTA IS NULL OR A.FECHAALTA <= CAST('Now' AS DATE)) " +
            CondicionFamilia(familia) + " ORDER BY A.ARTICULO_, NOMBRE");
        std::vector<std::string> codigos;
        sentencia->Ejecutar(tra, {}, 0, &codigos);
        for (const std::string& codigo : codigos) {
          carga.Cargar(tra, codigo);
          if (conCarpetas) benchmark::DoNotOptimize(TieneFicheroCrudo(raiz + codigo));
        }
        conexion.Confirmar(tra);
        sql += Reloj::now() - t1;
        servicio += t1 - t0;
        ++llamadas;
        if (respuesta.rfind(R"({"result":["",)", 0) != 0) {
          state.SkipWithError(respuesta.substr(0, 200).c_str());
          return;
        }
        const json lista = json::parse(respuesta)["result"][1];
        if (lista.size() != codigos.size()) state.SkipWithError("the service and the API sent different pages");
        articulos += static_cast<std::int64_t>(lista.size());
        for (const json& a : lista) documentados += a.value("tiene_docs", "") == "S";
        if (lista.empty()) break;
      }
    }
  }
  const auto ms = [](Reloj::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  state.counters["servicio_ms"] = benchmark::Counter(ms(servicio), benchmark::Counter::kAvgIterations);
  state.counters["sql_ms"] = benchmark::Counter(ms(sql), benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ms(servicio) / ms(sql);
  state.counters["llamadas"] = benchmark::Counter(static_cast<double>(llamadas), benchmark::Counter::kAvgIterations);
  state.counters["articulos"] = benchmark::Counter(static_cast<double>(articulos), benchmark::Counter::kAvgIterations);
  state.counters["con_docs"] =
      benchmark::Counter(static_cast<double>(documentados), benchmark::Counter::kAvgIterations);
  std::printf("%s/%d: servicio %.0f ms, sql %.0f ms, servicio/sql = %.2f\n",
              conCarpetas ? "ArticulosConCarpetas" : "Articulos", tamano, ms(servicio), ms(sql),
              ms(servicio) / ms(sql));
}

void BM_Articulos(benchmark::State& s) { Intercalado(s, false); }
void BM_ArticulosConCarpetas(benchmark::State& s) { Intercalado(s, true); }

BENCHMARK(BM_Articulos)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ArticulosConCarpetas)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Crudo_Carpetas)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Servicio_Carpetas)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return EjecutarBancos(argc, argv, "bench_articulos", {"Crudo"}, [] { Entorno(); });
}
