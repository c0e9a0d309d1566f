#include "platform/os/raiz_carpetas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "tests/platform/os/temp_dir.h"

namespace fs = std::filesystem;

namespace {

void Fichero(const fs::path& ruta) { std::ofstream(ruta) << "x"; }

// raiz/ holds one folder per code; fuera/ lies beside it.
struct Carpetas {
  TTempDir dir;
  fs::path raiz = dir.Path("raiz"), fuera = dir.Path("fuera");

  Carpetas() {
    for (const char* c : {"A1", "A2", "OCULTOS", "SUB", "VACIA", "A1/interior", "SUB/hija"})
      fs::create_directories(raiz / c);
    fs::create_directories(fuera);
    Fichero(raiz / "A1" / "ficha.pdf");
    Fichero(raiz / "A2" / "foto.jpg");
    Fichero(raiz / "A1" / "interior" / "plano.dwg");
    Fichero(raiz / "OCULTOS" / ".indice");
    Fichero(raiz / "SUB" / "hija" / "dentro.txt");
    Fichero(fuera / "secreto.txt");
    Fichero(raiz / "suelto.txt");
    fs::create_directory_symlink(fuera, raiz / "ENLACE");
    fs::create_symlink(raiz / "A1" / "ficha.pdf", raiz / "VACIA" / ".oculto");
    fs::create_directories(raiz / "ENLAZADO");
    fs::create_symlink(raiz / "A2" / "foto.jpg", raiz / "ENLAZADO" / "foto.jpg");
    fs::create_symlink(raiz / "no-existe", raiz / "ENLAZADO" / "roto");
    fs::create_directories(raiz / "MINIATURA");
    Fichero(raiz / "MINIATURA" / "th_tvor_foto.jpg");
    fs::create_directories(raiz / "SALE");
    fs::create_symlink(fuera / "secreto.txt", raiz / "SALE" / "secreto.txt");
    fs::create_directories(raiz / "LISTA/sub");
    for (const char* f : {"b.pdf", "A.txt", "a.jpg", "th_tvor_a.jpg", ".oculto", "C.DOC"}) Fichero(raiz / "LISTA" / f);
    fs::create_symlink(raiz / "A1" / "ficha.pdf", raiz / "LISTA" / "ficha.pdf");
    fs::create_symlink(fuera / "secreto.txt", raiz / "LISTA" / "secreto.txt");
    ::mkfifo((raiz / "LISTA" / "tubo").c_str(), 0600);
  }
};

TEST(RaizCarpetasTest, CountsOrdinaryVisibleFilesOfFoldersInsideTheRoot) {
  Carpetas c;
  const TRaizCarpetas raiz(c.raiz);
  struct Caso {
    const char* codigo;
    bool ficheros;
  } casos[] = {
      {"A1", true},         {"A2", true},         {"A1\\interior", true},  // "\" separates folders as on Windows
      {"ENLAZADO", true},  // a link to a file counts; a broken one does not stop the walk
      {"OCULTOS", false},  // hidden files only
      {"SUB", false},      // a sub-folder only
      {"MINIATURA", false},  // a thumbnail only
      {"SALE", false},       // a link to a file outside the root only
      {"VACIA", false},     {"NO-EXISTE", false}, {"suelto.txt", false},  // a file, not a folder
      {"", false},                                                        // the root itself
      {".", false},         {"A1/..", false},     {"..\\fuera", false},   // outside the root
      {"../fuera", false},  {"ENLACE", false},                            // a link that leads outside
      {"/A1", true},                                                      // a leading separator does not leave the root
      {"A1\\..\\A2", true},                                               // resolves inside the root
  };
  for (const Caso& caso : casos) EXPECT_EQ(raiz.TieneFicheros(caso.codigo), caso.ficheros) << caso.codigo;
  EXPECT_EQ(raiz.Carpeta("A1\\interior"), fs::canonical(c.raiz / "A1" / "interior"));
  EXPECT_FALSE(raiz.Carpeta("..\\fuera").has_value());
}

// What a client is shown of a folder: regular files inside the root, sorted as
// Windows lists them.
TEST(RaizCarpetasTest, ListsVisibleFilesSortedWithoutRegardToCase) {
  Carpetas c;
  const TRaizCarpetas raiz(c.raiz);
  EXPECT_EQ(raiz.Ficheros("LISTA"), (std::vector<std::string>{"a.jpg", "A.txt", "b.pdf", "C.DOC", "ficha.pdf"}));
  EXPECT_TRUE(raiz.Ficheros("..\\fuera").empty());
  EXPECT_TRUE(raiz.Ficheros("NO-EXISTE").empty());
}

TEST(RaizCarpetasTest, AMissingRootHoldsNoFolders) {
  Carpetas c;
  EXPECT_FALSE(TRaizCarpetas(c.raiz / "no-existe").TieneFicheros("A1"));
  EXPECT_FALSE(TRaizCarpetas(std::nullopt).TieneFicheros("A1"));
  EXPECT_FALSE(TRaizCarpetas(c.raiz / "suelto.txt").TieneFicheros(""));
  // A root reached through a link is resolved once: its folders are still inside.
  fs::create_directory_symlink(c.raiz, c.dir.Path("atajo"));
  EXPECT_TRUE(TRaizCarpetas(fs::path(c.dir.Path("atajo"))).TieneFicheros("A1"));
}

}  // namespace
