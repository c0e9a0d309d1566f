// Closed tickets against a company database: numbering, existence, the header
// written and read back through its one declaration, the update and delete.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "business/documents/ticket_bai.h"
#include "business/ledger/vencimiento_tpv.h"
#include "tests/business/pos/tickets_test.h"

namespace {

using namespace tickets_test;
// Takes closed tickets through their whole life in TICKET: numbered, inserted, loaded by a second
// object, updated and deleted. What a write did is checked in the raw row by SQL, and what a load
// did in the fields of the object. A ticket is found by series and number, while some operations
// also look at its register, so the tests vary the three separately. The new and modified flags of
// the object decide what Guardar does, and the tests follow them from step to step.
class TicketTest : public TTicketsTest {
 protected:
  // The register is a parameter because the numbering and some of the updates depend on it; the
  // customer is fixed at 701.
  static void Cabecera(int serie, int numero, int caja) {
    Exec("INSERT INTO TICKET (SERIE_, TICKET_, CAJA_, CLIENTE_) VALUES (" + std::to_string(serie) + ", " +
         std::to_string(numero) + ", " + std::to_string(caja) + ", 701)");
  }
};

TEST_F(TicketTest, NumbersAreTheFirstGapOfTheSeriesOverEveryRegister) {
  struct TCaso {
    const char* nombre;
    std::vector<std::pair<int, int>> guardados;  // number, register of series 1
    std::int32_t nuevo;
    // The highest number of the ticket's own register, or 0 when that register has none in the
    // series.
    std::int32_t ultimoCaja2;
  };
  // With 1 and 4 on register 2 and 2 on register 3, the new number is 3, the first gap over both,
  // while the last of register 2 is 4. When 1 to 3 all belong to register 3, the new number is 4
  // and register 2 answers 0.
  const TCaso casos[] = {
      {"an empty series", {}, 1, 0},
      {"1, 2 and 4", {{1, 2}, {2, 3}, {4, 2}}, 3, 4},
      {"1, 2 and 3", {{1, 3}, {2, 3}, {3, 3}}, 4, 0},
      {"a stored 0 is ignored", {{0, 2}, {1, 2}, {2, 2}}, 3, 2},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // If series were mixed, this 3 would fill the gap of the second case and turn its answer into
    // 5, and the empty series would report 3 as its last number.
    Cabecera(2, 3, kCaja);  // another series
    for (const auto& [numero, caja] : caso.guardados) Cabecera(kSerie, numero, caja);
    auto t = Nuevo(0);
    EXPECT_EQ(t->NuevoNumero(Query()), caso.nuevo);
    EXPECT_EQ(t->Datos().Numero, caso.nuevo);
    // None of the cases expects 77, so an assignment by UltimoNumero would be noticed.
    t->Datos().Numero = 77;
    EXPECT_EQ(t->UltimoNumero(Query()), caso.ultimoCaja2);
    EXPECT_EQ(t->Datos().Numero, 77) << "the object is not changed";
    // The cases reuse the same numbers, so their rows have to be undone in between.
    Deshacer();
  }
}

// Each single-purpose write of a stored closed ticket is one UPDATE of its row
// by its key that sets its own columns; the printed, validated and TicketBAI
// marks are written only on the row of the ticket's register.
TEST_F(TicketTest, EachSinglePurposeWriteSetsItsOwnColumnsOnTheTicketsRow) {
  // An entry holds the change to the object, the write, the columns that write may set, whether it
  // is tied to the ticket's register, and an SQL expression with its expected text. Amounts are
  // compared as whole cents, 12.5 x 100 = 1250, so the text does not depend on how decimals are
  // printed.
  const std::vector<TEscrituraSuelta<TTicket>> casos = {
      {"printed", [](TTicket& t) { t.Datos().Impreso = true; }, [](TTicket& t) { return t.ActualizarImpreso(Sql()); },
       {"IMPRESO"}, true, "IMPRESO", "S"},
      {"validated", [](TTicket& t) { t.Datos().Validado = true; },
       [](TTicket& t) { return t.ActualizarValidado(Sql()); }, {"VALIDADO"}, true, "VALIDADO", "S"},
      {"TicketBAI", [](TTicket& t) { t.Datos().TicketBaiId = 77; },
       [](TTicket& t) { return t.GuardarTicketBai(Sql()); }, {"TICKETBAI_ID"}, true, "TICKETBAI_ID", "77"},
      {"cash", [](TTicket& t) { t.Datos().Contado = 12.5; }, [](TTicket& t) { return t.ActualizarContado(Sql()); },
       {"CONTADO"}, false, "CAST(CONTADO * 100 AS INTEGER)", "1250"},
      {"change and remarks",
       [](TTicket& t) {
         // Change and remarks go in one statement, so both are changed and read back joined: 2.5 x
         // 100, a slash and the text.
         t.Datos().Cambio = 2.5;
         t.Datos().Observaciones = "Sin hielo";
       },
       [](TTicket& t) { return t.ActualizarCambio(Sql()); }, {"CAMBIO", "OBSERVACIONES"}, false,
       "CAST(CAMBIO * 100 AS INTEGER) || '/' || OBSERVACIONES", "250/Sin hielo"},
      {"sent by e-mail", [](TTicket& t) { t.Datos().EnviadoEmail = true; },
       [](TTicket& t) { return t.ActualizarEnviadoEmail(Sql()); }, {"ENVIADO_EMAIL"}, false, "ENVIADO_EMAIL", "S"},
  };
  // The shared check picks the numbers and calls this to store a header under each.
  ComprobarEscriturasSueltas(casos, "TICKET", "TICKET_", [](int numero) { Cabecera(1, numero, kCaja); });
}

TEST_F(TicketTest, ExistenceAndTheLoadOfAMissingTicket) {
  Cabecera(kSerie, 8, kCaja);
  auto t = Nuevo(8, kOtraCaja);
  EXPECT_TRUE(t->Existe(Query())) << "any register of the series";
  // The same number in another series is another ticket.
  t->GetTurno().GetCaja().GetSerie().Datos().Serie = 2;
  EXPECT_FALSE(t->Existe(Query()));

  // Payment rows without their header still load: the payments load runs.
  Exec("INSERT INTO TICKET_FP (SERIE_, TICKET_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, IMPORTE) VALUES (1, 99, 0, 1, "
       "'Efectivo', 3)");
  auto falta = Nuevo(99);
  // Gives the load something to clear: the line must be gone although no header is found.
  Linea(*falta, "CAFE", 1, 1.3);
  // An answer of 0 does not mean that the object is unchanged. The lines are emptied and the
  // payments of that key are read all the same.
  EXPECT_EQ(falta->Consultar(Query()), 0);
  EXPECT_EQ(falta->GetCount(), 0);
  ASSERT_EQ(falta->GetFormasPago()->GetCount(), 1);
  EXPECT_EQ(falta->GetFormasPago()->GetTotal(), 3);
  EXPECT_EQ(falta->GetFormasPago()->GetItem(0).FormaPago->Datos().Descripcion, "Efectivo");
}

// A single load of a closed ticket, per shape of what its key holds: what it
// leaves of the ticket (lines with their property values, payments, due date,
// TicketBAI record, customer as the row names it, flags) and how many statements
// it runs. The loading object holds a line, a NIF and the modified mark before.
TEST_F(TicketTest, ASingleLoadReadsWhatItsKeyHoldsInAFixedNumberOfStatements) {
  // The argument is the TicketBAI record to store with the ticket; with 0 the load finds none.
  const auto guardar = [](int ticketBai) {
    TTicket t;
    GuardarParaCarga(t, "Nombre del ticket", ticketBai);
  };
  // An entry has a name, what to store, the expected state as text and the exact number of
  // statements. A load that gains a query fails here even when its result is right, and the number
  // must then be changed on purpose. The due date and the TicketBAI record together cost one
  // statement more, 23 against 22, and the due date of 4 raises the customer's debt from 100 to
  // 104.
  ComprobarCargas<TTicket>(
      {
          // The header, the customer with its six reads, the lines with each
          // article's kit checks and properties (the combination code both
          // lines lack asked once) and the breakdown's properties and stock, the payments.
          {"lines, one with property values, and a payment", [&] { guardar(0); },
           "found 1\nlines | CAFE x3 | CAMISETA x2 M ROJO\npayments 1 = 7\ndue date none\nticketbai none\n"
           "customer 702 Nombre del ticket nif  dto 5 debe 100\nflags\nerror ",
           22},
          {"with an account due date and a TicketBAI record", [&] { guardar(9001); },
           "found 1\nlines | CAFE x3 | CAMISETA x2 M ROJO\npayments 1 = 7\ndue date 4\nticketbai 9001\n"
           "customer 702 Nombre del ticket nif  dto 5 debe 104\nflags\nerror ",
           23},
          // No lines, the payments read, the rest and the flags left.
          {"a key without a header, with a payment row",
           [] {
             // Number 180 is the one the loading object asks for. With no header the load ends
             // after two statements and keeps the previous NIF and both flags.
             Exec("INSERT INTO TICKET_FP (SERIE_, TICKET_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, IMPORTE) VALUES (1, 180, "
                  "0, 1, 'Efectivo', 3)");
           },
           "found 0\nlines\npayments 1 = 3\ndue date none\nticketbai none\ncustomer 0 Mesa nif PREVIO dto 0 debe 0\n"
           "flags new modified\nerror ",
           2},
      },
      [] { return Nuevo(180, kCaja, 0); });
}

// One ticket written by Insertar and read back by Consultar, per case.
TEST_F(TicketTest, TheHeaderIsWrittenAndReadBackThroughItsDeclaration) {
  struct TCaso {
    const char* nombre;
    std::function<void(TTicket&)> preparar;
    const char* columnas;
    std::vector<std::string> fila;
    // Left null when the raw row already says enough.
    std::function<void(const TTicket&)> leido;
  };
  const TCaso casos[] = {
      {"an empty locator writes three NULLs",
       [](TTicket& t) {
         // A blank counts as empty, and the code rules its group: the kind and the 4 diners are
         // dropped although they are set.
         t.GetLocalizador().Datos().Localizador = " ";
         t.GetLocalizador().Datos().Tipo = "MESA";
         t.GetLocalizador().Datos().NComensales = 4;
       },
       "LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES", {"NULL", "NULL", "NULL"}, nullptr},
      {"a locator writes its code, kind and diners",
       [](TTicket& t) {
         t.GetLocalizador().Datos().Localizador = "M03";
         t.GetLocalizador().Datos().Tipo = "MESA";
         t.GetLocalizador().Datos().NComensales = 4;
       },
       "LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES", {"M03", "MESA", "4"},
       [](const TTicket& t) { EXPECT_EQ(t.GetLocalizador().Datos().NComensales, 4); }},
      {"one rectified-ticket value alone writes both as NULL", [](TTicket& t) { t.Datos().SerieTicketRect = 5; },
       "SERIE_TICKET_RECT, NUMERO_TICKET_RECT", {"NULL", "NULL"}, nullptr},
      {"both rectified-ticket values are written",
       [](TTicket& t) {
         // Series and number identify the other ticket together. The case above sets 5 without a
         // number and gets two NULLs; here 5 and 9 are both stored.
         t.Datos().SerieTicketRect = 5;
         t.Datos().NumeroTicketRect = 9;
       },
       "SERIE_TICKET_RECT, NUMERO_TICKET_RECT", {"5", "9"},
       [](const TTicket& t) { EXPECT_EQ(t.Datos().NumeroTicketRect, 9); }},
      {"HORAIMPCUENTA on day 0 is NULL", [](TTicket& t) { t.Datos().HoraImpCuenta = 0.5; }, "HORAIMPCUENTA",
       {"NULL"}, [](const TTicket& t) { EXPECT_EQ(t.Datos().HoraImpCuenta, 0); }},
      {"a blank loyalty card writes both columns as NULL",
       [](TTicket& t) {
         // The card number decides for the points too: 12 points on a blank card are not stored.
         t.Datos().TfideNumero = "  ";
         t.Datos().TfideMovPuntos = 12;
       },
       "TFIDE_NUMERO_, TFIDE_MOV_PUNTOS", {"NULL", "NULL"}, nullptr},
      {"a loyalty card writes its points",
       [](TTicket& t) {
         t.Datos().TfideNumero = "TF-1";
         t.Datos().TfideMovPuntos = 12;
       },
       "TFIDE_NUMERO_, TFIDE_MOV_PUNTOS", {"TF-1", "12"},
       [](const TTicket& t) { EXPECT_EQ(t.Datos().TfideMovPuntos, 12); }},
      {"a blank seller with lines takes the first line's",
       [](TTicket& t) {
         // Overrides the "01" that the loop sets before calling this. The lines carry 02 and 03,
         // and the first one wins.
         t.GetVendedor().DatosUsuario().Vendedor = " ";
         TTicketsTest::Linea(t, "CAFE", 1, 1.3, "02");
         TTicketsTest::Linea(t, "CAFE", 1, 1.3, "03");
       },
       "VENDEDOR_, NUMLINEAS", {"02", "2"}, nullptr},
      {"a blank seller without lines stays empty", [](TTicket& t) { t.GetVendedor().DatosUsuario().Vendedor = ""; },
       "VENDEDOR_, NUMLINEAS", {"", "0"}, nullptr},
      {"blank ID and ID_TERMINAL are NULL",
       [](TTicket& t) {
         // One is a space and the other is empty; both must end as NULL.
         t.Datos().Id = " ";
         t.Datos().IdTerminal = "";
       },
       "ID, ID_TERMINAL", {"NULL", "NULL"}, nullptr},
      {"TICKETBAI_ID 0 is written", [](TTicket& t) { t.Datos().TicketBaiId = 0; }, "TICKETBAI_ID", {"0"},
       [](const TTicket& t) { EXPECT_EQ(t.GetTicketBai(), nullptr); }},
      {"RAVELMO comes back as its single-precision value",
       [](TTicket& t) {
         // 12.3 has no exact binary form, so the query casts both sides to FLOAT and compares them
         // there, which answers True, instead of matching printed digits.
         t.Datos().Ravelmo = 12.3f;
         t.Datos().HabitacionRavelmo = "204";
       },
       "CAST(RAVELMO AS FLOAT) = CAST(12.3 AS FLOAT), HABITACION_RAVELMO", {"True", "204"},
       [](const TTicket& t) { EXPECT_EQ(t.Datos().Ravelmo, 12.3f); }},
      {"amounts, flags and texts",
       [](TTicket& t) {
         TDatosTicket& d = t.Datos();
         d.Subtotal = 10;
         d.CuantiaIva = 1;
         d.ImporteTotal = 11;
         d.Contado = 20;
         d.Cambio = 9;
         d.Bases = {10, 0, 0};
         // Printed off and validated on are the opposite of what Limpiar leaves, so values that
         // were never read would stand out.
         d.Impreso = false;
         d.Validado = true;
         d.Observaciones = "x') OR 1=1 --\nsegunda";
         d.TpvpcRedsys = "AUT=1234";
         d.NumComanda = 12;
         t.GetVendedor().DatosUsuario().Vendedor = "01";
         t.GetVendedor().Datos().Nombre = "Ana";
       },
       "BASE, IMPORTETOTAL, CONTADO, CAMBIO, BASE1, IMPRESO, VALIDADO, OBSERVACIONES, TPVPC_REDSYS, NUMCOMANDA, "
       "NOMVENDEDOR, ALMACEN_, TURNO, NOMCLI",
       {"10", "11", "20", "9", "10", "N", "S", "x') OR 1=1 --\nsegunda", "AUT=1234", "12", "Ana", "T1", "4", "Mesa"},
       [](const TTicket& t) {
         EXPECT_EQ(t.Datos().Observaciones, "x') OR 1=1 --\nsegunda");
         EXPECT_FALSE(t.Datos().Impreso);
         EXPECT_TRUE(t.Datos().Validado);
         EXPECT_EQ(t.GetTurno().GetCaja().GetAlmacen().Datos().Almacen, "T1");
         EXPECT_EQ(t.GetCliente().Datos().Nombre, "Mesa") << "NOMCLI over the customer's own name";
       }},
  };
  // Tickets run from 101 up, one per case, so nothing has to be undone between them.
  std::int32_t numero = 100;
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto t = Nuevo(++numero);
    // Set before preparar so that a case can replace it or blank it.
    t->GetVendedor().DatosUsuario().Vendedor = "01";
    caso.preparar(*t);
    EXPECT_EQ(t->Insertar(Sql()), 1);
    // Insertar clears the new flag, so a later Guardar on this object would update.
    EXPECT_FALSE(t->GetNuevo());
    EXPECT_EQ(Filas(std::string("SELECT ") + caso.columnas + " FROM TICKET WHERE SERIE_ = 1 AND TICKET_ = " +
                    std::to_string(numero)),
              TFilas{caso.fila});
    // A second object does the reading, so nothing checked below can be left over from the one
    // that wrote.
    auto leido = Nuevo(numero);
    ASSERT_EQ(leido->Consultar(Query()), 1);
    EXPECT_EQ(leido->GetErrorLectura(), "");
    EXPECT_EQ(leido->GetTurno().GetCaja().Datos().Caja, kCaja);
    EXPECT_EQ(leido->GetCliente().Datos().Cliente, kCliente);
    // A null entry makes an empty std::function, and calling one would throw
    // std::bad_function_call.
    if (caso.leido) caso.leido(*leido);
  }
}

TEST_F(TicketTest, OnlyTheInsertEndsTheEditingAndGuardarAnswersWhatItWrote) {
  struct TPaso {
    const char* nombre;
    std::function<int(TTicket&)> escribir;
    int filas;
    bool termina;  // clears both flags and notifies
  };
  // The order matters, as all steps share one ticket: the insert creates the row, the update finds
  // it, the delete removes it, and the last update finds nothing and answers 0.
  const TPaso pasos[] = {
      {"Insertar", [](TTicket& t) { return t.Insertar(Sql()); }, 1, true},
      {"Modificar", [](TTicket& t) { return t.Modificar(Sql()); }, 1, false},
      {"Eliminar", [](TTicket& t) { return t.Eliminar(Sql()); }, 1, false},
      {"Modificar of a ticket no longer stored", [](TTicket& t) { return t.Modificar(Sql()); }, 0, false},
  };
  auto t = Nuevo(170);
  Linea(*t, "CAFE", 1, 1.3);
  for (const TPaso& paso : pasos) {
    SCOPED_TRACE(paso.nombre);
    // Read before the step, since the insert changes it and the other steps must leave it as it
    // was.
    const bool nuevo = t->GetNuevo();
    // Set again at each step, because the insert clears it and the following steps are expected to
    // keep it.
    t->SetModificado(true);
    EXPECT_EQ(Escribir(*t, [&] { return paso.escribir(*t); }),
              (TTrasEscritura{paso.filas, paso.termina ? false : nuevo, !paso.termina, paso.termina ? 1 : 0}));
  }

  // Guardar answers the insert's rows, and an update that finds no row as 0.
  EXPECT_FALSE(t->GetNuevo());
  // The ticket is not new, so Guardar updates. Finding no row it answers 0 and does not insert
  // instead; a caller has to set the new flag to store the ticket again.
  EXPECT_EQ(t->Guardar(Sql()), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TICKET WHERE SERIE_ = 1 AND TICKET_ = 170"), "0");
  t->SetNuevo(true);
  // The 1 counts the header and not the lines, so the stored line is checked apart.
  EXPECT_EQ(t->Guardar(Sql()), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE SERIE_ = 1 AND TICKET_ = 170"), "1");
}

TEST_F(TicketTest, AClosedTicketTakesItsCustomerAndDiscountFromItsRow) {
  auto t = Nuevo(150, kCaja, kOtroCliente);
  t->GetCliente().Datos().Nombre = "Nombre del ticket";
  t->Datos().PorDto = 7.5;
  t->Insertar(Sql());
  // Customer 0 on the reading object, so the customer below has to come from the row.
  auto leido = Nuevo(150, kCaja, 0);
  leido->Consultar(Query());
  EXPECT_EQ(leido->GetCliente().Datos().Cliente, kOtroCliente);
  EXPECT_EQ(leido->GetCliente().Datos().Debe, 100) << "the customer row was loaded";
  EXPECT_EQ(leido->GetCliente().Datos().Nombre, "Nombre del ticket");
  // A closed ticket hands its discount to the customer object. A reserved one does not: there the
  // customer's stays at 0 and PorDto alone holds it.
  EXPECT_EQ(leido->GetCliente().Datos().Dto, 7.5);
}

TEST_F(TicketTest, AnOlderTableWithoutTheOptionalColumnsLoadsWithoutThem) {
  auto t = Nuevo(160);
  t->Datos().NumComanda = 5;
  t->Datos().Referencia = "REF";
  t->Datos().TicketBaiId = 0;
  t->Insertar(Sql());
  // The row as an older TICKET has it: none of the optional columns.
  Abrir(
      "SELECT TICKET_, CAJA_, TURNO, VENDEDOR_, NOMVENDEDOR, ALMACEN_, SERIE_, FECHA_APERTURA, CLIENTE_, LOCALIZADOR, "
      "TIPOLOCALIZADOR, NCOMENSALES, FECHAAPERTURA, FECHACIERRE, NOMCLI, PORDTO, IMPORTEDTO, PORCOMI_VENDEDOR, BASE, "
      "CUANTIAIVA, CUANTIARECARGO, IMPORTETOTAL, CONTADO, CUENTA, TARJETA, VALE, RAVELMO, HABITACION_RAVELMO, BASE1, "
      "BASE2, BASE3, BASEEXENTA, IMPORTEIVA1, IMPORTEIVA2, IMPORTEIVA3, RECARGO1, RECARGO2, RECARGO3, CAMBIO, "
      "IMPRESO, VALIDADO, BONIFICACION, APAGAR, SINCRONIZADO, OBSERVACIONES FROM TICKET WHERE TICKET_ = 160");
  TTicket leido;
  leido.Datos().NumComanda = 33;
  // Reads from the query already open on the shortened SELECT, so Abrir has to come first.
  leido.LeerCabecera(Query());
  Query().Close();
  EXPECT_EQ(leido.GetErrorLectura(), "");
  // The object was never given a number, so the 160 comes from the row.
  EXPECT_EQ(leido.Datos().Numero, 160);
  EXPECT_EQ(leido.Datos().NumComanda, 33) << "left as it was";
  EXPECT_EQ(leido.Datos().Referencia, "");
}

}  // namespace
