/*
 * Runs a series object against the SERIE table of a test database and checks both sides: what the
 * object holds and what the row holds. One database serves the whole suite, and each test works
 * inside a transaction that is rolled back at its end, so rows do not pass from one test to the
 * next. The helpers split the work: one fills a series with recognisable values, two compare
 * objects, and one reads a single column directly, without going through the class under test. The
 * tests go from defaults and plain saves to copies, flag texts, result sets with fewer columns,
 * failed saves and counter writes.
 */
#include "business/documents/serie.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/company_database.h"

namespace {

class SerieTest : public ::testing::Test {
 protected:
  // Creating the database once per suite means that its state is shared; only the rollback after
  // each test keeps the tests independent.
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("serie"); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // Starts a transaction only if none is active, so the start is never asked of one already
    // running.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  // Nothing in these tests commits, so this rollback discards each row they wrote, even after a
  // failed expectation.
  void TearDown() override { db_->Transaction().Rollback(); }

  // The value of one column of a stored series ("<NULL>" for NULL).
  static std::string Columna(int serie, const std::string& columna) {
    // This is the same query object that the loads use, so it is closed before its text changes
    // and again after the value is taken. The series asked for must have a row.
    TIBQuery& q = db_->Query();
    q.Close();
    // A parameter can stand for a value but not for a column name, so the name is joined into the
    // text and only the series number is bound.
    q.SQL().SetText("SELECT " + columna + " FROM SERIE WHERE SERIE_ = :S");
    q.ParamByName("S").SetAsInteger(serie);
    q.Open();
    // NULL gets a text of its own because several tests have to tell it from an empty string.
    const std::string valor = q.Fields(0).IsNull() ? "<NULL>" : q.Fields(0).AsString();
    q.Close();
    return valor;
  }

  // A series with a distinct value in every field.
  static void Rellenar(TSerie& s, int serie) {
    // The values differ from one another and from the defaults, so a column that is skipped, or
    // swapped with its neighbour, shows up in a comparison. Accents, the ordinal sign and the euro
    // also put the character set conversion to the test. A new field of the series belongs here
    // and in ExpectIgual, or its saving goes unchecked.
    s.Datos().Serie = (serie);
    s.Datos().Prefijo = ("Pré€");
    s.Datos().Sufijo = ("Ñº");
    s.Datos().Rectificativa = (true);
    s.Datos().Retenciones = (true);
    s.Datos().Descripcion = ("Serie móvil");
    s.Datos().Nif = ("B12345678");
    s.Datos().NombreFiscal = ("Fiscal SL");
    s.Datos().NombreComercial = ("Comercial");
    s.Datos().Direccion = ("Calle Mayor 1");
    s.Datos().Poblacion = ("Getafe");
    s.Datos().NombreProvincia = ("Madrid");
    s.Datos().CPostal = ("28901");
    s.Datos().Email = ("a@b.es");
    s.Datos().Www = ("www.b.es");
    s.Datos().Telefono1 = ("911");
    s.Datos().Telefono2 = ("912");
    s.Datos().Fax = ("913");
    s.Datos().CtaConVentas = ("700");
    s.Datos().CtaConIvaRep = ("477");
    s.Datos().CtaConRetenciones = ("473");
    s.Datos().CtaConCompras = ("600");
    s.Datos().CtaConIvaSop = ("472");
    s.Datos().CtaConRetenCompras = ("4751");
    s.Datos().RegMercantil = ("Tomo 1");
    // Counter 0 gets 10, counter 1 gets 11 and so on; none of them equals the default of 1, so a
    // counter that was not saved cannot pass for one that was.
    for (std::size_t i = 0; i < kNumContadoresSerie; ++i)
      s.Datos().Contador(static_cast<TContadorSerie>(i)) = static_cast<std::int32_t>(10 + i);
    // Format and printer share the index but not the prefix, as in "fmt2" and "prn2", which
    // exposes both a wrong index and a mix-up of the two.
    for (std::size_t i = 0; i < kNumFormatosSerie; ++i) {
      s.Datos().Formato(static_cast<TFormatoSerie>(i)) = "fmt" + std::to_string(i);
      s.Datos().Impresora(static_cast<TFormatoSerie>(i)) = "prn" + std::to_string(i);
    }
    s.Datos().Tasas = (true);
    s.Datos().ImpEspeciales = (true);
    s.Datos().Ean13 = ("8400000000000");
    s.GetProvincia().Datos().Provincia = (28);
    // Only the code is given, and it is not the default 724; the name has to come from the
    // database when the series is loaded.
    s.GetPais().Datos().Pais = (620);
    s.Datos().Tavenor = (true);
    s.Datos().IdDispositivo = ("DEV-1");
    s.Datos().RetSobreTotal = (true);
    s.Datos().CriterioCaja = ('S');
    s.Datos().TextoRgpd = ("Protección de datos €");
    s.Datos().Ropo = ("ROPO-ñ");
    s.Datos().ConRecargo = (true);
    s.Datos().Municipio.Municipio = (2806);
    s.Datos().Municipio.Nombre = ("Alcalá");
  }

  // `conMovimientoCaja`: compare SIGMOVIMIENTOCAJA too (saves never write it).
  static void ExpectIgual(const TSerie& a, const TSerie& b, bool conMovimientoCaja = true) {
    // Compares the stored data and leaves out the new, modified and loaded flags, since a copy or
    // a loaded series rightly differs in those. The checks do not stop at the first difference, so
    // one run lists them all.
    EXPECT_EQ(a.Datos().Serie, b.Datos().Serie);
    EXPECT_EQ(a.Datos().Prefijo, b.Datos().Prefijo);
    EXPECT_EQ(a.Datos().Sufijo, b.Datos().Sufijo);
    EXPECT_EQ(a.Datos().Descripcion, b.Datos().Descripcion);
    EXPECT_EQ(a.Datos().Nif, b.Datos().Nif);
    EXPECT_EQ(a.Datos().NombreFiscal, b.Datos().NombreFiscal);
    EXPECT_EQ(a.Datos().NombreComercial, b.Datos().NombreComercial);
    EXPECT_EQ(a.Datos().Direccion, b.Datos().Direccion);
    EXPECT_EQ(a.Datos().Poblacion, b.Datos().Poblacion);
    EXPECT_EQ(a.Datos().NombreProvincia, b.Datos().NombreProvincia);
    EXPECT_EQ(a.Datos().CPostal, b.Datos().CPostal);
    EXPECT_EQ(a.Datos().Email, b.Datos().Email);
    EXPECT_EQ(a.Datos().Www, b.Datos().Www);
    EXPECT_EQ(a.Datos().Telefono1, b.Datos().Telefono1);
    EXPECT_EQ(a.Datos().Telefono2, b.Datos().Telefono2);
    EXPECT_EQ(a.Datos().Fax, b.Datos().Fax);
    EXPECT_EQ(a.Datos().CtaConVentas, b.Datos().CtaConVentas);
    EXPECT_EQ(a.Datos().CtaConIvaRep, b.Datos().CtaConIvaRep);
    EXPECT_EQ(a.Datos().CtaConRetenciones, b.Datos().CtaConRetenciones);
    EXPECT_EQ(a.Datos().CtaConCompras, b.Datos().CtaConCompras);
    EXPECT_EQ(a.Datos().CtaConIvaSop, b.Datos().CtaConIvaSop);
    EXPECT_EQ(a.Datos().CtaConRetenCompras, b.Datos().CtaConRetenCompras);
    EXPECT_EQ(a.Datos().RegMercantil, b.Datos().RegMercantil);
    for (std::size_t i = 0; i < kNumContadoresSerie; ++i) {
      const auto c = static_cast<TContadorSerie>(i);
      // A series that went through a save holds the table's own value here, not the one from
      // memory, so such comparisons pass false.
      if (c == TContadorSerie::SigMovimientoCaja && !conMovimientoCaja) continue;
      // The column name in the message tells which counter failed, which the loop alone would not
      // show.
      EXPECT_EQ(a.Datos().Contador(c), b.Datos().Contador(c)) << ColumnaContador(c);
    }
    for (std::size_t i = 0; i < kNumFormatosSerie; ++i) {
      const auto f = static_cast<TFormatoSerie>(i);
      EXPECT_EQ(a.Datos().Formato(f), b.Datos().Formato(f)) << i;
      EXPECT_EQ(a.Datos().Impresora(f), b.Datos().Impresora(f)) << i;
    }
    EXPECT_EQ(a.Datos().Rectificativa, b.Datos().Rectificativa);
    EXPECT_EQ(a.Datos().Retenciones, b.Datos().Retenciones);
    EXPECT_EQ(a.Datos().Tasas, b.Datos().Tasas);
    EXPECT_EQ(a.Datos().ImpEspeciales, b.Datos().ImpEspeciales);
    EXPECT_EQ(a.Datos().Tavenor, b.Datos().Tavenor);
    EXPECT_EQ(a.Datos().RetSobreTotal, b.Datos().RetSobreTotal);
    EXPECT_EQ(a.Datos().ConRecargo, b.Datos().ConRecargo);
    EXPECT_EQ(a.Datos().Ean13, b.Datos().Ean13);
    EXPECT_EQ(a.Datos().IdDispositivo, b.Datos().IdDispositivo);
    EXPECT_EQ(a.Datos().CriterioCaja, b.Datos().CriterioCaja);
    EXPECT_EQ(a.Datos().TextoRgpd, b.Datos().TextoRgpd);
    EXPECT_EQ(a.Datos().Ropo, b.Datos().Ropo);
    EXPECT_EQ(a.GetProvincia().Datos().Provincia, b.GetProvincia().Datos().Provincia);
    EXPECT_EQ(a.GetPais().Datos().Pais, b.GetPais().Datos().Pais);
    EXPECT_EQ(a.Datos().Municipio.Municipio, b.Datos().Municipio.Municipio);
    EXPECT_EQ(a.Datos().Municipio.Nombre, b.Datos().Municipio.Nombre);
  }

  // Describes the blank state that both a new series and a cleared one must have. Blank is not all
  // zero: counters start at 1, the country is 724 with its name, and the cash criterion is 'N'.
  static void ExpectDefecto(const TSerie& s) {
    EXPECT_EQ(s.Datos().Serie, 0);
    for (std::size_t i = 0; i < kNumContadoresSerie; ++i)
      EXPECT_EQ(s.Datos().Contador(static_cast<TContadorSerie>(i)), 1) << i;
    for (std::size_t i = 0; i < kNumFormatosSerie; ++i) {
      EXPECT_EQ(s.Datos().Formato(static_cast<TFormatoSerie>(i)), "");
      EXPECT_EQ(s.Datos().Impresora(static_cast<TFormatoSerie>(i)), "");
    }
    EXPECT_EQ(s.Datos().Descripcion, "");
    EXPECT_EQ(s.Datos().Prefijo, "");
    EXPECT_EQ(s.Datos().TextoRgpd, "");
    EXPECT_FALSE(s.Datos().Rectificativa || s.Datos().Tasas || s.Datos().Tavenor || s.Datos().ConRecargo);
    EXPECT_EQ(s.Datos().CriterioCaja, 'N');
    EXPECT_EQ(s.GetProvincia().Datos().Provincia, 0);
    EXPECT_EQ(s.GetPais().Datos().Pais, 724);
    EXPECT_EQ(s.GetPais().Datos().Nombre, "España");
    EXPECT_EQ(s.Datos().Municipio.Municipio, 0);
    EXPECT_EQ(s.Datos().Municipio.Nombre, "");
    // The flags belong to the blank state too: new, with nothing modified and nothing loaded.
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
  // Marking it as loaded gives Limpiar a flag to reset as well as data; without it the last checks
  // would pass on a series whose flags were never touched.
  usada.SetCargado(true);
  usada.Limpiar();
  ExpectDefecto(usada);
}

TEST_F(SerieTest, InsertOfANewSeriesWritesNullCodesAndCountersOfOne) {
  // Only the number is set, so the row shows how defaults are written: a zero province or
  // municipality code becomes NULL, the default country goes in as 724, and flags become 'N'.
  TSerie s;
  s.Datos().Serie = (40);
  EXPECT_EQ(s.Insertar(db_->Sql()), 1);
  // The insert lowers the new flag but does not raise the loaded one; that takes a real load.
  EXPECT_FALSE(s.GetNuevo() || s.GetModificado() || s.GetCargado());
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
  // The steps build on one another: the loaded object is the one changed, updated and finally
  // deleted, so their order matters.
  TSerie original;
  Rellenar(original, 41);
  ASSERT_EQ(original.Insertar(db_->Sql()), 1);

  TSerie leida;
  leida.Datos().Serie = (41);
  ASSERT_EQ(leida.Consultar(db_->Query()), 1);
  EXPECT_TRUE(leida.GetCargado());
  EXPECT_FALSE(leida.GetNuevo());
  // The cash counter is left out because the insert did not write the value that Rellenar gave it;
  // the next line checks what the row got instead.
  ExpectIgual(leida, original, false);
  EXPECT_EQ(leida.Datos().Contador(TContadorSerie::SigMovimientoCaja), 1);  // the table's default
  EXPECT_EQ(leida.GetPais().Datos().Nombre, "Portugal");  // the country is loaded by its code
  // The country of the series reaches its province as well, so the two cannot disagree after a
  // load.
  EXPECT_EQ(leida.GetProvincia().GetPais().Datos().Pais, 620);

  // The cash-movement counter belongs to its writer: saves leave it.
  db_->Exec("UPDATE SERIE SET SIGMOVIMIENTOCAJA = 77 WHERE SERIE_ = 41");
  // By now the row holds 77 in the cash counter and memory is given 3. The update must carry the
  // 500 of the other counter to the row and still leave the 77.
  leida.Datos().Descripcion = ("Cambiada");
  leida.Datos().Contador(TContadorSerie::SigAlbaranVenta) = 500;
  leida.Datos().Contador(TContadorSerie::SigMovimientoCaja) = 3;
  // Only the code is cleared; the name "Alcalá" stays in memory, and the update must nevertheless
  // store NULL for both.
  leida.Datos().Municipio.Municipio = (0);
  // The province behaves differently from the municipality: a zero code makes PROVINCIA_ NULL, but
  // the text in PROVINCIA comes from a field of the series itself and is kept.
  leida.GetProvincia().Datos().Provincia = (0);
  EXPECT_EQ(leida.Modificar(db_->Sql()), 1);
  // An update leaves a loaded series loaded, so it can be saved or deleted again without another
  // read.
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
  borrada.Datos().Serie = (41);
  // A load that finds no row returns 0 and leaves the series new, with the default country.
  EXPECT_EQ(borrada.Consultar(db_->Query()), 0);
  EXPECT_TRUE(borrada.GetNuevo());
  EXPECT_EQ(borrada.GetPais().Datos().Pais, 724);
}

TEST_F(SerieTest, ACopySavedWithModificarUpdatesTheRowItCameFrom) {
  // Modificar finds its row by the series number, 42 here, and not by the flags: the copy still
  // counts as new, yet its update reaches the original's row.
  TSerie original;
  Rellenar(original, 42);
  original.Insertar(db_->Sql());
  TSerie copia;
  copia.Copiar(original);
  // No save lies between the two objects, so the cash counter is compared as well.
  ExpectIgual(copia, original);
  EXPECT_TRUE(copia.GetNuevo());  // flags are not copied
  copia.Datos().Nif = ("X0000000");
  EXPECT_EQ(copia.Modificar(db_->Sql()), 1);
  EXPECT_EQ(Columna(42, "NIF"), "X0000000");
}

TEST_F(SerieTest, FlagsLoadTrueOnlyForUpperCaseS) {
  db_->Exec("INSERT INTO SERIE (SERIE_) VALUES (43)");
  // Only an exact "S" means true. Lower case, an empty text and an unknown letter all load as
  // false, without an error.
  for (const auto& [texto, esperado] :
       std::initializer_list<std::pair<const char*, bool>>{{"S", true}, {"N", false}, {"", false},
                                                           {"s", false}, {"X", false}}) {
    // Two columns get the same text, so the rule is seen to hold for more than one flag.
    db_->Exec(std::string("UPDATE SERIE SET TASAS = '") + texto + "', RECTIFICATIVA = '" + texto +
              "' WHERE SERIE_ = 43");
    TSerie s;
    s.Datos().Serie = (43);
    ASSERT_EQ(s.Consultar(db_->Query()), 1);
    EXPECT_EQ(s.Datos().Tasas, esperado) << texto;
    EXPECT_EQ(s.Datos().Rectificativa, esperado) << texto;
  }
}

TEST_F(SerieTest, OlderSchemasLoadWithoutOptionalColumns) {
  db_->Exec("INSERT INTO SERIE (SERIE_, DESCRIPCION, SIGUIENTEFACTURA, SIGALBARANVENTA, CRITERIOCAJA) "
            "VALUES (44, 'Vieja', 7, 9, 'S')");
  // Together with CRITERIOCAJA these columns are enough for a load. Others, such as
  // SIGALBARANVENTA, may be absent from the result.
  const std::string requeridas =
      "SERIE_, RECTIFICATIVA, DESCRIPCION, NIF, NOMBRE_FISCAL, NOMBRE_COMERCIAL, DIRECCION, POBLACION, "
      "PROVINCIA, CPOSTAL, TELEFONO1, TELEFONO2, FAX, EMAIL, WWW, CTACON_VENTAS, CTACON_IVA_REP, "
      "CTACON_RETENCIONES, SIGUIENTETICKET, SIGUIENTEFACTURA";
  TIBQuery& q = db_->Query();

  TSerie s;
  // The 123 is neither the default 1 nor the 9 in the row, so finding it after the load proves
  // that the counter was neither reset nor read.
  s.Datos().Contador(TContadorSerie::SigAlbaranVenta) = 123;
  q.Close();
  q.SQL().SetText("SELECT " + requeridas + ", CRITERIOCAJA FROM SERIE WHERE SERIE_ = 44");
  q.Open();
  // Reads from the row on which the query stands, so the query has to be open beforehand.
  s.LeerDeDataSet(q);
  EXPECT_EQ(s.Datos().Descripcion, "Vieja");
  EXPECT_EQ(s.Datos().Contador(TContadorSerie::SiguienteFactura), 7);
  EXPECT_EQ(s.Datos().Contador(TContadorSerie::SigAlbaranVenta), 123);  // absent: kept
  EXPECT_EQ(s.Datos().CriterioCaja, 'S');
  EXPECT_TRUE(s.GetCargado());

  // CRITERIOCAJA is not optional: without it the read raises. Fields read up to that point keep
  // their new values, so the object is left half filled, and the loaded flag, still false, is what
  // tells a caller so.
  TSerie sinCriterio;
  q.Close();
  q.SQL().SetText("SELECT " + requeridas + " FROM SERIE WHERE SERIE_ = 44");
  q.Open();
  EXPECT_THROW(sinCriterio.LeerDeDataSet(q), EIBError);
  EXPECT_EQ(sinCriterio.Datos().Descripcion, "Vieja");  // read before the failure
  EXPECT_FALSE(sinCriterio.GetCargado());
  q.Close();
}

TEST_F(SerieTest, AFailedSaveRaisesAndWritesNothing) {
  TSerie s;
  Rellenar(s, 45);
  // One field is too long while all the others are valid, so the failure must keep the whole row
  // out, not just that column.
  s.Datos().Nif = (std::string(40, '9'));  // longer than the column
  EXPECT_THROW(s.Insertar(db_->Sql()), EIBError);
  TSerie leida;
  leida.Datos().Serie = (45);
  EXPECT_EQ(leida.Consultar(db_->Query()), 0);

  // Filling the series again puts back a short NIF. The transaction goes on after the failed
  // insert, and the same number can now be stored.
  Rellenar(s, 45);
  ASSERT_EQ(s.Insertar(db_->Sql()), 1);
  // The new description is valid by itself; it must still not reach the row, because the email
  // saved with it does not fit.
  s.Datos().Descripcion = ("no llega");
  s.Datos().Email = (std::string(200, 'e'));
  EXPECT_THROW(s.Modificar(db_->Sql()), EIBError);
  EXPECT_EQ(Columna(45, "DESCRIPCION"), "Serie móvil");
}

TEST_F(SerieTest, CounterWritersSetTheValueGiven) {
  // Starts both counters at 50, so that the writes of 20 and 60 go one below and one above the
  // stored value.
  db_->Exec("INSERT INTO SERIE (SERIE_, SIGUIENTEFACTURA, SIGPARTEINVENTARIO) VALUES (46, 50, 50)");
  TSerie s;
  s.Datos().Serie = (46);
  ASSERT_EQ(s.Consultar(db_->Query()), 1);
  // The value is set as given, with no rule that a counter may only grow: 50 becomes 20 in the row
  // and in memory.
  EXPECT_EQ(s.ActualizarContador(TContadorSerie::SiguienteFactura, db_->Sql(), 20), 1);  // backwards too
  EXPECT_EQ(s.Datos().Contador(TContadorSerie::SiguienteFactura), 20);
  EXPECT_EQ(Columna(46, "SIGUIENTEFACTURA"), "20");
  EXPECT_EQ(s.ActualizarContador(TContadorSerie::SigParteInventario, db_->Sql(), 60), 1);
  // The result counts the rows reached, not the changes, so writing 60 over 60 still returns 1.
  EXPECT_EQ(s.ActualizarContador(TContadorSerie::SigParteInventario, db_->Sql(), 60), 1);
  EXPECT_EQ(Columna(46, "SIGPARTEINVENTARIO"), "60");
  // The cash counter, which ordinary saves skip, can be written this way.
  EXPECT_EQ(s.ActualizarContador(TContadorSerie::SigMovimientoCaja, db_->Sql(), 8), 1);
  EXPECT_EQ(Columna(46, "SIGMOVIMIENTOCAJA"), "8");

  // No row has number 999, so the write returns 0 and the counter in memory keeps its 1; memory
  // moves only when a row was updated.
  TSerie sinFila;
  sinFila.Datos().Serie = (999);
  EXPECT_EQ(sinFila.ActualizarContador(TContadorSerie::SigAlbaranVenta, db_->Sql(), 30), 0);
  EXPECT_EQ(sinFila.Datos().Contador(TContadorSerie::SigAlbaranVenta), 1);
}

}  // namespace
