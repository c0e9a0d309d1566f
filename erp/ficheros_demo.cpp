/*
 * Builds a small tree of sample files: pictures in four formats and several sizes, a few short
 * documents, and an article folder with a thumbnail. ImagenDemo paints a gradient in memory and
 * passes it to the encoder chosen from the file name, Escribir puts the bytes on disk, and
 * CreateDemoFiles lists what goes where. Both pictures of the article folder must be written
 * before the thumbnail's time is changed.
 */
#include "erp/ficheros_demo.h"

#include <fstream>
#include <string>
#include <system_error>

#include "platform/rtl/picture_file.h"
#include "platform/rtl/picture_image.h"

namespace fs = std::filesystem;

std::string ImagenDemo(const std::string& nombre, std::uint32_t ancho, std::uint32_t alto) {
  TRgbaImage imagen{ancho, alto, std::vector<std::uint8_t>(std::size_t{ancho} * alto * 4)};
  for (std::uint32_t y = 0; y < alto; ++y)
    for (std::uint32_t x = 0; x < ancho; ++x) {
      // Rows follow one another, four bytes a pixel; widening y first keeps the index from being
      // computed in 32 bits.
      std::uint8_t* p = &imagen.rgba[(std::size_t{y} * ancho + x) * 4];
      // x stays below ancho, so red stops short of 255: with a width of 640, x = 320 gives 127 and
      // x = 639 gives 254.
      p[0] = static_cast<std::uint8_t>(x * 255 / ancho);
      p[1] = static_cast<std::uint8_t>(y * 255 / alto);
      p[2] = static_cast<std::uint8_t>(255 - p[0]);
      p[3] = 255;
    }
  return EncoderForKind(PictureKind(nombre))(imagen);
}

namespace {

void Escribir(const fs::path& ruta, const std::string& bytes) {
  fs::create_directories(ruta.parent_path());
  // Binary mode keeps picture bytes from newline translation on Windows.
  std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
  salida << bytes;
  if (!salida) throw std::system_error(errno, std::generic_category(), ruta.string());
}

}  // namespace

void CreateDemoFiles(const fs::path& dir) {
  const fs::path imagenes = dir / "Imagenes", articulos = dir / "Articulos";
  // Below and above the 1024 pixels of a thumbnail, in each format the clients get.
  const struct {
    const char* nombre;
    std::uint32_t ancho, alto;
  } fotos[] = {
      {"silla.png", 640, 480},  {"mesa.png", 2000, 1500},   {"lampara.jpg", 800, 600}, {"sofa.jpg", 3000, 2000},
      {"jarron.gif", 300, 400}, {"alfombra.gif", 1600, 1200}, {"cuadro.bmp", 500, 500}, {"mural.bmp", 1300, 900},
  };
  for (const auto& f : fotos) Escribir(imagenes / f.nombre, ImagenDemo(f.nombre, f.ancho, f.alto));
  Escribir(imagenes / "Documentos" / "albaran_firmado.pdf", "%PDF-1.4 albarán firmado de demostración\n");
  // An article folder with files, a hidden one, a sub-folder and an old thumbnail.
  const fs::path a1 = articulos / "A00001";
  Escribir(a1 / "ficha_tecnica.pdf", "%PDF-1.4 ficha técnica de demostración\n");
  Escribir(a1 / "foto.jpg", ImagenDemo("foto.jpg", 1800, 1200));
  Escribir(a1 / "th_tvor_foto.jpg", ImagenDemo("foto.jpg", 64, 48));
  Escribir(a1 / ".indice", "oculto");
  Escribir(a1 / "planos" / "despiece.txt", "despiece de demostración\n");
  Escribir(articulos / "A00002" / "manual.txt", "manual de demostración\n");
  // The thumbnail older than its picture, as one left from an earlier send.
  std::error_code ec;
  // Failing to set the time is ignored, since only the date would differ; failing to read the
  // picture's time still throws.
  fs::last_write_time(a1 / "th_tvor_foto.jpg", fs::last_write_time(a1 / "foto.jpg") - std::chrono::hours(24), ec);
}
