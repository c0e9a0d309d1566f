// Pictures and files sent to the client, each call beside its own baseline in the
// same run:
//   GetImagenJSON of a 4000 x 3000 JPEG, over HTTP on loopback, one new
//   connection per call; the client's copy is older than the thumbnail, so every
//   call makes a fresh one. Its baseline: the picture layer's own work on the same
//   file, read, decoded, resampled to 1024 x 768, encoded as JPEG and in Base64,
//   with no path checks, no thumbnail written and no HTTP.
//   GetFicheroJSON of a 5 MB file stored in an attachment row. Its baseline: the
//   same row's blob read on an open attachment through the database layer, in a
//   transaction per call, and its Base64.
// First a call on each of the server's worker threads, unmeasured (a thread's
// first call pays for the first pages of its stack and malloc arena). The program
// prints the times and ratios, and the process's private memory after the first
// measured call, every tenth and the last (the service runs in this process).
//
// Needs the test command's Firebird settings (TAVENOR_FB_PASSWORD,
// TAVENOR_TEST_DB_DIR).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/banco_servicio.h"
#include "erp/ficheros_demo.h"
#include "methods/documentos_articulo.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/picture_file.h"
#include "platform/rtl/picture_resample.h"
#include "platform/rtl/picture_writers.h"

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kEmpresa = "FICHEROS";
constexpr const char* kFoto = "C:\\Holvane\\Imagenes\\grande.jpg";
constexpr std::size_t kTamanoFichero = 5000000;

std::filesystem::path& RutaLocal() {
  static std::filesystem::path ruta;
  return ruta;
}

// The picture under a folder mapped from "C:\Holvane\Imagenes"; a 5 MB stored
// attachment of delivery note 10/1/1.
TBancoServicio& Entorno() {
  static TBancoServicio banco("bench_ficheros", kEmpresa, [](TEntornoServicio& e, const std::string& empresa) {
    const std::filesystem::path carpeta = e.Raiz() / "imagenes";
    std::filesystem::create_directories(carpeta);
    RutaLocal() = carpeta / "grande.jpg";
    std::ofstream(RutaLocal(), std::ios::binary) << ImagenDemo("grande.jpg", 4000, 3000);
    e.Datos().IniServicio().WriteString(kSeccionRutasERP, "C:\\Holvane\\Imagenes", carpeta.string());
    e.Datos().IniServicio().WriteInteger("DataSnap Server", "MaxMBDoc", 6);
    e.Ejecutar(empresa, {"INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (10, 1, 1)"});
  });
  static const bool fichero = [] {
    TConexionEmpresa c(banco);
    c.t.StartTransaction();
    c.sql.SQL().SetText("INSERT INTO FICHERO_SALIDAALMACEN (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO, "
                        "FECHA) VALUES (10, 1, 1, 'Plano', 'plano.dwg', :DOCUMENTO, '2024-01-01 00:00:00')");
    std::string bytes(kTamanoFichero, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    c.sql.ParamByName("DOCUMENTO").SetAsBlob(bytes);
    c.sql.ExecQuery();
    c.t.Commit();
    return true;
  }();
  (void)fichero;
  return banco;
}

std::string Cuerpo(const json& parametros) { return json{{"_parameters", parametros}}.dump(); }

// The answer's "fichero" must be there: a call that failed would measure nothing.
bool Enviado(const std::string& respuesta) {
  const json r = json::parse(respuesta);
  return r.contains("result") && r["result"].at(0) == "" && r["result"].at(1).contains("fichero");
}

void BM_ImagenJSON(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  const std::string cuerpo = Cuerpo({kFoto, "2000-01-01 00:00:00.000", ""});
  if (!Enviado(b.Post("GetImagenJSON", cuerpo))) return state.SkipWithError("GetImagenJSON sent no picture");
  for (int i = 1; i < b.Hilos(); ++i) b.Post("GetImagenJSON", cuerpo);
  TMedidaIntercalada medida;
  std::int64_t llamadas = 0;
  for (auto _ : state) {
    medida.Servicio([&] { benchmark::DoNotOptimize(b.Post("GetImagenJSON", cuerpo)); });
    medida.Base([&] {
      std::ifstream in(RutaLocal(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      benchmark::DoNotOptimize(EncodeBase64(EncodeJpeg(ResampleMitchell(ReadPictureFile(bytes), 1024, 768))));
      return 0;
    });
    ++llamadas;
  }
  medida.Informar(state, "GetImagenJSON of a 4000 x 3000 JPEG", static_cast<double>(llamadas), "call");
}

void BM_FicheroJSON(benchmark::State& state) {
  TBancoServicio& b = Entorno();
  const json datos = {{"FIELD_TIPO", "10"}, {"FIELD_SERIE", "1"}, {"FIELD_DOCUMENTO", "1"},
                      {"FIELD_FICHERO", "plano.dwg"}, {"FIELD_FECHA", "01/01/2000"}};
  if (!Enviado(b.Llamar("GetFicheroJSON", json::array({datos, ""}))))
    return state.SkipWithError("GetFicheroJSON sent no file");
  for (int i = 1; i < b.Hilos(); ++i) b.Llamar("GetFicheroJSON", json::array({datos, ""}));
  TConexionEmpresa c(b);
  c.query.SQL().SetText(
      "SELECT DOCUMENTO FROM FICHERO_SALIDAALMACEN WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=1 AND PATH='plano.dwg'");
  TMedidaIntercalada medida;
  std::int64_t llamadas = 0;
  for (auto _ : state) {
    medida.Servicio([&] { benchmark::DoNotOptimize(b.Llamar("GetFicheroJSON", json::array({datos, ""}))); });
    medida.Base([&] {
      c.t.StartTransaction();
      c.query.Open();
      benchmark::DoNotOptimize(EncodeBase64(c.query.FieldByName("DOCUMENTO").AsBytes()));
      c.query.Close();
      c.t.Commit();
      return 1;
    });
    ++llamadas;
  }
  medida.Informar(state, "GetFicheroJSON of a 5 MB stored file", static_cast<double>(llamadas), "call");
}

BENCHMARK(BM_ImagenJSON)->Unit(benchmark::kMillisecond)->Iterations(100)->UseRealTime();
BENCHMARK(BM_FicheroJSON)->Unit(benchmark::kMillisecond)->Iterations(1000)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return EjecutarBancos(argc, argv, "bench_ficheros", {}, [] { Entorno(); }); }
