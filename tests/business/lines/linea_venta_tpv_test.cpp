// A sale line stored in the point-of-sale tables of a company database made by erp/.
#include <gtest/gtest.h>

#include <string>

#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/pricing/oferta_dto.h"
#include "platform/rtl/clock.h"
#include "tests/business/empresa_test.h"
#include "tests/business/lines/lineas_tpv_test.h"
#include "tests/support/manual_clock.h"

namespace {

using namespace lineas_tpv_test;
using T = TTablaTPV;
using LineaVentaTPVTest = TEmpresaTest;

// Line 0: A1 with a breakdown of two fixed values and two extras (an article and a
// comment). Line 1: set menu M1 of two courses of two dishes; P01 has two extras,
// P10 a breakdown whose property takes variable values.
template <class D>
void Escenario(D& documento) {
  // The insertion order fixes the row numbers the first test expects: A1 takes row 0 and its
  // extras 1 and 2, M1 row 3, P00 4, P01 5 with its extras 6 and 7, P10 8 and P11 9. Adding or
  // moving anything here shifts that expected table.
  TLineaVenta& a1 = Linea(documento, "A1", 0);
  Desglose(a1.GetArticulo(), 3, {{"TALLA", "M"}, {"COLOR", "ROJO"}});
  Extra(a1.GetArticulo(), "E1", "Queso");
  Extra(a1.GetArticulo(), "", "Sin hielo");
  TLineaVenta& m1 = Linea(documento, "M1", 1);
  m1.SetMenu(Menu(2, 2));
  TArticulo& p01 = m1.GetMenu()->GetGrupo(0).GetArticulo(1);
  Extra(p01, "E2", "Salsa");
  Extra(p01, "", "Poco hecho");
  TDesglose& punto = Desglose(m1.GetMenu()->GetGrupo(1).GetArticulo(0), 4, {{"PUNTO", "HECHO"}});
  // With variable values the value row is expected with DESGLOSE_ 0 instead of this breakdown's
  // number 4, while the fixed values of A1 keep their 3.
  punto.GetValorPropiedad(0).GetPropiedad()->Datos().ValoresVariables = true;
}

template <class D>
void Guardar(TIBSQL& sql, D& documento, T tabla) {
  // Insertar takes its row numbers from this counter on the document, so it restarts at 0 before
  // the first line; otherwise a document saved again would go on from its last number. Lines are
  // written in list order, and an exception from one of them leaves the loop at once, so undoing
  // the earlier rows is up to the caller.
  documento.SetContadorLineas(0);
  for (int i = 0; i < documento.GetLineas()->GetCount(); ++i) documento.GetLineas()->GetItem(i).Insertar(sql, tabla);
}

TEST_F(LineaVentaTPVTest, EveryRowTakesTheSharedCounterInEachTable) {
  struct Caso {
    T tabla;
    const char* linea;
    const char* valores;
    const char* documento;  // the document column and the number the rows carry
    const char* numero;
    const char* propia;     // a column only this table has, and its value per row
    std::vector<std::string> valoresPropia;
  };
  // The same ticket goes into all five tables, the invoice one included. The temporary table files
  // it under 900, its temporary number, and the others under 25. POSCOMENSAL is NULL on the extras
  // alone. Parked dishes number from 1000 in the first course and 2000 in the second: P00 1000,
  // P01 1001, P10 2000, P11 2001. The extras of P01 repeat its 1001, while those of A1, which has
  // no such number, carry -1.
  const Caso casos[] = {
      {T::Venta, "LINEAVENTA", "VAL_PROP_LINEAVENTA", "TICKET_", "25", "POSCOMENSAL",
       {"0", "NULL", "NULL", "0", "0", "0", "NULL", "NULL", "0", "0"}},
      {T::Factura, "LINEAFACTURA", "VAL_PROP_LINEAFACTURA", "FACTURA_", "25", "SERIE_TICKET",
       {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}},
      // Dish rows count from 0 over every course, extras rows from 0 in each call.
      {T::Temporal, "LINEAVENTA_TEMP", "VAL_PROP_LINEAVENTA_TEMP", "TICKET_", "900", "CAJAS",
       {"0", "0", "1", "0", "0", "1", "0", "1", "2", "3"}},
      // Dishes without a kitchen number take one from their course; extras carry
      // their article's.
      {T::Aparcado, "LINEAVENTA_APARCADO", "VAL_PROP_LINEAVENTA_APARCADO", "TICKET_", "25", "NUM_LIN_COMANDA",
       {"NULL", "-1", "-1", "NULL", "1000", "1001", "1001", "1001", "2000", "2001"}},
      {T::Reservado, "LINEAVENTA_RESERVADO", "VAL_PROP_LINEAVENTA_RESERVADO", "TICKET_", "25", "LORDART",
       {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linea);
    Deshacer();
    auto ticket = Ticket();
    Escenario(*ticket);
    Guardar(Sql(), *ticket, c.tabla);
    // NUM_LIN runs over all rows while NUM_LIN_ART repeats the number of the sale line, so M1, its
    // dishes and their extras all show 1. NUM_LIN_REF points an extra at the NUM_LIN of its
    // article's row: 0 for the extras of A1 and 5 for those of P01. Dishes are marked by
    // PARTEDEMENU, not by a reference.
    const TFilas esperadas = {
        {"0", "0", "A1", "N", "0", "NULL", "0", "NULL"},
        {"1", "0", "E1", "N", "", "", "1", "0"},
        {"2", "0", "NULL", "N", "", "", "1", "0"},
        {"3", "1", "M1", "N", "M1", "NULL", "0", "NULL"},
        {"4", "1", "P00", "S", "M1", "Primeros", "0", "NULL"},
        {"5", "1", "P01", "S", "M1", "Primeros", "0", "NULL"},
        {"6", "1", "E2", "N", "M1", "Primeros", "1", "5"},
        {"7", "1", "NULL", "N", "M1", "Primeros", "1", "5"},
        {"8", "1", "P10", "S", "M1", "Segundos", "0", "NULL"},
        {"9", "1", "P11", "S", "M1", "Segundos", "0", "NULL"},
    };
    const TFilas filas = Filas(std::string("SELECT NUM_LIN, NUM_LIN_ART, ARTICULO_, PARTEDEMENU, CODIGOMENU, GRUPO, "
                                           "ESEXTRA, NUM_LIN_REF, ") +
                               c.propia + ", " + c.documento + ", CAJA_ FROM " + c.linea + " WHERE " + c.documento + " = " + c.numero +
                               " ORDER BY NUM_LIN");
    ASSERT_EQ(filas.size(), esperadas.size());
    for (std::size_t i = 0; i < filas.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(TFilas::value_type(filas[i].begin(), filas[i].begin() + 8), esperadas[i]);
      EXPECT_EQ(filas[i][8], c.valoresPropia[i]) << c.propia;
      EXPECT_EQ(filas[i][9], c.numero);
      // Register 3 is the one of the shift. The parked key that Ticket() sets names register 5,
      // which must not show up here even in the parked and reserved tables.
      EXPECT_EQ(filas[i][10], "3");
    }
    // Reserved rows have no series; every value row carries it.
    EXPECT_EQ(Filas(std::string("SELECT NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, VALOR_LIN, SERIE_, CAJA_, ") +
                    c.documento + " FROM " + c.valores + " WHERE " + c.documento + " = " + c.numero +
                    " ORDER BY NUM_LIN, PROPIEDAD_"),
              (TFilas{{"0", "COLOR", "3", "A1", "ROJO", "Valor ROJO", "1", "3", c.numero},
                      {"0", "TALLA", "3", "A1", "M", "Valor M", "1", "3", c.numero},
                      {"8", "PUNTO", "0", "P10", "HECHO", "Valor HECHO", "1", "3", c.numero}}));
    // Ten rows numbered 0 to 9 leave the counter at the next free number, 10; the three value rows
    // reuse the number of their article's row and take none.
    EXPECT_EQ(ticket->GetContadorLineas(), 10);
  }
}

TEST_F(LineaVentaTPVTest, CodesWrittenNullAndTheTicketAnInvoiceLineComesFrom) {
  auto factura = Factura();
  TLineaVenta& vacios = Linea(*factura, "A1", 0);
  vacios.Datos().TPV.Cambiar().IdTerminalLin = "   ";
  vacios.Datos().TPV.Cambiar().CodTarifa = " ";
  TLineaVenta& llenos = Linea(*factura, "A2", 1);
  llenos.Datos().TPV.Cambiar().Cita = 5;
  llenos.Datos().TPV.Cambiar().IdTerminalLin = "T1";
  llenos.Datos().TPV.Cambiar().CodTarifa = "TAR2";
  llenos.Datos().TPV.Cambiar().CodBarras = "8400000000017";
  // The ticket reference goes with this flag: here the row stores series 2 and number 25, while
  // the first line, which leaves the three fields alone, gets NULL in both columns.
  llenos.Datos().TPV.Cambiar().RefTicket = true;
  llenos.Datos().TPV.Cambiar().SerieTicket = 2;
  llenos.Datos().TPV.Cambiar().NumTicket = 25;
  Guardar(Sql(), *factura, T::Factura);
  EXPECT_EQ(Filas("SELECT CITA_, ID_TERMINAL_LIN, CODTARIFA, CODBARRAS, SERIE_TICKET, NUM_TICKET FROM LINEAFACTURA "
                  "WHERE FACTURA_ = 25 ORDER BY NUM_LIN"),
            (TFilas{{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}, {"5", "T1", "TAR2", "8400000000017", "2", "25"}}));

  // A temporary line's bar code is its article's.
  Deshacer();
  auto ticket = Ticket();
  Linea(*ticket, "A1", 0).Datos().TPV.Cambiar().CodBarras = "8400000000017";
  Guardar(Sql(), *ticket, T::Temporal);
  EXPECT_EQ(Filas("SELECT TICKET_, CODBARRAS FROM LINEAVENTA_TEMP WHERE TICKET_ = 900"), (TFilas{{"900", "A1"}}));
}

TEST_F(LineaVentaTPVTest, TheOwnRowBindsTheLinesValues) {
  auto ticket = Ticket();
  TLineaVenta& anulada = Linea(*ticket, "A0", 0);
  TLineaVenta& l = Linea(*ticket, "A1", 1);
  // The amounts fit together: 2 x 10 less 10 % (2) is a base of 18, whose 21 % is 3.78 and whose
  // 5.2 % is 0.936. The commission is not set here: the write derives it as 18 x 5 / 100 = 0.9 and
  // stores it back in the line.
  l.Datos().Cantidad = 2;
  l.Datos().Precio = 10;
  l.Datos().Base = 18;
  l.Datos().Dto = 10;
  l.Datos().ImporteDto = 2;
  l.Datos().Iva = 21;
  l.Datos().ImporteIva = 3.78;
  l.Datos().ImporteRecargo = 0.936;
  l.Datos().PorComision = 5;
  l.Datos().Invitacion = true;
  l.Datos().EnOferta = true;
  l.Datos().TPV.Cambiar().LinAnulada = true;
  l.Datos().TPV.Cambiar().ArtCargAuto = true;
  l.Datos().TPV.Cambiar().PrecioTar = 12;
  l.Datos().TPV.Cambiar().ActCom = true;
  l.SetComandaImpresa(true);
  // NUM_LIN_ANULADA is expected to be 0, the number of A0, taken from the object in memory: A0
  // itself is not inserted in this test.
  l.SetLineaAnulada(&anulada);
  auto oferta = std::make_unique<TOfertaDto>();
  oferta->Datos().Oferta = 8;
  l.SetOferta(std::move(oferta));
  auto combinado = std::make_unique<TCombinado>();
  combinado->DatosKit().Codigo = "COMB1";
  l.SetKit(std::move(combinado));
  ticket->SetContadorLineas(0);
  l.Insertar(Sql(), T::Aparcado);
  EXPECT_EQ(l.Datos().Comision, 0.9) << "stored by the write";
  EXPECT_EQ(Filas("SELECT VENDEDOR_, MAGNITUD_, IVA_, SUBFAMILIA_, FAMILIA_, PROVEEDOR_, CANTIDAD, BASE, DTO, "
                  "CUANTIADTO, IVA, CUANTIAIVA, RECARGO, COMISION, PORCOMISION, INVITACION, ENOFERTA, "
                  "COMANDAIMPRESA, UDS_COMANDA, LIN_ANULADA, NUM_LIN_ANULADA, COMBINADO_, OFERTA_, ARTCARGAUTO, "
                  "PRECIO_TAR, ACTCOM, PRECIOCOSTE, FACTORV FROM LINEAVENTA_APARCADO WHERE TICKET_ = 25"),
            (TFilas{{"V1", "U", "1", "BEB", "BAR", "P1", "2", "18", "10", "2", "21", "3.78", "0.936", "0.9", "5", "S",
                     "S", "S", "2", "1", "0", "COMB1", "8", "1", "12", "1", "2.5", "1"}}));
}

TEST_F(LineaVentaTPVTest, DishesOfANegativeLineAndTheNullsParkedDishesAndExtrasTake) {
  struct Caso {
    T tabla;
    const char* linea;
    const char* columnas;
    TFilas esperadas;
  };
  // The dish rows of a line of quantity -1 (2 per menu each), then an extra of the
  // second dish: IVA_ is 0 except on parked rows, which name it, BASE and
  // CUANTIAIVA with no value.
  const Caso casos[] = {
      {T::Venta, "LINEAVENTA", "CANTIDAD, IVA_, BASE, CUANTIAIVA, INVITACION, ENOFERTA, COMENTARIO",
       {{"-1", "1", "10", "0", "N", "N", ""},
        {"-2", "0", "0", "0", "NULL", "0", ""},
        {"-2", "0", "0", "0", "NULL", "0", ""},
        {"-1", "0", "0", "0", "NULL", "0", "NULL"}}},
      {T::Aparcado, "LINEAVENTA_APARCADO", "CANTIDAD, IVA_, BASE, CUANTIAIVA, INVITACION, ENOFERTA, COMENTARIO",
       {{"-1", "1", "10", "0", "N", "N", ""},
        {"-2", "NULL", "NULL", "NULL", "NULL", "0", ""},
        {"-2", "NULL", "NULL", "NULL", "NULL", "0", ""},
        {"-1", "NULL", "NULL", "NULL", "NULL", "0", "NULL"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linea);
    Deshacer();
    auto ticket = Ticket();
    TLineaVenta& l = Linea(*ticket, "M1", 0);
    // The sign follows the line: each dish is 2 per menu, so its row holds -1 x 2 = -2, whereas
    // the extra is expected at -1, the line's quantity and not its dish's.
    l.Datos().Cantidad = -1;
    l.SetMenu(Menu(1, 2));
    Extra(l.GetMenu()->GetGrupo(0).GetArticulo(1), "", "Sin sal");
    Guardar(Sql(), *ticket, c.tabla);
    EXPECT_EQ(Filas(std::string("SELECT ") + c.columnas + " FROM " + c.linea + " WHERE TICKET_ = 25 ORDER BY NUM_LIN"), c.esperadas);
  }
}

TEST_F(LineaVentaTPVTest, ACommentExtraStoresItsTextAndNoArticle) {
  auto ticket = Ticket();
  // The comment text lands in CONCEPTO and the columns that come from an article are NULL,
  // PRECIOCOSTE included. Factor 2, increment 0.5 and group SALSAS are what Extra() gives to both
  // kinds of extra, so they are stored here too.
  Extra(Linea(*ticket, "A1", 0).GetArticulo(), "", "Sin hielo");
  Guardar(Sql(), *ticket, T::Venta);
  EXPECT_EQ(Filas("SELECT ARTICULO_, MAGNITUD_, SUBFAMILIA_, FAMILIA_, PROVEEDOR_, PRECIOCOSTE, CONCEPTO, FACTORV, "
                  "INCEXTRA, GRUPOEXTRA_, CODIGOMENU FROM LINEAVENTA WHERE TICKET_ = 25 AND ESEXTRA = 1"),
            (TFilas{{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "Sin hielo", "2", "0.5", "SALSAS", ""}}));
}

TEST_F(LineaVentaTPVTest, AParkedDishKeepsTheKitchenNumberItHas) {
  auto ticket = Ticket();
  TLineaVenta& l = Linea(*ticket, "M1", 0);
  l.SetMenu(Menu(1, 2));
  // P00 now holds the number that P01 would take by position. The save must leave it and give P01
  // 1000, so that the two dishes of the course do not share a number.
  l.GetMenu()->GetGrupo(0).GetArticulo(0).Datos().NumLinComanda = 1001;
  Guardar(Sql(), *ticket, T::Aparcado);
  EXPECT_EQ(Filas("SELECT ARTICULO_, NUM_LIN_COMANDA FROM LINEAVENTA_APARCADO WHERE TICKET_ = 25 AND PARTEDEMENU = 'S' "
                  "ORDER BY NUM_LIN"),
            (TFilas{{"P00", "1001"}, {"P01", "1000"}}));
  // The number is also written back to the dish in memory, so saving the same object again finds
  // it set and keeps it.
  EXPECT_EQ(l.GetMenu()->GetGrupo(0).GetArticulo(1).Datos().NumLinComanda, 1000) << "the dish keeps its number";
}

// A voucher of one component (2 units) valid 30 days.
std::unique_ptr<TBono> Bono() {
  auto bono = std::make_unique<TBono>();
  bono->DatosKit().Codigo = "BONO10";
  bono->DatosKit().Nombre = "Bono 10 cafés";
  // Counted from the pinned clock: 10 March 2024 plus 30 days is 9 April, the FECHACADUCIDAD the
  // voucher test expects.
  bono->Datos().DiasCaducidad = 30;
  TArticulo& componente = bono->AgregarComponente();
  componente.Datos().Articulo = "CAFE";
  componente.Datos().Factor = 2;
  return bono;
}

TEST_F(LineaVentaTPVTest, AVoucherSoldOnANewClosedTicketRecordsOneVoucherPerUnitStarted) {
  TManualClock reloj(EncodeDateTime({2024, 3, 10, 12, 30, 0, 0}));
  TAmbitoReloj ambito(reloj);
  struct Caso {
    const char* nombre;
    double cantidad;
    bool nuevo;
    T tabla;
    std::size_t bonos;
  };
  // A started unit counts as a whole one, so 2.5 gives 3 vouchers, and zero or negative quantities
  // give none. Being new and going to the closed-ticket table are both needed: changing either one
  // with 2 units gives 0.
  const Caso casos[] = {
      {"two units", 2, true, T::Venta, 2},    {"two and a half", 2.5, true, T::Venta, 3},
      {"none", 0, true, T::Venta, 0},         {"a return", -1, true, T::Venta, 0},
      {"a stored ticket", 2, false, T::Venta, 0}, {"a parked ticket", 2, true, T::Aparcado, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The rollback lets the voucher keys start again at 1, which the loop below expects, and keeps
    // earlier components out of the ARTCLIBONO count, which has no ticket filter.
    Deshacer();
    auto ticket = Ticket();
    ticket->SetNuevo(c.nuevo);
    TLineaVenta& l = Linea(*ticket, "BONO10", 0);
    l.Datos().Cantidad = c.cantidad;
    l.SetKit(Bono());
    Guardar(Sql(), *ticket, c.tabla);
    const TFilas bonos = Filas(
        "SELECT IDCLIBONO_, CLIENTE_, BONO_, SERIE_, TICKET_, FACTURA_, DELEGACION, OBSERVACIONES, "
        "CAST(FECHACADUCIDAD AS DATE) FROM CLIBONO WHERE TICKET_ = 25 ORDER BY IDCLIBONO_");
    ASSERT_EQ(bonos.size(), c.bonos);
    for (std::size_t i = 0; i < bonos.size(); ++i)
      EXPECT_EQ(bonos[i], (std::vector<std::string>{std::to_string(i + 1), "7", "BONO10", "1", "25", "NULL", "-1",
                                                    "Ticket 1/25", "09/04/2024"}));
    // Each voucher gets its own component row, and UDS is the component's factor of 2, not
    // multiplied by the units sold.
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM ARTCLIBONO WHERE ARTICULO_ = 'CAFE' AND UDS = 2"),
              (TFilas{{std::to_string(c.bonos)}}));
  }

  Deshacer();
  auto factura = Factura(31);
  TLineaVenta& l = Linea(*factura, "BONO10", 0);
  l.SetKit(Bono());
  Guardar(Sql(), *factura, T::Factura);
  EXPECT_EQ(Filas("SELECT TICKET_, FACTURA_, OBSERVACIONES FROM CLIBONO WHERE FACTURA_ = 31"), (TFilas{{"NULL", "31", "Factura 1/31"}}));
}

TEST_F(LineaVentaTPVTest, NothingIsWrittenForAnUnknownTableOrAnOwnerThatIsNoPointOfSaleDocument) {
  auto ticket = Ticket();
  TLineaVenta& l = Linea(*ticket, "A1", 0);
  EXPECT_THROW(l.Insertar(Sql(), static_cast<T>(7)), std::logic_error);
  TLineaVenta suelta;
  EXPECT_THROW(suelta.Insertar(Sql(), T::Venta), std::logic_error);
  TFacturaSalidaAlmacen otra;
  suelta.SetDocumento(&otra);
  EXPECT_THROW(suelta.Insertar(Sql(), T::Venta), std::logic_error);
  ticket->SetClaveAparcado({});
  EXPECT_THROW(l.GuardarLineaComanda(Sql(), "COC", 1), std::logic_error) << "a kitchen row needs a parked ticket";
  EXPECT_THROW(suelta.GuardarLineaComanda(Sql(), "COC", 1), std::logic_error);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_ = 25"), (TFilas{{"0"}}));
  // The refusals come before a row number is taken, so a failed call leaves no gap in the
  // numbering.
  EXPECT_EQ(ticket->GetContadorLineas(), 0);
}

TEST_F(LineaVentaTPVTest, AFailingDishRowLeavesNothingOnceRolledBack) {
  auto ticket = Ticket();
  Linea(*ticket, "A1", 0);
  TLineaVenta& l = Linea(*ticket, "M1", 1);
  l.SetMenu(Menu(2, 2));
  // P10 is the first dish of the second course, so A1, M1, P00 and P01 go in before the row that
  // fails. Insertar lets the error through, and the earlier rows disappear with the rollback of
  // the caller, here Deshacer.
  l.GetMenu()->GetGrupo(1).GetArticulo(0).Datos().Nombre = std::string(300, 'x');  // longer than CONCEPTO
  EXPECT_THROW(Guardar(Sql(), *ticket, T::Venta), EIBError);
  Deshacer();
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM LINEAVENTA WHERE TICKET_ = 25"), (TFilas{{"0"}}));
}

TEST_F(LineaVentaTPVTest, HostileTextIsStoredLiterally) {
  const std::string textos[] = {"O'Brien", "x') OR 1=1 --", "dos\nlíneas"};
  for (const std::string& t : textos) {
    SCOPED_TRACE(t);
    Deshacer();
    auto ticket = Ticket();
    TLineaVenta& l = Linea(*ticket, "A1", 0);
    l.Datos().Concepto = l.Datos().Comentario = l.Datos().TPV.Cambiar().IdTerminalLin = l.Datos().TPV.Cambiar().CodTarifa = t;
    Guardar(Sql(), *ticket, T::Venta);
    EXPECT_EQ(Filas("SELECT CONCEPTO, COMENTARIO, ID_TERMINAL_LIN, CODTARIFA FROM LINEAVENTA WHERE TICKET_ = 25"), (TFilas{{t, t, t, t}}));
  }
  // A long comment is stored whole.
  Deshacer();
  auto ticket = Ticket();
  // This makes 61,440 characters, compared whole below, so a cut at any length would show.
  const std::string largo(60 * 1024, 'c');
  Linea(*ticket, "A1", 0).Datos().Comentario = largo;
  Guardar(Sql(), *ticket, T::Venta);
  EXPECT_EQ(Filas("SELECT COMENTARIO FROM LINEAVENTA WHERE TICKET_ = 25"), (TFilas{{largo}}));
}

}  // namespace
