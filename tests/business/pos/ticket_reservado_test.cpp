// Reserved tickets: numbering by the first gap, the header and lines rewritten and
// read back, missing numbers, an older table, and a row that cannot be read whole.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/catalogue/desglose.h"
#include "platform/db/ib_statement.h"
#include "tests/business/pos/tickets_test.h"

namespace {

using namespace tickets_test;

// Runs a TTicket's reserved operations against the fixture's company database and checks the
// outcome twice, in the object and in the raw rows read by SQL. A test that needs a stored ticket
// inserts its header row first, since ModificarReservado rewrites a header and answers 0 when
// there is none. The object then writes its lines, a second object reads them back, and
// EliminarReservado takes away header, lines and property values. The last test builds a database
// of its own because it drops a column.
class TicketReservadoTest : public TTicketsTest {
 protected:
  static void Cabecera(int numero) {
    // Stores the number alone, which is enough for ModificarReservado to find a row to rewrite.
    Exec("INSERT INTO TICKET_RESERVADO (TICKET_) VALUES (" + std::to_string(numero) + ")");
  }
  static TFilas Lineas(int numero) {
    // The order is fixed here so that the result can be compared row by row with a literal table.
    return Filas("SELECT NUM_LIN, ARTICULO_ FROM LINEAVENTA_RESERVADO WHERE TICKET_ = " + std::to_string(numero) +
                 " ORDER BY NUM_LIN");
  }
};

TEST_F(TicketReservadoTest, NumbersAreTheFirstGapFromOne) {
  struct TCaso {
    std::vector<int> guardados;
    std::int32_t nuevo;
  };
  // The answer is the smallest free number from 1 up: {1, 2, 4} leaves 3, while {1, 2, 3} has no
  // gap and gives 4. Zero and negative numbers take no place, so {0} gives 1 and {-5, 1} gives 2.
  const TCaso casos[] = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 2, 4}, 3}, {{0, 1, 2}, 3}, {{0}, 1}, {{-5, 1}, 2}};
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(::testing::PrintToString(caso.guardados));
    for (int numero : caso.guardados) Cabecera(numero);
    // The closed ticket takes the very number expected. If the search looked at TICKET as well,
    // the case with nothing stored would answer 2 instead of 1.
    Exec("INSERT INTO TICKET (SERIE_, TICKET_) VALUES (1, " + std::to_string(caso.nuevo) + ")");  // closed ones apart
    auto t = Nuevo(0);
    EXPECT_EQ(t->NuevoNumeroReservado(Query()), caso.nuevo);
    EXPECT_EQ(t->Datos().Numero, caso.nuevo);
    // The cases store some of the same numbers again, so the rows of this one must be gone before
    // the next.
    Deshacer();
  }
}

TEST_F(TicketReservadoTest, TheHeaderIsRewrittenAndTheLineRowsGoOnFromTheLineCounter) {
  Cabecera(40);
  auto t = Nuevo(40, kOtraCaja);
  // An empty code rules the whole locator: the kind set below is not stored, and the three locator
  // columns are expected as NULL.
  t->GetLocalizador().Datos().Localizador = "";
  t->GetLocalizador().Datos().Tipo = "MESA";
  // The quote, the dashes and the line break must come back unchanged, which holds only if the
  // text travels as a value and not as part of the statement.
  t->Datos().Referencia = "x') OR 1=1 --\nsegunda";
  t->Datos().Ravelmo = 12.3f;
  t->Datos().PorDto = 5;
  t->Datos().ImporteTotal = 3.6;
  t->GetVendedor().DatosUsuario().Vendedor = "01";
  Linea(*t, "CAFE", 2, 1.3);
  Linea(*t, "LECHE", 2, 0.5);
  // Each save goes on from the rows the last one wrote; each row keeps its
  // line's position in NUM_LIN_ART.
  const TFilas escritas[] = {{{"0", "0", "CAFE"}, {"1", "1", "LECHE"}}, {{"2", "0", "CAFE"}, {"3", "1", "LECHE"}}};
  for (const TFilas& filas : escritas) {
    SCOPED_TRACE(filas[0][0]);
    EXPECT_EQ(t->ModificarReservado(Sql()), 1);
    EXPECT_EQ(Filas("SELECT NUM_LIN, NUM_LIN_ART, ARTICULO_ FROM LINEAVENTA_RESERVADO WHERE TICKET_ = 40 ORDER BY "
                    "NUM_LIN"),
              filas);
    // The next save deletes the property values with their lines.
    Exec("INSERT INTO VAL_PROP_LINEAVENTA_RESERVADO (TICKET_, NUM_LIN, PROPIEDAD_, VALOR_) VALUES (40, " + filas[0][0] +
         ", 'TALLA', 'M')");
  }
  // NUMLINEAS is 2, the lines the ticket holds, although by now its rows are numbered 2 and 3.
  EXPECT_EQ(Filas("SELECT CAJA_, ALMACEN_, TURNO, VENDEDOR_, NOMCLI, LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, "
                  "NUMLINEAS, REFERENCIA, IMPORTETOTAL FROM TICKET_RESERVADO WHERE TICKET_ = 40"),
            (TFilas{{"3", "T1", "4", "01", "Mesa", "NULL", "NULL", "NULL", "2", "x') OR 1=1 --\nsegunda", "3.6"}}));

  // Starts on another register and with customer 0, so the register and customer checked below can
  // only come from the stored row.
  auto leido = Nuevo(40, kCaja, 0);
  ASSERT_EQ(leido->ConsultarReservado(Query()), 1);
  EXPECT_EQ(leido->GetErrorLectura(), "");
  EXPECT_EQ(leido->GetTurno().GetCaja().Datos().Caja, kOtraCaja);
  EXPECT_EQ(leido->GetCliente().Datos().Cliente, kCliente);
  EXPECT_EQ(leido->GetCliente().Datos().Nombre, "Mesa");
  EXPECT_EQ(leido->GetCliente().Datos().Dto, 0) << "the discount is the ticket's alone";
  EXPECT_EQ(leido->Datos().PorDto, 5);
  EXPECT_EQ(leido->Datos().Ravelmo, 12.3f);
  EXPECT_EQ(leido->Datos().Referencia, "x') OR 1=1 --\nsegunda");
  ASSERT_EQ(leido->GetCount(), 2);
  EXPECT_EQ(leido->GetLinea(1).GetArticulo().Datos().Articulo, "LECHE");
  EXPECT_EQ(leido->GetLinea(1).Datos().Cantidad, 2);

  EXPECT_EQ(leido->EliminarReservado(Sql()), 1);
  // RDB$DATABASE has exactly one row in Firebird, so the three counts come back together as one
  // record.
  EXPECT_EQ(Filas("SELECT (SELECT COUNT(*) FROM TICKET_RESERVADO WHERE TICKET_ = 40), (SELECT COUNT(*) FROM "
                  "LINEAVENTA_RESERVADO WHERE TICKET_ = 40), (SELECT COUNT(*) FROM VAL_PROP_LINEAVENTA_RESERVADO "
                  "WHERE TICKET_ = 40) FROM RDB$DATABASE"),
            (TFilas{{"0", "0", "0"}}));
}

TEST_F(TicketReservadoTest, ARewrittenReservedTicketStaysNewAndGuardarClosesItWithItsVoucherAndOffers) {
  OfertaCafe(61);
  Cabecera(45);
  auto t = Nuevo(45);
  t->GetTurno().Datos().FechaApertura = FechaCierre();
  LineaBono(*t);
  // The values are the rows written, the new flag, the modified flag and the notifications. The
  // ticket has to stay new: Guardar on one that is not new would update a closed row that does not
  // exist yet and answer 0.
  EXPECT_EQ(Escribir(*t, [&] { return t->ModificarReservado(Sql()); }), (TTrasEscritura{1, true, false, 0}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CLIBONO"), "0") << "a reserved ticket sells no voucher yet";

  Linea(*t, "CAFE", 2, 1.3);
  t->RecalcularTotales(false, false, true, Query());
  EXPECT_EQ(t->Guardar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE SERIE_ = 1 AND TICKET_ = 45"), "1");
  // The offer 61 reaches the coffee line alone; the voucher line keeps 0 and NULL.
  EXPECT_EQ(LineasCerradas(45), (TFilas{{"BONO10", "0", "NULL"}, {"CAFE", "50", "61"}}));
  EXPECT_EQ(BonosVendidos(45), "1");

  // Its delete, by whoever holds it, leaves that object's flags as they were too.
  auto otro = Nuevo(45);
  // With the mark set beforehand, a delete that cleared it would show as false in the third value.
  otro->SetModificado(true);
  EXPECT_EQ(Escribir(*otro, [&] { return otro->EliminarReservado(Sql()); }), (TTrasEscritura{1, true, true, 0}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET_RESERVADO WHERE TICKET_ = 45"), "0");
}

TEST_F(TicketReservadoTest, AMissingNumberIsNeitherReadNorWritten) {
  auto t = Nuevo(41);
  Linea(*t, "CAFE", 1, 1.3);
  t->Datos().ImporteTotal = 7;
  // Differs from Consultar, which empties the lines even when it finds no closed ticket: here an
  // answer of 0 leaves lines and amounts untouched.
  EXPECT_EQ(t->ConsultarReservado(Query()), 0);
  EXPECT_EQ(t->GetCount(), 1) << "the object as it was";
  EXPECT_EQ(t->Datos().ImporteTotal, 7);
  // The lines may be inserted only after the header was found, or they would be left without a
  // ticket.
  EXPECT_EQ(t->ModificarReservado(Sql()), 0);
  EXPECT_EQ(Lineas(41), TFilas{}) << "no line of a missing ticket";
  EXPECT_EQ(t->EliminarReservado(Sql()), 0);
}

TEST_F(TicketReservadoTest, ItsLinesMatchStoredBreakdownsAndCarryNoOfferNorVoucher) {
  Cabecera(42);
  Exec("INSERT INTO LINEAVENTA_RESERVADO (TICKET_, NUM_LIN, ARTICULO_, FACTORV) VALUES (42, 0, 'CAMISETA', 1)");
  Exec("INSERT INTO LINEAVENTA_RESERVADO (TICKET_, NUM_LIN, ARTICULO_, OFERTA_) VALUES (42, 1, 'CAFE', 1)");
  Exec("INSERT INTO LINEAVENTA_RESERVADO (TICKET_, NUM_LIN, ARTICULO_) VALUES (42, 2, 'BONO10')");
  Exec("INSERT INTO LINEAVENTA_RESERVADO (TICKET_, NUM_LIN, ARTICULO_) VALUES (42, 3, 'PACK3')");
  for (const char* valor : {"'TALLA', 'M'", "'COLOR', 'ROJO'"})
    Exec(std::string("INSERT INTO VAL_PROP_LINEAVENTA_RESERVADO (TICKET_, NUM_LIN, DESGLOSE_, PROPIEDAD_, VALOR_) "
                     "VALUES (42, 0, 1, ") + valor + ")");
  auto t = Nuevo(42);
  // Five for four lines agrees with one row per property value of the shirt, which has two, and
  // one for each of the three lines without values.
  EXPECT_EQ(t->CargarLineasReservado(Query()), 5);
  ASSERT_EQ(t->GetCount(), 4);
  const TConjuntoDesgloses& desgloses = t->GetLinea(0).GetArticulo().GetDesgloses();
  int seleccionados = 0;
  for (int i = 0; i < desgloses.GetCount(); ++i) {
    if (!desgloses.GetItem(i).Datos().Seleccionado) continue;
    ++seleccionados;
    EXPECT_EQ(desgloses.GetItem(i).Datos().Desglose, 1) << "the stored breakdown of those values";
  }
  // Without this count, a set with nothing selected would pass, as the loop would skip over every
  // breakdown.
  EXPECT_EQ(seleccionados, 1);
  EXPECT_EQ(t->GetLinea(1).GetOferta(), nullptr);
  EXPECT_EQ(t->GetLinea(2).GetKit(), nullptr) << "vouchers are not tried";
  EXPECT_NE(t->GetLinea(3).GetKit(), nullptr);
}

TEST_F(TicketReservadoTest, AnOlderTableWithoutReferenceAndTerminalLoadsWithoutThem) {
  Exec("INSERT INTO TICKET_RESERVADO (TICKET_, CAJA_, CLIENTE_, IMPORTETOTAL, REFERENCIA, ID_TERMINAL) VALUES (43, 2, "
       "701, 4, 'R', 'T')");
  // The row does hold 'R' and 'T', but the two columns are left out of the SELECT, so the reader
  // meets the older layout without the table being altered.
  Abrir("SELECT TICKET_, CAJA_, TURNO, VENDEDOR_, NOMVENDEDOR, ALMACEN_, FECHA_APERTURA, CLIENTE_, LOCALIZADOR, "
        "TIPOLOCALIZADOR, NCOMENSALES, FECHAAPERTURA, FECHACIERRE, NUMLINEAS, NOMCLI, PORDTO, IMPORTEDTO, "
        "PORCOMI_VENDEDOR, BASE, CUANTIAIVA, CUANTIARECARGO, IMPORTETOTAL, CONTADO, CUENTA, TARJETA, VALE, RAVELMO, "
        "HABITACION_RAVELMO, BASE1, BASE2, BASE3, BASEEXENTA, IMPORTEIVA1, IMPORTEIVA2, IMPORTEIVA3, RECARGO1, "
        "RECARGO2, RECARGO3 FROM TICKET_RESERVADO WHERE TICKET_ = 43");
  TTicket t;
  // A value already in place tells a column that was not read from one that was read as empty.
  t.Datos().Referencia = "antes";
  t.LeerReservadoDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(t.GetErrorLectura(), "");
  EXPECT_EQ(t.Datos().ImporteTotal, 4);
  EXPECT_EQ(t.Datos().Referencia, "antes");
  EXPECT_EQ(t.Datos().IdTerminal, "");
}

// A company whose TICKET_RESERVADO lacks RECARGO3: its rows cannot be read whole.
TEST(TicketReservadoParcialTest, AHalfReadReservedTicketIsServedButNeverWritten) {
  TCompanyTestDatabase db("ticket_reservado_sin_recargo3", false);
  db.Exec("ALTER TABLE TICKET_RESERVADO DROP RECARGO3");
  // Firebird completes a table change at commit, so the rows go in under a new transaction.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  db.Exec("INSERT INTO TICKET_RESERVADO (TICKET_, CAJA_, IMPORTETOTAL) VALUES (7, 2, 9)");
  db.Exec("INSERT INTO LINEAVENTA_RESERVADO (TICKET_, NUM_LIN, ARTICULO_) VALUES (7, 0, 'CAFE')");
  TTicket t;
  t.Datos().Numero = 7;
  EXPECT_EQ(t.ConsultarReservado(db.Query()), 1);
  // A column that cannot be read does not raise: the load still answers 1 and leaves the reason in
  // GetErrorLectura, which callers have to look at.
  EXPECT_NE(t.GetErrorLectura().find("RECARGO3"), std::string::npos) << t.GetErrorLectura();
  EXPECT_EQ(t.Datos().ImporteTotal, 9) << "read up to the failing column";
  // Both writes must refuse before their first statement. Rewriting from a half-read object would
  // put unread values over the stored ones.
  const std::uint64_t sentencias = SentenciasEjecutadas();
  EXPECT_THROW(t.ModificarReservado(db.Sql()), std::runtime_error);
  EXPECT_THROW(t.EliminarReservado(db.Sql()), std::runtime_error);
  EXPECT_EQ(SentenciasEjecutadas(), sentencias) << "nothing ran";
  EXPECT_EQ(db.Valor("SELECT COUNT(*) FROM LINEAVENTA_RESERVADO WHERE TICKET_ = 7"), "1");
}

}  // namespace
