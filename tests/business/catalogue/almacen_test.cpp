/*
 * Checks the warehouse object against real rows: loading, saving, its stock row for an article,
 * stock worked out from movements, and copying. Each test starts from the rows SetUp inserts.
 * Writes go through the object, and Fila then reads the table directly as text joined with "/", so
 * a mistake in the object's own loading cannot hide one in its writing. ExpectFlags checks the
 * object's state after an operation.
 */
#include "business/catalogue/almacen.h"

#include <gtest/gtest.h>

#include <map>

#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/objetos_articulo.h"
#include "platform/rtl/datetime_text.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

// The three warehouses cover the values of TAVENOR: NULL in 01, 'S' with a device in 02 and 'N' in
// 03. Only 01 has a stock row for A1, so 03 serves as the warehouse where that row is missing.
class AlmacenTest : public BaseDatosCatalogo {
 protected:
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE, PROVINCIA, PAIS, PROVINCIA_, PAIS_, TAVENOR) "
         "VALUES ('01', 'Central', 'Málaga', 'España', 29, 724, NULL)");
    Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('02', 'Furgoneta', 'S', 'tab-7')");
    Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR) VALUES ('03', 'Tienda', 'N')");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Tornillo')");
    Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, EXMIN, EXMAX, UBICART, SINCRONIZADO_ARTALM) "
         "VALUES ('A1', '01', 3, 1, 9, 'P-4', 'S')");
    objetos_.Adjuntar(articulo_);
    articulo_.Datos().Articulo = "A1";
  }

  static std::string FilaStock(const std::string& almacen, const std::string& columnas) {
    return Fila("SELECT " + columnas + " FROM ARTALMACEN WHERE ARTICULO_ = 'A1' AND ALMACEN_ = '" + almacen + "'");
  }

  // Declared before articulo_ and so destroyed after it: the attached objects outlive the article.
  TObjetosArticulo objetos_;
  TArticulo articulo_;
};

TEST_F(AlmacenTest, LoadByCodeLeavesOutDeviceWarehousesOnlyWhenAsked) {
  struct Caso {
    const char* codigo;
    bool todos;
    int filas;
  };
  const Caso casos[] = {{"01", false, 1}, {"02", false, 0}, {"03", false, 1}, {"02", true, 1}, {"99", true, 0}};
  for (const Caso& c : casos) {
    TAlmacen a;
    a.Datos().Almacen = c.codigo;
    // A marker: if no row is found, the object must keep its data instead of being emptied.
    a.Datos().Nombre = "sin cargar";
    EXPECT_EQ(a.ConsultarAlmacen(Query(), c.todos), c.filas) << c.codigo << " todos " << c.todos;
    if (c.filas == 0) {
      EXPECT_EQ(a.Datos().Nombre, "sin cargar") << c.codigo;
      ExpectFlags(a, {true, false, false}, c.codigo);
    } else {
      ExpectFlags(a, {false, false, true}, c.codigo);
    }
  }
  TAlmacen furgoneta;
  furgoneta.Datos().Almacen = "02";
  ASSERT_EQ(furgoneta.Consultar(Query()), 1);
  EXPECT_TRUE(furgoneta.Datos().Tavenor);
  EXPECT_EQ(furgoneta.Datos().IdDispositivo, "tab-7");
}

// Guards against a save that blanks what the user did not touch: only the name changes between
// load and update, yet province and country must come back both as texts and as codes.
TEST_F(AlmacenTest, LoadedThenSavedKeepsProvinceAndCountry) {
  TAlmacen a;
  a.Datos().Almacen = "01";
  ASSERT_EQ(a.Consultar(Query()), 1);
  EXPECT_EQ(a.Datos().NombreProvincia, "Málaga");
  EXPECT_EQ(a.GetProvincia().Datos().Provincia, 29);
  EXPECT_EQ(a.GetProvincia().GetPais().Datos().Pais, 724);
  a.Datos().Nombre = "Central nueva";
  EXPECT_EQ(a.Modificar(Sql()), 1);
  ExpectFlags(a, {false, false, true}, "updated");
  EXPECT_EQ(Fila("SELECT NOMBRE, PROVINCIA, PAIS, PROVINCIA_, PAIS_ FROM ALMACEN WHERE ALMACEN_ = '01'"),
            "Central nueva/Málaga/España/29/724");

  // The same loaded object is inserted under a new key, so the new row must carry the province and
  // country read from 01.
  a.Datos().Almacen = "04";
  EXPECT_EQ(a.Insertar(Sql()), 1);
  ExpectFlags(a, {false, false, false}, "inserted");
  EXPECT_EQ(Fila("SELECT PROVINCIA, PAIS FROM ALMACEN WHERE ALMACEN_ = '04'"), "Málaga/España");
}

// The names written come from the province and country objects, not from the warehouse's own
// NombreProvincia, which is filled with a text that must not appear in the table.
TEST_F(AlmacenTest, WritesTakeTheObjectsNamesAndCodesWithZeroAsNull) {
  struct Caso {
    const char* codigo;
    int provincia, pais;
    const char* esperado;
  };
  const Caso casos[] = {
      {"10", 0, 0, "<null>/<null>//"},
      {"11", 8, 250, "8/250/Barcelona/Francia"},
  };
  for (const Caso& c : casos) {
    TAlmacen a;
    a.Datos().Almacen = c.codigo;
    a.Datos().NombreProvincia = "texto que no se escribe";
    a.GetProvincia().Datos().Provincia = c.provincia;
    a.GetPais().Datos().Pais = c.pais;
    if (c.provincia != 0) {
      a.GetProvincia().Datos().Nombre = "Barcelona";
      a.GetPais().Datos().Nombre = "Francia";
    } else {
      // A new warehouse already carries España as its country, as the case of warehouse 12 below
      // shows, so the name has to be emptied by hand here.
      a.GetPais().Datos().Nombre = "";
    }
    ASSERT_EQ(a.Insertar(Sql()), 1) << c.codigo;
    EXPECT_EQ(Fila("SELECT PROVINCIA_, PAIS_, PROVINCIA, PAIS FROM ALMACEN WHERE ALMACEN_ = '" + std::string(c.codigo) + "'"),
              c.esperado)
        << c.codigo;
  }
  TAlmacen nuevo;
  nuevo.Datos().Almacen = "12";
  nuevo.Insertar(Sql());
  EXPECT_EQ(Fila("SELECT PAIS_, PAIS, TAVENOR FROM ALMACEN WHERE ALMACEN_ = '12'"), "724/España/N")
      << "a warehouse never given a country is in Spain";
}

TEST_F(AlmacenTest, DescontarStockMovesTheStoredStockOnly) {
  TAlmacen a;
  a.Datos().Almacen = "01";
  // Far from the stored 3, so a calculation based on the object's stock instead of the row's would
  // show at once.
  a.Datos().Stock = 100;
  EXPECT_EQ(a.DescontarStock(Sql(), 1), 0) << "no owner article";
  EXPECT_EQ(FilaStock("01", "STOCK"), "3");

  a.SetArticulo(&articulo_);
  articulo_.Datos().AfectaStock = false;
  EXPECT_EQ(a.DescontarStock(Sql(), 1), 0) << "an article that does not affect stock";
  EXPECT_EQ(FilaStock("01", "STOCK"), "3");

  articulo_.Datos().AfectaStock = true;
  // The quantity is subtracted, so a negative one is an entry: 3 - (-5) = 8. The 2.5 taken out
  // further down leaves 5.5.
  EXPECT_EQ(a.DescontarStock(Sql(), -5), 1);
  EXPECT_EQ(FilaStock("01", "STOCK, SINCRONIZADO_ARTALM"), "8/N") << "entry of 5 on 3, marked not synchronised";
  // The mark written follows the object's Sincronizado: 'N' before this line, 'S' after it.
  a.Datos().Sincronizado = true;
  EXPECT_EQ(a.DescontarStock(Sql(), 2.5), 1);
  EXPECT_EQ(FilaStock("01", "STOCK, SINCRONIZADO_ARTALM"), "5.5/S");
  EXPECT_EQ(a.Datos().Stock, 100) << "the object's stock is neither read nor changed";

  a.Datos().Almacen = "03";
  EXPECT_EQ(a.DescontarStock(Sql(), 1), 0) << "no row in the warehouse";
  EXPECT_EQ(FilaStock("03", "STOCK"), "<none>") << "and none is made";
}

TEST_F(AlmacenTest, StockRowReadInsertAndUpdate) {
  TAlmacen a;
  a.Datos().Almacen = "03";
  EXPECT_THROW(a.ExisteArtAlmacen(Query()), std::logic_error) << "a stock row needs its article";
  a.SetArticulo(&articulo_);
  // Must be overwritten: reading a missing stock row sets the stock to 0 instead of leaving the
  // earlier value, unlike the load of a warehouse that is not found.
  a.Datos().Stock = 7;
  EXPECT_FALSE(a.ExisteArtAlmacen(Query()));
  EXPECT_EQ(a.ConsultarArtAlmacen(Query()), 0);
  EXPECT_EQ(a.Datos().Stock, 0);
  EXPECT_EQ(a.Datos().Ubicart, "");
  EXPECT_TRUE(a.Datos().Sincronizado) << "no row reads as synchronised";

  // No classification objects attached, or empty ones: NULL codes; VAT codes of 0
  // or below likewise.
  for (int iva : {-1, 0}) {
    objetos_.Iva().Datos().Iva = iva;
    a.Datos().Stock = 4;
    ASSERT_EQ(a.InsertarArtAlmacen(Sql()), 1);
    EXPECT_EQ(FilaStock("03", "MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, STOCK"), "<null>/<null>/<null>/<null>/4")
        << iva;
    // Removes the row so that the second round again inserts into an empty place.
    Exec("DELETE FROM ARTALMACEN WHERE ARTICULO_ = 'A1' AND ALMACEN_ = '03'");
  }

  objetos_.Magnitud().Datos().Magnitud = "UD";
  objetos_.Iva().Datos().Iva = 2;
  objetos_.SubFamilia().Datos().SubFamilia = "REFR";
  // FAMILIA_ takes the family of the subfamily, BEB; OTRA, set next on the article's own family,
  // makes a mix-up visible.
  objetos_.FamiliaSubFamilia().Datos().Familia = "BEB";
  objetos_.Familia().Datos().Familia = "OTRA";  // the article's own family is not written
  a.Datos().ExMin = 1;
  a.Datos().ExMax = 5;
  a.Datos().Ubicart = "E-1";
  a.Datos().Sincronizado = false;
  ASSERT_EQ(a.InsertarArtAlmacen(Sql()), 1);
  EXPECT_EQ(FilaStock("03", "MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, STOCK, EXMIN, EXMAX, UBICART, SINCRONIZADO_ARTALM"),
            "UD/2/REFR/BEB/4/1/5/E-1/N");
  EXPECT_TRUE(a.ExisteArtAlmacen(Query()));
  EXPECT_TRUE(articulo_.ExisteEnAlmacen(Query(), "03"));
  EXPECT_FALSE(articulo_.ExisteEnAlmacen(Query(), "02"));

  a.Datos().Stock = 40;
  a.Datos().ExMax = 50;
  // Stock and maximum both change in the object, but with false only the maximum reaches the row:
  // 4/50. The call with true then writes the 40.
  EXPECT_EQ(a.ModificarArtAlmacen(Sql(), false), 1);
  EXPECT_EQ(FilaStock("03", "STOCK, EXMAX"), "4/50") << "without stock";
  EXPECT_EQ(a.ModificarArtAlmacen(Sql(), true), 1);
  EXPECT_EQ(FilaStock("03", "STOCK, EXMAX"), "40/50") << "with stock";

  TAlmacen leido;
  leido.Datos().Almacen = "01";
  leido.SetArticulo(&articulo_);
  EXPECT_EQ(leido.ConsultarArtAlmacen(Query()), 1);
  EXPECT_EQ(leido.Datos().Stock, 3);
  EXPECT_EQ(leido.Datos().ExMin, 1);
  EXPECT_EQ(leido.Datos().ExMax, 9);
  EXPECT_EQ(leido.Datos().Ubicart, "P-4");
  EXPECT_TRUE(leido.Datos().Sincronizado);
}

// Adds entries ('E') and subtracts exits ('S') of one article and warehouse up to a date, leaving
// out rows whose STOCKADO is 'N'. Without a breakdown all of them count together.
TEST_F(AlmacenTest, StockAtADateCountsBookedMovementsUpToIt) {
  for (const char* fila : {"'E', 10, '2024-01-10', 'S', 0", "'S', 3, '2024-01-20', 'S', 0",
                           "'E', 100, '2024-01-15', 'N', 0", "'E', 7, '2024-02-01', 'S', 0",
                           "'E', 4, '2024-01-05', 'S', 2", "'S', 1, '2024-01-06', 'S', 2"})
    Exec(std::string("INSERT INTO MOVIMIENTO_STOCK (ART, ALMACEN_, ES, CANTIDAD, FECHA, STOCKADO, DESGLOSE) "
                     "VALUES ('A1', '01', ") + fila + ")");
  Exec("INSERT INTO MOVIMIENTO_STOCK (ART, ALMACEN_, ES, CANTIDAD, FECHA) VALUES ('A1', '03', 'E', 50, '2024-01-01')");
  TAlmacen a;
  a.Datos().Almacen = "01";
  const TDateTime finEnero = EncodeDate(2024, 1, 31) + EncodeTime(23, 0, 0, 0);
  // 10 - 3 from breakdown 0 and 4 - 1 from breakdown 2 give 10. The unbooked 100, the 7 of
  // February and the 50 of warehouse 03 stay out.
  EXPECT_EQ(a.CalcularStockFecha(Query(), "A1", finEnero, std::nullopt), 10);
  EXPECT_EQ(a.Datos().Stock, 10);
  // The date itself is included: on the 20th the exit of 3 counts, and a day earlier the result is
  // 13.
  EXPECT_EQ(a.CalcularStockFecha(Query(), "A1", EncodeDate(2024, 1, 20), std::nullopt), 10);
  EXPECT_EQ(a.CalcularStockFecha(Query(), "A1", EncodeDate(2024, 1, 19), std::nullopt), 13);
  EXPECT_EQ(a.CalcularStockFecha(Query(), "A1", finEnero, 2), 3) << "one breakdown";
  EXPECT_EQ(a.CalcularStockFecha(Query(), "A1", EncodeDate(2023, 12, 31), std::nullopt), 0) << "no movement";
  EXPECT_EQ(a.CalcularStockFecha(Query(), "OTRO", finEnero, std::nullopt), 0);
}

// The grouped read against the single-breakdown sum, on the movements where they
// could part: exactly at the date, only unbooked or only later, no breakdown,
// only exits, another warehouse or article, no movement at all.
TEST_F(AlmacenTest, StockOfEveryBreakdownAtADateIsTheSingleBreakdownStock) {
  for (const char* fila : {"'A1', '01', 'E', 10, '2024-01-10', 'S', 1",  "'A1', '01', 'S', 3, '2024-01-20', 'S', 1",
                           "'A1', '01', 'E', 0.1, '2024-01-20', 'S', 1", "'A1', '01', 'E', 0.2, '2024-01-21', 'S', 1",
                           "'A1', '01', 'E', 100, '2024-01-15', 'N', 2", "'A1', '01', 'E', 7, '2024-02-01', 'S', 3",
                           "'A1', '01', 'S', 2.5, '2024-01-05', 'S', 4", "'A1', '01', 'E', 8, '2024-01-05', 'S', NULL",
                           "'A1', '01', 'E', 5, '2024-01-05', 'S', 0",   "'A1', '03', 'E', 50, '2024-01-01', 'S', 5",
                           "'A2', '01', 'E', 60, '2024-01-01', 'S', 1",  "'A1', '01', 'E', NULL, '2024-01-01', 'S', 6"})
    Exec(std::string("INSERT INTO MOVIMIENTO_STOCK (ART, ALMACEN_, ES, CANTIDAD, FECHA, STOCKADO, DESGLOSE) VALUES (") +
         fila + ")");
  // Holds a stock of its own because the grouped read must not touch it, whereas
  // CalcularStockFecha stores its result in the object.
  TAlmacen a;
  a.Datos().Almacen = "01";
  a.Datos().Stock = 42;
  // The dates fall on the exit of the 20th, after the 0.2 of the 21st, on the entry of 1 February
  // and before every movement.
  for (const TDateTime fecha : {EncodeDate(2024, 1, 20), EncodeDate(2024, 1, 21) + EncodeTime(9, 0, 0, 0),
                                EncodeDate(2024, 2, 1), EncodeDate(2023, 12, 31)}) {
    SCOPED_TRACE(FormatDateTime("yyyy-mm-dd", fecha));
    const std::map<std::int32_t, double> stocks = a.CalcularStockFechaDesgloses(Query(), "A1", fecha);
    EXPECT_EQ(a.Datos().Stock, 42) << "the warehouse's own stock is left alone";
    for (std::int32_t desglose = 0; desglose <= 7; ++desglose) {
      SCOPED_TRACE(desglose);
      const auto it = stocks.find(desglose);
      // A fresh object for each breakdown, so the stock stored by one call cannot reach the next
      // or disturb the 42 of `a`.
      TAlmacen uno;
      uno.Datos().Almacen = "01";
      // A breakdown missing from the map stands for a stock of 0.
      EXPECT_EQ(it == stocks.end() ? 0 : it->second, uno.CalcularStockFecha(Query(), "A1", fecha, desglose));
    }
    EXPECT_FALSE(stocks.contains(7)) << "no movement";
    EXPECT_FALSE(stocks.contains(5)) << "another warehouse's";
  }
  // Doubles are compared exactly, so breakdown 1 is written as the sum 10 + 0.1 - 3 rather than as
  // 7.1. 2 has only an unbooked movement and 3 only a later one, so both are absent, while 6, with
  // a NULL quantity, is present with 0. The 8 without a breakdown appears under no key, not even
  // 0.
  EXPECT_EQ(a.CalcularStockFechaDesgloses(Query(), "A1", EncodeDate(2024, 1, 20)),
            (std::map<std::int32_t, double>{{0, 5}, {1, 10 + 0.1 - 3}, {4, -2.5}, {6, 0}}));
}

// Copying takes the warehouse's data, province and country, but the link to an article stays with
// each object.
TEST_F(AlmacenTest, CopyAndClear) {
  TAlmacen origen;
  origen.Datos().Almacen = "01";
  origen.Consultar(Query());
  origen.Datos().Stock = 6;
  origen.Datos().Ubicart = "B-2";
  origen.GetPais().Datos().Iso2 = "ES";
  TAlmacen copia;
  copia.Copiar(origen);
  EXPECT_EQ(copia.Datos().Nombre, "Central");
  EXPECT_EQ(copia.Datos().Stock, 6);
  EXPECT_EQ(copia.Datos().Ubicart, "B-2");
  EXPECT_EQ(copia.GetProvincia().Datos().Nombre, "Málaga");
  EXPECT_EQ(copia.GetPais().Datos().Pais, 724);
  EXPECT_EQ(copia.GetArticulo(), nullptr) << "the owner is not copied";

  // With owners on both sides the article is copied too.
  TObjetosArticulo otrosObjetos;
  TArticulo otro;
  otrosObjetos.Adjuntar(otro);
  origen.SetArticulo(&articulo_);
  copia.SetArticulo(&otro);
  articulo_.Datos().Nombre = "Tornillo largo";
  // Both sides now have an owner: the content of A1 goes into `otro`, and `copia` still points to
  // `otro` rather than to the source's article.
  copia.Copiar(origen);
  EXPECT_EQ(otro.Datos().Articulo, "A1");
  EXPECT_EQ(otro.Datos().Nombre, "Tornillo largo");
  EXPECT_EQ(copia.GetArticulo(), &otro);

  // Moves the country off its default, so the return to 724 and España proves that Limpiar
  // restores it instead of leaving it alone or setting it to 0 like the province.
  copia.GetPais().Datos().Pais = 250;
  copia.Limpiar();
  EXPECT_EQ(copia.Datos().Nombre, "");
  EXPECT_EQ(copia.Datos().Stock, 0);
  // Clearing gives false, whereas reading a missing stock row gives true.
  EXPECT_FALSE(copia.Datos().Sincronizado);
  EXPECT_EQ(copia.GetPais().Datos().Pais, 724);
  EXPECT_EQ(copia.GetPais().Datos().Nombre, "España");
  EXPECT_EQ(copia.GetProvincia().Datos().Provincia, 0);
  ExpectFlags(copia, {true, false, false}, "cleared");
}

}  // namespace
