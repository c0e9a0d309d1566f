// The point-of-sale invoice against a company database: its number, its row's
// NULL rules, its totals, its lines, payments and due date saved, loaded and
// rewritten, and its delete.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "business/catalogue/combinado.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/grupo.h"
#include "business/catalogue/menu_tpv.h"
#include "business/lines/oferta_linea.h"
#include "business/catalogue/propiedad.h"
#include "business/invoices/factura_tpv.h"
#include "business/ledger/vencimiento_tpv.h"
#include "platform/db/ib_error.h"
#include "tests/business/pos/tickets_test.h"

namespace {

using namespace tickets_test;

// Checks the invoice from both sides: an object built in memory is written through Sql() and
// compared with direct SELECTs, then a fresh object loads the same key and is compared with what
// was saved. The tests work inside the fixture's open transaction, and Deshacer drops what a case
// wrote so that the next one can reuse its numbers. Where rows must outlast a rollback or a second
// connection takes part, the test commits first. The partial-read test at the end stands apart,
// with a database of its own that lacks a column.
class FacturaTPVTest : public TTicketsTest {
 protected:
  // A new invoice on register 2 of series 1 (warehouse T1) for `cliente`.
  static std::unique_ptr<TFacturaTPV> Nueva(std::int32_t numero, std::int32_t cliente = kCliente) {
    auto f = std::make_unique<TFacturaTPV>();
    EnCaja(*f, numero, kCaja, cliente);
    return f;
  }
  // Stores a bare header of type 2, while the invoice under test saves itself as type 1. The
  // numbering test therefore also shows that numbers taken by another type count as used.
  static void Fila(int serie, int numero) {
    Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, TIPO_FACTURA) VALUES (" + std::to_string(serie) + ", " +
         std::to_string(numero) + ", 2)");
  }
  // The text starts with a blank because callers append it straight to a table name. The series is
  // fixed at 1, so rows of other series are not matched.
  static std::string Clave(std::int32_t numero) { return " WHERE SERIE_ = 1 AND FACTURA_ = " + std::to_string(numero); }
  static TFilas Saldo(std::int32_t cliente) {
    return Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(cliente));
  }
};

TEST_F(FacturaTPVTest, NumbersAreTheFirstGapOfTheSeriesFromOneAndMoveNoCounter) {
  struct TCaso {
    const char* nombre;
    std::vector<int> guardados;
    std::int32_t nuevo;
  };
  const TCaso casos[] = {
      {"an empty series", {}, 1},         {"1, 2, 3", {1, 2, 3}, 4}, {"2, 3", {2, 3}, 1},
      {"1, 3", {1, 3}, 2},                {"a stored 0 is skipped", {0, 1, 2}, 3},
  };
  // Taken before any case runs and compared after each, to show that asking for a number leaves
  // the series counter alone. COALESCE turns a NULL counter into 0.
  const std::string contador = Valor("SELECT COALESCE(MAX(SIGUIENTEFACTURA), 0) FROM SERIE WHERE SERIE_ = 1");
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Number 1 is taken in series 2 in every case, yet the case "2, 3" still expects 1, so only
    // the invoice's own series may be searched.
    Fila(2, 1);  // another series
    for (int numero : caso.guardados) Fila(kSerie, numero);
    auto f = Nueva(0);
    // The number is both returned and left in the object, which started at 0. For 1 and 3 stored
    // the first gap is 2, not the 4 that a maximum plus one would give.
    EXPECT_EQ(f->NuevoNumero(Query()), caso.nuevo);
    EXPECT_EQ(f->Datos().Numero, caso.nuevo);
    EXPECT_EQ(Valor("SELECT COALESCE(MAX(SIGUIENTEFACTURA), 0) FROM SERIE WHERE SERIE_ = 1"), contador);
    Deshacer();
  }
}

TEST_F(FacturaTPVTest, TheRowWritesItsNullRules) {
  struct TCaso {
    const char* nombre;
    std::string localizador, terminal, tarjeta;
    TDateTime hora;
    TFilas esperado;  // LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, ID_TERMINAL, HORAIMPCUENTA, TFIDE_*
  };
  // In the blank case the hour is 0.5, a time of day with no date part, and the terminal is only
  // spaces; both must be stored as NULL. In the other, 45361.5 is noon of its day.
  const TCaso casos[] = {
      {"everything blank", "", "   ", "", 0.5,
       {{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}}},
      {"everything set", "12", "T1", "CARD9", 45361.5,
       {{"12", "MESA", "3", "T1", "10/03/2024 12:00:00", "CARD9", "7"}}},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto f = Nueva(5);
    f->GetLocalizador().Datos().Localizador = caso.localizador;
    // The kind and the number of diners are set in both cases, so their NULLs in the blank case
    // come from the empty locator alone. In the same way the 7 points below are dropped when the
    // card number is empty.
    f->GetLocalizador().Datos().Tipo = "MESA";
    f->GetLocalizador().Datos().NComensales = 3;
    f->Datos().IdTerminal = caso.terminal;
    f->Datos().HoraImpCuenta = caso.hora;
    f->Datos().TfideNumero = caso.tarjeta;
    f->Datos().TfideMovPuntos = 7;
    f->GetCliente().Datos().Apellido1 = "Ruiz";
    ASSERT_EQ(f->Insertar(Sql()), 1);
    EXPECT_EQ(Filas("SELECT LOCALIZADOR, TIPOLOCALIZADOR, NCOMENSALES, ID_TERMINAL, HORAIMPCUENTA, TFIDE_NUMERO_, "
                    "TFIDE_MOV_PUNTOS FROM FACTURA" + Clave(5)),
              caso.esperado);
    // These columns do not depend on the case. The surname is stored with a trailing blank, and
    // the comparison is exact, so that blank is part of what is expected.
    EXPECT_EQ(Filas("SELECT TIPO_FACTURA, CAJA_, APELLIDOSCLI FROM FACTURA" + Clave(5)),
              (TFilas{{"1", "2", "Ruiz "}}));
    Deshacer();
  }
}

TEST_F(FacturaTPVTest, TotalsTakeTheCustomersDiscountOrTheGroupedDocuments) {
  struct TCaso {
    const char* nombre;
    double dto;
    bool agrupa;
    int lineas;  // of bases 100 (VAT 21) and 50 (VAT 10.5)
    double porDto, importeDto, iva, total, subtotal;
  };
  // First case: bases 100 + 50 = 150, 10% off is 15, leaving 135; the VAT of 31.5 falls by the
  // same 10% to 28.35, and the total is 163.35. With grouped documents the amounts come from those
  // documents: 90 + 18.9 = 108.9. Without lines the percentage is 0, though the discount amount
  // stays 10.
  const TCaso casos[] = {
      {"discount 10", 10, false, 2, 10, 15, 28.35, 163.35, 135},
      {"no discount", 0, false, 2, 0, 0, 31.5, 181.5, 150},
      {"grouped documents, lines of 121", 0, true, 1, 10, 10, 18.9, 108.9, 90},
      {"grouped documents without lines", 0, true, 0, 0, 10, 18.9, 108.9, 90},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    auto f = Nueva(1);
    f->GetCliente().Datos().Dto = caso.dto;
    const std::pair<double, double> lineas[] = {{100.0, 21.0}, {50.0, 10.5}};
    for (int i = 0; i < caso.lineas; ++i) {
      TLineaVenta& l = Linea(*f, "CAFE", 1, lineas[i].first);
      l.Datos().ImporteIva = lineas[i].second;
      l.Datos().ImporteTotal = lineas[i].first + lineas[i].second;
    }
    TFacturaTPV agrupado;
    agrupado.Datos().ImporteDto = 10;
    agrupado.Datos().Subtotal = 90;
    agrupado.Datos().CuantiaIva = 18.9;
    // The list holds plain pointers and this one points to a local, so the invoice must not delete
    // its grouped documents.
    if (caso.agrupa) f->DocumentosAgrupados().push_back(&agrupado);
    // The bonus lowers only the amount to pay: 163.35 becomes 162.35 in the first case, while the
    // total keeps its value.
    f->Datos().Bonificacion = 1;
    f->CalcularTotales(Query());
    const TDatosFacturaTPV& d = f->Datos();
    EXPECT_DOUBLE_EQ(d.PorDto, caso.porDto);
    EXPECT_DOUBLE_EQ(d.ImporteDto, caso.importeDto);
    EXPECT_DOUBLE_EQ(d.CuantiaIva, caso.iva);
    EXPECT_DOUBLE_EQ(d.ImporteTotal, caso.total);
    EXPECT_NEAR(d.Subtotal, caso.subtotal, 1e-9);
    EXPECT_DOUBLE_EQ(d.APagar, caso.total - 1);
  }
}

TEST_F(FacturaTPVTest, SavedLoadedAndRewrittenWithItsLinesPaymentsAndDueDate) {
  auto f = Nueva(30, kOtroCliente);  // DEBE 100, HABER 40 stored
  Linea(*f, "CAFE", 3, 1.3);
  LineaDesglose(*f);
  Pago(*f, 1, "Efectivo", "5700000000", 10);
  // The account of this payment is a single blank and must reach the row as NULL. Payments are
  // numbered from 0 in the order they were added.
  Pago(*f, 4, "Tarjeta", " ", 5);
  // The account amount and the due date are set apart, both to 30. The rewrite further down makes
  // the due date again, and a Cuenta of 0 makes none.
  f->Datos().Cuenta = 30;
  f->CrearVencimiento(30);
  ASSERT_EQ(f->Insertar(Sql()), 1);
  EXPECT_FALSE(f->GetNuevo());
  // The due date of 30 is charged to the customer on insert: the debit goes from 100 to 130, and
  // the balance is 130 - 40 = 90.
  EXPECT_EQ(Saldo(kOtroCliente), (TFilas{{"130", "40", "90"}}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAFACTURA" + Clave(30)), "2");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VAL_PROP_LINEAFACTURA" + Clave(30)), "2");
  EXPECT_EQ(Filas("SELECT NUMERO, CTACONTABLEFP FROM FACTURA_FP" + Clave(30) + " ORDER BY NUMERO"),
            (TFilas{{"0", "5700000000"}, {"1", "NULL"}}));
  // The concept is built from register, series and number padded with zeros to 3, 4 and 7 digits.
  EXPECT_EQ(Valor("SELECT V.CONCEPTO FROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON C.VENCIMIENTO_ = V.VENCIMIENTO_ "
                  "WHERE C.FACTURA_ = 30"),
            "Vto. Fac TPV: 002/0001/0000030");

  auto leida = Nueva(30, 0);
  const auto comprobar = [&](const char* paso) {
    SCOPED_TRACE(paso);
    // A new object is loaded each time, built with customer 0, so the customer checked below can
    // only come from the row. The lambda works on the outer variable, which leaves the loaded
    // invoice there for the rewrite that follows.
    leida = Nueva(30, 0);
    ASSERT_EQ(leida->Consultar(Query()), 1);
    EXPECT_TRUE(leida->GetErrorLectura().empty()) << leida->GetErrorLectura();
    EXPECT_EQ(leida->GetCliente().Datos().Cliente, kOtroCliente);
    ASSERT_EQ(leida->GetCount(), 2);
    EXPECT_EQ(leida->GetLinea(0).GetArticulo().Datos().Articulo, "CAFE");
    EXPECT_DOUBLE_EQ(leida->GetLinea(0).Datos().Cantidad, 3);
    const TDesglose* desglose = leida->GetLinea(1).GetArticulo().GetDesgloses().GetSeleccionado();
    ASSERT_NE(desglose, nullptr);
    EXPECT_EQ(desglose->Valores().GetCount(), 2) << "each property value once";
    EXPECT_EQ(leida->GetFormasPago()->GetCount(), 2);
    EXPECT_DOUBLE_EQ(leida->GetFormasPago()->GetTotal(), 15);
    ASSERT_NE(leida->GetVencimientoTPV(), nullptr);
    EXPECT_DOUBLE_EQ(leida->GetVencimientoTPV()->Datos().Importe, 30);
  };
  comprobar("inserted");
  // The rewrite starts from a loaded object, not from the one that was saved, so anything the load
  // had missed would be lost here and show in the second check.
  ASSERT_EQ(leida->Modificar(Sql()), 1);
  EXPECT_EQ(Saldo(kOtroCliente), (TFilas{{"130", "40", "90"}})) << "the old due date off, the new one on";
  comprobar("rewritten");

  // An account amount of 0 removes the due date and creates none. Only an insert
  // ends the editing: an update leaves both flags and notifies nothing.
  leida->Datos().Cuenta = 0;
  leida->SetNuevo(true);
  leida->SetModificado(true);
  EXPECT_EQ(Escribir(*leida, [&] { return leida->Modificar(Sql()); }), (TTrasEscritura{1, true, true, 0}));
  EXPECT_EQ(leida->GetVencimientoTPV(), nullptr);
  // The earlier charge of 30 is taken back, 130 to 100, and no new one is added.
  EXPECT_EQ(Saldo(kOtroCliente), (TFilas{{"100", "40", "60"}}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE FACTURA_ = 30"), "0");
}

// A single load of an invoice, per shape of what its key holds: what it leaves
// of the invoice (lines with their property values, payments, due date,
// TicketBAI record, customer as invoiced, flags) and how many statements it
// runs. The loading object holds a line, a NIF and the modified mark before.
TEST_F(FacturaTPVTest, ASingleLoadReadsWhatItsKeyHoldsInAFixedNumberOfStatements) {
  // An argument of 0 saves the invoice without a TicketBAI record; another value is its id, as
  // with 9002 below.
  const auto guardar = [](int ticketBai) {
    TFacturaTPV f;
    GuardarParaCarga(f, "Nombre facturado", ticketBai);
  };
  // Each case gives a name, a step that stores the data, the whole loaded state as one text, and
  // the number of statements. The second case costs one statement more than the first, and its due
  // date of 4 brings the customer's debit from 100 to 104. A change to what a load reads has to
  // adjust these counts.
  ComprobarCargas<TFacturaTPV>(
      {
          // The header, the customer with its six reads, the lines with each
          // article's kit checks and properties (the combination code both
          // lines lack asked once) and the breakdown's properties and stock, the
          // payments; the flags left.
          {"lines, one with property values, and a payment", [&] { guardar(0); },
           "found 1\nlines | CAFE x3 | CAMISETA x2 M ROJO\npayments 1 = 7\ndue date none\nticketbai none\n"
           "customer 702 Nombre facturado nif B0000001 dto 5 debe 100\nflags new modified\nerror ",
           22},
          {"with an account due date and a TicketBAI record", [&] { guardar(9002); },
           "found 1\nlines | CAFE x3 | CAMISETA x2 M ROJO\npayments 1 = 7\ndue date 4\nticketbai 9002\n"
           "customer 702 Nombre facturado nif B0000001 dto 5 debe 104\nflags new modified\nerror ",
           23},
          // The payments read, the rest (lines too) and the flags left.
          {"a key without a header, with a payment row",
           [] {
             // Stores a payment with no invoice header. The line of LECHE and the NIF in the
             // expected text are those the object held before the load, which shows that a miss
             // does not clear them.
             Exec("INSERT INTO FACTURA_FP (SERIE_, FACTURA_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, IMPORTE) VALUES (1, "
                  "180, 0, 1, 'Efectivo', 3)");
           },
           "found 0\nlines | LECHE x1\npayments 1 = 3\ndue date none\nticketbai none\ncustomer 0 Mesa nif PREVIO "
           "dto 0 debe 0\nflags new modified\nerror ",
           2},
      },
      [] { return Nueva(180, 0); });
}

// What a line holds, as text: article, quantity, breakdown values, extras, kit,
// set menu (groups with dishes and the dishes' extras), offer, cancelled line.
std::vector<std::string> Resumen(const TFacturaTPV& f) {
  // Builds one text per line so that a whole invoice can be compared in one check and a mismatch
  // shows which part was lost. Quantities are cut to whole numbers, so fractions would not show.
  std::vector<std::string> lineas;
  for (int i = 0; i < f.GetCount(); ++i) {
    const TLineaVenta& l = f.GetLinea(i);
    const TArticulo& a = l.GetArticulo();
    std::string r = a.Datos().Articulo + " x" + std::to_string(static_cast<int>(l.Datos().Cantidad));
    // The cast drops const to reach the breakdowns through a const line; the function only reads
    // them. A null selection adds nothing to the text.
    if (const TDesglose* d = const_cast<TArticulo&>(a).GetDesgloses().GetSeleccionado()) {
      r += " desglose " + std::to_string(d->Datos().Desglose) + ":";
      for (int v = 0; v < d->Valores().GetCount(); ++v) r += " " + d->GetValorPropiedad(v).Datos().Valor;
    }
    for (int e = 0; e < a.Extras().GetCount(); ++e) r += " +" + a.GetExtra(e).GetArticulo()->Datos().Articulo;
    // The menu is looked at first and the kit only when there is none, so a line holding both
    // would show just its menu. For a kit only the number of components is given.
    if (const TMenuTPV* m = l.GetMenu()) {
      r += " menu";
      for (int g = 0; g < m->GetCountGrupos(); ++g) {
        const TGrupo& grupo = m->GetGrupo(g);
        r += " [" + grupo.Datos().Grupo;
        for (int p = 0; p < grupo.GetCount(); ++p) {
          const TArticulo& plato = grupo.GetArticulo(p);
          r += " " + plato.Datos().Articulo;
          for (int e = 0; e < plato.Extras().GetCount(); ++e) r += "+" + plato.GetExtra(e).GetArticulo()->Datos().Articulo;
        }
        r += "]";
      }
    } else if (const TKit* k = l.GetKit()) {
      r += " kit " + std::to_string(k->GetCountComponentes());
    }
    if (const TOfertaLinea* o = l.GetOferta()) r += " oferta " + std::to_string(o->NumeroOferta());
    // Shows the number of the cancelled line, not its position. After a load, "anula 0" means that
    // the link was found again.
    if (const TLineaVenta* anulada = l.GetLineaAnulada()) r += " anula " + std::to_string(anulada->Datos().NumLin);
    lineas.push_back(r);
  }
  return lineas;
}

TEST_F(FacturaTPVTest, EveryKindOfLineComesBackAsSavedAndAgainAfterARewrite) {
  auto f = Nueva(40);
  Linea(*f, "CAFE", 2, 1.3);
  LineaDesglose(*f);
  // The extra is placed by group and dish counted from 0: group 1, dish 0 is FILETE, so the
  // expected text has FILETE+QUESO and nothing on the dishes of the first group.
  LineaMenu(*f, {{"Primeros", {"SOPA", "ENSALADA"}}, {"Segundos", {"FILETE"}}}, {{1, 0, "QUESO", "Extra de queso", 0}});
  {
    TLineaVenta& l = Linea(*f, "COMBI", 1, 1.6);
    auto kit = std::make_unique<TCombinado>();
    kit->SetArticulo("COMBI");
    // The kit is loaded before it is handed over. An empty result stops the test here, since the
    // line would otherwise be saved with a kit of no components.
    ASSERT_GT(kit->Consultar(Query()), 0);
    l.SetKit(std::move(kit));
  }
  {
    TLineaVenta& l = Linea(*f, "HAMBURG", 1, 8);
    Extra(l.GetArticulo(), "BACON", "Extra de bacon");
    l.SetOferta(CargarOfertaLinea(1, 1, Query()));
  }
  {
    TLineaVenta& l = Linea(*f, "CAFE", -2, 1.3);
    l.Datos().TPV.Cambiar().LinAnulada = true;
    l.SetLineaAnulada(&f->GetLinea(0));
  }
  ASSERT_EQ(f->Insertar(Sql()), 1);
  const std::vector<std::string> esperado = {
      "CAFE x2",
      "CAMISETA x2 desglose 1: M ROJO",
      "MENU1 x1 menu [Primeros SOPA ENSALADA] [Segundos FILETE+QUESO]",
      "COMBI x1 kit 2",
      "HAMBURG x1 +BACON oferta 1",
      "CAFE x-2 anula 0",
  };
  auto leida = Nueva(40);
  ASSERT_EQ(leida->Consultar(Query()), 1);
  ASSERT_TRUE(leida->GetErrorLectura().empty()) << leida->GetErrorLectura();
  EXPECT_EQ(Resumen(*leida), esperado);

  ASSERT_EQ(leida->Modificar(Sql()), 1);
  // The count is still 2 after the rewrite, so the old property values were removed before the new
  // ones were written, not added to.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VAL_PROP_LINEAFACTURA" + Clave(40)), "2");
  // A third object reads the rewritten rows, so the comparison does not rest on what the rewriting
  // object still has in memory.
  auto otra = Nueva(40);
  ASSERT_EQ(otra->Consultar(Query()), 1);
  EXPECT_EQ(Resumen(*otra), esperado);
}

TEST_F(FacturaTPVTest, ADeleteLeavesNoSatelliteForTheNextInvoiceOfTheNumber) {
  auto f = Nueva(31);
  LineaDesglose(*f);
  Pago(*f, 1, "Efectivo", "", 24);
  ASSERT_EQ(f->Insertar(Sql()), 1);
  // The delete is made by the object that did the insert, and the tables of lines, property values
  // and payments must be emptied along with the header.
  ASSERT_EQ(f->Eliminar(Sql()), 1);
  for (const char* tabla : {"FACTURA", "LINEAFACTURA", "VAL_PROP_LINEAFACTURA", "FACTURA_FP"})
    EXPECT_EQ(Valor(std::string("SELECT COUNT(*) FROM ") + tabla + Clave(31)), "0") << tabla;

  auto siguiente = Nueva(0);
  // The first free number is 1, not 31, so the deleted number is put in by hand. If rows had been
  // left under 31, the new invoice would load them as its own.
  ASSERT_EQ(siguiente->NuevoNumero(Query()), 1);
  siguiente->Datos().Numero = 31;
  siguiente->Insertar(Sql());
  auto leida = Nueva(31);
  ASSERT_EQ(leida->Consultar(Query()), 1);
  EXPECT_EQ(leida->GetFormasPago()->GetCount(), 0);
  EXPECT_EQ(leida->GetCount(), 0);
}

// Each single-purpose write of a stored invoice is one UPDATE of its row by its
// key that sets its own columns; the validated and TicketBAI marks are written
// only on the row of the invoice's register.
TEST_F(FacturaTPVTest, EachSinglePurposeWriteSetsItsOwnColumnsOnTheInvoicesRow) {
  // Each case changes the object, runs one write and names the columns that write may set. The
  // flag after the columns tells whether the register takes part in the key. Amounts are read
  // multiplied by 100 as integers, so 12.5 is compared as 1250 and does not depend on how decimals
  // are printed.
  const std::vector<TEscrituraSuelta<TFacturaTPV>> casos = {
      {"validated", [](TFacturaTPV& f) { f.Datos().Validado = true; },
       [](TFacturaTPV& f) { return f.ActualizarValidado(Sql()); }, {"VALIDADO"}, true, "VALIDADO", "S"},
      {"TicketBAI", [](TFacturaTPV& f) { f.Datos().TicketBaiId = 77; },
       [](TFacturaTPV& f) { return f.GuardarTicketBai(Sql()); }, {"TICKETBAI_ID"}, true, "TICKETBAI_ID", "77"},
      {"cash", [](TFacturaTPV& f) { f.Datos().Contado = 12.5; },
       [](TFacturaTPV& f) { return f.GuardarContado(Sql()); }, {"CONTADO"}, false, "CAST(CONTADO * 100 AS INTEGER)",
       "1250"},
      {"change and remarks",
       [](TFacturaTPV& f) {
         f.Datos().Cambio = 2.5;
         f.Datos().Observaciones = "Sin hielo";
       },
       [](TFacturaTPV& f) { return f.GuardarCambio(Sql()); }, {"CAMBIO", "OBSERVACIONES"}, false,
       "CAST(CAMBIO * 100 AS INTEGER) || '/' || OBSERVACIONES", "250/Sin hielo"},
      {"sent by e-mail", [](TFacturaTPV& f) { f.Datos().EnviadoEmail = true; },
       [](TFacturaTPV& f) { return f.GuardarEnviadoEmail(Sql()); }, {"ENVIADO_EMAIL"}, false, "ENVIADO_EMAIL", "S"},
  };
  // The helper stores its rows through this function, which puts them on register 2 of series 1,
  // where the invoices under test belong.
  ComprobarEscriturasSueltas(casos, "FACTURA", "FACTURA_", [](int numero) {
    Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, TIPO_FACTURA, CAJA_) VALUES (1, " + std::to_string(numero) + ", 1, 2)");
  });
}

TEST_F(FacturaTPVTest, ADeleteGoesByTheRegisterAndLeavesTheFlags) {
  auto f = Nueva(34, kOtroCliente);  // DEBE 100, HABER 40 stored
  LineaDesglose(*f);
  Pago(*f, 1, "Efectivo", "", 4);
  f->Datos().Cuenta = 20;
  f->CrearVencimiento(20);
  ASSERT_EQ(f->Insertar(Sql()), 1);
  // Collects the row counts of the five tables and the customer's balance in one value, so that
  // "nothing changed" and "all gone" are each a single comparison.
  const auto restos = [&] {
    TFilas filas;
    for (const char* tabla : {"FACTURA", "LINEAFACTURA", "VAL_PROP_LINEAFACTURA", "FACTURA_FP", "VENCIMIENTOTPV"})
      filas.push_back({tabla, Valor(std::string("SELECT COUNT(*) FROM ") + tabla + Clave(34))});
    filas.push_back(Saldo(kOtroCliente)[0]);
    return filas;
  };
  // The due date of 20 has raised the debit from 100 to 120; after the delete it must be back at
  // 100.
  const TFilas guardada = {{"FACTURA", "1"},        {"LINEAFACTURA", "1"}, {"VAL_PROP_LINEAFACTURA", "2"},
                           {"FACTURA_FP", "1"},     {"VENCIMIENTOTPV", "1"}, {"120", "40", "80"}};
  ASSERT_EQ(restos(), guardada);

  // The same number and series held by another register's invoice object.
  auto otra = std::make_unique<TFacturaTPV>();
  EnCaja(*otra, 34, kOtraCaja, kOtroCliente);
  // The key matches but the register does not, so the answer is 0 rather than an exception, and
  // the satellites must be left too, not just the header.
  EXPECT_EQ(otra->Eliminar(Sql()), 0);
  EXPECT_EQ(restos(), guardada) << "nothing of the stored invoice went";

  auto propia = Nueva(34, kOtroCliente);
  // The invoice is loaded first, so after the delete the object still holds its data in memory and
  // can be saved again below.
  ASSERT_EQ(propia->Consultar(Query()), 1);
  propia->SetModificado(true);
  // A load leaves the flags, and so does the delete.
  EXPECT_EQ(Escribir(*propia, [&] { return propia->Eliminar(Sql()); }), (TTrasEscritura{1, true, true, 0}));
  EXPECT_EQ(restos(), (TFilas{{"FACTURA", "0"}, {"LINEAFACTURA", "0"}, {"VAL_PROP_LINEAFACTURA", "0"},
                              {"FACTURA_FP", "0"}, {"VENCIMIENTOTPV", "0"}, {"100", "40", "60"}}));

  // Guardar answers what it ran: an update that finds no row is 0 and writes nothing.
  propia->SetNuevo(false);
  EXPECT_EQ(propia->Guardar(Sql()), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAFACTURA" + Clave(34)), "0");
  propia->SetNuevo(true);
  EXPECT_EQ(propia->Guardar(Sql()), 1);
  EXPECT_FALSE(propia->GetNuevo());
  EXPECT_FALSE(propia->GetModificado());

  // A missing invoice loads nothing: its header, lines and flags stay, its
  // payments are read again (none).
  auto falta = Nueva(36);
  Linea(*falta, "CAFE", 1, 1.3);
  // This payment exists only in memory. The load replaces it with the stored ones, of which there
  // are none, while the line added above stays.
  Pago(*falta, 1, "Efectivo", "", 3);
  falta->Datos().ImporteTotal = 7;
  falta->SetModificado(true);
  EXPECT_EQ(falta->Consultar(Query()), 0);
  EXPECT_EQ(falta->Datos().ImporteTotal, 7);
  EXPECT_EQ(falta->GetCount(), 1);
  EXPECT_EQ(falta->GetFormasPago()->GetCount(), 0);
  EXPECT_TRUE(falta->GetNuevo());
  EXPECT_TRUE(falta->GetModificado());
}

TEST_F(FacturaTPVTest, ARewriteAndADeleteAreRefusedForASettledOrRemittedDueDate) {
  for (const char* caso : {"settled", "remitted"}) {
    SCOPED_TRACE(caso);
    auto f = Nueva(32, kOtroCliente);
    Linea(*f, "CAFE", 1, 1.3);
    f->Datos().Cuenta = 20;
    f->CrearVencimiento(20);
    ASSERT_EQ(f->Insertar(Sql()), 1);
    const std::string vencimiento = Valor("SELECT VENCIMIENTO_ FROM VENCIMIENTOTPV WHERE FACTURA_ = 32");
    // The settled case adds a second ledger movement that credits the full 20 of the due date; the
    // remitted case only sets the mark. Either one alone must block both operations.
    if (std::string(caso) == "settled")
      Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, HABER) VALUES (" + vencimiento +
           ", 2, 'C', 0, 20)");
    else
      Exec("UPDATE VENCIMIENTO SET REMESADO = 'S' WHERE VENCIMIENTO_ = " + vencimiento);
    // Balance and movements are read after the due date was changed, so they are the state that
    // the refused operations must leave as it is.
    const TFilas antes = Saldo(kOtroCliente);
    const TFilas movimientos = Filas("SELECT NUMERO, DEBE, HABER FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = " +
                                     vencimiento + " ORDER BY NUMERO");
    // The exception is caught by hand because its text is checked as well, with the series padded
    // to 4 digits and the number to 7. ADD_FAILURE covers the case where nothing is thrown.
    try {
      f->Modificar(Sql());
      ADD_FAILURE() << "the rewrite went on";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "No se puede modificar la factura 0001/0000032 ya que tiene vencimientos cobrados y/o "
                             "remesados");
    }
    EXPECT_EQ(Filas("SELECT NUMERO, DEBE, HABER FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = " + vencimiento +
                    " ORDER BY NUMERO"),
              movimientos);
    // A refused delete answers 0, while a refused rewrite throws. There is no rollback between the
    // two, so the counts of 1 below also show that the rewrite stopped before removing anything.
    EXPECT_EQ(f->Eliminar(Sql()), 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM FACTURA" + Clave(32)), "1");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAFACTURA" + Clave(32)), "1");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE FACTURA_ = 32"), "1");
    EXPECT_EQ(Saldo(kOtroCliente), antes);
    // Both cases use number 32, so the first must be undone before the second inserts it.
    Deshacer();
  }
}

TEST_F(FacturaTPVTest, APaymentFailingAfterTheLinesReachesTheCallerAndTheRollbackLeavesNothing) {
  // Older data: a payment row already under the invoice's key.
  Exec("INSERT INTO FACTURA_FP (SERIE_, FACTURA_, NUMERO, FORMAPAGO_, IMPORTE) VALUES (1, 50, 0, 1, 3)");
  // The payment row is committed so that the later rollback removes only what the insert wrote and
  // not the row that makes it fail.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  auto f = Nueva(50, kOtroCliente);
  LineaDesglose(*f);
  f->CrearVencimiento(24);
  Pago(*f, 1, "Efectivo", "", 24);
  // A new invoice numbers its payments from 0, the number the old row already has, so the insert
  // fails on the payment. The error must come out to the caller, who has to roll back the rest.
  EXPECT_THROW(f->Insertar(Sql()), EIBError);
  Deshacer();
  for (const char* tabla : {"FACTURA", "LINEAFACTURA", "VAL_PROP_LINEAFACTURA"})
    EXPECT_EQ(Valor(std::string("SELECT COUNT(*) FROM ") + tabla + Clave(50)), "0") << tabla;
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENCIMIENTOTPV WHERE FACTURA_ = 50"), "0");
  // The due date of 24 is not left on the customer either: the balance is the one stored before.
  EXPECT_EQ(Saldo(kOtroCliente), (TFilas{{"100", "40", "60"}}));
  // The old row was committed, so no rollback can remove it; it is deleted and committed here to
  // keep it out of later tests.
  Exec("DELETE FROM FACTURA_FP" + Clave(50));
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

TEST_F(FacturaTPVTest, TwoWritersAtOnceGetOneStoredAndOneCleanFailure) {
  // A second connection cannot see uncommitted rows, so what this transaction holds is committed
  // before the two writers start.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  {
    SCOPED_TRACE("one number");
    TOtraConexion otra(*db_);
    auto uno = Nueva(0);
    auto dos = Nueva(0);
    ASSERT_EQ(uno->NuevoNumero(Query()), 1);
    // Both writers are given 1, because a number is not reserved until its row is stored. The key
    // of the table decides which of them keeps it.
    ASSERT_EQ(dos->NuevoNumero(otra.query), 1);
    EXPECT_EQ(uno->Insertar(Sql()), 1);
    EXPECT_THROW(dos->Insertar(otra.sql), EIBError) << "the second insert fails at once on the key";
    // The second connection is rolled back before the first, so its failed transaction is closed
    // before the fixture's changes are undone.
    otra.transaccion.Rollback();
    Deshacer();
  }
  {
    SCOPED_TRACE("one customer's debit");
    TOtraConexion otra(*db_);
    auto uno = Nueva(60, kOtroCliente);
    // The numbers differ, 60 and 61, so the invoice key cannot clash; what the two inserts share
    // is the customer's row.
    auto dos = Nueva(61, kOtroCliente);
    uno->CrearVencimiento(10);
    dos->CrearVencimiento(5);
    uno->Insertar(Sql());
    EXPECT_THROW(dos->Insertar(otra.sql), EIBError) << "the second charge fails cleanly";
    otra.transaccion.Rollback();
    // Only the first charge counts, 100 + 10 = 110; nothing of the second writer's 5 is left.
    EXPECT_EQ(Saldo(kOtroCliente), (TFilas{{"110", "40", "70"}}));
    Deshacer();
  }
}

TEST_F(FacturaTPVTest, RebatesGoToTheTicketLineAnInvoiceLineCameFrom) {
  Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL) VALUES (9, 'Cafés', "
       "701, '2024-01-01', '2024-12-31', 'CAFE', 1)");
  Exec("INSERT INTO LINEAVENTA (TICKET_, SERIE_, CAJA_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (8, 1, 2, 0, 'CAFE', 2)");
  auto f = Nueva(34);
  // This reference is used after another line has been added, so the invoice must keep its lines
  // at fixed addresses.
  TLineaVenta& deTicket = Linea(*f, "CAFE", 2, 1.3);
  // These three fields tie the invoice line to ticket 8 of series 1. The other line has none of
  // them and is the one with no ticket row to update.
  deTicket.Datos().TPV.Cambiar().SerieTicket = 1;
  deTicket.Datos().TPV.Cambiar().NumTicket = 8;
  deTicket.Datos().TPV.Cambiar().RefTicket = true;
  TLineaVenta& propia = Linea(*f, "CAFE", 1, 1.3);
  // The invoice is never inserted in this test, so the line numbers are given by hand; 0 is also
  // the number of the stored ticket line.
  f->GetLinea(0).Datos().NumLin = 0;
  propia.Datos().NumLin = 1;
  f->ActualizarStock(Sql());
  EXPECT_EQ(deTicket.Datos().TPV->RapelCodigo, 9);
  EXPECT_EQ(propia.Datos().TPV->RapelCodigo, 9) << "in memory too without a ticket";
  EXPECT_EQ(Valor("SELECT RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 8"), "9");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEAVENTA WHERE RAPEL_CODIGO = 9"), "1") << "no other row changed";
  // Undoing the stock also takes the rebate back, setting the code to 0 in memory and in the
  // ticket's row.
  f->DeshacerStock(Sql());
  EXPECT_EQ(deTicket.Datos().TPV->RapelCodigo, 0);
  EXPECT_EQ(Valor("SELECT RAPEL_CODIGO FROM LINEAVENTA WHERE TICKET_ = 8"), "0");
}

TEST_F(FacturaTPVTest, StockOutAndBackAreExactOpposites) {
  auto f = Nueva(33);
  // The factor multiplies the quantity: 3 units with factor 2 take 6 from the stock, 100 to 94,
  // and the undo returns the same 6.
  Linea(*f, "CAFE", 3, 1.3).GetArticulo().Datos().Factor = 2;
  Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAFE', 'T1', 100)");
  const auto stock = [] { return Valor("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = 'T1' AND ARTICULO_ = 'CAFE'"); };
  f->ActualizarStock(Sql());
  EXPECT_EQ(stock(), "94");
  f->DeshacerStock(Sql());
  EXPECT_EQ(stock(), "100");
}

}  // namespace

namespace {

// A company whose FACTURA lacks CAMBIO: its point-of-sale rows cannot be read whole.
TEST(FacturaTPVLecturaParcialTest, AHalfReadInvoiceIsServedButNeverWritten) {
  TCompanyTestDatabase db("factura_tpv_sin_cambio", false);
  db.Exec("ALTER TABLE FACTURA DROP CAMBIO");
  // The change of table is committed and a new transaction started before any row is stored, so
  // the statements that follow work with the table without the column.
  db.Transaction().Commit();
  db.Transaction().StartTransaction();
  for (const std::string& fila : FilasBase()) db.Exec(fila);
  db.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, CAJA_, CLIENTE_, IMPORTETOTAL, TIPO_FACTURA) VALUES "
          "(1, 5, 2, 701, 9, 1)");
  db.Exec("INSERT INTO LINEAFACTURA (FACTURA_, SERIE_, CAJA_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (5, 1, 2, 0, 'CAFE', 1)");
  db.Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAFE', 'T1', 100)");
  db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (1, 'Efectivo')");
  db.Exec("INSERT INTO FACTURA_FP (SERIE_, FACTURA_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, IMPORTE) VALUES (1, 5, 0, 1, "
          "'Efectivo', 9)");
  db.Transaction().Commit();
  db.Transaction().StartTransaction();

  TFacturaTPV f;
  // The key is filled in by hand: number, register and series are what the load needs to find the
  // row.
  f.Datos().Numero = 5;
  f.GetTurno().GetCaja().Datos().Caja = kCaja;
  f.GetTurno().GetCaja().GetSerie().Datos().Serie = kSerie;
  // The answer is 1 because the header was found, although reading it failed. A caller has to look
  // at GetErrorLectura to know that the object is incomplete.
  EXPECT_EQ(f.Consultar(db.Query()), 1);
  EXPECT_NE(f.GetErrorLectura().find("CAMBIO"), std::string::npos) << f.GetErrorLectura();
  EXPECT_EQ(f.Datos().ImporteTotal, 9) << "read up to the failing column";
  // One line is stored, so a count of 0 here shows that the object does not match the database.
  // Writing it back would lose that line.
  EXPECT_EQ(f.GetCount(), 0) << "the load stopped before the lines";
  EXPECT_EQ(f.GetFormasPago()->GetCount(), 1) << "the payments are read by the key";
  // A search from the end limited to position 0 is a test for a prefix: the message must begin
  // with series and number, here 1/5.
  EXPECT_EQ(f.GetErrorLectura().rfind("Factura TPV 1/5: ", 0), 0u) << f.GetErrorLectura();

  // After a partial read, the rewrite, the delete and both stock movements throw. The counts and
  // the stock of 100 read below show that none of them wrote before throwing.
  EXPECT_THROW(f.Modificar(db.Sql()), std::runtime_error);
  EXPECT_THROW(f.Eliminar(db.Sql()), std::runtime_error);
  EXPECT_THROW(f.ActualizarStock(db.Sql()), std::runtime_error);
  EXPECT_THROW(f.DeshacerStock(db.Sql()), std::runtime_error);
  EXPECT_EQ(db.Fila("SELECT COUNT(*) FROM FACTURA WHERE FACTURA_ = 5"), "1");
  EXPECT_EQ(db.Fila("SELECT COUNT(*) FROM LINEAFACTURA WHERE FACTURA_ = 5"), "1");
  EXPECT_EQ(db.Fila("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAFE'"), "100");
  db.Transaction().Rollback();
}

}  // namespace
