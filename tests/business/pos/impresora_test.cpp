// Point-of-sale printers against a company database: every column written and read
// back, the stored forms of the flags and the salon, rows the ERP may hold (NULLs,
// flags other than 1), and what Limpiar and Copiar keep.
#include "business/catalogue/impresora.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/articulo_con_objetos.h"
#include "tests/business/empresa_test.h"
#include "tests/business/pos/dispositivos_test.h"

namespace {

using ImpresoraTest = TEmpresaTest;

// Every setting of the printer, joined by "/" (code and description first).
std::string Ajustes(const TImpresora& p) {
  const TDatosImpresora& d = p.Datos();
  std::string s = p.GetCodigo().AsString() + "/" + p.GetDescripcion();
  // Each text brings its own leading slash, so an empty one still leaves its mark and the settings
  // after it keep their place.
  for (const std::string& t : d.Textos) s += "/" + t;
  return s + "/" + std::to_string(d.CopiasTicket) + "/" + d.SecuenciaCajon + "/" +
         std::to_string(d.AbrirCajonCierreTicket) + "/" + d.SecuenciaCortePapel + "/" +
         std::to_string(d.CortarPapelFinTicket) + "/" + d.FmtCecabank + "/" + std::to_string(d.Salon);
}

// A printer with a different value in every setting.
void Llenar(TImpresora& p, const std::string& codigo) {
  p.SetCodigo(TVariant(codigo));
  p.DatosDispositivo().Descripcion = "Impresora " + codigo;
  TDatosImpresora& d = p.Datos();
  // Textos and ColumnasTextoImpresora share one index. Naming each text after its column, as in
  // FMTTICKET.fr3, makes two swapped columns show up in a comparison.
  for (std::size_t t = 0; t < d.Textos.size(); ++t) d.Textos[t] = ColumnasTextoImpresora[t] + std::string(".fr3");
  d.CopiasTicket = 3;
  d.SecuenciaCajon = "27,112,0,50,250";
  d.AbrirCajonCierreTicket = true;
  d.SecuenciaCortePapel = "29,86,1";
  d.CortarPapelFinTicket = true;
  d.FmtCecabank = "Cecabank.fr3";
  d.Salon = 4;
}

TEST_F(ImpresoraTest, ANewPrinterHasTheDefaultCopiesAndEscPosSequences) {
  const TImpresora p;
  // The first slash parts the empty code and description, then each of the 17 empty texts adds
  // one. Near the end, 0//0 is the paper-cut flag, an empty FmtCecabank and salon 0.
  EXPECT_EQ(Ajustes(p), "/" + std::string(17, '/') + "/1/27,112,48,25,255/0/29,86,48/0//0");
}

TEST_F(ImpresoraTest, EveryColumnIsWrittenAndReadBack) {
  TImpresora p;
  Llenar(p, "P1");
  EXPECT_EQ(p.Insertar(Sql()), 1);
  // Insertar ends the new state but does not mark the printer as loaded; only the one read back
  // below has that flag.
  ExpectFlags(p, false, false, false, "inserted");
  // The row is also checked by plain SQL, because two columns swapped in both the write and the
  // read would still pass the round trip.
  EXPECT_EQ(db_->Fila("SELECT FMTTICKET, FMTCITA, FMTCECABANK, COPIASTICKET, ABRIRCAJONCIERRETICKET, "
                      "CORTARPAPELFINTICKET, SALON_ FROM IMPRESORA WHERE CODIMPRE_ = 'P1'"),
            "FMTTICKET.fr3/FMTCITA.fr3/Cecabank.fr3/3/1/1/4");

  const auto leida = Cargado<TImpresora>(Query(), "P1");
  EXPECT_EQ(Ajustes(*leida), Ajustes(p));
  ExpectFlags(*leida, false, false, true, "loaded");

  leida->Datos().Textos[tiFmtResumenIva] = "Otro.fr3";
  leida->Datos().AbrirCajonCierreTicket = false;
  leida->Datos().Salon = 9;
  // With the mark set beforehand, the false expected after Modificar shows that saving clears it,
  // while the loaded flag stays.
  leida->SetModificado(true);
  EXPECT_EQ(leida->Modificar(Sql()), 1);
  ExpectFlags(*leida, false, false, true, "updated");
  EXPECT_EQ(Ajustes(*Cargado<TImpresora>(Query(), "P1")), Ajustes(*leida));
}

TEST_F(ImpresoraTest, ASalonOfZeroOrBelowIsStoredAsNullAndReadAsZero) {
  struct Caso {
    int salon;
    const char* guardado;
    int leido;
  };
  // For example, -3 must be stored as NULL and come back as 0, so the negative number is lost,
  // while 12 survives unchanged.
  for (const Caso& c : {Caso{0, "<null>", 0}, Caso{-3, "<null>", 0}, Caso{12, "12", 12}}) {
    for (bool insertar : {true, false}) {
      // Every round stores the same code P1, so the row of the round before has to go first.
      Deshacer();
      TImpresora p;
      Llenar(p, "P1");
      // For the update the row first holds the salon 4 given by Llenar, so a NULL found afterwards
      // was written by Modificar.
      if (!insertar) {
        ASSERT_EQ(p.Insertar(Sql()), 1);
      }
      p.Datos().Salon = c.salon;
      EXPECT_EQ(insertar ? p.Insertar(Sql()) : p.Modificar(Sql()), 1);
      EXPECT_EQ(db_->Valor("SELECT SALON_ FROM IMPRESORA WHERE CODIMPRE_ = 'P1'"), c.guardado) << c.salon;
      EXPECT_EQ(Cargado<TImpresora>(Query(), "P1")->Datos().Salon, c.leido) << c.salon;
    }
  }
}

// Rows written by the ERP itself: any flag value but 0 is set, and NULLs read as
// empty texts and zeros (COPIASTICKET too); saved back, a set flag is 1.
TEST_F(ImpresoraTest, StoredFlagsOtherThanZeroLoadAsSetAndSaveAsOne) {
  struct Caso {
    const char* valor;
    bool leido;
    const char* guardado;
  };
  for (const Caso& c : {Caso{"1", true, "1"}, Caso{"2", true, "1"}, Caso{"-1", true, "1"}, Caso{"0", false, "0"},
                        Caso{"NULL", false, "0"}}) {
    SCOPED_TRACE(c.valor);
    // Plain SQL puts the raw value in the row without passing through Insertar. The value is
    // joined unquoted, so the text NULL becomes a real SQL NULL.
    Exec(std::string("INSERT INTO IMPRESORA (CODIMPRE_, COPIASTICKET, ABRIRCAJONCIERRETICKET, CORTARPAPELFINTICKET) "
                     "VALUES ('F', NULL, ") + c.valor + ", " + c.valor + ")");
    const auto p = Cargado<TImpresora>(Query(), "F");
    EXPECT_EQ(p->Datos().AbrirCajonCierreTicket, c.leido);
    EXPECT_EQ(p->Datos().CortarPapelFinTicket, c.leido);
    EXPECT_EQ(p->Datos().CopiasTicket, 0);
    EXPECT_EQ(p->Datos().SecuenciaCajon, "") << "NULL texts read empty, not as the defaults";
    EXPECT_EQ(p->GetDescripcion(), "");
    ASSERT_EQ(p->Modificar(Sql()), 1);
    // A stored 2 loads as true and is saved as 1. The NULL copies were read as 0, so the save
    // replaces NULL with 0.
    EXPECT_EQ(db_->Fila("SELECT ABRIRCAJONCIERRETICKET, CORTARPAPELFINTICKET, COPIASTICKET FROM IMPRESORA "
                        "WHERE CODIMPRE_ = 'F'"),
              std::string(c.guardado) + "/" + c.guardado + "/0");
    // The next case inserts the code F again.
    Exec("DELETE FROM IMPRESORA WHERE CODIMPRE_ = 'F'");
  }
}

TEST_F(ImpresoraTest, LimpiarForgetsTheIdentityPrinterAndSalonButKeepsTheSettings) {
  const auto impresora = Cargado<TImpresora>(Query(), "BARRA");
  TImpresora& p = *impresora;
  // The article and the salon give Limpiar something to remove; without them the zeros expected
  // below could hold from the start.
  p.Articulos().Agregar(std::make_unique<TArticuloConObjetos>());
  p.Datos().Salon = 3;
  // Taken after the salon is set to 3, which is why 3 is put back before the final comparison.
  const std::string antes = Ajustes(p);
  p.Limpiar();

  EXPECT_EQ(p.Datos().Textos[tiImpSistema], "");
  EXPECT_EQ(p.Datos().Salon, 0);
  EXPECT_EQ(p.GetCodigo().AsString() + p.GetDescripcion(), "");
  EXPECT_EQ(p.Articulos().GetCount(), 0);
  ExpectFlags(p, true, false, false, "cleared");
  // Everything else as loaded: put back what Limpiar forgets and compare.
  p.SetCodigo(TVariant(std::string("BARRA")));
  p.DatosDispositivo().Descripcion = "Impresora de barra";
  // This text and the description above must match the BARRA row of the test database, or the
  // comparison fails although Limpiar kept the rest.
  p.Datos().Textos[tiImpSistema] = "TM-T20 Barra";
  p.Datos().Salon = 3;
  EXPECT_EQ(Ajustes(p), antes);
}

TEST_F(ImpresoraTest, CopiarTakesEverySettingButNeitherTheArticlesNorTheFlags) {
  TImpresora origen;
  Llenar(origen, "P1");
  origen.Articulos().Agregar(std::make_unique<TArticuloConObjetos>());
  // These flags are the opposite of a new printer's, so copying them would show in the target.
  origen.SetNuevo(false);
  origen.SetCargado(true);

  TImpresora destino;
  // The target starts with an article and a text of its own: Copiar must empty its article list
  // and overwrite the text.
  destino.Articulos().Agregar(std::make_unique<TArticuloConObjetos>());
  destino.Datos().Textos[tiFmtVale] = "propio";
  EXPECT_EQ(&destino.Copiar(origen), &destino);
  EXPECT_EQ(Ajustes(destino), Ajustes(origen));
  EXPECT_EQ(destino.Articulos().GetCount(), 0);
  // The source keeps its article, so the list is neither copied nor moved.
  EXPECT_EQ(origen.Articulos().GetCount(), 1);
  ExpectFlags(destino, true, false, false, "flags stay the target's");
}

}  // namespace
