#include "platform/os/rutas_permitidas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/os/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using E = TRutaResuelta::TEstado;

// imagenes/ is the root, mapped from D:\Holvane\Imagenes and from a share;
// fuera/ lies beside it with a file of its own.
struct Rutas {
  TTempDir dir;
  fs::path raiz = dir.Path("imagenes"), fuera = dir.Path("fuera");
  TMapaRutasWindows mapa;

  Rutas() {
    fs::create_directories(raiz / "Fotos/Interior");
    fs::create_directories(raiz / "dos");
    fs::create_directories(fuera);
    for (const fs::path& f : {raiz / "a.png", raiz / "Fotos/Interior/Mesa.JPG", raiz / "dos/x.png", raiz / "dos/X.PNG",
                              fuera / "secret.png"})
      std::ofstream(f) << "x";
    fs::create_symlink(fuera / "secret.png", raiz / "enlace.png");
    fs::create_directory_symlink(fuera, raiz / "salida");
    fs::create_symlink(raiz / "a.png", raiz / "dentro.png");
    fs::create_symlink(fuera / "no-existe.png", raiz / "roto.png");
    ::mkfifo((raiz / "tubo.png").c_str(), 0600);
    mapa.Anadir("D:\\Holvane\\Imagenes", raiz);
    mapa.Anadir("\\\\SERVIDOR\\Fotos", raiz / "Fotos");
  }
  std::string R(const std::string& rel) const { return (raiz / rel).string(); }
};

TEST(RutasPermitidasTest, EveryPathWithItsAnswer) {
  const Rutas r;
  const TRutasPermitidas rutas(r.mapa, {r.raiz});
  struct Caso {
    std::string ruta;
    TOrigenRuta origen;
    E estado;
    fs::path archivo = {};
  };
  const fs::path a = fs::canonical(r.raiz / "a.png"), mesa = fs::canonical(r.raiz / "Fotos/Interior/Mesa.JPG");
  const TOrigenRuta C = TOrigenRuta::Cliente, ERP = TOrigenRuta::ERP;
  const Caso casos[] = {
      // ERP paths through the mapping.
      {"D:\\Holvane\\Imagenes\\a.png", C, E::Permitida, a},
      {"d:/holvane/IMAGENES/a.png", C, E::Permitida, a},  // the prefix in another case
      {"\\\\servidor\\fotos\\Interior\\Mesa.JPG", C, E::Permitida, mesa},
      {"\\\\SERVIDOR\\Fotos\\interior\\mesa.jpg", ERP, E::Permitida, mesa},  // stored names in another case
      {"\\\\SERVIDOR\\Fotos\\interior\\mesa.jpg", C, E::NoExiste},           // a client's are exact
      {"D:\\Holvane\\Imagenes\\DOS\\x.png", ERP, E::Permitida, fs::canonical(r.raiz / "dos/x.png")},
      {"D:\\Holvane\\Imagenes\\dos\\x.Png", ERP, E::NoExiste},  // two entries match: neither is taken
      {"D:\\Holvane\\Imagenes\\falta.png", C, E::NoExiste},
      {"E:\\Holvane\\Imagenes\\a.png", C, E::NoPermitida},  // an unmapped drive
      {"D:\\Otra\\a.png", C, E::NoPermitida},
      // Local paths.
      {r.R("a.png"), C, E::Permitida, a},
      {r.R("dentro.png"), C, E::Permitida, a},  // a link that stays inside
      {r.R("falta.png"), C, E::NoExiste},
      // Refused.
      {"..\\..\\Windows\\win.ini", C, E::NoPermitida},
      {"D:\\Holvane\\Imagenes\\..\\..\\secret.png", C, E::NoPermitida},
      {"D:\\Holvane\\Imagenes\\dos\\..\\a.png", C, E::NoPermitida},  // even where it would stay inside
      {"/etc/passwd", C, E::NoPermitida},
      {r.R("../fuera/secret.png"), C, E::NoPermitida},
      {r.R("./a.png"), C, E::NoPermitida},
      {"foto.png", C, E::NoPermitida},  // no current folder
      {"\\a.png", C, E::NoPermitida},
      {r.R("enlace.png"), C, E::NoPermitida},           // a link that leads out
      {r.R("salida/secret.png"), C, E::NoPermitida},    // through a folder link
      {r.R("salida/no-existe.png"), C, E::NoPermitida},  // and nothing told about what lies there
      {r.R("roto.png"), C, E::NoPermitida},             // a broken link out of the root
      {r.R("Fotos"), C, E::NoPermitida},                // a folder
      {r.raiz.string(), C, E::NoPermitida},             // the root itself
      {r.R("tubo.png"), C, E::NoPermitida},             // a pipe
      {r.R("a.png") + std::string("\0.png", 5), C, E::NoPermitida},
      {r.R("a\n.png"), C, E::NoPermitida},
      {r.R(std::string(5000, 'a')), C, E::NoPermitida},
      {"", C, E::NoPermitida},
  };
  for (const Caso& c : casos) {
    const TRutaResuelta hallada = rutas.Resolver(c.ruta, c.origen);
    EXPECT_EQ(hallada.estado, c.estado) << c.ruta;
    if (c.estado == E::Permitida) {
      EXPECT_EQ(hallada.ruta, c.archivo) << c.ruta;
    }
  }
  // Without a root nothing passes, whatever the mapping.
  EXPECT_EQ(TRutasPermitidas(r.mapa, {}).Resolver("D:\\Holvane\\Imagenes\\a.png", C).estado, E::NoPermitida);
}

TEST(RutasPermitidasTest, RelativePathsBelowAFolder) {
  const struct {
    const char* ruta;
    bool valida;
  } casos[] = {
      {"AB", true},   {"AB/12", true},  {"AB\\12\\f.pdf", true}, {"..", false},    {".", false},
      {"../x", false}, {"a\\..\\b", false}, {"C:x", false},    {"\\\\srv\\x", false}, {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(RutaRelativaValida(c.ruta), c.valida) << c.ruta;
}

TEST(RutasPermitidasTest, AnOpenedFileIsWhatWasChecked) {
  const Rutas r;
  const std::optional<TFicheroAbierto> f = TFicheroAbierto::Abrir(r.raiz / "a.png");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->Tamano(), 1u);
  std::ofstream(r.raiz / "a.png", std::ios::app) << "mas";  // grows after the check
  EXPECT_EQ(f->Leer(), "x");
  EXPECT_FALSE(TFicheroAbierto::Abrir(r.raiz / "dentro.png").has_value());  // a final link
  EXPECT_FALSE(TFicheroAbierto::Abrir(r.raiz / "tubo.png").has_value());
  EXPECT_FALSE(TFicheroAbierto::Abrir(r.raiz / "Fotos").has_value());
}

}  // namespace
