#include "platform/os/rutas_windows.h"

#include <gtest/gtest.h>

namespace {

TMapaRutasWindows Mapa() {
  return TMapaRutasWindows::DeLineas({
      "D:=/mnt/d",
      "D:\\ERP\\Documentos=/srv/documentos",  // longer than D: under it
      "\\\\SERVIDOR\\Datos = /mnt/datos",
      "\\\\Servidor=/mnt/sin-recurso",  // a server without share: left out
      "Articulos=/srv/relativo",        // not a Windows path: left out
      "E:\\Fotos=relativa",             // a local folder that is not absolute: left out
      "sin igual",
  });
}

TEST(MapaRutasWindowsTest, MapsDrivesAndSharesByWholeComponentsWithoutRegardToCase) {
  struct Caso {
    const char* ruta;
    const char* local;  // nullptr: none
  } casos[] = {
      {"D:\\ERP\\Articulos", "/mnt/d/ERP/Articulos"},
      {"d:/erp/Articulos/", "/mnt/d/erp/Articulos"},
      {"D:", "/mnt/d"},
      {"D:\\ERP\\Documentos\\Articulos", "/srv/documentos/Articulos"},  // the longest prefix
      {"d:\\erp\\DOCUMENTOS", "/srv/documentos"},
      {"D:\\ERP\\DocumentosViejos", "/mnt/d/ERP/DocumentosViejos"},  // not a whole component
      {"\\\\servidor\\DATOS\\Artículos", "/mnt/datos/Artículos"},
      {"//SERVIDOR/Datos/Articulos", "/mnt/datos/Articulos"},
      {"\\\\SERVIDOR\\Otro\\Articulos", nullptr},
      {"\\\\SERVIDOR", nullptr},
      {"C:\\Articulos", nullptr},
      {"Articulos", nullptr},
      {"\\Articulos", nullptr},  // rooted on no drive
      {"", nullptr},
      {"/var/lib/Articulos", "/var/lib/Articulos"},  // a path of this machine, as it is
      // "." and ".." resolved before mapping; never above the drive or share.
      {"D:\\ERP\\Documentos\\..\\Otros\\.\\Articulos", "/mnt/d/ERP/Otros/Articulos"},
      {"D:\\..\\etc", nullptr},
      {"\\\\SERVIDOR\\Datos\\..\\..\\etc", nullptr},
      {"\\\\SERVIDOR\\..\\Datos", nullptr},
  };
  const TMapaRutasWindows mapa = Mapa();
  for (const Caso& c : casos) {
    const std::optional<std::filesystem::path> local = mapa.Local(c.ruta);
    if (c.local == nullptr)
      EXPECT_FALSE(local.has_value()) << c.ruta << " -> " << local->string();
    else
      EXPECT_EQ(local.value_or("<ninguna>").string(), c.local) << c.ruta;
  }
}

TEST(MapaRutasWindowsTest, RefusesPrefixesThatAreNoDriveOrShareAndRelativeFolders) {
  TMapaRutasWindows mapa;
  EXPECT_THROW(mapa.Anadir("Articulos", "/srv"), std::invalid_argument);
  EXPECT_THROW(mapa.Anadir("\\\\SERVIDOR", "/srv"), std::invalid_argument);
  EXPECT_THROW(mapa.Anadir("D:\\ERP", "srv"), std::invalid_argument);
  EXPECT_FALSE(mapa.Local("D:\\ERP").has_value());
  EXPECT_FALSE(TMapaRutasWindows().Local("D:\\ERP").has_value());  // nothing mapped
}

}  // namespace
