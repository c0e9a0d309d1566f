/*
 * Exercises sales tariffs, kept as a header in TARIFAVENTA plus lines in TARIFASVENTA, and the
 * customer discount entries that work directly on those same line rows. Tariffs are saved, loaded,
 * copied and deleted as a whole, while an entry handles one row and also proposes the next free
 * tariff number. The last test loads all entries of a tariff as a set and searches it the way a
 * document line does. Rows are prepared and verified with plain SQL, so that an error in saving
 * cannot be hidden by a matching error in loading.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/catalogue/desglose.h"
#include "business/lines/linea_venta.h"
#include "business/pricing/tabla_descuentos.h"
#include "business/pricing/tarifa_venta.h"
#include "tests/business/pricing/base_datos_precios.h"

namespace {

class TarifaTest : public BaseDatosPrecios {
 protected:
  // Both texts go into the statement as they are, so values must already be quoted as SQL and
  // match the columns in number. With both empty only the key columns are written.
  static void Linea(int tarifa, int numlin, const std::string& columnas, const std::string& valores) {
    Exec("INSERT INTO TARIFASVENTA (TARIFA_, NUMLIN_" + (columnas.empty() ? "" : ", " + columnas) + ") VALUES (" +
         std::to_string(tarifa) + ", " + std::to_string(numlin) + (valores.empty() ? "" : ", " + valores) + ")");
  }
  static std::string Hoy() { return Valor("SELECT CURRENT_DATE FROM RDB$DATABASE"); }
};

// The breakdown an article's set has selected, appended when missing.
void SeleccionarDesglose(TArticulo& articulo, int numero) {
  // Added first and selected afterwards, so that the number selected is one the set holds.
  auto desglose = std::make_unique<TDesglose>();
  desglose->Datos().Desglose = numero;
  articulo.GetDesgloses().Agregar(std::move(desglose));
  articulo.GetDesgloses().Seleccionar(numero);
}

// Sales tariffs -------------------------------------------------------------------------------

TEST_F(TarifaTest, ATariffRoundTripsWithItsLines) {
  // The columns are code, VAT rate and surcharge rate; the surcharge of 5.2 is checked again after
  // loading.
  Exec("INSERT INTO IVA VALUES (3, 21, 5.2)");
  TTarifaVenta t;
  t.Datos().Tarifa = 7;
  t.Datos().DescTarifa = "Mayoristas";
  TLineaTarifaVenta& articulo = t.NuevaLinea();
  articulo.GetArticulo().Datos().Articulo = "A1";
  SeleccionarDesglose(articulo.GetArticulo(), 2);
  articulo.Datos().NumLin = 8;  // renumbered on save
  articulo.Datos().Ptv = 9.5;
  articulo.Datos().Dto = 10;
  articulo.Datos().PeriodoActivo = true;
  articulo.Datos().FechaInicial = EncodeDate(2025, 1, 1);
  articulo.Datos().FechaFinal = EncodeDate(2025, 12, 31);
  articulo.Datos().Concepto = "Camisa talla M";
  articulo.GetIva().Datos().Iva = 3;
  TLineaTarifaVenta& familia = t.NuevaLinea();
  familia.GetFamilia().Datos().Familia = "ROP";
  familia.Datos().ImpDto = 0.5;
  // The result counts the header only: two lines are written as well, yet it is 1.
  EXPECT_EQ(t.Insertar(Sql()), 1);
  ExpectFlags(t, {false, false, false}, "inserted");
  ExpectFlags(articulo, {false, false, false}, "line inserted");

  // Fila joins the columns with slashes and dates contain slashes too: after the discount 10 comes
  // the date 01/01/2025, then S and the VAT code 3.
  EXPECT_EQ(Fila("SELECT ARTICULO_, FAMILIA_, SUBFAMILIA_, DESGLOSE_, PTV, DTO, FECHAINICIAL, PERIODOACTIVO, IVA_ "
                 "FROM TARIFASVENTA WHERE NUMLIN_ = 0"),
            "A1/<null>/<null>/2/9.5/10/01/01/2025/S/3");
  // What the family line lacks is stored as NULL: the other codes, both dates and the VAT type.
  // The breakdown is the exception and becomes 0.
  EXPECT_EQ(Fila("SELECT ARTICULO_, FAMILIA_, SUBFAMILIA_, DESGLOSE_, IMPDTO, FECHAINICIAL, FECHAFINAL, "
                 "PERIODOACTIVO, IVA_ FROM TARIFASVENTA WHERE NUMLIN_ = 1"),
            "<null>/ROP/<null>/0/0.5/<null>/<null>/N/<null>");
  // Checking the minimum here and the maximum next proves that both lines got today's date.
  EXPECT_EQ(Valor("SELECT MIN(FECHAALTA) FROM TARIFASVENTA"), Hoy()) << "no registration date: today";
  EXPECT_EQ(Valor("SELECT MAX(FECHAALTA) FROM TARIFASVENTA"), Hoy());

  TTarifaVenta leida;
  leida.Datos().Tarifa = 7;
  // Loading counts the line rows, 2 here, unlike the insert and the update, which return 1 for the
  // header.
  EXPECT_EQ(leida.Consultar(Query()), 2);
  ExpectFlags(leida, {false, false, true}, "loaded");
  EXPECT_EQ(leida.GetDescripcion(), "Mayoristas");
  ASSERT_EQ(leida.Lineas().GetCount(), 2);
  const TLineaTarifaVenta& l0 = leida.GetLinea(0);
  ExpectFlags(l0, {false, false, true}, "line loaded");
  // Each line points back to the tariff that loaded it, so that tariff has to outlive its lines.
  EXPECT_EQ(l0.GetTarifa(), &leida);
  EXPECT_EQ(l0.GetArticulo().Datos().Articulo, "A1");
  EXPECT_EQ(l0.GetArticulo().GetDesgloses().GetCodigoSeleccionado(), 2) << "the stored breakdown is kept";
  EXPECT_EQ(l0.GetIva().Datos().Iva, 3);
  EXPECT_EQ(l0.GetIva().Datos().PorRec, 5.2) << "the VAT type reads the joined row";
  EXPECT_TRUE(l0.Datos().PeriodoActivo);
  EXPECT_EQ(l0.Datos().FechaFinal, EncodeDate(2025, 12, 31));
  EXPECT_EQ(leida.GetLinea(1).GetFamilia().Datos().Familia, "ROP");
  EXPECT_EQ(leida.GetLinea(1).GetIva().Datos().Iva, 0) << "a line without VAT type clears it";

  // Rewritten: the breakdown is still 2.
  leida.Datos().DescTarifa = "Mayoristas 2025";
  EXPECT_EQ(leida.Modificar(Sql()), 1);
  ExpectFlags(leida, {false, false, true}, "updated");
  EXPECT_EQ(Valor("SELECT LIST(NUMLIN_ || ':' || DESGLOSE_) FROM TARIFASVENTA WHERE TARIFA_ = 7"), "0:2,1:0");
  EXPECT_EQ(Valor("SELECT DESCTARIFA FROM TARIFAVENTA"), "Mayoristas 2025");
}

TEST_F(TarifaTest, StoredLineNumbersAndBreakdownsRoundTrip) {
  Exec("INSERT INTO TARIFAVENTA (TARIFA_) VALUES (3)");
  // The three rows cover a lower-case flag, a NULL flag and the exact 'S', and their line numbers
  // leave gaps.
  Linea(3, 4, "ARTICULO_, DESGLOSE_, PERIODOACTIVO", "'A1', 1, 's'");
  Linea(3, 7, "ARTICULO_, DESGLOSE_, PERIODOACTIVO", "'A1', 5, NULL");
  Linea(3, 9, "SUBFAMILIA_, PERIODOACTIVO", "'S1', 'S'");
  TTarifaVenta t;
  t.Datos().Tarifa = 3;
  EXPECT_EQ(t.Consultar(Query()), 3);
  ASSERT_EQ(t.Lineas().GetCount(), 3);
  // Loading keeps the stored numbers here; 4, 7 and 9 only become 0, 1 and 2 when the tariff is
  // saved.
  EXPECT_EQ(t.GetLinea(0).Datos().NumLin, 4);
  // The same article appears in two lines with different breakdowns, so each line needs its own
  // selection, 1 and 5.
  EXPECT_EQ(t.GetLinea(0).GetArticulo().GetDesgloses().GetCodigoSeleccionado(), 1);
  EXPECT_EQ(t.GetLinea(1).GetArticulo().GetDesgloses().GetCodigoSeleccionado(), 5);
  EXPECT_EQ(t.GetLinea(1).GetArticulo().GetDesgloses().GetCount(), 1) << "nothing else is added";
  EXPECT_FALSE(t.GetLinea(0).Datos().PeriodoActivo) << "only 'S' is true";
  EXPECT_FALSE(t.GetLinea(1).Datos().PeriodoActivo);
  EXPECT_TRUE(t.GetLinea(2).Datos().PeriodoActivo);

  t.Modificar(Sql());
  // COALESCE shows whichever code the line has. Only the line numbers differ from what was stored:
  // the breakdowns 1, 5 and 0 are unchanged.
  EXPECT_EQ(Valor("SELECT LIST(NUMLIN_ || ':' || COALESCE(ARTICULO_, SUBFAMILIA_) || ':' || DESGLOSE_) FROM "
                  "(SELECT * FROM TARIFASVENTA ORDER BY NUMLIN_)"),
            "0:A1:1,1:A1:5,2:S1:0");
}

TEST_F(TarifaTest, HeadersWithoutLinesMissingTariffsAndDeletes) {
  TTarifaVenta t;
  t.Datos().Tarifa = 5;
  t.Datos().DescTarifa = "Sin líneas";
  EXPECT_EQ(t.Consultar(Query()), 0);
  EXPECT_EQ(t.GetDescripcion(), "Sin líneas") << "a missing tariff leaves the object";

  Linea(5, 0, "ARTICULO_", "'VIEJA'");  // a stale line under the number
  // The insert first removes whatever lines are stored under number 5 and then writes its own.
  // This tariff has none, so the table ends up empty.
  EXPECT_EQ(t.Insertar(Sql()), 1);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TARIFASVENTA"), 0) << "the insert rewrites the lines";
  TTarifaVenta leida;
  leida.Datos().Tarifa = 5;
  // A header without lines still yields one row, which is how a caller tells an empty tariff (1)
  // from a missing one (0).
  EXPECT_EQ(leida.Consultar(Query()), 1);
  EXPECT_EQ(leida.Lineas().GetCount(), 0);

  leida.NuevaLinea().GetArticulo().Datos().Articulo = "A1";
  leida.Modificar(Sql());
  // Deleting removes just the header. The line saved a moment ago stays behind under number 5, the
  // same situation the insert above had to clear.
  EXPECT_EQ(leida.Eliminar(Sql()), 1);
  ExpectFlags(leida, {false, false, false}, "deleted");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TARIFAVENTA"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TARIFASVENTA"), 1) << "the lines stay";
}

TEST_F(TarifaTest, ACopiedTariffWritesItsLinesUnderItsOwnNumber) {
  TTarifaVenta origen;
  origen.Datos().Tarifa = 1;
  origen.NuevaLinea().GetArticulo().Datos().Articulo = "A1";
  SeleccionarDesglose(origen.GetLinea(0).GetArticulo(), 3);
  origen.NuevaLinea().GetSubFamilia().Datos().SubFamilia = "S1";
  TTarifaVenta copia;
  copia.Copiar(origen);
  // Renumbered after copying: the lines have to be written under 2, the number of their new owner,
  // with breakdown 3 carried over from the source.
  copia.Datos().Tarifa = 2;
  ASSERT_EQ(copia.Lineas().GetCount(), 2);
  EXPECT_EQ(copia.GetLinea(0).GetTarifa(), &copia);
  copia.Insertar(Sql());
  EXPECT_EQ(Valor("SELECT LIST(TARIFA_ || ':' || NUMLIN_ || ':' || DESGLOSE_) FROM TARIFASVENTA"), "2:0:3,2:1:0");
}

// Customer discount tables ------------------------------------------------------------------

TEST_F(TarifaTest, NewCustomerTariffNumbersAreFreeInHeadersAndLines) {
  // cabeceras and lineas are the tariff numbers already present in the header table and in the
  // line table; esperado is the number to be proposed.
  struct Caso {
    const char* nombre;
    std::vector<int> cabeceras, lineas;
    int esperado;
  };
  const Caso casos[] = {
      {"nothing stored", {}, {}, 1},
      {"lines of 1, 2 and 3", {}, {1, 2, 3}, 4},
      {"lines of 1 and 3", {}, {1, 3}, 2},
      {"numbers below 1 are stepped over", {}, {0, 1, 2}, 3},
      {"a header without lines is taken", {1, 3}, {2}, 4},
      {"a header of a free line number", {2}, {1, 2}, 3},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // The cases share one transaction, so each starts by removing the numbers of the one before.
    Exec("DELETE FROM TARIFAVENTA");
    Exec("DELETE FROM TARIFASVENTA");
    for (int c : caso.cabeceras) Exec("INSERT INTO TARIFAVENTA (TARIFA_) VALUES (" + std::to_string(c) + ")");
    for (int l : caso.lineas) Linea(l, 0, "", "");
    TTablaDescuentos entrada;
    EXPECT_EQ(entrada.NuevaTarifa(Query()).AsInt64(), caso.esperado);
  }
}

TEST_F(TarifaTest, NewCustomerTariffNumbersStopCleanlyAtTheCap) {
  // Takes every number from 1 to 9999 with headers alone; the search must then end in an error
  // instead of returning 10000.
  Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 9999) DO BEGIN "
       "INSERT INTO TARIFAVENTA (TARIFA_) VALUES (:I); I = I + 1; END END");
  TTablaDescuentos entrada;
  ExpectError([&] { entrada.NuevaTarifa(Query()); }, "No quedan números de tarifa libres");
}

TEST_F(TarifaTest, TwoConnectionsCreatingACustomerTariffAtOnce) {
  auto otraBase = Db().Connect();
  // The second connection has its own transaction, query and statement, so neither side sees the
  // other's uncommitted rows.
  TIBTransaction otraTransaccion(otraBase.get());
  TIBQuery otraQuery(otraBase.get(), &otraTransaccion);
  TIBSQL otraSql(otraBase.get(), &otraTransaccion);
  otraTransaccion.StartTransaction();

  // Both ask for a number before either has committed: they get the same one.
  TTablaDescuentos primera, segunda;
  // Asking for a number reserves nothing: it is worked out from the rows visible to that
  // transaction. Only the insert of the header claims it.
  const auto numero = static_cast<std::int32_t>(primera.NuevaTarifa(Query()).AsInt64());
  EXPECT_EQ(segunda.NuevaTarifa(otraQuery).AsInt64(), numero);
  TTarifaVenta cabecera;
  cabecera.Datos().Tarifa = numero;
  EXPECT_EQ(cabecera.Insertar(Sql()), 1);

  TTarifaVenta otra;
  otra.Datos().Tarifa = numero;
  // The first header is not committed yet, but its key already blocks the second one. Callers
  // therefore have to expect a failing insert even with a number they have just been given.
  EXPECT_THROW(otra.Insertar(otraSql), EIBError) << "the second header collides on its key";
  // Ends the second transaction; the count then runs in the first one, which sees its own header.
  otraTransaccion.Rollback();
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM TARIFAVENTA"), 1);
}

TEST_F(TarifaTest, AnEntryReadsTheFirstRowOfItsTariffAndWritesItBack) {
  Exec("INSERT INTO IVA VALUES (2, 10, 1.4)");
  // The higher line number is inserted first, so that taking the first stored row instead of the
  // lowest number would give A2 and fail.
  Linea(4, 3, "ARTICULO_, DESGLOSE_, PTV, FECHAALTA, IVA_", "'A2', 0, 5, '2024-02-01', 2");
  Linea(4, 1, "ARTICULO_, DESGLOSE_, PTV, FECHAALTA, IVA_", "'A1', 2, 7.25, '2024-01-15', 2");
  TTablaDescuentos e;
  e.Datos().Tarifa = 9;
  // Nothing is found for tariff 9, and the entry keeps the -1 that stands for no line.
  EXPECT_EQ(e.Consultar(Query()), 0);
  EXPECT_FALSE(e.GetCargado());
  EXPECT_EQ(e.Datos().NumLin, -1);

  e.Datos().Tarifa = 4;
  // The result counts both rows of the tariff although just one of them is read into the entry.
  EXPECT_EQ(e.Consultar(Query()), 2) << "the rows of the tariff";
  EXPECT_TRUE(e.GetCargado());
  EXPECT_EQ(e.Datos().NumLin, 1) << "the lowest line number";
  EXPECT_EQ(e.GetArticulo().Datos().Articulo, "A1");
  EXPECT_EQ(e.GetIva().Datos().PorIva, 10);
  EXPECT_EQ(e.GetArticulo().GetDesgloses().GetCodigoSeleccionado(), 2);
  EXPECT_EQ(e.ContarLineas(Query()), 2);

  e.Datos().Ptv = 8;
  EXPECT_EQ(e.Modificar(Sql()), 1);
  // The date prints as 15/01/2024 between slashes. It must be the stored one, not today's, since
  // changing a price does not register the line again.
  EXPECT_EQ(Fila("SELECT ARTICULO_, DESGLOSE_, PTV, FECHAALTA, IVA_ FROM TARIFASVENTA WHERE NUMLIN_ = 1"),
            "A1/2/8/15/01/2024/2")
      << "its breakdown and registration date stay";

  TTablaDescuentos copia;
  // The copy takes the loaded mark, line number and selected breakdown too, so it refers to the
  // same row as its source.
  copia.Copiar(e);
  EXPECT_TRUE(copia.GetCargado());
  EXPECT_EQ(copia.Datos().NumLin, 1);
  EXPECT_EQ(copia.GetArticulo().GetDesgloses().GetCodigoSeleccionado(), 2);
}

TEST_F(TarifaTest, AnEntryInsertsTodayAndNullsForWhatItLacks) {
  TTablaDescuentos e;
  e.Datos().Tarifa = 6;
  e.Datos().NumLin = 0;
  e.GetSubFamilia().Datos().SubFamilia = "S1";
  e.Datos().Dto = 12;
  EXPECT_EQ(e.Insertar(Sql()), 1);
  // Codes, dates and VAT type that were never set go in as NULL, whereas the breakdown goes in as
  // 0.
  EXPECT_EQ(Fila("SELECT ARTICULO_, FAMILIA_, SUBFAMILIA_, DESGLOSE_, DTO, FECHAINICIAL, FECHAFINAL, IVA_ "
                 "FROM TARIFASVENTA"),
            "<null>/<null>/S1/0/12/<null>/<null>/<null>");
  EXPECT_EQ(Valor("SELECT FECHAALTA FROM TARIFASVENTA"), Hoy());
}

TEST_F(TarifaTest, ADocumentLineFindsItsRowByArticleAndBreakdown) {
  // The article's own VAT type is 1 and the tariff row's is 2, so the test can tell which of them
  // the entry picked up.
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('A1', 'Camisa', 1)");
  Exec("INSERT INTO IVA VALUES (1, 21, 5.2)");
  Exec("INSERT INTO IVA VALUES (2, 10, 1.4)");
  Linea(4, 0, "ARTICULO_, DESGLOSE_, PTV, IVA_", "'A1', 1, 10, 2");
  Linea(4, 1, "ARTICULO_, DESGLOSE_, PTV", "'A1', 2, 11");
  Linea(4, 2, "FAMILIA_, PTV", "'ROP', 12");
  Linea(8, 0, "ARTICULO_", "'OTRO'");

  TConjuntoTablasDescuento tabla;
  TTablaDescuentos modelo;
  modelo.Datos().Tarifa = 4;
  // The model only supplies the tariff number. Three rows belong to tariff 4; the one of tariff 8
  // must stay out.
  EXPECT_EQ(tabla.Cargar(Query(), modelo), 3);
  ASSERT_EQ(tabla.GetCount(), 3);
  const TTablaDescuentos& primera = tabla.GetItem(0);
  EXPECT_EQ(primera.GetArticulo().Datos().Nombre, "Camisa") << "the article reads the joined row";
  EXPECT_EQ(primera.GetIva().Datos().Iva, 2) << "the row's VAT type, not the article's";
  EXPECT_EQ(primera.GetIva().Datos().PorIva, 10);
  // The family row has neither VAT type nor article, and both read as empty values, 0 and "",
  // rather than as leftovers from the previous row.
  EXPECT_EQ(tabla.GetItem(2).GetIva().Datos().Iva, 0);
  EXPECT_EQ(tabla.GetItem(2).GetArticulo().Datos().Articulo, "");

  // The document routine's match: the line's article code and selected breakdown.
  TLineaVenta linea;
  linea.GetArticulo().Datos().Articulo = "A1";
  SeleccionarDesglose(linea.GetArticulo(), 2);
  // Points into the set, which keeps ownership, so it must not be used once another load has
  // replaced the entries. The loop does not stop at a match: with duplicates the last one would
  // win, but here A1 with breakdown 2 exists once.
  const TTablaDescuentos* encontrada = nullptr;
  for (const auto& e : tabla.Entradas())
    if (e->GetArticulo().Datos().Articulo == linea.GetArticulo().Datos().Articulo &&
        e->GetArticulo().GetDesgloses().GetCodigoSeleccionado() ==
            linea.GetArticulo().GetDesgloses().GetCodigoSeleccionado())
      encontrada = e.get();
  ASSERT_NE(encontrada, nullptr);
  EXPECT_EQ(encontrada->Datos().NumLin, 1);
  EXPECT_EQ(encontrada->Datos().Ptv, 11);

  // Loading another tariff replaces the entries; one without rows leaves them.
  modelo.Datos().Tarifa = 8;
  EXPECT_EQ(tabla.Cargar(Query(), modelo), 1);
  EXPECT_EQ(tabla.GetCount(), 1);
  modelo.Datos().Tarifa = 99;
  // A result of 0 does not mean the set is empty: the single entry of tariff 8 is still there, so
  // callers must look at the result and not at the count.
  EXPECT_EQ(tabla.Cargar(Query(), modelo), 0);
  EXPECT_EQ(tabla.GetCount(), 1);
}

}  // namespace
