/*
 * Checks how a TSerie travels between memory and its SERIE row: defaults, insert, load, update,
 * delete, copy, and the writers of single counters. A test usually fills an object, saves it
 * through the database's Sql() object, then looks at the result twice, as raw column text and
 * through a freshly loaded object. The raw look tells NULL from an empty text. Loads and raw reads
 * share one query object, so it has to be closed before its text changes. Each test works inside a
 * transaction that is rolled back at its end, on a database shared by the suite.
 */
#include "business/core/serie.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/company_database.h"

namespace {

// The tests use their own series numbers, 40 to 46, and the rollback removes those rows again, so
// no test depends on another having run.
class SerieTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("serie"); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // Starts a transaction only when none is active, so SetUp also works if the database object
    // already has one open.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  // GoogleTest runs TearDown after a failed ASSERT too, so a test that stops halfway still leaves
  // no rows behind.
  void TearDown() override { db_->Transaction().Rollback(); }

  // The value of one column of a stored series ("<NULL>" for NULL).
  static std::string Columna(int serie, const std::string& columna) {
    // A test may have left the shared query open, so it is closed before the new text goes in. The
    // row asked for is expected to exist.
    TIBQuery& q = db_->Query();
    q.Close();
    // A column name cannot be a statement parameter, so it is joined into the text; only the
    // series number is bound.
    q.SQL().SetText("SELECT " + columna + " FROM SERIE WHERE SERIE_ = :S");
    q.ParamByName("S").SetAsInteger(serie);
    q.Open();
    const std::string valor = q.Fields(0).IsNull() ? "<NULL>" : q.Fields(0).AsString();
    q.Close();
    return valor;
  }

  // A series with a distinct value in every field.
  static void Rellenar(TSerie& s, int serie) {
    s.SetSerie(serie);
    // Accents and the euro sign make the round trip cover text outside ASCII, not just plain
    // letters.
    s.SetPrefijo("Pré€");
    s.SetSufijo("Ñº");
    s.SetRectificativa(true);
    s.SetRetenciones(true);
    s.SetDescripcion("Serie móvil");
    s.SetNif("B12345678");
    s.SetNombreFiscal("Fiscal SL");
    s.SetNombreComercial("Comercial");
    s.SetDireccion("Calle Mayor 1");
    s.SetPoblacion("Getafe");
    s.SetNombreProvincia("Madrid");
    s.SetCPostal("28901");
    s.SetEmail("a@b.es");
    s.SetWww("www.b.es");
    s.SetTelefono1("911");
    s.SetTelefono2("912");
    s.SetFax("913");
    s.SetCtaConVentas("700");
    s.SetCtaConIvaRep("477");
    s.SetCtaConRetenciones("473");
    s.SetCtaConCompras("600");
    s.SetCtaConIvaSop("472");
    s.SetCtaConRetenCompras("4751");
    s.SetRegMercantil("Tomo 1");
    // Counter i gets 10 + i, so the first holds 10 and the second 11. Two counters swapped between
    // columns would then differ, and none equals the default of 1.
    for (std::size_t i = 0; i < kNumContadoresSerie; ++i)
      s.SetContador(static_cast<TContadorSerie>(i), static_cast<std::int32_t>(10 + i));
    // Format and printer share an index but differ in prefix, "fmt0" against "prn0", so mixing up
    // the two columns is noticed.
    for (std::size_t i = 0; i < kNumFormatosSerie; ++i) {
      s.SetFormato(static_cast<TFormatoSerie>(i), "fmt" + std::to_string(i));
      s.SetImpresora(static_cast<TFormatoSerie>(i), "prn" + std::to_string(i));
    }
    s.SetTasas(true);
    s.SetImpEspeciales(true);
    s.SetEan13("8400000000000");
    s.GetProvincia().SetProvincia(28);
    // Differs from the default country, 724, so a load that left the default in place would fail
    // the comparison.
    s.GetPais().SetPais(620);
    s.SetTavenor(true);
    s.SetIdDispositivo("DEV-1");
    s.SetRetSobreTotal(true);
    s.SetCriterioCaja('S');
    s.SetTextoRgpd("Protección de datos €");
    s.SetRopo("ROPO-ñ");
    s.SetConRecargo(true);
    s.GetMunicipio().SetMunicipio(2806);
    s.GetMunicipio().SetNombre("Alcalá");
  }

  // `conMovimientoCaja`: compare SIGMOVIMIENTOCAJA too (saves never write it).
  static void ExpectIgual(const TSerie& a, const TSerie& b, bool conMovimientoCaja = true) {
    // EXPECT rather than ASSERT is used throughout, so one run reports all the fields that differ.
    // The new, modified and loaded flags are left out, since a saved object and a loaded one
    // differ in them.
    EXPECT_EQ(a.GetSerie(), b.GetSerie());
    EXPECT_EQ(a.GetPrefijo(), b.GetPrefijo());
    EXPECT_EQ(a.GetSufijo(), b.GetSufijo());
    EXPECT_EQ(a.GetDescripcion(), b.GetDescripcion());
    EXPECT_EQ(a.GetNif(), b.GetNif());
    EXPECT_EQ(a.GetNombreFiscal(), b.GetNombreFiscal());
    EXPECT_EQ(a.GetNombreComercial(), b.GetNombreComercial());
    EXPECT_EQ(a.GetDireccion(), b.GetDireccion());
    EXPECT_EQ(a.GetPoblacion(), b.GetPoblacion());
    EXPECT_EQ(a.GetNombreProvincia(), b.GetNombreProvincia());
    EXPECT_EQ(a.GetCPostal(), b.GetCPostal());
    EXPECT_EQ(a.GetEmail(), b.GetEmail());
    EXPECT_EQ(a.GetWww(), b.GetWww());
    EXPECT_EQ(a.GetTelefono1(), b.GetTelefono1());
    EXPECT_EQ(a.GetTelefono2(), b.GetTelefono2());
    EXPECT_EQ(a.GetFax(), b.GetFax());
    EXPECT_EQ(a.GetCtaConVentas(), b.GetCtaConVentas());
    EXPECT_EQ(a.GetCtaConIvaRep(), b.GetCtaConIvaRep());
    EXPECT_EQ(a.GetCtaConRetenciones(), b.GetCtaConRetenciones());
    EXPECT_EQ(a.GetCtaConCompras(), b.GetCtaConCompras());
    EXPECT_EQ(a.GetCtaConIvaSop(), b.GetCtaConIvaSop());
    EXPECT_EQ(a.GetCtaConRetenCompras(), b.GetCtaConRetenCompras());
    EXPECT_EQ(a.GetRegMercantil(), b.GetRegMercantil());
    for (std::size_t i = 0; i < kNumContadoresSerie; ++i) {
      const auto c = static_cast<TContadorSerie>(i);
      // After an insert the object still holds the number it was given while the row holds the
      // column's default, so a comparison across a save has to skip this counter.
      if (c == TContadorSerie::SigMovimientoCaja && !conMovimientoCaja) continue;
      EXPECT_EQ(a.GetContador(c), b.GetContador(c)) << ColumnaContador(c);
    }
    for (std::size_t i = 0; i < kNumFormatosSerie; ++i) {
      const auto f = static_cast<TFormatoSerie>(i);
      EXPECT_EQ(a.GetFormato(f), b.GetFormato(f)) << i;
      EXPECT_EQ(a.GetImpresora(f), b.GetImpresora(f)) << i;
    }
    EXPECT_EQ(a.GetRectificativa(), b.GetRectificativa());
    EXPECT_EQ(a.GetRetenciones(), b.GetRetenciones());
    EXPECT_EQ(a.GetTasas(), b.GetTasas());
    EXPECT_EQ(a.GetImpEspeciales(), b.GetImpEspeciales());
    EXPECT_EQ(a.GetTavenor(), b.GetTavenor());
    EXPECT_EQ(a.GetRetSobreTotal(), b.GetRetSobreTotal());
    EXPECT_EQ(a.GetConRecargo(), b.GetConRecargo());
    EXPECT_EQ(a.GetEan13(), b.GetEan13());
    EXPECT_EQ(a.GetIdDispositivo(), b.GetIdDispositivo());
    EXPECT_EQ(a.GetCriterioCaja(), b.GetCriterioCaja());
    EXPECT_EQ(a.GetTextoRgpd(), b.GetTextoRgpd());
    EXPECT_EQ(a.GetRopo(), b.GetRopo());
    EXPECT_EQ(a.GetProvincia().GetProvincia(), b.GetProvincia().GetProvincia());
    EXPECT_EQ(a.GetPais().GetPais(), b.GetPais().GetPais());
    EXPECT_EQ(a.GetMunicipio().GetMunicipio(), b.GetMunicipio().GetMunicipio());
    EXPECT_EQ(a.GetMunicipio().GetNombre(), b.GetMunicipio().GetNombre());
  }

  // Describes both a newly built series and one after Limpiar. Most fields are empty or zero, but
  // the counters start at 1, the cash criterion at 'N' and the country at 724 with its name
  // already filled in.
  static void ExpectDefecto(const TSerie& s) {
    EXPECT_EQ(s.GetSerie(), 0);
    for (std::size_t i = 0; i < kNumContadoresSerie; ++i)
      EXPECT_EQ(s.GetContador(static_cast<TContadorSerie>(i)), 1) << i;
    for (std::size_t i = 0; i < kNumFormatosSerie; ++i) {
      EXPECT_EQ(s.GetFormato(static_cast<TFormatoSerie>(i)), "");
      EXPECT_EQ(s.GetImpresora(static_cast<TFormatoSerie>(i)), "");
    }
    EXPECT_EQ(s.GetDescripcion(), "");
    EXPECT_EQ(s.GetPrefijo(), "");
    EXPECT_EQ(s.GetTextoRgpd(), "");
    EXPECT_FALSE(s.GetRectificativa() || s.GetTasas() || s.GetTavenor() || s.GetConRecargo());
    EXPECT_EQ(s.GetCriterioCaja(), 'N');
    EXPECT_EQ(s.GetProvincia().GetProvincia(), 0);
    EXPECT_EQ(s.GetPais().GetPais(), 724);
    EXPECT_EQ(s.GetPais().GetNombre(), "España");
    EXPECT_EQ(s.GetMunicipio().GetMunicipio(), 0);
    EXPECT_EQ(s.GetMunicipio().GetNombre(), "");
    // An empty series counts as new, with nothing modified and nothing loaded.
    EXPECT_TRUE(s.GetNuevo());
    EXPECT_FALSE(s.GetModificado());
    EXPECT_FALSE(s.GetCargado());
    EXPECT_EQ(s.GetCodigo().AsInteger(), 0);
    EXPECT_EQ(s.GetDescripcionAux(), "");
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* SerieTest::db_ = nullptr;

TEST_F(SerieTest, NewAndClearedSeriesHoldTheDefaults) {
  TSerie nueva;
  ExpectDefecto(nueva);
  TSerie usada;
  Rellenar(usada, 9);
  // Rellenar does not set this flag, so it is raised here to show that Limpiar lowers it again.
  usada.SetCargado(true);
  usada.Limpiar();
  ExpectDefecto(usada);
}

TEST_F(SerieTest, InsertOfANewSeriesWritesNullCodesAndCountersOfOne) {
  TSerie s;
  // Only the number is set; whatever else reaches the row comes from the object's defaults.
  s.SetSerie(40);
  EXPECT_EQ(s.Insertar(db_->Sql()), 1);
  // Inserting ends the "new" state but does not mark the object as loaded; only reading the row
  // does that here.
  EXPECT_FALSE(s.GetNuevo() || s.GetModificado() || s.GetCargado());
  // Province and municipality codes of 0 are stored as NULL, and the municipality's name goes NULL
  // with its code. The country has a real default, so its code is written.
  EXPECT_EQ(Columna(40, "PROVINCIA_"), "<NULL>");
  EXPECT_EQ(Columna(40, "MUNICIPIO_"), "<NULL>");
  EXPECT_EQ(Columna(40, "MUNICIPIO"), "<NULL>");
  EXPECT_EQ(Columna(40, "PAIS_"), "724");
  EXPECT_EQ(Columna(40, "DESCRIPCION"), "");  // texts are never NULL
  EXPECT_EQ(Columna(40, "CRITERIOCAJA"), "N");
  EXPECT_EQ(Columna(40, "RECTIFICATIVA"), "N");
  for (std::size_t i = 0; i < kNumContadoresSerie; ++i)
    EXPECT_EQ(Columna(40, ColumnaContador(static_cast<TContadorSerie>(i))), "1") << i;
}

// Load, insert, update and delete, each followed by what the table and a fresh
// load then hold.
TEST_F(SerieTest, SavesAndLoadsEveryColumnWithProvinceCountryAndMunicipality) {
  TSerie original;
  Rellenar(original, 41);
  ASSERT_EQ(original.Insertar(db_->Sql()), 1);

  TSerie leida;
  leida.SetSerie(41);
  // Only the key is set beforehand, so the fields compared below must have come from the row.
  ASSERT_EQ(leida.Consultar(db_->Query()), 1);
  EXPECT_TRUE(leida.GetCargado());
  EXPECT_FALSE(leida.GetNuevo());
  // The cash-movement counter is left out because the insert did not store the value Rellenar gave
  // it; the next check shows what the row got.
  ExpectIgual(leida, original, false);
  EXPECT_EQ(leida.GetContador(TContadorSerie::SigMovimientoCaja), 1);  // the table's default
  EXPECT_EQ(leida.GetPais().GetNombre(), "Portugal");  // the country is loaded by its code
  // The province carries a country of its own, and loading sets it to the row's country as well.
  EXPECT_EQ(leida.GetProvincia().GetPais().GetPais(), 620);

  // The cash-movement counter belongs to its writer: saves leave it.
  db_->Exec("UPDATE SERIE SET SIGMOVIMIENTOCAJA = 77 WHERE SERIE_ = 41");
  leida.SetDescripcion("Cambiada");
  leida.SetContador(TContadorSerie::SigAlbaranVenta, 500);
  // The object now says 3 while the row says 77. The column must still read 77 after Modificar,
  // which shows that the update skips it.
  leida.SetContador(TContadorSerie::SigMovimientoCaja, 3);
  // The name "Alcalá" stays in the object; with the code at 0 the save must still store NULL in
  // both municipality columns.
  leida.GetMunicipio().SetMunicipio(0);
  // Clears the code alone. The province text is a separate field of the series, set to "Madrid",
  // and survives the update.
  leida.GetProvincia().SetProvincia(0);
  EXPECT_EQ(leida.Modificar(db_->Sql()), 1);
  // Unlike an insert, an update of a loaded object leaves it marked as loaded.
  EXPECT_TRUE(leida.GetCargado());
  EXPECT_EQ(Columna(41, "DESCRIPCION"), "Cambiada");
  EXPECT_EQ(Columna(41, "SIGALBARANVENTA"), "500");
  EXPECT_EQ(Columna(41, "SIGMOVIMIENTOCAJA"), "77");
  EXPECT_EQ(Columna(41, "MUNICIPIO_"), "<NULL>");
  EXPECT_EQ(Columna(41, "MUNICIPIO"), "<NULL>");  // whatever the name held
  EXPECT_EQ(Columna(41, "PROVINCIA_"), "<NULL>");
  EXPECT_EQ(Columna(41, "PROVINCIA"), "Madrid");   // the row's own province text

  EXPECT_EQ(leida.Eliminar(db_->Sql()), 1);
  TSerie borrada;
  borrada.SetSerie(41);
  // Loading a number with no row returns 0 instead of throwing, and the object stays new with its
  // default country.
  EXPECT_EQ(borrada.Consultar(db_->Query()), 0);
  EXPECT_TRUE(borrada.GetNuevo());
  EXPECT_EQ(borrada.GetPais().GetPais(), 724);
}

TEST_F(SerieTest, ACopySavedWithModificarUpdatesTheRowItCameFrom) {
  TSerie original;
  Rellenar(original, 42);
  original.Insertar(db_->Sql());
  TSerie copia;
  copia.Copiar(original);
  ExpectIgual(copia, original);
  // The original stopped being new when it was inserted, so a copied flag would read false here.
  EXPECT_TRUE(copia.GetNuevo());  // flags are not copied
  copia.SetNif("X0000000");
  // The copy still counts as new, yet Modificar updates row 42: the series number picks the row,
  // not the flags.
  EXPECT_EQ(copia.Modificar(db_->Sql()), 1);
  EXPECT_EQ(Columna(42, "NIF"), "X0000000");
}

TEST_F(SerieTest, FlagsLoadTrueOnlyForUpperCaseS) {
  db_->Exec("INSERT INTO SERIE (SERIE_) VALUES (43)");
  // Both the empty text and the lower-case "s" must read as false, so the comparison is exact and
  // does not ignore case.
  for (const auto& [texto, esperado] :
       std::initializer_list<std::pair<const char*, bool>>{{"S", true}, {"N", false}, {"", false},
                                                           {"s", false}, {"X", false}}) {
    db_->Exec(std::string("UPDATE SERIE SET TASAS = '") + texto + "', RECTIFICATIVA = '" + texto +
              "' WHERE SERIE_ = 43");
    // A fresh object for each text keeps a true from an earlier round from hiding a flag that was
    // not read.
    TSerie s;
    s.SetSerie(43);
    ASSERT_EQ(s.Consultar(db_->Query()), 1);
    EXPECT_EQ(s.GetTasas(), esperado) << texto;
    EXPECT_EQ(s.GetRectificativa(), esperado) << texto;
  }
}

TEST_F(SerieTest, OlderSchemasLoadWithoutOptionalColumns) {
  db_->Exec("INSERT INTO SERIE (SERIE_, DESCRIPCION, SIGUIENTEFACTURA, SIGALBARANVENTA, CRITERIOCAJA) "
            "VALUES (44, 'Vieja', 7, 9, 'S')");
  // The columns a load is given in both halves of this test. SIGALBARANVENTA and CRITERIOCAJA are
  // not among them, although the row has values for both.
  const std::string requeridas =
      "SERIE_, RECTIFICATIVA, DESCRIPCION, NIF, NOMBRE_FISCAL, NOMBRE_COMERCIAL, DIRECCION, POBLACION, "
      "PROVINCIA, CPOSTAL, TELEFONO1, TELEFONO2, FAX, EMAIL, WWW, CTACON_VENTAS, CTACON_IVA_REP, "
      "CTACON_RETENCIONES, SIGUIENTETICKET, SIGUIENTEFACTURA";
  TIBQuery& q = db_->Query();

  TSerie s;
  // The row holds 9 and the default is 1, so finding 123 after the load can only mean the missing
  // column left the field alone.
  s.SetContador(TContadorSerie::SigAlbaranVenta, 123);
  q.Close();
  q.SQL().SetText("SELECT " + requeridas + ", CRITERIOCAJA FROM SERIE WHERE SERIE_ = 44");
  q.Open();
  // LeerDeDataSet takes the row the open query stands on, which lets the test choose the columns;
  // Consultar brings its own statement.
  s.LeerDeDataSet(q);
  EXPECT_EQ(s.GetDescripcion(), "Vieja");
  EXPECT_EQ(s.GetContador(TContadorSerie::SiguienteFactura), 7);
  EXPECT_EQ(s.GetContador(TContadorSerie::SigAlbaranVenta), 123);  // absent: kept
  EXPECT_EQ(s.GetCriterioCaja(), 'S');
  EXPECT_TRUE(s.GetCargado());

  TSerie sinCriterio;
  q.Close();
  q.SQL().SetText("SELECT " + requeridas + " FROM SERIE WHERE SERIE_ = 44");
  q.Open();
  // CRITERIOCAJA is not optional: without it the load throws. Fields read earlier keep their new
  // values, so after a failure the object is partly filled and is not marked as loaded.
  EXPECT_THROW(sinCriterio.LeerDeDataSet(q), EIBError);
  EXPECT_EQ(sinCriterio.GetDescripcion(), "Vieja");  // read before the failure
  EXPECT_FALSE(sinCriterio.GetCargado());
  q.Close();
}

TEST_F(SerieTest, AFailedSaveRaisesAndWritesNothing) {
  TSerie s;
  Rellenar(s, 45);
  // The overlong text makes the database reject the statement, and the load below confirms that no
  // row 45 was left.
  s.SetNif(std::string(40, '9'));  // longer than the column
  EXPECT_THROW(s.Insertar(db_->Sql()), EIBError);
  TSerie leida;
  leida.SetSerie(45);
  EXPECT_EQ(leida.Consultar(db_->Query()), 0);

  // Filling the object again replaces the long NIF, and the same object can then be inserted after
  // its failed attempt.
  Rellenar(s, 45);
  ASSERT_EQ(s.Insertar(db_->Sql()), 1);
  // This text would fit on its own. It must not be stored, because the overlong e-mail makes the
  // whole update fail.
  s.SetDescripcion("no llega");
  s.SetEmail(std::string(200, 'e'));
  EXPECT_THROW(s.Modificar(db_->Sql()), EIBError);
  EXPECT_EQ(Columna(45, "DESCRIPCION"), "Serie móvil");
}

TEST_F(SerieTest, CounterWritersSetTheValueGiven) {
  db_->Exec("INSERT INTO SERIE (SERIE_, SIGUIENTEFACTURA, SIGPARTEINVENTARIO) VALUES (46, 50, 50)");
  TSerie s;
  s.SetSerie(46);
  ASSERT_EQ(s.Consultar(db_->Query()), 1);
  // The stored value is 50 and 20 is accepted, so the writer does not keep the higher of the two
  // numbers. The object's own counter follows the row.
  EXPECT_EQ(s.ActualizarSiguienteFactura(db_->Sql(), 20), 1);  // backwards too
  EXPECT_EQ(s.GetContador(TContadorSerie::SiguienteFactura), 20);
  EXPECT_EQ(Columna(46, "SIGUIENTEFACTURA"), "20");
  EXPECT_EQ(s.ActualizarSigParteInventario(db_->Sql(), 60), 1);
  // Writing 60 over 60 still returns 1: the result counts the rows the statement touched, not
  // whether the value changed.
  EXPECT_EQ(s.ActualizarSigParteInventario(db_->Sql(), 60), 1);
  EXPECT_EQ(Columna(46, "SIGPARTEINVENTARIO"), "60");
  // This counter is skipped by the ordinary saves, so its own writer is the way it gets into the
  // row.
  EXPECT_EQ(s.ActualizarSigMovimientoCaja(db_->Sql(), 8), 1);
  EXPECT_EQ(Columna(46, "SIGMOVIMIENTOCAJA"), "8");

  TSerie sinFila;
  sinFila.SetSerie(999);
  // With no row 999 the result is 0, and the object keeps its counter at 1 instead of taking the
  // 30.
  EXPECT_EQ(sinFila.ActualizarSigAlbaranVenta(db_->Sql(), 30), 0);
  EXPECT_EQ(sinFila.GetContador(TContadorSerie::SigAlbaranVenta), 1);
}

}  // namespace
