// Kitchen monitors against a company database: every column written and read back,
// the readings that fall back to defaults (hours, fonts without a name), the salon
// stored as NULL, and what Limpiar and Copiar keep.
#include "business/catalogue/monitor_cocina.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/articulo_con_objetos.h"
#include "tests/business/empresa_test.h"
#include "tests/business/pos/dispositivos_test.h"

namespace {

using MonitorCocinaTest = TEmpresaTest;

// One string carries the whole font, so a single comparison covers it. The default font comes out
// as "Arial/-16777208/11/0".
std::string Fuente(const TFuente& f) {
  return f.Name + "/" + std::to_string(f.Color) + "/" + std::to_string(f.Size) + "/" + std::to_string(f.Style);
}

// Every setting of the monitor, joined by "/" (code and description first).
std::string Ajustes(const TMonitorCocina& m) {
  const TDatosMonitorCocina& d = m.Datos();
  // Empty texts leave neighbouring slashes. In the defaults, "1///0" is TipoAviso 1, an empty
  // sound path, an empty spoken text and MaxTiempoPreparacion 0. A setting added to
  // TDatosMonitorCocina has to be joined here too, or the comparisons below will not notice it.
  return m.GetCodigo().AsString() + "/" + m.GetDescripcion() + "/" + std::to_string(d.Modo) + "/" +
         std::to_string(d.AnchoComanda) + "/" + std::to_string(d.TipoAviso) + "/" + d.PathSonidoAviso + "/" +
         d.TextoTTSAviso + "/" + std::to_string(d.MaxTiempoPreparacion) + "/" + std::to_string(d.IdxVoice) + "/" +
         std::to_string(d.UltHoraFinal) + "/" + Fuente(d.FuenteCabecera) + "/" + Fuente(d.FuenteContenido) + "/" +
         std::to_string(d.Salon);
}

// A monitor with a different value in every setting.
void Llenar(TMonitorCocina& m, const std::string& codigo) {
  m.SetCodigo(TVariant(codigo));
  m.DatosDispositivo().Descripcion = "Monitor " + codigo;
  TDatosMonitorCocina& d = m.Datos();
  d.Modo = 3;
  d.AnchoComanda = 320;
  d.TipoAviso = 2;
  d.PathSonidoAviso = "/sonidos/campana.wav";
  d.TextoTTSAviso = "Marchando";
  d.MaxTiempoPreparacion = 25;
  d.IdxVoice = 2;
  d.UltHoraFinal = 6;
  // Both styles stay 0 because a style does not survive a load. Any other value would make the
  // round trip below differ.
  d.FuenteCabecera = {.Name = "Tahoma", .Color = 255, .Size = 14, .Style = 0};
  d.FuenteContenido = {.Name = "Verdana", .Color = -16777198, .Size = 9, .Style = 0};
  d.Salon = 2;
}

TEST_F(MonitorCocinaTest, ANewMonitorHasTheDefaultsAndTheModesTheirNames) {
  const TMonitorCocina m;
  EXPECT_EQ(Ajustes(m), "//0/270/1///0/0/4/Arial/-16777208/11/0/Arial/-16777208/11/0/0");
  EXPECT_EQ(ModosMonitorCocina[0], "Modo Restaurante");
  EXPECT_EQ(ModosMonitorCocina[1], "Modo Fastfood");
  EXPECT_EQ(ModosMonitorCocina[2], "Modo Comanda sin Orden");
  EXPECT_EQ(ModosMonitorCocina[3], "Modo Comanda con Orden");
}

TEST_F(MonitorCocinaTest, EveryColumnIsWrittenAndReadBack) {
  TMonitorCocina m;
  Llenar(m, "M1");
  EXPECT_EQ(m.Insertar(Sql()), 1);
  ExpectFlags(m, false, false, false, "inserted");
  // Reading the raw columns catches a mistake that Insertar and Consultar might share, such as two
  // swapped columns, which the round trip below would hide.
  EXPECT_EQ(db_->Fila("SELECT HEADERFONTNAME, HEADERFONTCOLOR, HEADERFONTSIZE, CONTENTFONTCOLOR, SALON_ "
                      "FROM MONITORCOCINA WHERE CODMON_ = 'M1'"),
            "Tahoma/255/14/-16777198/2");

  const auto leido = Cargado<TMonitorCocina>(Query(), "M1");
  EXPECT_EQ(Ajustes(*leido), Ajustes(m));
  ExpectFlags(*leido, false, false, true, "loaded");

  leido->Datos().TextoTTSAviso = "Otra";
  leido->Datos().FuenteContenido.Size = 20;
  leido->Datos().Salon = 0;
  // Raised by hand so that the flag check after Modificar has something to see cleared.
  leido->SetModificado(true);
  EXPECT_EQ(leido->Modificar(Sql()), 1);
  ExpectFlags(*leido, false, false, true, "updated");
  EXPECT_EQ(db_->Valor("SELECT SALON_ FROM MONITORCOCINA WHERE CODMON_ = 'M1'"), "<null>") << "salon 0 is NULL";
  // A second, fresh load shows what reached the table. Salon still matches because the stored NULL
  // reads back as the 0 set above.
  EXPECT_EQ(Ajustes(*Cargado<TMonitorCocina>(Query(), "M1")), Ajustes(*leido));
}

// Rows as the ERP may hold them: hours below 1 or NULL, fonts without a name
// (their colour and size are then ignored), a salon of NULL (read as 0; any other
// value reads as stored).
TEST_F(MonitorCocinaTest, StoredValuesOutOfRangeOrMissingLoadAsTheDefaults) {
  // The first four fields are SQL literals pasted into the INSERT, so texts bring their own quotes
  // and NULL can be given. The last four are what Consultar must leave in Datos().
  struct Caso {
    const char* ultHoraFinal;
    const char* cabecera;  // name, colour, size as SQL
    const char* contenido;
    const char* salon;
    int horas;
    const char* fuenteCabecera;
    const char* fuenteContenido;
    int salonLeido;
  };
  // Hours 0, -3 and NULL all become 4, while 1 is kept as the lowest valid hour. The name alone
  // decides about a font: an empty one drops colour 255 and size 30 for the Arial default, whereas
  // 'Courier' with NULL colour and size is kept and reads as 0 and 0.
  const Caso casos[] = {
      {"0", "'', 255, 30", "'Tahoma', 255, 30", "NULL", 4, "Arial/-16777208/11/0", "Tahoma/255/30/0", 0},
      {"-3", "NULL, 255, 30", "'', 0, 0", "-2", 4, "Arial/-16777208/11/0", "Arial/-16777208/11/0", -2},
      {"NULL", "'Courier', NULL, NULL", "NULL, NULL, NULL", "5", 4, "Courier/0/0/0", "Arial/-16777208/11/0", 5},
      {"1", "'Tahoma', 65280, 8", "'Tahoma', 65280, 8", "0", 1, "Tahoma/65280/8/0", "Tahoma/65280/8/0", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ultHoraFinal);
    // The columns left out, TIPOAVISO among them, stay NULL, which the TipoAviso check below
    // relies on.
    Exec(std::string("INSERT INTO MONITORCOCINA (CODMON_, ULTHORAFINAL, HEADERFONTNAME, HEADERFONTCOLOR, "
                     "HEADERFONTSIZE, CONTENTFONTNAME, CONTENTFONTCOLOR, CONTENTFONTSIZE, SALON_) VALUES ('R', ") +
         c.ultHoraFinal + ", " + c.cabecera + ", " + c.contenido + ", " + c.salon + ")");
    TMonitorCocina m;
    // Styles are set before the load so that the 0 expected afterwards shows Consultar clearing
    // them. An untouched font has style 0 anyway and would prove nothing.
    m.Datos().FuenteCabecera.Style = TFuente::fsBold | TFuente::fsItalic;
    m.Datos().FuenteContenido.Style = TFuente::fsUnderline;
    m.SetCodigo(TVariant(std::string("R")));
    ASSERT_EQ(m.Consultar(Query()), 1);
    EXPECT_EQ(m.Datos().UltHoraFinal, c.horas);
    EXPECT_EQ(Fuente(m.Datos().FuenteCabecera), c.fuenteCabecera) << "a stored font has no style";
    EXPECT_EQ(Fuente(m.Datos().FuenteContenido), c.fuenteContenido);
    EXPECT_EQ(m.Datos().Salon, c.salonLeido);
    EXPECT_EQ(m.Datos().TipoAviso, 0) << "a NULL number reads as 0";
    // Each case inserts the same code "R", so the row has to go before the next one.
    Exec("DELETE FROM MONITORCOCINA WHERE CODMON_ = 'R'");
  }
}

TEST_F(MonitorCocinaTest, LimpiarResetsAllButTheWidthThePreparationTimeAndTheVoice) {
  // This row belongs to the test database. The 20 in the string expected below is its stored
  // preparation time.
  const auto monitor = Cargado<TMonitorCocina>(Query(), "CALIENTE");
  TMonitorCocina& m = *monitor;
  // The width and the voice get values unlike their defaults, 270 and 0, so that keeping them can
  // be told from resetting them.
  m.Datos().AnchoComanda = 333;
  m.Datos().IdxVoice = 5;
  m.Datos().FuenteCabecera.Style = TFuente::fsBold;
  m.Articulos().Agregar(std::make_unique<TArticuloConObjetos>());
  m.Limpiar();
  // Kept are 333, 20 and 5. The rest matches a new monitor, with an empty code and description,
  // notice type 1 and final hour 4.
  EXPECT_EQ(Ajustes(m), "//0/333/1///20/5/4/Arial/-16777208/11/0/Arial/-16777208/11/0/0");
  EXPECT_EQ(m.Articulos().GetCount(), 0);
  ExpectFlags(m, true, false, false, "cleared");
}

TEST_F(MonitorCocinaTest, CopiarKeepsTheTargetsPreparationTimeAndVoice) {
  TMonitorCocina origen;
  Llenar(origen, "M1");
  // Llenar leaves the style at 0, so one is set here. Copiar must carry it over even though a load
  // from the table would not.
  origen.Datos().FuenteCabecera.Style = TFuente::fsStrikeOut;
  origen.Articulos().Agregar(std::make_unique<TArticuloConObjetos>());
  // The source now differs from a new target in this flag, so the check on GetNuevo below can tell
  // whether Copiar took it over.
  origen.SetNuevo(false);

  TMonitorCocina nuevo;
  EXPECT_EQ(&nuevo.Copiar(origen), &nuevo);
  EXPECT_EQ(nuevo.Datos().MaxTiempoPreparacion, 0);
  EXPECT_EQ(nuevo.Datos().IdxVoice, 0);
  EXPECT_EQ(nuevo.Datos().FuenteCabecera, origen.Datos().FuenteCabecera) << "the fonts whole, style included";
  // Levelling the two settings that Copiar leaves out lets one comparison cover all the others.
  nuevo.Datos().MaxTiempoPreparacion = origen.Datos().MaxTiempoPreparacion;
  nuevo.Datos().IdxVoice = origen.Datos().IdxVoice;
  EXPECT_EQ(Ajustes(nuevo), Ajustes(origen)) << "everything else";
  EXPECT_TRUE(nuevo.GetNuevo()) << "flags stay the target's";

  TMonitorCocina destino;
  destino.Datos().MaxTiempoPreparacion = 40;
  destino.Datos().IdxVoice = 1;
  // Each side starts with one article. Afterwards the target has 0 and the source still has 1, so
  // Copiar empties the target's list without copying or moving the source's.
  destino.Articulos().Agregar(std::make_unique<TArticuloConObjetos>());
  destino.Copiar(origen);
  EXPECT_EQ(destino.Datos().MaxTiempoPreparacion, 40);
  EXPECT_EQ(destino.Datos().IdxVoice, 1);
  EXPECT_EQ(destino.Datos().AnchoComanda, 320);
  EXPECT_EQ(destino.Articulos().GetCount(), 0);
  EXPECT_EQ(origen.Articulos().GetCount(), 1);
}

}  // namespace
