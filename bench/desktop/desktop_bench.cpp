// The desktop components' heavy paths, each beside a baseline measured in the
// same run:
//  - creating TFResources (drawing 245 + 245 + 45 pictures and greying 245 + 245
//    copies), against the bare DisabledColor loop over the raw pixel buffers of
//    the same 490 pictures ("ratio" = module time / loop time);
//  - SmoothResizePng of a photograph-sized RGB picture, against a plain bilinear
//    loop over the same buffer ("ratio" = SmoothResizePng time / plain time;
//    "ms_per_megapixel" of the target);
//  - a report catalogue's reload over 1,000 report files (half structured
//    storage, half workbooks), against the bare summary reads of the same files
//    ("ratio" = reload time / read time); "rss_growth_kb" over 100 reloads shows
//    that every item, grid and list of a reload is freed by the next.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <vector>

#include "desktop/catalogo_informes.h"
#include "desktop/qt_puente.h"
#include "desktop/recursos.h"
#include "desktop/utiles_graficos.h"
#include "platform/os/process_memory.h"
#include "platform/os/small_file.h"
#include "tests/desktop/ficheros_informe.h"

namespace fs = std::filesystem;

using TReloj = std::chrono::steady_clock;

namespace {

// Seconds elapsed since the given point, on a steady clock that changes to the system time cannot
// disturb.
double Segundos(TReloj::time_point desde) { return std::chrono::duration<double>(TReloj::now() - desde).count(); }

void BM_CreateResources(benchmark::State& state) {
  // The raw buffers: the same pictures the module greys.
  std::vector<QImage> fuentes;
  {
    // This instance lives only inside the block. The QImage copies in fuentes share
    // reference-counted pixels, so they outlast it.
    TFResources modelo;
    for (TImageList* lista : {modelo.imlBaseActions22px, modelo.imlBaseActions32px})
      for (int i = 0; i < lista->Count(); ++i) fuentes.push_back(lista->Image(i));
  }
  double modulo = 0, bucle = 0;
  for (auto _ : state) {
    auto inicio = TReloj::now();
    // Only the construction is timed. The object is destroyed at the end of the iteration, after
    // both measurements have been taken.
    TFResources recursos;
    benchmark::DoNotOptimize(recursos.imlBaseActions32px_disabled->Count());
    modulo += Segundos(inicio);

    inicio = TReloj::now();
    // The copy by value matters: bits() detaches it from the shared pixels, so fuentes keeps its
    // colours for the next iteration. That deep copy is counted in the loop's time.
    for (QImage imagen : fuentes) {
      auto* p = reinterpret_cast<QRgb*>(imagen.bits());
      // Treating the picture as one run of width x height pixels relies on a 32-bit format, whose
      // lines have no padding between them.
      for (qsizetype i = 0; i < imagen.width() * imagen.height(); ++i) {
        const TColor gris = DisabledColor(RGB(qRed(p[i]), qGreen(p[i]), qBlue(p[i])));
        p[i] = qRgb(GetRValue(gris), GetGValue(gris), GetBValue(gris));
      }
      benchmark::DoNotOptimize(p);
    }
    bucle += Segundos(inicio);
  }
  state.counters["ratio"] = bucle > 0 ? modulo / bucle : 0;
}
BENCHMARK(BM_CreateResources)->Unit(benchmark::kMillisecond);

// The same bilinear sampling without the picture class or the exact rounding.
void PlainBilinear(const std::vector<std::uint8_t>& in, std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t>& out,
                   std::uint32_t w2, std::uint32_t h2) {
  // Scales run from target to source. For 4000 to 1024 columns sx is 1024 / 3999, so the last
  // target column, 1023, falls at source 3995.09: columns 3995 and 3996 are mixed with a weight of
  // about 0.09 for the second.
  const float sx = float(w2) / float(w - 1), sy = float(h2) / float(h - 1);
  for (std::uint32_t ty = 0; ty < h2; ++ty) {
    const float fy = ty / sy;
    const std::uint32_t iy = static_cast<std::uint32_t>(fy);
    const float wy = fy - iy;
    const std::uint8_t* r0 = in.data() + std::size_t{iy} * w * 3;
    // The clamp repeats the last row when there is none below, which keeps the read inside the
    // buffer; ix1 does the same for columns.
    const std::uint8_t* r1 = in.data() + std::size_t{std::min(iy + 1, h - 1)} * w * 3;
    std::uint8_t* o = out.data() + std::size_t{ty} * w2 * 3;
    for (std::uint32_t tx = 0; tx < w2; ++tx) {
      const float fx = tx / sx;
      const std::uint32_t ix = static_cast<std::uint32_t>(fx), ix1 = std::min(ix + 1, w - 1);
      const float wx = fx - ix;
      for (int c = 0; c < 3; ++c) {
        const float top = r0[ix * 3 + c] + (r0[ix1 * 3 + c] - r0[ix * 3 + c]) * wx;
        const float bottom = r1[ix * 3 + c] + (r1[ix1 * 3 + c] - r1[ix * 3 + c]) * wx;
        // Adding 0.5 before the truncating cast rounds to the nearest value: 99.6 becomes 100.1
        // and is stored as 100.
        o[tx * 3 + c] = static_cast<std::uint8_t>(top + (bottom - top) * wy + 0.5f);
      }
    }
  }
}

void BM_SmoothResizePng(benchmark::State& state) {
  const std::uint32_t w = 4000, h = 3000, w2 = 1024, h2 = 768;
  TPngImage fuente(TPngImage::COLOR_RGB, w, h);
  // A repeatable pattern in which x counts bytes, not pixels, so the three channels of a pixel
  // differ. Byte 40 of row 0 is 280 & 0xFF = 24.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w * 3; ++x) fuente.Scanline(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
  std::vector<std::uint8_t> plano(std::size_t{w} * h * 3), salida(std::size_t{w2} * h2 * 3);
  // Packs the rows without gaps, the layout PlainBilinear assumes when it steps w * 3 bytes from
  // row to row.
  for (std::uint32_t y = 0; y < h; ++y) std::copy_n(fuente.Scanline(y), w * 3, plano.data() + std::size_t{y} * w * 3);
  double exacto = 0, simple = 0;
  for (auto _ : state) {
    // SmoothResizePng works on the picture it is given, so each iteration needs a fresh full-size
    // copy, made before the clock starts.
    TPngImage copia = fuente;
    auto inicio = TReloj::now();
    SmoothResizePng(copia, w2, h2);
    exacto += Segundos(inicio);
    inicio = TReloj::now();
    PlainBilinear(plano, w, h, salida, w2, h2);
    benchmark::DoNotOptimize(salida.data());
    simple += Segundos(inicio);
  }
  state.counters["ratio"] = simple > 0 ? exacto / simple : 0;
  // The divisor is the target's size, 1024 x 768 = 0.786 megapixels: an average of 10 ms per
  // resize is reported as about 12.7.
  state.counters["ms_per_megapixel"] = exacto * 1000 / state.iterations() / (double(w2) * h2 / 1e6);
}
BENCHMARK(BM_SmoothResizePng)->Unit(benchmark::kMillisecond);

// Reports success without opening anything, which lets the catalogue be built with no external
// viewer.
class TNoAbre final : public IOpener {
 public:
  bool Abrir(const std::string&) override { return true; }
};

// Private memory in KB, or 0 when the process figures cannot be read.
std::int64_t RssKb() {
  const auto m = ReadProcessMemory();
  return m ? static_cast<std::int64_t>(m->PrivateKb()) : 0;
}

void BM_ReportCatalogReload(benchmark::State& state) {
  // The process id in the name keeps two runs at the same time from sharing a folder.
  const fs::path carpeta = fs::temp_directory_path() / ("tavenor_desktop_bench_" + std::to_string(::getpid()));
  fs::create_directories(carpeta);
  const std::string grupos[] = {"VENTAS", "COMPRAS", "CAJA", "ALMACEN", "TALLER", "CLIENTES", "", "OTROS"};
  std::vector<std::string> rpts, libros;
  // Writes one .rpt and one .xlsx per pass, 1,000 files in all. The groups rotate with i % 8, and
  // index 6 is the empty one, so some reports carry no group. VENTAS gets 63 passes, hence 126
  // files.
  for (int i = 0; i < 500; ++i) {
    const TResumenPrueba r{"Informe " + std::to_string(i), grupos[i % 8], "Ana", "del mes", "clave"};
    rpts.push_back((carpeta / ("I" + std::to_string(i) + ".rpt")).string());
    libros.push_back((carpeta / ("L" + std::to_string(i) + ".xlsx")).string());
    ReplaceSmallFile(rpts.back(), FicheroCompuesto(r));
    ReplaceSmallFile(libros.back(), LibroOffice(r));
  }
  ReplaceSmallFile(carpeta / "categorias.xml",
                   "<RptCategories><Category><ID>VENTAS</ID><Description>Ventas</Description><Order>1</Order>"
                   "<Icon>v.png</Icon><Color>clRed</Color></Category></RptCategories>");
  // The panels are declared after their parent and so destroyed before it. In the other order the
  // parent would try to delete children that live on the stack.
  QWidget ventana;
  ventana.resize(1000, 700);
  QWidget categorias(&ventana), informes(&ventana);
  categorias.setGeometry(0, 0, 1000, 120);
  informes.setGeometry(0, 130, 1000, 570);
  TNoAbre opener;
  TReportCatalog catalogo(opener);
  const TVistaPaths paths(TCarpetasEspeciales{"", carpeta.string(), "", ""});
  catalogo.Paths = &paths;
  catalogo.OwnerPanelCategories = &categorias;
  catalogo.OwnerPanelReports = &informes;
  catalogo._SetCategoriesCols(10);
  catalogo._SetReportPath(carpeta.string());
  catalogo.GetReports();  // warm-up

  double recarga = 0, lectura = 0;
  for (auto _ : state) {
    auto inicio = TReloj::now();
    catalogo.GetReports();
    recarga += Segundos(inicio);
    inicio = TReloj::now();
    TLineasResumen lineas;
    // The baseline reads the files one by one into the same lineas, with no widgets or lists
    // built.
    for (const std::string& f : rpts) CRPEGetSummary(f, lineas);
    for (const std::string& f : libros) Office_GetSummary(f, lineas);
    benchmark::DoNotOptimize(lineas.data());
    lectura += Segundos(inicio);
  }
  state.counters["reports"] = catalogo.ReportCount;
  state.counters["ratio"] = lectura > 0 ? recarga / lectura : 0;

  // Taken after the timed loop, when the catalogue has already been reloaded several times, so
  // first-use allocations are not counted as growth.
  const std::int64_t antes = RssKb();
  for (int i = 0; i < 100; ++i) catalogo.GetReports();
  state.counters["rss_growth_kb"] = static_cast<double>(RssKb() - antes);
  // With an error_code, a failure to remove the folder is ignored instead of thrown.
  std::error_code ec;
  fs::remove_all(carpeta, ec);
}
// A fixed count makes the library call the function once per run, instead of writing the 1,000
// files again for each trial of an iteration count.
BENCHMARK(BM_ReportCatalogReload)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Must exist before any QWidget is created, and the catalogue benchmark creates several.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
