// The desktop components' heavy paths, each beside a baseline measured in the
// same run:
//  - creating TFResources (drawing 245 + 245 + 45 pictures and greying 245 + 245
//    copies), against the bare DisabledColor loop over the raw pixel buffers of
//    the same 490 pictures ("ratio" = module time / loop time);
//  - SmoothResizePng of a photograph-sized RGB picture, against a plain bilinear
//    loop over the same buffer ("ratio" = SmoothResizePng time / plain time;
//    "ms_per_megapixel" of the target).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <chrono>
#include <vector>

#include "desktop/qt_puente.h"
#include "desktop/recursos.h"
#include "desktop/utiles_graficos.h"

using TReloj = std::chrono::steady_clock;

namespace {

double Segundos(TReloj::time_point desde) { return std::chrono::duration<double>(TReloj::now() - desde).count(); }

void BM_CreateResources(benchmark::State& state) {
  // The raw buffers: the same pictures the module greys.
  std::vector<QImage> fuentes;
  {
    TFResources modelo;
    for (TImageList* lista : {modelo.imlBaseActions22px, modelo.imlBaseActions32px})
      for (int i = 0; i < lista->Count(); ++i) fuentes.push_back(lista->Image(i));
  }
  double modulo = 0, bucle = 0;
  for (auto _ : state) {
    auto inicio = TReloj::now();
    TFResources recursos;
    benchmark::DoNotOptimize(recursos.imlBaseActions32px_disabled->Count());
    modulo += Segundos(inicio);

    inicio = TReloj::now();
    for (QImage imagen : fuentes) {
      auto* p = reinterpret_cast<QRgb*>(imagen.bits());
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
  const float sx = float(w2) / float(w - 1), sy = float(h2) / float(h - 1);
  for (std::uint32_t ty = 0; ty < h2; ++ty) {
    const float fy = ty / sy;
    const std::uint32_t iy = static_cast<std::uint32_t>(fy);
    const float wy = fy - iy;
    const std::uint8_t* r0 = in.data() + std::size_t{iy} * w * 3;
    const std::uint8_t* r1 = in.data() + std::size_t{std::min(iy + 1, h - 1)} * w * 3;
    std::uint8_t* o = out.data() + std::size_t{ty} * w2 * 3;
    for (std::uint32_t tx = 0; tx < w2; ++tx) {
      const float fx = tx / sx;
      const std::uint32_t ix = static_cast<std::uint32_t>(fx), ix1 = std::min(ix + 1, w - 1);
      const float wx = fx - ix;
      for (int c = 0; c < 3; ++c) {
        const float top = r0[ix * 3 + c] + (r0[ix1 * 3 + c] - r0[ix * 3 + c]) * wx;
        const float bottom = r1[ix * 3 + c] + (r1[ix1 * 3 + c] - r1[ix * 3 + c]) * wx;
        o[tx * 3 + c] = static_cast<std::uint8_t>(top + (bottom - top) * wy + 0.5f);
      }
    }
  }
}

void BM_SmoothResizePng(benchmark::State& state) {
  const std::uint32_t w = 4000, h = 3000, w2 = 1024, h2 = 768;
  TPngImage fuente(TPngImage::COLOR_RGB, w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w * 3; ++x) fuente.Scanline(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
  std::vector<std::uint8_t> plano(std::size_t{w} * h * 3), salida(std::size_t{w2} * h2 * 3);
  for (std::uint32_t y = 0; y < h; ++y) std::copy_n(fuente.Scanline(y), w * 3, plano.data() + std::size_t{y} * w * 3);
  double exacto = 0, simple = 0;
  for (auto _ : state) {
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
  state.counters["ms_per_megapixel"] = exacto * 1000 / state.iterations() / (double(w2) * h2 / 1e6);
}
BENCHMARK(BM_SmoothResizePng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
