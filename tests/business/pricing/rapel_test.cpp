/*
 * Checks how a customer's sales rebate is valued, accumulated and stored, partly on objects in
 * memory and partly against database rows. The bracket and line tests fill a TRapel by hand and
 * run no query of their own. The accumulation tests insert sales and a rebate with SQL, load the
 * rebate through Consultar, and then let CalcularAcumulado total the measure, pick a bracket and
 * write both results back. Consultar has to come first, because it brings in the period, scope and
 * brackets that the calculation works from. The storage tests cover inserting, loading, deleting
 * and clearing rebates and single brackets.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/subfamilia.h"
#include "business/lines/linea_almacen.h"
#include "business/parties/cliente.h"
#include "business/pricing/rapel.h"
#include "tests/business/pricing/base_datos_precios.h"

namespace {

// Fixture with the shared rows. Ventas and Rapel are separate so that a test can store a rebate
// without any sales behind it.
class RapelTest : public BaseDatosPrecios {
 protected:
  // The sales of January 2025 that a rebate of customer 1 may count.
  static void Ventas() {
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, LITROS) VALUES ('A1', 'Aceite', 1.5)");
    // NULL litres on A2 let the litres case show that such an article adds nothing to the total
    // instead of spoiling it.
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, LITROS) VALUES ('A2', 'Jarra', NULL)");
    // UPDATE OR INSERT works whether or not the customer row is already there.
    Exec("UPDATE OR INSERT INTO CLIENTE (CLIENTE_) VALUES (1) MATCHING (CLIENTE_)");
    Exec("UPDATE OR INSERT INTO CLIENTE (CLIENTE_) VALUES (2) MATCHING (CLIENTE_)");
    // Writes a delivery note header and its single line, which is always article A1 in family ROP
    // and subfamily S2.
    const auto albaran = [](int numero, int tipo, const char* fecha, int cliente, const char* stock, double cantidad,
                            double base, double iva) {
      const std::string n = std::to_string(numero), t = std::to_string(tipo);
      Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, STOCK) VALUES (" + t + ", 1, " +
           n + ", '" + fecha + "', " + std::to_string(cliente) + ", '" + stock + "')");
      Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, FAMILIA_, SUBFAMILIA_, CANTIDAD, "
           "BASE, IMPORTEIVA) VALUES (" + t + ", 1, " + n + ", 0, 'A1', 'ROP', 'S2', " + std::to_string(cantidad) +
           ", " + std::to_string(base) + ", " + std::to_string(iva) + ")");
    };
    // Of these six notes, 1 and 4 count for customer 1: 11 units, net 110, tax 23.1. The period
    // end is stored as a bare 2025-01-31, so a plain comparison with that date would lose the
    // 23:30 note, while midnight of 1 February must already stay out.
    albaran(1, 10, "2025-01-10 10:00", 1, "S", 10, 100, 21);
    albaran(2, 10, "2025-01-12 10:00", 1, "N", 100, 1000, 210);   // stock not booked
    albaran(3, 9, "2025-01-13 10:00", 1, "S", 50, 500, 105);      // an order
    albaran(4, 10, "2025-01-31 23:30", 1, "S", 1, 10, 2.1);       // the last day counts whole
    albaran(5, 10, "2025-02-01 00:00", 1, "S", 7, 70, 14.7);      // after the period
    albaran(6, 10, "2025-01-10 10:00", 2, "S", 9, 90, 18.9);      // another customer
    Exec("INSERT INTO TICKET (SERIE_, TICKET_, CAJA_, FECHA_APERTURA, CLIENTE_) VALUES (1, 1, 1, '2025-01-15 09:00', 1)");
    Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, CAJA_, NUM_LIN, ARTICULO_, FAMILIA_, SUBFAMILIA_, CANTIDAD, BASE, "
         "CUANTIAIVA) VALUES (1, 1, 1, 0, 'A1', 'ROP', 'S2', 5, 50, 10.5)");
    // The one sale of A2 and of subfamily S1. The scope cases depend on it: without it A1 gives 18
    // - 2 = 16 units, and S1 alone gives 2.
    Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, FECHA_APERTURA, CLIENTE_) VALUES (1, 1, '2025-01-20 12:00', 1)");
    Exec("INSERT INTO LINEAFACTURA (FACTURA_, SERIE_, NUM_LIN, ARTICULO_, FAMILIA_, SUBFAMILIA_, CANTIDAD, BASE, "
         "CUANTIAIVA) VALUES (1, 1, 0, 'A2', 'ROP', 'S1', 2, 30, 6.3)");
  }

  // A stored rebate of customer 1 over January 2025 with brackets (0, 20] at 2 and
  // (20, no limit) at 5.
  static void Rapel(int numero, int tipo, const char* articulo, const char* familia, const char* subfamilia) {
    // A null pointer becomes an SQL NULL, meaning no restriction on that scope; anything else is
    // quoted as a literal.
    const auto codigo = [](const char* c) { return c == nullptr ? std::string("NULL") : "'" + std::string(c) + "'"; };
    // The measure starts at 42, a figure the sales never add up to, so a test can tell a kept
    // measure from a recalculated one.
    Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, FAMILIA_, SUBFAMILIA_, "
         "TIPO_RAPEL, CANTIDAD_VENDIDA) VALUES (" + std::to_string(numero) + ", 'Enero', 1, '2025-01-01', "
         "'2025-01-31', " + codigo(articulo) + ", " + codigo(familia) + ", " + codigo(subfamilia) + ", " +
         std::to_string(tipo) + ", 42)");
    // No column list, so the values depend on the table's column order: rebate, bracket number,
    // lower bound, upper bound, amount.
    Exec("INSERT INTO RAPEL_TRAMO VALUES (" + std::to_string(numero) + ", 1, 0, 20, 2)");
    Exec("INSERT INTO RAPEL_TRAMO VALUES (" + std::to_string(numero) + ", 2, 20, 0, 5)");
  }
};

// Brackets ------------------------------------------------------------------------------------

TEST_F(RapelTest, TheBracketOfAValue) {
  TRapel r;
  // The lower bound is exclusive, the upper one inclusive, and an upper bound of 0 means no limit.
  const double tramos[][3] = {{0, 100, 1.5}, {100, 500, 2}, {500, 0, 3}};
  for (const auto& t : tramos) {
    TRapelTramo& tramo = r.NuevoTramo();
    tramo.Datos().UdsInicial = t[0];
    tramo.Datos().UdsFinal = t[1];
    tramo.Datos().Cuantia = t[2];
  }
  // Values on the bounds matter most: 100 still takes 1.5 and 500 still takes 2. Zero and negative
  // values fall below the first bracket and give 0.
  const std::pair<double, double> casos[] = {{100, 1.5}, {100.5, 2}, {500, 2}, {501, 3}, {0, 0}, {-3, 0}, {1e9, 3}};
  for (const auto& [valor, cuantia] : casos) EXPECT_EQ(r.ImporteTramo(valor), cuantia) << valor;

  // Overlapping brackets: the first in the list wins.
  r.GetTramo(0).Datos().UdsFinal = 1000;
  // 600 now lies in both (0, 1000] and (500, no limit], so list order decides and 1.5 is returned,
  // not 3.
  EXPECT_EQ(r.ImporteTramo(600), 1.5);
  EXPECT_EQ(TRapel().ImporteTramo(5), 0) << "no bracket";
}

// The bracket is chosen by the rebate's accumulated measure, not by the line's own quantity: 10
// units would fall in the first bracket, but the 120 accumulated selects 2.
TEST_F(RapelTest, TheRebateOfALineByKind) {
  struct Caso {
    const char* nombre;
    int tipo;
    double vendida, cantidad, base, iva, litros, esperado;
  };
  // Brackets (0, 100] 1.5, (100, 500] 2 and (500, no limit] 3: a measure of 120 takes 2.
  const Caso casos[] = {
      {"units: 10 units at 2", 1, 120, 10, 0, 0, 0, 20},
      {"litres: 6 units of 1.5 l at 2", 2, 120, 6, 0, 0, 1.5, 18},
      {"net: 2% of 50", 3, 120, 1, 50, 0, 0, 1},
      {"gross: 2% of 100 + 21", 4, 120, 1, 100, 21, 0, 2.42},
      {"another kind", 7, 120, 10, 100, 21, 1.5, 0},
      {"no bracket for the measure", 1, 0, 10, 0, 0, 0, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TRapel r;
    for (const auto& t : {std::array<double, 3>{0, 100, 1.5}, {100, 500, 2}, {500, 0, 3}}) {
      TRapelTramo& tramo = r.NuevoTramo();
      tramo.Datos().UdsInicial = t[0];
      tramo.Datos().UdsFinal = t[1];
      tramo.Datos().Cuantia = t[2];
    }
    r.Datos().TipoRapel = c.tipo;
    r.Datos().CantidadVendida = c.vendida;
    TLineaAlmacen linea;
    linea.Datos().Cantidad = c.cantidad;
    linea.Datos().Base = c.base;
    linea.Datos().ImporteIva = c.iva;
    // Litres come from the article held by the line, so they are set there and not on the line
    // itself.
    linea.GetArticulo().Datos().Litros = c.litros;
    EXPECT_DOUBLE_EQ(r.ImporteLinea(linea), c.esperado);
  }
}

// Accumulation ----------------------------------------------------------------------------------

TEST_F(RapelTest, TheAccumulationCountsBookedNotesTicketsAndInvoicesOfThePeriod) {
  Ventas();
  struct Caso {
    const char* nombre;
    int tipo;
    const char *articulo, *familia, *subfamilia;
    double vendida, generado;
  };
  // Units 10 + 1 + 5 + 2 = 18; litres 16 x 1.5 = 24; net 190; gross 229.9.
  const Caso casos[] = {
      {"units, every article", 1, nullptr, nullptr, nullptr, 18, 36},
      {"litres (an article without litres adds none)", 2, nullptr, nullptr, nullptr, 24, 120},
      {"net amount", 3, nullptr, nullptr, nullptr, 190, 9.5},
      {"gross amount", 4, nullptr, nullptr, nullptr, 229.9, 11.495},
      {"units of one article", 1, "A1", nullptr, nullptr, 16, 32},
      {"units of one subfamily", 1, nullptr, nullptr, "S1", 2, 4},
      {"family and subfamily: the family", 1, nullptr, "ROP", "S1", 18, 36},
      {"another kind keeps the measure", 7, nullptr, nullptr, nullptr, 42, 0},
  };
  int numero = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each case stores a rebate under its own number and earlier ones stay in the table, so the
    // checks below filter by that number.
    Rapel(++numero, c.tipo, c.articulo, c.familia, c.subfamilia);
    TRapel r;
    r.Datos().Rapel = numero;
    ASSERT_EQ(r.Consultar(Query()), 1);
    r.CalcularAcumulado(Query());
    EXPECT_NEAR(r.Datos().CantidadVendida, c.vendida, 1e-9);
    EXPECT_NEAR(r.Datos().ImporteGenerado, c.generado, 1e-9);
    // These are the flags a load leaves, so accumulating and writing back does not change them.
    ExpectFlags(r, {false, false, true}, "written back");
    const std::string fila = "SELECT CANTIDAD_VENDIDA, IMPORTE_GENERADO FROM RAPEL WHERE RAPEL_ = " +
                             std::to_string(numero);
    EXPECT_NEAR(std::stod(Valor(fila)), c.vendida, 1e-9);
    // The write-back must neither duplicate nor drop the bracket rows.
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM RAPEL_TRAMO WHERE RAPEL_ = " + std::to_string(numero)), 2);
  }
}

// Ventas is not called, so the stored 42 must be overwritten with 0. That differs from an unknown
// kind, which leaves the measure as it was.
TEST_F(RapelTest, APeriodWithoutSalesGeneratesNothing) {
  Rapel(1, 3, nullptr, nullptr, nullptr);
  TRapel r;
  r.Datos().Rapel = 1;
  r.Consultar(Query());
  r.CalcularAcumulado(Query());
  EXPECT_EQ(Fila("SELECT CANTIDAD_VENDIDA, IMPORTE_GENERADO FROM RAPEL"), "0/0");
}

TEST_F(RapelTest, AFailedAccumulationRaises) {
  Rapel(1, 1, nullptr, nullptr, nullptr);
  {
    // The returned object has to stay alive during CalcularAcumulado; the inner block ends its
    // life before the clean-up below.
    const auto bloqueo = Bloquear("UPDATE RAPEL SET NOMBRE = 'Bloqueado' WHERE RAPEL_ = 1");
    TRapel r;
    r.Datos().Rapel = 1;
    r.Consultar(Query());
    EXPECT_THROW(r.CalcularAcumulado(Query()), EIBError) << "the write-back meets the other connection's lock";
  }

  // The deletions are committed so that no rebate rows remain after this test.
  Exec("DELETE FROM RAPEL_TRAMO");
  Exec("DELETE FROM RAPEL");
  Db().Transaction().Commit();
}

// Storage ---------------------------------------------------------------------------------------

TEST_F(RapelTest, ARebateRoundTripsWithItsBrackets) {
  Exec("UPDATE OR INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (3, 'Ana') MATCHING (CLIENTE_)");
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Aceite')");
  TRapel r;
  r.Limpiar();
  ASSERT_EQ(r.Tramos().GetCount(), 1) << "a cleared rebate has one empty bracket";
  EXPECT_EQ(r.GetTramo(0).Datos().Tramo, 1);
  EXPECT_EQ(r.GetTramo(0).GetRapel(), &r);
  // A cleared rebate gets a period wide enough to take in practically any sale date.
  EXPECT_EQ(r.Datos().FechaIni, EncodeDate(1899, 1, 1));
  EXPECT_EQ(r.Datos().FechaFin, EncodeDate(2999, 1, 1));

  r.Datos().Rapel = 4;
  r.Datos().Nombre = "Anual";
  // The time of day is there to be dropped: the stored start reads back as plain 01/01/2025.
  r.Datos().FechaIni = EncodeDate(2025, 1, 1) + EncodeTime(10, 0, 0, 0);
  r.Datos().FechaFin = EncodeDate(2025, 12, 31);
  r.Datos().TipoRapel = 3;
  r.Datos().ImportePagado = 12.5;
  r.CrearCliente(3);
  r.CrearArticulo("A1");
  // Removes the empty bracket left by Limpiar, which would otherwise be stored as an extra row
  // ahead of the two added below.
  r.LimpiarTramos();
  // Numbers 5 and 2 are deliberately out of sequence: insertion numbers the brackets 1 and 2 by
  // list position. Bounds lose their decimals, 99.7 becoming 99, but the amount 2.5 keeps its own.
  for (const auto& t : {std::array<double, 4>{5, 0, 99.7, 1}, {2, 99.7, 0, 2.5}}) {
    TRapelTramo& tramo = r.NuevoTramo();
    tramo.Datos().Tramo = static_cast<int>(t[0]);
    tramo.Datos().UdsInicial = t[1];
    tramo.Datos().UdsFinal = t[2];
    tramo.Datos().Cuantia = t[3];
  }
  // The result counts the rebate row alone, although two bracket rows are written as well.
  EXPECT_EQ(r.Insertar(Sql()), 1);
  ExpectFlags(r, {false, false, false}, "inserted");
  EXPECT_EQ(Fila("SELECT NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, SUBFAMILIA_, FAMILIA_, TIPO_RAPEL, "
                 "IMPORTE_PAGADO, CERRADO FROM RAPEL"),
            "Anual/3/01/01/2025/31/12/2025/A1/<null>/<null>/3/12.5/N");
  EXPECT_EQ(Valor("SELECT LIST(TRAMO_ || ':' || UDS_INICIAL || ':' || UDS_FINAL, ' ') FROM "
                  "(SELECT * FROM RAPEL_TRAMO ORDER BY TRAMO_)"),
            "1:0:99 2:99:0")
      << "renumbered; bounds truncated";

  // A lower-case 's' checks that the closed flag is compared exactly.
  Exec("UPDATE RAPEL SET CERRADO = 's'");
  TRapel leido;
  leido.Datos().Rapel = 4;
  EXPECT_EQ(leido.Consultar(Query()), 1);
  ExpectFlags(leido, {false, false, true}, "loaded");
  EXPECT_EQ(leido.GetDescripcion(), "Anual");
  ASSERT_NE(leido.GetCliente(), nullptr);
  EXPECT_EQ(leido.GetCliente()->Datos().Cliente, 3);
  ASSERT_NE(leido.GetArticulo(), nullptr);
  EXPECT_EQ(leido.GetArticulo()->Datos().Nombre, "Aceite") << "the article is loaded";
  EXPECT_NE(leido.GetArticulo()->GetSubFamilia(), nullptr) << "with its classification objects";
  EXPECT_EQ(leido.GetFamilia(), nullptr);
  EXPECT_FALSE(leido.Datos().Cerrado) << "only 'S' is closed";
  ASSERT_EQ(leido.Tramos().GetCount(), 2);
  EXPECT_EQ(leido.GetTramo(1).Datos().UdsInicial, 99);
  EXPECT_EQ(leido.GetTramo(1).Datos().Cuantia, 2.5);

  // A scope that does not exist ends the loads quietly; the brackets still load.
  Exec("UPDATE RAPEL SET ARTICULO_ = NULL, FAMILIA_ = 'NOE'");
  TRapel sinFamilia;
  sinFamilia.Datos().Rapel = 4;
  EXPECT_EQ(sinFamilia.Consultar(Query()), 1);
  EXPECT_EQ(sinFamilia.Tramos().GetCount(), 2);

  // The row's scope has changed since leido was loaded, yet deleting still removes the rebate and
  // both its brackets.
  leido.Eliminar(Sql());
  ExpectFlags(leido, {false, false, false}, "deleted");
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM RAPEL"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) FROM RAPEL_TRAMO"), 0);
}

// A load replaces the bracket list only when it finds bracket rows: a new object stays at none,
// and a cleared one keeps its single empty bracket.
TEST_F(RapelTest, LoadingWithoutBracketRowsKeepsTheBracketsHeld) {
  Exec("INSERT INTO RAPEL (RAPEL_, CLIENTE_) VALUES (1, NULL)");
  TRapel nuevo;
  nuevo.Datos().Rapel = 1;
  EXPECT_EQ(nuevo.Consultar(Query()), 1);
  EXPECT_EQ(nuevo.Tramos().GetCount(), 0);
  ASSERT_NE(nuevo.GetCliente(), nullptr) << "a customer object after every load";
  EXPECT_EQ(nuevo.GetCliente()->Datos().Cliente, 0);

  TRapel limpio;
  limpio.Limpiar();
  limpio.Datos().Rapel = 1;
  limpio.Consultar(Query());
  EXPECT_EQ(limpio.Tramos().GetCount(), 1);

  // When no row matches, Consultar returns 0 and leaves the fields as the caller set them.
  TRapel ninguno;
  ninguno.Datos().Rapel = 2;
  ninguno.Datos().Nombre = "X";
  EXPECT_EQ(ninguno.Consultar(Query()), 0);
  EXPECT_EQ(ninguno.Datos().Nombre, "X");
}

TEST_F(RapelTest, ABracketOnItsOwn) {
  Exec("INSERT INTO RAPEL_TRAMO VALUES (1, 1, 10, 20, 0.5)");
  TRapelTramo t;
  t.Datos().Rapel = 1;
  t.Datos().Tramo = 1;
  EXPECT_EQ(t.Consultar(Query()), 1);
  EXPECT_EQ(t.Datos().UdsFinal, 20);
  // Unlike a rebate, a bracket does not raise the third flag when loaded.
  ExpectFlags(t, {false, false, false}, "loaded");
  t.Datos().Tramo = 2;
  // Truncation goes towards zero: -3.9 is stored as -3, where rounding down would give -4.
  t.Datos().UdsInicial = -3.9;
  EXPECT_EQ(t.Insertar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT UDS_INICIAL FROM RAPEL_TRAMO WHERE TRAMO_ = 2"), "-3");
  ExpectFlags(t, {false, false, false}, "an insert keeps the flags");
  // Rebate 1 has two brackets stored by now, so a result of 1 shows that deletion matches the
  // bracket number as well as the rebate.
  EXPECT_EQ(t.Eliminar(Sql()), 1);
  t.Limpiar();
  EXPECT_EQ(t.Datos().Cuantia, 0);
}

}  // namespace
