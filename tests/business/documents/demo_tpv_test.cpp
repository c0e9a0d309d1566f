// The point-of-sale demo rows (erp/sql/demo_tpv.sql) read back through the classes
// that hold them.
#include <gtest/gtest.h>

#include <memory>

#include "business/catalogue/desglose.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/menu_tpv.h"
#include "business/catalogue/pack.h"
#include "business/documents/localizador.h"
#include "business/documents/turno.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/pos/movimiento_caja.h"
#include "business/pricing/oferta.h"
#include "business/parties/cliente.h"
#include "business/documents/ticket_bai.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/pos/ticket.h"
#include "business/pos/vale.h"
#include "business/documents/conjunto_importes_fp.h"
#include "business/invoices/factura_tpv.h"
#include "business/lines/linea_venta.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "tests/business/empresa_test.h"

namespace {

// Point-of-sale rows are loaded once for the suite by a single script, with no separate filling of
// the catalogue. The tests read them both as plain rows and through the classes.
class DemoTPVTest : public TEmpresaTest {
 protected:
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    // The script gets the database and not this transaction, so the transaction is committed
    // first.
    db_->Transaction().Commit();
    RunSqlScript(db_->Database(), CompanyPosDemoScript());
  }
};

TEST_F(DemoTPVTest, TheDemoSalesHoldTheirRows) {
  // Seven rows are stored for the ticket: two extras, two parts of a menu and three others.
  // Loading the same ticket through TTicket gives those three as its lines.
  EXPECT_EQ(Filas("SELECT COUNT(*), SUM(ESEXTRA), SUM(IIF(PARTEDEMENU = 'S', 1, 0)) FROM LINEAVENTA WHERE TICKET_ = "
                  "5001"),
            (TFilas{{"7", "2", "2"}}));
  EXPECT_EQ(Filas("SELECT CODMON_, COUNT(*) FROM LINEACOMANDA WHERE IDCOMANDA = 5007 GROUP BY CODMON_"),
            (TFilas{{"CALIENTE", "3"}, {"POSTRES", "3"}}));
  // The join pairs each extra with the ordinary line of the same IDLIN_COMANDA and CODMON_. An
  // extra without such a line would drop out and the count would fall below 2.
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM LINEACOMANDA E JOIN LINEACOMANDA R ON R.IDLIN_COMANDA = E.IDLIN_COMANDA AND "
                  "R.ESEXTRA = 0 AND R.CODMON_ = E.CODMON_ WHERE E.ESEXTRA = 1"),
            (TFilas{{"2"}}));
  EXPECT_EQ(Filas("SELECT SERIE_TICKET, NUM_TICKET FROM LINEAFACTURA WHERE FACTURA_ = 5015"), (TFilas{{"1", "5001"}}));
  EXPECT_EQ(Filas("SELECT OBSERVACIONES FROM CLIBONO WHERE TICKET_ = 5001"), (TFilas{{"Ticket 1/5001"}}));
}

TEST_F(DemoTPVTest, TheDemoPointOfSaleInvoiceLoadsWithItsLinesAndPayments) {
  // An invoice is found by its number together with the register and the register's series, so the
  // three are set before the read.
  TFacturaTPV f;
  f.Datos().Numero = 5016;
  f.GetTurno().GetCaja().Datos().Caja = 9;
  f.GetTurno().GetCaja().GetSerie().Datos().Serie = 1;
  ASSERT_EQ(f.Consultar(Query()), 1);
  ASSERT_TRUE(f.GetErrorLectura().empty()) << f.GetErrorLectura();
  ASSERT_EQ(f.GetCount(), 4);
  // An ASSERT, because the next lines dereference the menu.
  ASSERT_NE(f.GetLinea(0).GetMenu(), nullptr);
  EXPECT_EQ(f.GetLinea(0).GetMenu()->GetCountGrupos(), 2);
  // Extras hang from the article chosen inside a menu group, not from the invoice line.
  EXPECT_EQ(f.GetLinea(0).GetMenu()->GetGrupo(1).GetArticulo(0).Extras().GetCount(), 1);
  ASSERT_NE(f.GetLinea(1).GetKit(), nullptr);
  EXPECT_NE(f.GetLinea(1).GetOferta(), nullptr);
  // The addresses are compared: the voiding line points at the very line object held at index 2,
  // not at a copy of it.
  EXPECT_EQ(f.GetLinea(3).GetLineaAnulada(), &f.GetLinea(2));
  EXPECT_EQ(f.GetFormasPago()->GetCount(), 2);
  EXPECT_DOUBLE_EQ(f.GetFormasPago()->GetTotal(), 13.1);
  EXPECT_EQ(f.GetLocalizador().Datos().Localizador, "M02");
}

TEST_F(DemoTPVTest, TheDemoMenusPlacesAndTicketBaiRecordsLoad) {
  TMenuTPV dia;
  dia.SetArticulo("TPVMENU1");
  // The answer is not the number of groups: it is 5 here with three groups. For the second menu
  // both happen to be 2.
  EXPECT_EQ(dia.Consultar(Query()), 5);
  ASSERT_EQ(dia.GetCountGrupos(), 3);
  EXPECT_EQ(dia.GetGrupo(2).Datos().Grupo, "Postres");

  TMenuTPV infantil;
  infantil.SetArticulo("TPVMENU2");
  EXPECT_EQ(infantil.Consultar(Query()), 2) << "the dropped croquettes are left out";
  ASSERT_EQ(infantil.GetCountGrupos(), 2);
  EXPECT_EQ(infantil.GetGrupo(0).GetArticulo(0).Datos().Articulo, "TPVSOPA");
  // This article is loaded with one of its breakdowns already selected, which the next check
  // requires.
  const TArticulo& zumo = infantil.GetGrupo(1).GetArticulo(0);
  ASSERT_NE(zumo.GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(zumo.Datos().Nombre, "Zumo NAR");

  TLocalizador mesa;
  mesa.Datos().Tipo = "MESA";
  // The new code depends on the kind of place: MESA numbers with M and BARRA with B, each with its
  // own sequence.
  EXPECT_EQ(mesa.NuevoCodigo(Query()).AsString(), "M06");
  mesa.Datos().Tipo = "BARRA";
  EXPECT_EQ(mesa.NuevoCodigo(Query()).AsString(), "B03");
  TSalon salon;
  TLocalizador terraza;
  // The place is given a room object from outside and Consultar fills it, which is why the room's
  // name can be read although the room is not loaded here by itself.
  terraza.SetSalon(&salon);
  terraza.Datos().Localizador = "M04";
  EXPECT_EQ(terraza.Consultar(Query()), 1);
  EXPECT_EQ(salon.Datos().Nombre, "Terraza");

  for (const auto& [tipo, numero, conQr] : {std::tuple{"TI", 5001, true}, std::tuple{"FT", 5015, false}}) {
    TTicketBai t;
    t.Datos().TipoDoc = tipo;
    t.Datos().Serie = 1;
    t.Datos().Numero = numero;
    // The record is looked up by the type, series and number of its document, not by its own
    // identifier.
    EXPECT_EQ(t.ConsultarPorDocumento(Query()), 1) << tipo;
    // A record without a QR answers null, as the one of invoice 5015 does.
    EXPECT_EQ(t.GetQr() != nullptr, conQr) << tipo;
  }
  EXPECT_EQ(Filas("SELECT T.NUMERO_ FROM FACTURA F JOIN TICKETBAI T ON T.TICKETBAI_ID = F.TICKETBAI_ID WHERE "
                  "F.FACTURA_ = 5015"),
            (TFilas{{"5015"}}));
}

TEST_F(DemoTPVTest, TheDemoTicketsLoadWithTheirLinesPaymentsDueDateAndRecord) {
  // Builds a ticket with its key and does not load it, because the tickets below are read in three
  // ways: paid, parked and reserved.
  const auto ticket = [](std::int32_t numero, std::int32_t caja) {
    auto t = std::make_unique<TTicket>();
    t->Datos().Numero = numero;
    t->GetTurno().GetCaja().Datos().Caja = caja;
    t->GetTurno().GetCaja().GetSerie().Datos().Serie = 1;
    return t;
  };
  auto pagado = ticket(5001, 9);
  ASSERT_EQ(pagado->Consultar(Query()), 1);
  EXPECT_EQ(pagado->GetErrorLectura(), "");
  ASSERT_EQ(pagado->GetCount(), 3) << "the set menu, the coffee and the voucher";
  EXPECT_NE(pagado->GetLinea(0).GetMenu(), nullptr);
  EXPECT_EQ(pagado->GetFormasPago()->GetCount(), 2);
  EXPECT_DOUBLE_EQ(pagado->GetFormasPago()->GetTotal(), 27.6);
  ASSERT_NE(pagado->GetTicketBai(), nullptr);
  EXPECT_EQ(pagado->GetTicketBai()->Datos().Numero, 5001);
  EXPECT_EQ(pagado->GetLocalizador().Datos().Localizador, "M01");

  auto aCuenta = ticket(5002, 10);
  ASSERT_EQ(aCuenta->Consultar(Query()), 1);
  ASSERT_EQ(aCuenta->GetCount(), 4);
  // The line's article brings a single breakdown, the one that was sold, and it is marked as
  // selected.
  const TConjuntoDesgloses& zumo = aCuenta->GetLinea(0).GetArticulo().GetDesgloses();
  ASSERT_EQ(zumo.GetCount(), 1);
  EXPECT_TRUE(zumo.GetItem(0).Datos().Seleccionado);
  // GetKit returns a base pointer, so the cast is what tells a mixed drink from a pack.
  EXPECT_NE(dynamic_cast<TCombinado*>(aCuenta->GetLinea(1).GetKit()), nullptr);
  EXPECT_NE(dynamic_cast<TPack*>(aCuenta->GetLinea(2).GetKit()), nullptr);
  ASSERT_NE(aCuenta->GetVencimientoTPV(), nullptr);
  EXPECT_DOUBLE_EQ(aCuenta->GetVencimientoTPV()->Datos().Importe, 8.24);
  // The text is made from the key, padded with zeros: register 10 as 010, series 1 as 0001 and
  // ticket 5002 as 0005002.
  EXPECT_EQ(aCuenta->GetVencimientoTPV()->Datos().Concepto, "Vto. Ticket: 010/0001/0005002");

  auto mesa = ticket(5007, 9);
  // A parked ticket has its own load. The 5 it answers is not its number of lines, which is 2.
  EXPECT_EQ(mesa->ConsultarAparcado(Query()), 5);
  EXPECT_TRUE(mesa->GetAparcado());
  EXPECT_EQ(mesa->GetCount(), 2) << "the set menu and the coffee with its extra";
  EXPECT_EQ(mesa->GetLocalizador().Datos().Localizador, "M02");
  EXPECT_EQ(mesa->GetCliente().Datos().Cliente, 1);

  // No register is known beforehand, so 0 is passed. The load finds the reserved ticket by its
  // number and fills in register 10.
  auto reservado = ticket(1, 0);
  ASSERT_EQ(reservado->ConsultarReservado(Query()), 1);
  EXPECT_EQ(reservado->GetErrorLectura(), "");
  EXPECT_EQ(reservado->GetTurno().GetCaja().Datos().Caja, 10);
  ASSERT_EQ(reservado->GetCount(), 2);
  EXPECT_EQ(reservado->Datos().Referencia, "Recoger a las 19:00");

  TVale vale;
  vale.Datos().Vale = 2;
  ASSERT_EQ(vale.Consultar(Query()), 1);
  EXPECT_EQ(vale.GetCaja().Datos().Caja, 10);
  EXPECT_NE(vale.Datos().FechaCancelacion, 0) << "already cancelled";
}

TEST_F(DemoTPVTest, TheDemoCashMovementsAndPointOfSaleOffersLoad) {
  TTurno turno;
  turno.SetTurno(2);
  turno.GetCaja().Datos().Caja = 10;
  turno.GetCaja().GetSerie().Datos().Serie = 1;
  // The movement is built over the movements of the shift, where the shift, register and series
  // come from. Its own code, 2, is all that is left to set.
  TMovimientoCaja cobro(&turno.GetMovimientos());
  cobro.SetCodigo(TVariant(2));
  ASSERT_EQ(cobro.Consultar(Query()), 1);
  EXPECT_EQ(cobro.GetConcepto().Datos().DescripcionConcepto, "Cobro de cliente");
  ASSERT_NE(cobro.GetCliente(), nullptr);
  EXPECT_EQ(cobro.GetCliente()->Datos().Cliente, 1);
  EXPECT_DOUBLE_EQ(cobro.GetFormasPago().GetTotal(), 3.24);
  ASSERT_EQ(cobro.GetMovimientosCartera().size(), 1u);
  EXPECT_EQ(cobro.GetMovimientosCartera()[0]->GetVencimiento()->GetVencimiento(), 6002);
  // The 8.24 credited to the due date differs from the 3.24 that the payment forms add up to, so
  // both figures are checked.
  EXPECT_DOUBLE_EQ(cobro.GetMovimientosCartera()[0]->Datos().Haber, 8.24);
  EXPECT_EQ(Filas("SELECT COBRADO FROM VENCIMIENTOTPV WHERE VENCIMIENTO_ = 6002"), (TFilas{{"S"}}));
  TMovimientoCaja nuevo(&turno.GetMovimientos());
  // Movement 2 exists in this shift, so the next code is 3.
  EXPECT_EQ(nuevo.NuevoCodigo(Query()).AsInt64(), 3);

  // Each point-of-sale offer is found for its article on the demo day.
  for (const auto& [articulo, oferta] : {std::pair{"TPVZUMO", 9001}, std::pair{"TPVCORTADO", 9002},
                                         std::pair{"TPVFLAN", 9003}, std::pair{"TPVCAFE", 9004}}) {
    SCOPED_TRACE(articulo);
    TArticulo a;
    a.Datos().Articulo = articulo;
    // A date counts days from 30/12/1899 and keeps the time as a fraction of a day, so 13:00 is
    // 13/24.
    a.CargarOfertas(Query(), 45361 + 13.0 / 24);  // 10/03/2024 13:00
    bool hallada = false;
    // The article may have other offers that day, so the expected one is searched for among them
    // and not taken by position.
    for (int i = 0; i < a.Ofertas().GetCount(); ++i) hallada |= a.Ofertas().GetItem(i).DatosOferta().Oferta == oferta;
    EXPECT_TRUE(hallada);
  }
}

}  // namespace
