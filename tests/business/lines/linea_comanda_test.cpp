// The kitchen-order rows of sale lines of a parked ticket, in a company database.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/monitor_cocina.h"
#include "tests/business/empresa_test.h"
#include "tests/business/lines/lineas_tpv_test.h"

namespace {

using namespace lineas_tpv_test;
using LineaComandaTest = TEmpresaTest;

// Checks the rows that GuardarLineaComanda writes for the sale lines of a ticket: one for a plain
// line, one per dish of a set menu, plus rows for extras and property values. Each test builds a
// ticket and a line in memory, adds a menu, kit, extras or breakdown, sends the line to a monitor
// code with a send number, and reads the tables back. Sending twice matters, because a second send
// must replace the earlier rows and not add to them. Dishes are written only for a monitor they
// carry, so menus are given one through ConMonitor.
void ConMonitor(TArticulo& a, const std::string& monitor) {
  a.MonitoresCocina().Agregar(std::make_unique<TMonitorCocina>()).SetCodigo(TVariant(monitor));
}

// Every dish of the menu goes to the kitchen monitor "COC".
std::unique_ptr<TMenuTPV> MenuCocina(int grupos, int platos) {
  auto menu = Menu(grupos, platos);
  // Menu alone leaves the dishes without a monitor, and such dishes write no row.
  for (int g = 0; g < grupos; ++g)
    for (int j = 0; j < platos; ++j) ConMonitor(menu->GetGrupo(g).GetArticulo(j), "COC");
  return menu;
}

TEST_F(LineaComandaTest, ALineSentAgainKeepsOneRowPerMonitorWithANewIdentifier) {
  auto ticket = Ticket();
  // The article is given no monitor and its row is written all the same: the monitor filter seen
  // with dishes does not hold back a plain line.
  TLineaVenta& l = Linea(*ticket, "A1", 3);
  EXPECT_EQ(l.GuardarLineaComanda(Sql(), "COC", 1), 1);
  const std::string antes = Filas("SELECT IDLIN_COMANDA FROM LINEACOMANDA WHERE IDCOMANDA = 41")[0][0];
  EXPECT_EQ(l.GuardarLineaComanda(Sql(), "COC", 2), 1);
  const TFilas filas = Filas("SELECT IDLIN_COMANDA, IDENVIO_COMANDA FROM LINEACOMANDA WHERE IDCOMANDA = 41");
  ASSERT_EQ(filas.size(), 1u) << "matched on the order, the monitor and the line";
  // Compared as numbers, because as text "10" would sort before "9".
  EXPECT_GT(std::stoll(filas[0][0]), std::stoll(antes));
  EXPECT_EQ(filas[0][1], "2");
  // The monitor is part of what identifies a row, so another code adds a second row and leaves the
  // first in place.
  l.GuardarLineaComanda(Sql(), "BAR", 2);
  EXPECT_EQ(Filas("SELECT CODMON_ FROM LINEACOMANDA WHERE IDCOMANDA = 41 ORDER BY CODMON_"), (TFilas{{"BAR"}, {"COC"}}));

  // The row of a line without set menu.
  EXPECT_EQ(Filas("SELECT IDCOMANDA, TICKET_APARCADO, SERIE_APARCADO, CAJA_APARCADO, NUM_LIN, NUM_LIN_COMANDA, "
                  "NUM_LIN_ART, NUM_LIN_MENU, ARTICULO_, CONCEPTO, CANTIDAD, PARTEDEMENU, GRUPO, CODIGOMENU, "
                  "VENDEDOR_, IVA_, PRECIO, BASE, NUM_LIN_REF, CODIMPRE_, NUMEXTRAS, ESEXTRA "
                  "FROM LINEACOMANDA WHERE IDCOMANDA = 41 AND CODMON_ = 'COC'"),
            (TFilas{{"41", "41", "2", "5", "3", "3", "3", "NULL", "A1", "Línea A1", "1", "N", "", "0", "V1", "1", "10",
                     "10", "NULL", "NULL", "0", "0"}}));
}

TEST_F(LineaComandaTest, ExtrasAreWrittenAgainOnEverySend) {
  auto ticket = Ticket();
  TLineaVenta& l = Linea(*ticket, "A1", 3);
  Extra(l.GetArticulo(), "E1", "Queso");
  // An extra without an article code is stored with ARTICULO_ NULL and is known by its text alone.
  Extra(l.GetArticulo(), "", "Sin sal");
  // Both rounds expect exactly two extras; if the second send only added rows, there would be
  // four.
  for (int envio = 1; envio <= 2; ++envio) {
    SCOPED_TRACE(envio);
    l.GuardarLineaComanda(Sql(), "COC", envio);
    // Read again in each round, since every send gives the row a new identifier, which its extras
    // must share.
    const std::string id = Filas("SELECT IDLIN_COMANDA FROM LINEACOMANDA WHERE IDCOMANDA = 41 AND ESEXTRA = 0")[0][0];
    EXPECT_EQ(Filas("SELECT IDLIN_COMANDA, IDENVIO_COMANDA, NUM_LIN_COMANDA, NUM_LIN_ART, NUM_LIN_MENU, GRUPO, "
                    "CODIGOMENU, ARTICULO_, CONCEPTO, IVA_, BASE, FACTORV, INCEXTRA, GRUPOEXTRA_ "
                    "FROM LINEACOMANDA WHERE IDCOMANDA = 41 AND ESEXTRA = 1 ORDER BY CONCEPTO"),
              (TFilas{{id, std::to_string(envio), "3", "3", "NULL", "", "", "E1", "Queso", "NULL", "NULL", "2", "0.5",
                       "SALSAS"},
                      {id, std::to_string(envio), "3", "3", "NULL", "", "", "NULL", "Sin sal", "NULL", "NULL", "2",
                       "0.5", "SALSAS"}}));
  }
}

TEST_F(LineaComandaTest, TheDishesOfASetMenuAreNumberedByCourse) {
  auto ticket = Ticket();
  TLineaVenta& l = Linea(*ticket, "M1", 2);
  // The negative quantity reaches the dishes: their rows carry -2 and the menu quantity -1, while
  // the extra's row further down keeps a positive 2.
  l.Datos().Cantidad = -1;
  l.Datos().Comentario = "Para compartir";
  l.SetMenu(MenuCocina(2, 2));
  TArticulo& p01 = l.GetMenu()->GetGrupo(0).GetArticulo(1);
  Extra(p01, "", "Poco hecho");
  l.GuardarLineaComanda(Sql(), "COC", 1);
  // The kitchen number is 1000 times the position of the course, counted from 1, plus the position
  // of the dish, counted from 0: the second dish of the second course gets 2001. NUM_LIN stays at
  // 2, the line of the ticket.
  EXPECT_EQ(Filas("SELECT NUM_LIN_COMANDA, NUM_LIN_MENU, NUM_LIN, NUM_LIN_ART, ARTICULO_, CANTIDAD, CANTIDADMENU, "
                  "CONCEPTOMENU, COMENTARIO_MENU, GRUPO, CODIGOMENU, PARTEDEMENU, INVITACION, ENOFERTA, PRECIO, IVA, "
                  "CUANTIAIVA, INCEXTRA FROM LINEACOMANDA WHERE IDCOMANDA = 41 AND ESEXTRA = 0 ORDER BY NUM_LIN_COMANDA"),
            (TFilas{{"1000", "1000", "2", "2", "P00", "-2", "-1", "Línea M1", "Para compartir", "Primeros", "M1", "S",
                     "NULL", "0", "0", "NULL", "0", "1.5"},
                    {"1001", "1001", "2", "2", "P01", "-2", "-1", "Línea M1", "Para compartir", "Primeros", "M1", "S",
                     "NULL", "0", "0", "NULL", "0", "1.5"},
                    {"2000", "2000", "2", "2", "P10", "-2", "-1", "Línea M1", "Para compartir", "Segundos", "M1", "S",
                     "NULL", "0", "0", "NULL", "0", "1.5"},
                    {"2001", "2001", "2", "2", "P11", "-2", "-1", "Línea M1", "Para compartir", "Segundos", "M1", "S",
                     "NULL", "0", "0", "NULL", "0", "1.5"}}));
  // The send also writes the number into the dish in memory, and the row of its extra carries the
  // same 1001.
  EXPECT_EQ(p01.Datos().NumLinComanda, 1001) << "the dish keeps its number";
  // The dish's extra: its kitchen number, its menu line, its course, its quantity.
  EXPECT_EQ(Filas("SELECT NUM_LIN_COMANDA, NUM_LIN_ART, NUM_LIN_MENU, GRUPO, CODIGOMENU, CANTIDAD, PARTEDEMENU "
                  "FROM LINEACOMANDA WHERE IDCOMANDA = 41 AND ESEXTRA = 1"),
            (TFilas{{"1001", "1001", "1001", "Primeros", "M1", "2", "N"}}));
}

TEST_F(LineaComandaTest, APrintedDishGoesAgainOnlyWhenMarkedForUpdate) {
  struct Caso {
    const char* nombre;
    bool impreso, actComPlato, actComLinea;
    std::size_t filas;
  };
  // A row is expected when the dish is not yet printed, or when either the dish or its whole line
  // is marked; one mark is enough.
  const Caso casos[] = {
      {"not printed", false, false, false, 1},
      {"printed", true, false, false, 0},
      {"printed, the dish marked", true, true, false, 1},
      {"printed, the line marked", true, false, true, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each case writes under the same order, 41, so the rows of the case before must be gone for
    // the counts to hold.
    Deshacer();
    auto ticket = Ticket();
    TLineaVenta& l = Linea(*ticket, "M1", 0);
    l.SetMenu(Menu(1, 2));
    TArticulo& plato = l.GetMenu()->GetGrupo(0).GetArticulo(0);
    ConMonitor(plato, "COC");  // the other dish has no monitor: never written
    plato.Datos().ComandaImpresa = c.impreso;
    plato.Datos().ActCom = c.actComPlato;
    l.Datos().TPV.Cambiar().ActCom = c.actComLinea;
    l.GuardarLineaComanda(Sql(), "COC", 1);
    EXPECT_EQ(Filas("SELECT ARTICULO_ FROM LINEACOMANDA WHERE IDCOMANDA = 41").size(), c.filas);
    // No dish carries this monitor, so nothing is written for it in any of the cases, not even for
    // a marked dish.
    l.GuardarLineaComanda(Sql(), "BAR", 1);
    EXPECT_EQ(Filas("SELECT ARTICULO_ FROM LINEACOMANDA WHERE IDCOMANDA = 41 AND CODMON_ = 'BAR'").size(), 0u);
  }
}

TEST_F(LineaComandaTest, OnlyACombinedArticleNamesItsKit) {
  struct Caso {
    const char* nombre;
    // A function and not a ready-made kit: a unique_ptr cannot be copied out of the constant
    // array, and each case needs a kit of its own class.
    std::function<std::unique_ptr<TKit>()> kit;
    const char* combinado;
  };
  const Caso casos[] = {
      {"a combined article", [] { return std::make_unique<TCombinado>(); }, "K1"},
      {"a pack", [] { return std::make_unique<TPack>(); }, "NULL"},
      {"a voucher", [] { return std::make_unique<TBono>(); }, "NULL"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Deshacer();
    auto ticket = Ticket();
    TLineaVenta& l = Linea(*ticket, "K1", 0);
    auto kit = c.kit();
    // All three kits get the same code, so a NULL in COMBINADO_ comes from the class of the kit
    // and not from a missing code.
    kit->DatosKit().Codigo = "K1";
    l.SetKit(std::move(kit));
    // A terminal identifier made only of blanks is stored as NULL.
    l.Datos().TPV.Cambiar().IdTerminalLin = "  ";
    l.GuardarLineaComanda(Sql(), "COC", 1);
    EXPECT_EQ(Filas("SELECT COMBINADO_, ID_TERMINAL_LIN, CODBARRAS FROM LINEACOMANDA WHERE IDCOMANDA = 41"),
              (TFilas{{c.combinado, "NULL", "NULL"}}));
  }
}

TEST_F(LineaComandaTest, EveryPropertyValueOfABreakdownKeepsItsRow) {
  auto ticket = Ticket();
  // The property rows take their NUM_LIN from this counter less one, 6 - 1 = 5, and not from the
  // lines, which are numbered 0 and 1.
  ticket->SetContadorLineas(6);
  TLineaVenta& l = Linea(*ticket, "A1", 0);
  Desglose(l.GetArticulo(), 3, {{"TALLA", "M"}, {"COLOR", "ROJO"}});
  l.GuardarLineaComanda(Sql(), "COC", 1);
  l.GuardarLineaComanda(Sql(), "COC", 2);  // sent again: the same rows
  TLineaVenta& m = Linea(*ticket, "M1", 1);
  m.SetMenu(MenuCocina(1, 1));
  Desglose(m.GetMenu()->GetGrupo(0).GetArticulo(0), 3, {{"TALLA", "M"}, {"COLOR", "ROJO"}});
  m.GuardarLineaComanda(Sql(), "COC", 1);
  // Two properties for each of two articles make four rows, although the first line was sent
  // twice. The article keeps the two sets apart, as the other key values are equal.
  EXPECT_EQ(Filas("SELECT CAJA_, SERIE_, TICKET_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN "
                  "FROM VAL_PROP_LINEACOMANDA WHERE TICKET_ = 25 ORDER BY ARTICULO_, PROPIEDAD_"),
            (TFilas{{"3", "1", "25", "5", "COLOR", "3", "A1", "ROJO", "Valor ROJO"},
                    {"3", "1", "25", "5", "TALLA", "3", "A1", "M", "Valor M"},
                    {"3", "1", "25", "5", "COLOR", "3", "M1", "ROJO", "Valor ROJO"},
                    {"3", "1", "25", "5", "TALLA", "3", "M1", "M", "Valor M"}}));
}

// Other connections draw identifiers between a row and its extras: here a trigger
// of this database after every row that is not an extra, and a second connection
// between two sends.
TEST_F(LineaComandaTest, ExtrasCarryTheIdentifierOfTheirOwnRow) {
  // The trigger moves the generator on by 100 after each row that is not an extra. Code that took
  // the generator's current value for the extras would get a number belonging to no row.
  Exec("CREATE TRIGGER OTRAS_CONEXIONES FOR LINEACOMANDA AFTER INSERT OR UPDATE AS "
       "DECLARE VARIABLE X BIGINT; BEGIN IF (NEW.ESEXTRA = 0) THEN X = GEN_ID(IDLIN_COMANDA, 100); END");
  // The trigger is committed before the second connection is opened and the lines are sent, and a
  // new transaction is started for the rest of the test.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  const std::unique_ptr<TIBDatabase> otra = db_->Connect();
  TIBTransaction transaccion(otra.get());
  TIBSQL sql(otra.get(), &transaccion);

  auto ticket = Ticket();
  TLineaVenta& l = Linea(*ticket, "A1", 0);
  Extra(l.GetArticulo(), "", "Sin sal");
  TLineaVenta& m = Linea(*ticket, "M1", 1);
  m.SetMenu(MenuCocina(1, 2));
  // Each dish has its own extra, so an identifier shared across the menu would also show up: the
  // dishes are numbered 1000 and 1001, and the join below compares those numbers.
  Extra(m.GetMenu()->GetGrupo(0).GetArticulo(0), "", "Poco hecho");
  Extra(m.GetMenu()->GetGrupo(0).GetArticulo(1), "", "Muy hecho");
  for (TLineaVenta* linea : {&l, &m}) {
    linea->GuardarLineaComanda(Sql(), "COC", 1);
    transaccion.StartTransaction();
    // Generators work outside transaction control, so these 10 numbers are used up for all
    // connections at once.
    sql.SQL().SetText("SELECT GEN_ID(IDLIN_COMANDA, 10) FROM RDB$DATABASE");
    sql.ExecQuery();
    sql.Close();
    transaccion.Commit();
  }
  // The inner join drops an extra whose identifier, line or kitchen number does not match a main
  // row, so all three extras appear only if each one is tied to its own row.
  EXPECT_EQ(Filas("SELECT E.COMENTARIO, E.CONCEPTO FROM LINEACOMANDA E JOIN LINEACOMANDA R "
                  "ON R.IDLIN_COMANDA = E.IDLIN_COMANDA AND R.ESEXTRA = 0 "
                  "AND R.NUM_LIN = E.NUM_LIN AND R.NUM_LIN_COMANDA = E.NUM_LIN_COMANDA "
                  "WHERE E.ESEXTRA = 1 AND E.IDCOMANDA = 41 ORDER BY E.CONCEPTO"),
            (TFilas{{"NULL", "Muy hecho"}, {"NULL", "Poco hecho"}, {"NULL", "Sin sal"}}));
}

}  // namespace
