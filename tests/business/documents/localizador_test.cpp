// Table locators in a company database made by erp/.
#include "business/documents/localizador.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/documents/documento_venta.h"
#include "tests/business/empresa_test.h"

namespace {

using LocalizadorTest = TEmpresaTest;

// Writes a place with every field away from its cleared value, checks the raw row, then loads it
// into fresh objects, so an error in writing cannot be hidden by the same error in reading.
TEST_F(LocalizadorTest, APlaceGoesAndComesBackWithItsSalon) {
  Exec("INSERT INTO SALON (SALON_, NOMBRE, CODIMAGEN_) VALUES (2, 'Terraza', 7)");
  Exec("INSERT INTO IMAGENES_SALON (CODIMAGEN_) VALUES (12)");
  TSalon salon;
  salon.Datos().Salon = 2;
  TLocalizador l;
  TDatosLocalizador& d = l.Datos();
  d.Localizador = "M07";
  d.Tipo = "MESA";
  d.DescLoc = "Ventana";
  d.Tarifa = "2";
  d.NComensales = 4;
  d.PixelsLeft = 10, d.PixelsTop = 20, d.PixelsWidth = 30, d.PixelsHeight = 40;
  d.CodImagen = 12;
  // Bold is a bit in the object but is stored as the number 0, as the row compared below shows.
  d.Fuente = {.Name = "Arial", .Color = 255, .Size = 12, .Style = TFuente::fsBold};
  d.LocVisible = false;
  d.LocAngle = 45;
  l.SetSalon(&salon);
  EXPECT_EQ(l.Insertar(Sql()), 1);
  EXPECT_FALSE(l.GetNuevo() || l.GetModificado() || l.GetCargado());
  EXPECT_EQ(Filas("SELECT LOCALIZADOR_, CODIMAGEN_, TIPO, DESCLOC, SALON, TARIFA, NCOMENSALES, PIXELS_LEFT, "
                  "PIXELS_TOP, PIXELS_WIDTH, PIXELS_HEIGHT, FONT_NAME, FONT_COLOR, FONT_SIZE, FONT_STYLE, LOCVISIBLE, "
                  "LOCANGLE FROM LOCALIZADOR"),
            (TFilas{{"M07", "12", "MESA", "Ventana", "2", "2", "4", "10", "20", "30", "40", "Arial", "255", "12", "0",
                     "0", "45"}}));

  // An empty salon is handed over before the load. Consultar fills it through the locator: number
  // 2, its name and its own picture code.
  TSalon otro;
  TLocalizador leido;
  leido.SetSalon(&otro);
  leido.Datos().Localizador = "M07";
  EXPECT_EQ(leido.Consultar(Query()), 1);
  EXPECT_TRUE(leido.GetCargado());
  EXPECT_EQ(leido.Datos().Fuente, d.Fuente);
  // The place has picture 12 and its salon picture 7. The different values show that neither code
  // is taken for the other.
  EXPECT_EQ(leido.Datos().CodImagen, 12);
  EXPECT_EQ(leido.Datos().PixelsHeight, 40);
  EXPECT_FALSE(leido.Datos().LocVisible);
  EXPECT_EQ(leido.Datos().LocAngle, 45);
  EXPECT_EQ(otro.Datos().Salon, 2);
  EXPECT_EQ(otro.Datos().Nombre, "Terraza");
  EXPECT_EQ(otro.Datos().CodImagen, 7);
  EXPECT_TRUE(leido.Existe(Query()));

  // A code without a row returns 0 and leaves the object's data as they were, so a caller must
  // look at the result and not at the fields.
  TLocalizador ninguno;
  ninguno.Datos().Localizador = "M99";
  ninguno.Datos().DescLoc = "sin tocar";
  EXPECT_EQ(ninguno.Consultar(Query()), 0);
  EXPECT_EQ(ninguno.Datos().DescLoc, "sin tocar");
}

TEST_F(LocalizadorTest, DescriptionsAreTheTextOrTheCodeAndThePictureCode) {
  TLocalizador l;
  l.Datos().Localizador = "B01";
  EXPECT_EQ(l.GetDescripcion(), "B01");
  l.Datos().DescLoc = "Barra izquierda";
  EXPECT_EQ(l.GetDescripcion(), "Barra izquierda");
  // A picture code of 0 gives the text "0", not an empty string.
  EXPECT_EQ(l.GetDescripcionAux(), "0");
  l.Datos().CodImagen = 12;
  EXPECT_EQ(l.GetDescripcionAux(), "12");
}

TEST_F(LocalizadorTest, TheFontKeepsOneStyle) {
  using F = TFuente;
  struct Caso {
    std::uint8_t escrito;
    const char* guardado;
    std::uint8_t leido;
  };
  // The object holds a set of bits, the column a single number: bold 0, italic 1, underline 2,
  // strike-out 3, and NULL for none. Of two styles the later in that order survives, so bold with
  // italic is stored as 1 and comes back as italic alone.
  const Caso casos[] = {
      {0, "NULL", 0},
      {F::fsBold, "0", F::fsBold},
      {F::fsBold | F::fsItalic, "1", F::fsItalic},
      {F::fsBold | F::fsUnderline, "2", F::fsUnderline},
      {F::fsItalic | F::fsStrikeOut, "3", F::fsStrikeOut},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.guardado);
    // Each case stores M01 again and reads the table without a filter, so the row of the case
    // before must be gone.
    Deshacer();
    TLocalizador l;
    l.Datos().Localizador = "M01";
    l.Datos().Fuente.Style = c.escrito;
    l.Insertar(Sql());
    EXPECT_EQ(Filas("SELECT FONT_STYLE FROM LOCALIZADOR"), (TFilas{{c.guardado}}));
    TLocalizador leido;
    leido.Datos().Localizador = "M01";
    leido.Consultar(Query());
    EXPECT_EQ(leido.Datos().Fuente.Style, c.leido);
  }
  // Works on the row left by the last case. The object starts as bold, so the 0 expected below
  // shows that an unknown number clears the style and does not keep the old one.
  Exec("UPDATE LOCALIZADOR SET FONT_STYLE = 6");
  TLocalizador leido;
  leido.Datos().Localizador = "M01";
  leido.Datos().Fuente.Style = TFuente::fsBold;
  leido.Consultar(Query());
  EXPECT_EQ(leido.Datos().Fuente.Style, 0) << "6 names no style";
}

TEST_F(LocalizadorTest, ANewCodeIsTheFirstFreeNumberOfItsKind) {
  struct Caso {
    const char* nombre;
    std::vector<std::string> guardados;
    std::vector<std::string> enElSalon;
    const char* tipo;
    const char* codigo;
  };
  // The number sought is the lowest one used neither in the table nor in the salon: with M02
  // stored and M01 in the salon it is M03. MA1, M1 and M1A are not a letter with two digits and
  // take no number. A kind other than the exact MESA or BARRA gives an empty code.
  const Caso casos[] = {
      {"none stored", {}, {}, "MESA", "M01"},
      {"a gap", {"M01", "M02", "M04"}, {}, "MESA", "M03"},
      {"an unsaved place of the salon", {"M01", "M02"}, {"M03"}, "MESA", "M04"},
      {"a bar place", {"B01"}, {}, "MESA", "M01"},
      {"the salon's before the stored", {"M02"}, {"M01"}, "MESA", "M03"},
      {"codes of another shape", {"MA1", "M1", "M1A"}, {}, "MESA", "M01"},
      {"the bar", {"B01", "M02"}, {}, "BARRA", "B02"},
      {"a kind in lower case", {}, {}, "mesa", ""},
      {"no kind", {}, {}, "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Deshacer();
    // The rows are stored with TIPO MESA, B01 included, so the cases with B01 show that the letter
    // of the code decides which numbers are taken, not the stored kind.
    for (const std::string& g : c.guardados)
      Exec("INSERT INTO LOCALIZADOR (LOCALIZADOR_, TIPO) VALUES ('" + g + "', 'MESA')");
    TSalon salon;
    for (const std::string& s : c.enElSalon)
      salon.Localizadores().Agregar(std::make_unique<TLocalizador>()).Datos().Localizador = s;
    TLocalizador l;
    l.Datos().Tipo = c.tipo;
    l.SetSalon(&salon);
    EXPECT_EQ(l.NuevoCodigo(Query()).AsString(), c.codigo);
  }

  // Every number taken, 98 stored and one in the salon.
  Deshacer();
  TSalon salon;
  salon.Localizadores().Agregar(std::make_unique<TLocalizador>()).Datos().Localizador = "M50";
  // Stores M01 to M99 except M50, which only the salon holds. A search of the table alone would
  // wrongly offer M50.
  Exec("EXECUTE BLOCK AS DECLARE N INTEGER = 1; BEGIN WHILE (N <= 99) DO BEGIN IF (N <> 50) THEN "
       "INSERT INTO LOCALIZADOR (LOCALIZADOR_) VALUES ('M' || LPAD(:N, 2, '0')); N = N + 1; END END");
  TLocalizador l;
  l.Datos().Tipo = "MESA";
  l.SetSalon(&salon);
  // Running out of numbers throws, whereas an unknown kind returns an empty code; callers have two
  // outcomes to handle.
  try {
    l.NuevoCodigo(Query());
    ADD_FAILURE() << "no code is left";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No quedan códigos libres para localizadores de tipo MESA");
  }
}

TEST_F(LocalizadorTest, AStoredCodeIsUpperCaseAndTheSameObjectFindsItsRow) {
  TLocalizador l;
  // Insertar turns the code into upper case in the object as well as in the row. If the object
  // kept "m05", the later Modificar and Eliminar would look for a code that differs from the
  // stored M05.
  l.Datos().Localizador = "m05";
  l.Datos().Tipo = "MESA";
  l.Insertar(Sql());
  EXPECT_EQ(l.Datos().Localizador, "M05");
  EXPECT_EQ(Filas("SELECT LOCALIZADOR_ FROM LOCALIZADOR"), (TFilas{{"M05"}}));
  l.Datos().DescLoc = "Rincón";
  EXPECT_EQ(l.Modificar(Sql()), 1);
  EXPECT_TRUE(l.GetCargado());
  EXPECT_EQ(Filas("SELECT DESCLOC FROM LOCALIZADOR WHERE LOCALIZADOR_ = 'M05'"), (TFilas{{"Rincón"}}));
  EXPECT_EQ(l.Eliminar(Sql()), 1);
  EXPECT_TRUE(l.GetCargado());
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM LOCALIZADOR"), (TFilas{{"0"}}));
}

TEST_F(LocalizadorTest, TheSalonIsWrittenByItsNumber) {
  struct Caso {
    const char* nombre;
    bool conSalon;
    int numero;
    const char* alInsertar;
    const char* alModificar;
  };
  // Salon 0 is the case to watch: inserting writes 0, but modifying the same object turns it into
  // NULL. Without a salon both write NULL, and with salon 3 both write 3.
  const Caso casos[] = {
      {"no salon", false, 0, "NULL", "NULL"},
      {"salon 0", true, 0, "0", "NULL"},
      {"salon 3", true, 3, "3", "3"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Deshacer();
    TSalon salon;
    salon.Datos().Salon = c.numero;
    TLocalizador l;
    l.Datos().Localizador = "B01";
    if (c.conSalon) l.SetSalon(&salon);
    l.Insertar(Sql());
    EXPECT_EQ(Filas("SELECT SALON FROM LOCALIZADOR"), (TFilas{{c.alInsertar}}));
    l.Modificar(Sql());
    EXPECT_EQ(Filas("SELECT SALON FROM LOCALIZADOR"), (TFilas{{c.alModificar}}));
  }
}

TEST_F(LocalizadorTest, ClearingKeepsCodeAndKindAndAPlainRowKeepsThePictureCode) {
  TSalon salon;
  TLocalizador l;
  TDatosLocalizador& d = l.Datos();
  d.Localizador = "B02";
  d.Tipo = "BARRA";
  d.DescLoc = "Esquina";
  d.Tarifa = "3";
  d.NComensales = 2;
  d.CodImagen = 12;
  d.LocVisible = false;
  d.Fuente.Name = "Arial";
  l.SetSalon(&salon);
  // A null entry will do, since only the emptiness of the list is checked after clearing.
  l.GetDocumentos().Documentos().push_back(nullptr);
  // Set to false first, so that the true expected below can come only from Limpiar.
  l.SetNuevo(false);
  l.Limpiar();
  EXPECT_EQ(d.Localizador, "B02");
  EXPECT_EQ(d.Tipo, "BARRA");
  EXPECT_EQ(d.DescLoc, "");
  // Cleared does not mean empty throughout: the tariff returns to "1", the place is visible again
  // and the font is Tahoma 8.
  EXPECT_EQ(d.Tarifa, "1");
  EXPECT_EQ(d.NComensales, 0);
  EXPECT_EQ(d.CodImagen, 0);
  EXPECT_TRUE(d.LocVisible);
  EXPECT_EQ(d.Fuente, (TFuente{.Name = "Tahoma", .Color = clWindowText, .Size = 8, .Style = 0}));
  EXPECT_EQ(l.GetSalon(), nullptr);
  EXPECT_TRUE(l.GetDocumentos().Documentos().empty());
  EXPECT_TRUE(l.GetNuevo());

  Exec("INSERT INTO LOCALIZADOR (LOCALIZADOR_, CODIMAGEN_, TIPO) VALUES ('B02', 9, 'BARRA')");
  // Limpiar left the code at 0, so it is set again. The row holds 9 and the query returns no
  // IMAGENLOC column; the object must keep its 12.
  d.CodImagen = 12;
  Abrir("SELECT * FROM LOCALIZADOR");
  l.LeerDeDataSet(Query());
  EXPECT_EQ(d.CodImagen, 12) << "without IMAGENLOC the picture code stays";
}

}  // namespace
