// Parked tickets: loading by key and by GUID, the rewrite under the parked key,
// deletes by either key, the line rewrite's keys, closing a parked ticket; and
// closed and parked tickets whose row cannot be read whole.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/ib_error.h"
#include "platform/db/ib_statement.h"
#include "tests/business/pos/tickets_test.h"

namespace {

using namespace tickets_test;

// Doubles every single quote so the text can stand inside an SQL literal: "{5A'B-01}" becomes
// "{5A''B-01}". The search resumes at i + 2, past the pair just made; from i + 1 it would find the
// original quote again and never end.
std::string Doblar(std::string texto) {
  for (std::size_t i = texto.find('\''); i != std::string::npos; i = texto.find('\'', i + 2)) texto.insert(i, 1, '\'');
  return texto;
}

// The parked ticket `ticket` of series 1 on register 2 for `cliente`, with `lineas`
// lines of coffee, one property value on the first and one kitchen order.
void Aparcado(const std::function<void(const std::string&)>& exec, int ticket, int lineas,
              const std::string& id = "", int cliente = kCliente) {
  // The statements go through `exec` so that the same rows can be written on the fixture's
  // connection or on a database that a test opens for itself.
  const std::string n = std::to_string(ticket);
  // An empty `id` is stored as NULL rather than as an empty text. VALIDADO and IMPRESOBORRADOR are
  // both 'S', which lets a load show that it reads the two flags.
  exec("INSERT INTO TICKET_APARCADO (TICKET_, SERIE_, CAJA_, TURNO, VENDEDOR_, NOMVENDEDOR, CLIENTE_, NOMCLI, "
       "LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, IMPORTETOTAL, VALIDADO, IMPRESOBORRADOR, MAXORDENVIADO, ID) VALUES (" +
       n + ", 1, 2, 4, '01', 'Ana', " + std::to_string(cliente) + ", 'Mesa tres', 'M03', 'MESA', 3, 25.5, 'S', 'S', 2, " +
       (id.empty() ? "NULL" : "'" + Doblar(id) + "'") + ")");
  // Lines are numbered from 0, so `lineas` = 2 gives NUM_LIN 0 and 1.
  for (int i = 0; i < lineas; ++i)
    exec("INSERT INTO LINEAVENTA_APARCADO (TICKET_, SERIE_, CAJA_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, PRECIO) "
         "VALUES (" + n + ", 1, 2, " + std::to_string(i) + ", 'CAFE', 'Café', 1, 1.3)");
  if (lineas > 0)
    exec("INSERT INTO VAL_PROP_LINEAVENTA_APARCADO (TICKET_, SERIE_, CAJA_, NUM_LIN, PROPIEDAD_, VALOR_) VALUES (" + n +
         ", 1, 2, 0, 'TALLA', 'M')");
  // The ticket number doubles as IDCOMANDA, so a test can name the kitchen order by the ticket it
  // parked. It is written even when the ticket has no lines.
  exec("INSERT INTO COMANDA (IDCOMANDA, TICKET_APARCADO, SERIE_APARCADO, CAJA_APARCADO) VALUES (" + n + ", " + n +
       ", 1, 2)");
}

// Parks tickets on the connection of TTicketsTest and counts what is left of them. Its own
// Aparcado hides the free function of that name, hence the `::` in the call, which would otherwise
// resolve to the member itself.
class TicketAparcadoTest : public TTicketsTest {
 protected:
  static void Aparcado(int ticket, int lineas, const std::string& id = "", int cliente = kCliente) {
    ::Aparcado([](const std::string& s) { Exec(s); }, ticket, lineas, id, cliente);
  }
  // A kitchen line names its parked ticket by number and series only; neither the register nor the
  // COMANDA row takes part.
  static void Cocina(int ticket, int estado) {
    Exec("INSERT INTO LINEACOMANDA (IDLIN_COMANDA, TICKET_APARCADO, SERIE_APARCADO, ESTADO_PREP) VALUES (NEXT VALUE "
         "FOR IDLIN_COMANDA, " + std::to_string(ticket) + ", 1, " + std::to_string(estado) + ")");
  }
  // The rows a parked ticket has: header, lines, property values, kitchen orders.
  static TFilas Restos(int ticket) {
    // The counts filter by ticket number alone, so a test must not park the same number under
    // another series or register. RDB$DATABASE holds one row, which makes the four counts one row:
    // a ticket just parked with two lines gives 1, 2, 1, 1.
    const std::string n = std::to_string(ticket);
    return Filas("SELECT (SELECT COUNT(*) FROM TICKET_APARCADO WHERE TICKET_ = " + n +
                 "), (SELECT COUNT(*) FROM LINEAVENTA_APARCADO WHERE TICKET_ = " + n +
                 "), (SELECT COUNT(*) FROM VAL_PROP_LINEAVENTA_APARCADO WHERE TICKET_ = " + n +
                 "), (SELECT COUNT(*) FROM COMANDA WHERE TICKET_APARCADO = " + n + ") FROM RDB$DATABASE");
  }
};

// The return value is the number of lines read, and the parked flag follows it. A header without
// lines therefore answers 0 and leaves the flag off, though its header data and parked key have
// been loaded.
TEST_F(TicketAparcadoTest, ALoadReadsTheHeaderTheParkedKeyAndTheKitchenState) {
  struct TCaso {
    const char* nombre;
    int lineas;
    std::vector<int> cocina;
    int leidas;
    const char* estado;
  };
  const TCaso casos[] = {
      {"a header without lines", 0, {}, 0, "0"},
      {"two lines without kitchen lines", 2, {}, 2, "0"},
      {"kitchen lines in states 1 and 3", 1, {1, 3}, 1, "3"},
  };
  // Raised before each use: the cases take 501 to 503 and the ticket without a customer row takes
  // 504.
  int ticket = 500;
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Aparcado(++ticket, caso.lineas);
    for (int estado : caso.cocina) Cocina(ticket, estado);
    // The document starts on another register and without a customer, so that the 2 and kCliente
    // expected below can only have come from the stored row.
    auto t = Nuevo(ticket, kOtraCaja, 0);
    // Set beforehand so that the load has something to clear: the row's VALIDADO = 'S' must end in
    // ValidadoAparcado and not in this flag.
    t->Datos().Validado = true;
    EXPECT_EQ(t->ConsultarAparcado(Query()), caso.leidas);
    EXPECT_EQ(t->GetAparcado(), caso.leidas > 0);
    EXPECT_EQ(t->GetCount(), caso.lineas);
    EXPECT_EQ(t->Datos().EstadoPrep, caso.estado);
    // The header and the parked key are read even without lines.
    EXPECT_EQ(t->GetClaveAparcado().Ticket, ticket);
    EXPECT_EQ(t->GetClaveAparcado().Serie, 1);
    EXPECT_EQ(t->GetClaveAparcado().Caja, 2);
    EXPECT_EQ(t->GetTurno().GetCaja().Datos().Caja, 2);
    EXPECT_EQ(t->GetCliente().Datos().Cliente, kCliente);
    EXPECT_EQ(t->GetCliente().Datos().Nombre, "Mesa tres");
    EXPECT_EQ(t->GetLocalizador().Datos().NComensales, 3);
    EXPECT_EQ(t->Datos().ImporteTotal, 25.5);
    EXPECT_FALSE(t->Datos().Validado) << "the document's own flag is cleared";
    EXPECT_TRUE(t->Datos().ValidadoAparcado);
    EXPECT_TRUE(t->Datos().ImpresoBorrador);
    EXPECT_EQ(t->Datos().MaxOrdenViado, 2);
    EXPECT_EQ(t->GetErrorLectura(), "");
  }

  // A parked ticket whose customer has no CLIENTE row is not found.
  Aparcado(++ticket, 1, "", 9999);
  // Nothing of the row may reach the document when the customer is missing: the parked key stays 0
  // and the customer keeps the name "Mesa" that it had before the call.
  auto huerfano = Nuevo(ticket);
  EXPECT_EQ(huerfano->ConsultarAparcado(Query()), 0);
  EXPECT_EQ(huerfano->GetClaveAparcado().Ticket, 0) << "the parked key as it was";
  EXPECT_EQ(huerfano->GetCliente().Datos().Nombre, "Mesa");
}

// The GUID carries a quote, so the load has to pass it without breaking its statement. The
// document starts with number 0, which shows that 520 is taken from the row found.
TEST_F(TicketAparcadoTest, ALoadByGuidFindsItsTicketOrNothing) {
  Aparcado(520, 2, "{5A'B-01}");
  auto t = Nuevo(0);
  t->Datos().Id = "{no existe}";
  EXPECT_EQ(t->ConsultarAparcadoPorId(Query()), 0);
  EXPECT_FALSE(t->GetAparcado());
  EXPECT_EQ(t->GetCount(), 0);

  // The same object is used again after the miss: a failed search must not stop a later one from
  // loading the ticket.
  t->Datos().Id = "{5A'B-01}";
  EXPECT_EQ(t->ConsultarAparcadoPorId(Query()), 2);
  EXPECT_TRUE(t->GetAparcado());
  EXPECT_EQ(t->Datos().Numero, 520);
  EXPECT_EQ(t->GetClaveAparcado().Ticket, 520);
  EXPECT_EQ(t->GetCount(), 2);
}

// The link to a closed ticket is kept only while that ticket exists. Closed ticket 30 is stored
// here and 25 is not, so the first case keeps 1/30 and the second must end with NULL in both
// columns.
TEST_F(TicketAparcadoTest, AnUpdateRewritesTheRowAndItsLinesUnderTheParkedKey) {
  Exec("INSERT INTO TICKET (SERIE_, TICKET_, CAJA_, CLIENTE_) VALUES (1, 30, 2, 701)");
  struct TCaso {
    const char* nombre;
    std::int32_t ticketDef;
    TFilas definitivo;
  };
  const TCaso casos[] = {
      {"a closed ticket that exists", 30, {{"1", "30"}}},
      {"a closed ticket that was deleted", 25, {{"NULL", "NULL"}}},
  };
  int ticket = 530;
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Aparcado(++ticket, 2);
    auto t = Nuevo(ticket);
    ASSERT_EQ(t->ConsultarAparcado(Query()), 2);
    t->Datos().TicketDef = caso.ticketDef;
    t->Datos().SerieDef = 1;
    t->GetTurno().GetCaja().Datos().Caja = kOtraCaja;  // the parked key's register is written
    // With an empty locator the row loses its type and number of diners too, and HORAENVORDEN is
    // expected NULL although 0.25 is set on the next line.
    t->GetLocalizador().Datos().Localizador = "";
    t->Datos().HoraEnvOrden = 0.25;
    // The two lines loaded plus this one make NUMLINEAS 3, and the rewrite numbers them 0, 1 and 2
    // under register 2.
    Linea(*t, "LECHE", 3, 0.5);
    EXPECT_EQ(t->ModificarAparcado(Sql()), 1);
    EXPECT_TRUE(t->GetAparcado());
    EXPECT_EQ(Filas("SELECT SERIE_DEF, TICKET_DEF FROM TICKET_APARCADO WHERE TICKET_ = " + std::to_string(ticket)),
              caso.definitivo);
    // The document has to agree with the row: both halves of the link go back to 0, so a later
    // write does not bring the dead reference back.
    if (caso.definitivo[0][0] == "NULL") {
      EXPECT_EQ(t->Datos().TicketDef + t->Datos().SerieDef, 0);
    }
    EXPECT_EQ(Filas("SELECT CAJA_, NUMLINEAS, LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, HORAENVORDEN FROM "
                    "TICKET_APARCADO WHERE TICKET_ = " + std::to_string(ticket)),
              (TFilas{{"2", "3", "NULL", "NULL", "NULL", "NULL"}}));
    EXPECT_EQ(Filas("SELECT NUM_LIN, ARTICULO_, CAJA_ FROM LINEAVENTA_APARCADO WHERE TICKET_ = " +
                    std::to_string(ticket) + " ORDER BY NUM_LIN"),
              (TFilas{{"0", "CAFE", "2"}, {"1", "CAFE", "2"}, {"2", "LECHE", "2"}}));
  }

  // No parked row under the key: nothing is written.
  auto falta = Nuevo(0);
  // The key is set by hand on a document that was not loaded, with a line to write. The header
  // update touches no row, and the lines must not be inserted either, or they would be left
  // without a header.
  falta->SetClaveAparcado({599, 1, 2});
  Linea(*falta, "CAFE", 1, 1.3);
  EXPECT_EQ(falta->ModificarAparcado(Sql()), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA_APARCADO WHERE TICKET_ = 599"), "0");
}

// Each case parks two tickets and puts one in the document's number and the other in its parked
// key. In the first case the number is 641 and the parked key 541, so deleting by the parked key
// must remove 541 and leave 641 whole.
TEST_F(TicketAparcadoTest, ADeleteNamesItsTicketByEitherKeyAndKeepsTheKitchenOrdersUnlessAsked) {
  struct TCaso {
    bool claveAparcado;
    bool borrarComandas;
    const char* comandas;
  };
  const TCaso casos[] = {{true, false, "1"}, {true, true, "0"}, {false, false, "1"}, {false, true, "0"}};
  int ticket = 540;
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(std::string(caso.claveAparcado ? "parked key" : "number and series") +
                 (caso.borrarComandas ? ", kitchen orders too" : ""));
    Aparcado(++ticket, 2);
    Aparcado(ticket + 100, 1);  // the key the other way names
    auto t = Nuevo(caso.claveAparcado ? ticket + 100 : ticket);
    t->SetClaveAparcado({caso.claveAparcado ? ticket : ticket + 100, 1, 2});
    t->SetAparcado(true);
    t->SetBorrarComandas(caso.borrarComandas);
    EXPECT_EQ(t->EliminarAparcado(Sql(), caso.claveAparcado), 1);
    EXPECT_EQ(Restos(ticket), (TFilas{{"0", "0", "0", caso.comandas}}));
    EXPECT_EQ(Restos(ticket + 100), (TFilas{{"1", "1", "1", "1"}})) << "the other ticket stays";
    // A delete by number clears the number, while a delete by parked key leaves it alone. The
    // parked key and the flag are cleared in both, even where that key named the ticket that
    // stays.
    EXPECT_EQ(t->Datos().Numero, caso.claveAparcado ? ticket + 100 : 0);
    EXPECT_EQ(t->GetClaveAparcado().Ticket + t->GetClaveAparcado().Serie + t->GetClaveAparcado().Caja, 0);
    EXPECT_FALSE(t->GetAparcado());
  }
}

// The lines are written under the parked key 560/1/2 while the document holds number 77 and
// another register. Its own number, register and series must be in place when the call ends, also
// when it ends by an exception; otherwise a later write would go to the wrong ticket.
TEST_F(TicketAparcadoTest, TheParkedLineInsertPutsTheKeysBackEvenWhenALineFails) {
  auto t = Nuevo(77, kOtraCaja);
  t->SetClaveAparcado({560, 1, 2});
  Linea(*t, "CAFE", 1, 1.3);
  Linea(*t, std::string(20, 'X'), 1, 1);  // longer than ARTICULO_
  EXPECT_THROW(t->InsertarLineasAparcado(Sql()), EIBError);
  EXPECT_EQ(t->Datos().Numero, 77);
  EXPECT_EQ(t->GetTurno().GetCaja().Datos().Caja, kOtraCaja);
  EXPECT_EQ(t->GetTurno().GetCaja().GetSerie().Datos().Serie, kSerie);

  Deshacer();
  t->GetLinea(1).GetArticulo().Datos().Articulo = "LECHE";
  t->InsertarLineasAparcado(Sql());
  EXPECT_EQ(Filas("SELECT TICKET_, SERIE_, CAJA_, NUM_LIN FROM LINEAVENTA_APARCADO WHERE TICKET_ = 560 ORDER BY 4"),
            (TFilas{{"560", "1", "2", "0"}, {"560", "1", "2", "1"}}));
  EXPECT_EQ(t->Datos().Numero, 77);
}

// Loading the parked ticket, giving it a closed number and inserting it is what closes it. The
// insert writes the closed rows and removes the parked header, lines and property values, but
// keeps the kitchen order.
TEST_F(TicketAparcadoTest, ClosingAParkedTicketRemovesItsRowsInTheSameTransaction) {
  Aparcado(570, 2);
  // The parked rows are committed first, so that the rollback further down undoes the closing
  // alone. Without this it would take the parked ticket away too, and there would be nothing to
  // see come back.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  auto t = Nuevo(570);
  ASSERT_EQ(t->ConsultarAparcado(Query()), 2);
  t->NuevoNumero(Query());
  const std::string numero = std::to_string(t->Datos().Numero);
  EXPECT_EQ(t->Insertar(Sql()), 1);
  EXPECT_FALSE(t->GetAparcado());
  EXPECT_EQ(Restos(570), (TFilas{{"0", "0", "0", "1"}}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE SERIE_ = 1 AND TICKET_ = " + numero), "2");

  Deshacer();
  EXPECT_EQ(Restos(570), (TFilas{{"1", "2", "1", "1"}})) << "the rollback brings them back";
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE SERIE_ = 1 AND TICKET_ = " + numero), "0");
  // These rows were committed, so a rollback cannot remove them. They are deleted from the
  // property values up to the header, and the commit that follows makes it last.
  for (const char* borrar : {"DELETE FROM VAL_PROP_LINEAVENTA_APARCADO WHERE TICKET_ = 570",
                             "DELETE FROM LINEAVENTA_APARCADO WHERE TICKET_ = 570",
                             "DELETE FROM TICKET_APARCADO WHERE TICKET_ = 570",
                             "DELETE FROM COMANDA WHERE IDCOMANDA = 570"})
    Exec(borrar);
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

// The ticket is written twice from one object, first as parked and then as closed. The voucher
// line must be stored as a line in the first write and sold only in the second, which needs the
// document to count as new until Guardar.
TEST_F(TicketAparcadoTest, ARewrittenParkedTicketStaysNewAndGuardarClosesItWithItsVoucherAndOffers) {
  OfertaCafe(60);
  Aparcado(580, 1);
  auto t = Nuevo(580);
  ASSERT_EQ(t->ConsultarAparcado(Query()), 1);
  t->GetTurno().Datos().FechaApertura = FechaCierre();
  LineaBono(*t);
  EXPECT_EQ(Escribir(*t, [&] { return t->ModificarAparcado(Sql()); }), (TTrasEscritura{1, true, false, 0}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA_APARCADO WHERE TICKET_ = 580"), "2");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CLIBONO"), "0") << "a parked ticket sells no voucher yet";

  // A line added afterwards still takes the day's offer, as the parked one does.
  Linea(*t, "CAFE", 2, 1.3);
  // The totals are recalculated after the last line is added and before the save; this is the step
  // by which the new coffee line gets the offer that the closed row is expected to show.
  t->RecalcularTotales(false, false, true, Query());
  const std::int32_t numero = t->NuevoNumero(Query());
  EXPECT_EQ(t->Guardar(Sql()), 1);
  EXPECT_FALSE(t->GetNuevo());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE SERIE_ = 1 AND TICKET_ = " + std::to_string(numero)), "1");
  // Both coffee lines, the parked one and the later one, carry offer 60, while the voucher line
  // between them carries none.
  EXPECT_EQ(LineasCerradas(numero), (TFilas{{"CAFE", "50", "60"}, {"BONO10", "0", "NULL"}, {"CAFE", "50", "60"}}));
  EXPECT_EQ(BonosVendidos(numero), "1");
  EXPECT_EQ(Restos(580), (TFilas{{"0", "0", "0", "1"}})) << "the parked rows went with the closing";
}

// A company whose TICKET and TICKET_APARCADO lack CAMBIO: their rows cannot be read
// whole.
TEST(TicketLecturaParcialTest, AHalfReadTicketIsServedButNeverWritten) {
  // The schema is altered here, so the test runs on a database of its own and leaves the one of
  // the other tests intact.
  TCompanyTestDatabase db("ticket_sin_cambio", false);
  db.Exec("ALTER TABLE TICKET DROP CAMBIO");
  db.Exec("ALTER TABLE TICKET_APARCADO DROP CAMBIO");
  // The column drops are committed before any row is inserted, since Firebird applies a schema
  // change when its transaction commits.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  for (const std::string& fila : FilasBase()) db.Exec(fila);
  db.Exec("INSERT INTO TICKET (SERIE_, TICKET_, CAJA_, CLIENTE_, IMPORTETOTAL, RECARGO3) VALUES (1, 5, 2, 701, 9, 1)");
  db.Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, CAJA_, NUM_LIN, ARTICULO_) VALUES (5, 1, 2, 0, 'CAFE')");
  db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (1, 'Efectivo')");
  db.Exec("INSERT INTO TICKET_FP (SERIE_, TICKET_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, IMPORTE) VALUES (1, 5, 0, 1, "
          "'Efectivo', 9)");
  Aparcado([&db](const std::string& s) { db.Exec(s); }, 6, 1);

  // Only the key is set, with no customer, so what the checks find in these documents was read
  // from the rows.
  const auto nuevo = [](int numero) {
    auto t = std::make_unique<TTicket>();
    t->Datos().Numero = numero;
    t->GetTurno().GetCaja().Datos().Caja = kCaja;
    t->GetTurno().GetCaja().GetSerie().Datos().Serie = kSerie;
    return t;
  };
  auto cerrado = nuevo(5);
  EXPECT_EQ(cerrado->Consultar(db.Query()), 1);
  EXPECT_NE(cerrado->GetErrorLectura().find("CAMBIO"), std::string::npos) << cerrado->GetErrorLectura();
  EXPECT_EQ(cerrado->Datos().ImporteTotal, 9) << "read up to the failing column";
  // RECARGO3 lands at index 2, as the array counts from 0.
  EXPECT_EQ(cerrado->Datos().Recargos[2], 1);
  EXPECT_EQ(cerrado->GetCount(), 0) << "no line read";
  EXPECT_EQ(cerrado->GetFormasPago()->GetCount(), 1) << "the payments are read by the key";
  // A partly read document is not marked as new or modified, so the flags do not tell it from a
  // whole one; the read error does.
  EXPECT_FALSE(cerrado->GetNuevo() || cerrado->GetModificado());
  auto aparcado = nuevo(6);
  aparcado->ConsultarAparcado(db.Query());
  EXPECT_NE(aparcado->GetErrorLectura(), "");
  EXPECT_EQ(aparcado->Datos().ImporteTotal, 25.5);
  EXPECT_EQ(aparcado->GetClaveAparcado().Ticket, 6);

  // The count is taken before the writes. Seeing it unchanged afterwards proves that each call
  // refused before running its first statement, rather than writing something and then failing.
  const std::uint64_t sentencias = SentenciasEjecutadas();
  EXPECT_THROW(cerrado->Modificar(db.Sql()), std::runtime_error);
  EXPECT_THROW(cerrado->Eliminar(db.Sql()), std::runtime_error);
  EXPECT_THROW(aparcado->ModificarAparcado(db.Sql()), std::runtime_error);
  EXPECT_THROW(aparcado->EliminarAparcado(db.Sql(), true), std::runtime_error);
  EXPECT_THROW(aparcado->Insertar(db.Sql()), std::runtime_error) << "closing it";
  EXPECT_THROW(cerrado->ActualizarStock(db.Sql()), std::runtime_error);
  EXPECT_THROW(cerrado->DeshacerStock(db.Sql()), std::runtime_error);
  EXPECT_EQ(SentenciasEjecutadas(), sentencias) << "nothing ran";
  // The rewrite and the delete could have emptied these tables; one row in each shows that the
  // stored lines outlive a document that never read them.
  EXPECT_EQ(db.Fila("SELECT (SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_ = 5), (SELECT COUNT(*) FROM "
                    "LINEAVENTA_APARCADO WHERE TICKET_ = 6), (SELECT COUNT(*) FROM TICKET_APARCADO) FROM RDB$DATABASE"),
            "1/1/1");
}

}  // namespace
