// The party ledgers and their loaders over one customer's receivables (invoice
// instalments collected and open, an invoice corrected twice, advances partly and
// fully used, point-of-sale instalments of an invoice and of a ticket) and one
// supplier's payables.
#include "business/ledger/cartera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/invoices/factura_tpv.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/pos/ticket.h"
#include "business/ledger/anticipos.h"
#include "business/documents/caja.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/ledger/vencimientos_factura.h"
#include "tests/business/ledger/cartera_filas.h"

namespace {

// Loads fixture rows through a customer's or supplier's ledger and compares the outcome as text.
// Describir turns a loaded movement into one line, using Clave and ClaveTPV for the documents it
// reaches, and Lista does so for a whole ledger, so a single comparison covers order, content and
// links between objects. CarteraTest inserts the sales rows before each test, while the supplier
// test adds its own. The loaders return a count that can be smaller than the number of movements
// the ledger ends up holding, so the tests check both.
std::string Clave(const TDocumento& d) {
  return std::to_string(d.GetSerie().Datos().Serie) + "/" + std::to_string(d.Datos().Numero);
}

// Series and till are reached through the document's shift, giving till:series/number, such as
// 2:41/8 for invoice 8 of series 41 on till 2.
std::string ClaveTPV(TDocumentoVenta& d) {
  return std::to_string(d.GetTurno().GetCaja().Datos().Caja) + ":" +
         std::to_string(d.GetTurno().GetCaja().GetSerie().Datos().Serie) + "/" + std::to_string(d.Datos().Numero);
}

// "due date/number kind mark document": what a loaded row holds.
std::string Describir(const TMovimientoCartera& m) {
  // The movement must have a due date, since the pointer is dereferenced without a test.
  const TVencimiento& v = *m.GetVencimiento();
  std::string d = std::to_string(v.GetVencimiento()) + "/" + std::to_string(m.Datos().Numero) + " " + v.GetTipo();
  // The dynamic type decides which links are printed, so a loader that built the wrong class for a
  // row would show up as a different line.
  if (const auto* c = dynamic_cast<const TVencimientoCobro*>(&v)) {
    // A null character is shown as the digit 0; appended as it is, it would be invisible in a
    // failure message.
    d += std::string(" ") + (c->GetCobrado() == '\0' ? '0' : c->GetCobrado());
    if (const TFacturaSalidaAlmacen* f = c->GetFactura()) {
      // The corrective type is a kind of TFacturaSalidaAlmacen, so it is tried before the general
      // case; otherwise it would print as F and lose the invoice it corrects.
      if (const auto* r = dynamic_cast<const TFacturaSalidaRectificativa*>(f))
        d += " R" + Clave(*r) + (r->GetRectificada() ? " corrects " + Clave(*r->GetRectificada()) : "");
      else
        d += " F" + Clave(*f) + (f->GetRectificativa() ? " corrected by " + Clave(*f->GetRectificativa()) : "");
    }
  } else if (const auto* a = dynamic_cast<const TVtoAnticipoCobro*>(&v)) {
    // The document type precedes the key, because series and number alone do not tell an order
    // from a note: type 9, series 1, number 5 prints as D9:1/5.
    if (const TSalidaAlmacen* s = a->GetDocumento()) d += " D" + std::to_string(s->Datos().Tipo) + ":" + Clave(*s);
  } else if (const auto* t = dynamic_cast<const TVencimientoTPV*>(&v)) {
    if (t->GetFactura()) d += " FT" + ClaveTPV(*t->GetFactura());
    if (t->GetTicket()) d += " T" + ClaveTPV(*t->GetTicket());
  } else if (const auto* p = dynamic_cast<const TVencimientoPago*>(&v)) {
    d += std::string(" ") + p->GetPagado();
    if (p->GetFactura()) d += " F" + Clave(*p->GetFactura()) + " " + p->GetFactura()->GetProveedor().Datos().Proveedor;
  } else if (const auto* b = dynamic_cast<const TVtoAnticipoPago*>(&v)) {
    if (b->GetDocumento()) d += " E" + Clave(*b->GetDocumento()) + " " + b->GetProveedor().Datos().Nombre;
  }
  return d;
}

// Keeps the ledger's own order, which makes the comparisons sensitive to sorting.
std::vector<std::string> Lista(const TCartera& c) {
  std::vector<std::string> filas;
  for (int i = 0; i < c.GetCount(); ++i) filas.push_back(Describir(c.GetMovimiento(i)));
  return filas;
}

class CarteraTest : public TCarteraTest {
 protected:
  void SetUp() override {
    TCarteraTest::SetUp();
    Terceros();
    Serie(40, false);
    Serie(50, true);
    Factura(40, 12);
    Factura(40, 13);
    // Number 3 goes in before number 2, yet the tests expect 40/12 to be linked to 50/2, so the
    // link cannot simply follow the order of insertion.
    Factura(50, 3, 40, 12);  // two corrective invoices of 40/12
    Factura(50, 2, 40, 12);
    Cobro(1, 100, 40, 12, "S");
    // This receipt settles the charge of 100 that Cobro has just written. Its subtype F and
    // concept 1 are read back in the first test.
    Movimiento(1, 2, 'C', 0, 100, "F", 0, 1);
    Cobro(2, 50, 40, 13);
    // A negative charge stays in the debit column and lowers that total instead of raising the
    // credit.
    Cobro(3, -20, 50, 2);
    Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA) VALUES (9, 1, 5, 9001, "
         "'2026-01-20')");
    Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA) VALUES (10, 1, 6, 9001, "
         "'2026-01-21')");
    // The receipt of 300 with 100 applied still has 200 left, while the next one, 80 of 80, has
    // nothing left. The loader's filter separates the two.
    Anticipo(4, 300, 9, 1, 5, 100);  // partly used
    Anticipo(5, 80, 10, 1, 6, 80);   // fully used
    // Till 2 is given here so that the instalment below can name the same till, series and number.
    Factura(41, 8, 0, 0, 2);
    CobroTPV(6, 20, 2, 41, 8, 0);
    Movimiento(6, 2, 'C', 0, 20, "T");
    CobroTPV(7, 30, 2, 41, 0, 15);
    // Another customer's instalment.
    Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (9002, 'Otro')");
    Vencimiento(8, 'C', 5);
    // Leaves series, invoice and collected mark out of the insert, so this row has no document to
    // print.
    Exec("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, NUMERO) VALUES (8, 9002, 1)");
    Movimiento(8, 1, 'C', 5, 0);
  }
};

TEST_F(CarteraTest, ACustomersLedgerHoldsEachMovementOnceAndLeavesAdvancesOutOfItsTotals) {
  TCliente cliente;
  cliente.Datos().Cliente = kCliente;
  TCarteraCobros& cartera = cliente.GetCartera();
  EXPECT_EQ(cartera.TotalDebe(), 0) << "never loaded";

  // The 4 counts the invoice movements 1/1, 1/2, 2/1 and 3/1, though the same call also brings in
  // the advances and point-of-sale rows, nine in total.
  EXPECT_EQ(cartera.CargarMovimientosFacturas(Query(), false), 4);
  EXPECT_EQ(Lista(cartera), (std::vector<std::string>{
                                "1/1 C S F40/12 corrected by 50/2",
                                "1/2 C S F40/12 corrected by 50/2",
                                "2/1 C N F40/13",
                                "3/1 C N R50/2 corrects 40/12",
                                "4/2 A D9:1/5",  // the charge of an advance never enters
                                "5/2 A D10:1/6",
                                "6/1 T FT2:41/8",
                                "6/2 T FT2:41/8",
                                "7/1 T T2:41/15",
                            }));
  // Debit is 100 + 50 - 20 + 20 + 30 = 180 and credit is 100 + 20 = 120. The advance receipts of
  // 300 and 80 are in the list but in neither sum.
  EXPECT_EQ(cartera.TotalDebe(), 180);
  EXPECT_EQ(cartera.TotalHaber(), 120);

  const TMovimientoCartera& cobro = cartera.GetMovimiento(1);
  EXPECT_EQ(cobro.Datos().SubTipo, 'F');
  EXPECT_EQ(cobro.GetConcepto().GetConcepto(), 1);
  const auto& plazo = dynamic_cast<const TVencimientoCobro&>(*cobro.GetVencimiento());
  EXPECT_EQ(plazo.Datos().Numero, 1) << "the instalment's own number";
  EXPECT_EQ(plazo.Datos().Importe, 100);
  EXPECT_EQ(plazo.Datos().TipoPago, "CH");
  // Dates are days counted from 30 December 1899, with the time as a fraction: 46063 is 10
  // February 2026 and 0.375 is 09:00. Reading the closing column would give 18:30 instead.
  EXPECT_EQ(plazo.GetFactura()->Datos().FechaCierre, 46063.375) << "the invoice's opening time";
  const auto& anticipo = dynamic_cast<const TVtoAnticipoCobro&>(*cartera.GetMovimiento(4).GetVencimiento());
  EXPECT_EQ(anticipo.GetDocumento()->Datos().Fecha, 46042);
  EXPECT_EQ(cartera.GetMovimiento(4).Datos().Usado, 100);

  // Only uncollected: the collected instalment's movements go, nothing else.
  EXPECT_EQ(cartera.CargarMovimientosFacturas(Query(), true), 2);
  // Nine less the two movements of due date 1. The call replaces the earlier contents, since
  // appending would give more than nine, and the fully used advance 5/2 stays in.
  EXPECT_EQ(cartera.GetCount(), 7);
  EXPECT_EQ(Describir(cartera.GetMovimiento(0)), "2/1 C N F40/13");

  // Clearing the customer must also empty the ledger it owns, and the reference taken earlier
  // still points to it.
  cliente.Limpiar();
  EXPECT_EQ(cartera.GetCount(), 0);
  EXPECT_FALSE(cartera.GetNuevo());
}

TEST_F(CarteraTest, TheAdvanceAndPointOfSaleLoadersAppendAndFilter) {
  TCliente cliente;
  cliente.Datos().Cliente = kCliente;
  TCarteraCobros& cartera = cliente.GetCartera();
  // With true, the fully used advance 5 is left out and 4/2 remains.
  EXPECT_EQ(cartera.CargarMovimientosAnticipos(Query(), true), 1);
  // Adds to what the advance loader left, so the order of the two calls is the order of the list
  // below.
  EXPECT_EQ(cartera.CargarMovimientosTPV(Query()), 3);
  EXPECT_EQ(Lista(cartera), (std::vector<std::string>{"4/2 A D9:1/5", "6/1 T FT2:41/8", "6/2 T FT2:41/8",
                                                      "7/1 T T2:41/15"}));
  // The receipt of 20 at the point of sale counts; the 300 of the advance does not.
  EXPECT_EQ(cartera.TotalHaber(), 20);
}

TEST_F(CarteraTest, ALedgerWithoutOwnerLoadsEveryCustomer) {
  TCarteraCobros cartera;
  // Due date 8 belongs to the other customer, so it can appear here just because this ledger
  // filters by no owner.
  Exec("UPDATE VENCIMIENTOCOBRO SET COBRADO = NULL WHERE VENCIMIENTO_ = 8");
  cartera.CargarMovimientosFacturas(Query(), false);
  EXPECT_EQ(cartera.GetCount(), 10);
  EXPECT_EQ(Describir(cartera.GetMovimiento(4)), "8/1 C 0") << "a NULL mark is no letter";
  // Leaves 2/1 and 3/1: 1 is collected, and 8 carries NULL, which does not compare equal to 'N'.
  EXPECT_EQ(cartera.CargarMovimientosFacturas(Query(), true), 2) << "a NULL mark is not 'N'";
}

TEST_F(CarteraTest, ASuppliersLedgerSkipsMovementsOfTheWrongKind) {
  Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_, FECHA) VALUES (60, 4, 'P901', '2026-02-01')");
  Vencimiento(20, 'P', 70);
  Exec("INSERT INTO VENCIMIENTOPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, FACTURA_, NUMERO, PAGADO) VALUES "
       "(20, 'P901', 60, 4, 1, 'N')");
  Movimiento(20, 1, 'P', 0, 70);
  Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, FECHA) VALUES (10, 1, 3, 'P901', "
       "'2026-01-15')");
  // Both advances name type 10, series 1, but 21 points to entry 3, inserted above, and 22 to
  // entry 99, for which this test inserts no row. The expected list has the first and not the
  // second.
  for (int vto : {21, 22}) {
    Vencimiento(vto, 'B', 40);
    Exec("INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) VALUES (" +
         std::to_string(vto) + ", 'P901', 1, " + (vto == 21 ? "3" : "99") + ", 10, 1)");
    // The sides are reversed from a customer's advance: the supplier's charge is a credit, and the
    // payment in the next line is a debit. It is the payment, 21/2, that the ledger is expected to
    // hold.
    Movimiento(vto, 1, 'P', 0, 40, "A");
    Movimiento(vto, 2, 'P', 40, 0, "A");
  }
  Movimiento(21, 3, 'C', 1, 0, "A");  // not a supplier movement

  TProveedor proveedor;
  proveedor.Datos().Proveedor = kProveedor;
  TCarteraPagos& cartera = proveedor.GetCartera();
  // Counts the one invoice movement, although the list then holds two because the advance came in
  // with the same call.
  EXPECT_EQ(cartera.CargarMovimientosFacturas(Query(), true), 1);
  EXPECT_EQ(Lista(cartera),
            (std::vector<std::string>{"20/1 P N F60/4 P901", "21/2 B E1/3 Proveedor cartera"}));
  EXPECT_EQ(cartera.TotalHaber(), 70);
  // The payment of 40 is listed but stays out of the debit, as with customer advances.
  EXPECT_EQ(cartera.TotalDebe(), 0);
}

}  // namespace
