// The sales invoice's side records on Firebird: its instalments loaded and
// removed with the advance amounts their settlements used given back, the
// references of its advances, the e-invoicing record and the two flags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "platform/db/ambito_punto_guardado.h"
#include "platform/db/ibx.h"
#include "tests/business/empresa_test.h"
#include "tests/business/invoices/vencimientos_generados.h"

namespace {

using TFilas = std::vector<std::vector<std::string>>;

// Fixture whose helpers seed rows straight into the tables, so that the invoice's own reads and
// writes can be checked against plain SQL. The tests share series 74 and reuse keys such as
// customer 975 and due date 9803; a test that commits therefore has to delete its rows itself, as
// the two with a second connection do at their end.
class FacturaVencimientosTest : public TEmpresaTest {
 protected:
  // Sets the key in place and hands back the same object, so that a call can be chained onto it.
  // The key has to be set before the invoice touches the database, since its rows are found by
  // series and number.
  static TFacturaSalidaAlmacen& Factura(TFacturaSalidaAlmacen& f, std::int32_t numero) {
    f.GetSerie().Datos().Serie = 74;
    f.Datos().Numero = numero;
    return f;
  }
  // Instalment `vencimiento` of invoice 74/`factura`, number `numero`, with its
  // first movement.
  static void Plazo(int vencimiento, int factura, int numero, double importe, const char* cobrado) {
    // The due date's key ties the three rows together: the due date itself, its link to the
    // invoice and its movement.
    const std::string v = std::to_string(vencimiento);
    Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE, CONCEPTO) VALUES (" + v +
         ", 'C', '2026-02-01', " + std::to_string(importe) + ", 'Vto. " + std::to_string(numero) + "')");
    // The customer is fixed at 900, which is what the load test reads back; invoice and instalment
    // number vary.
    Exec("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO) VALUES (" + v +
         ", 900, 74, " + std::to_string(factura) + ", " + std::to_string(numero) + ", '" + cobrado + "')");
    // Movement 1 charges the full amount in DEBE. Settlements come after it as movements 2 and up,
    // with their amount in HABER.
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, DEBE) VALUES (" + v + ", 1, " +
         std::to_string(importe) + ")");
  }
  // Customer 975 with note 10/74/21, which delivers repair order 74/30, and the
  // order's advance 9803 of 40, received and not yet used.
  static void AnticipoDeLaOrdenDeLaNota() {
    // The customer starts at zero, so the balances the tests read afterwards come from the
    // invoice's writes alone; the advance's rows below do not touch CLIENTE.
    Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (975, 'Saldo', 0, 0, 0)");
    Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (97, 'C', 'Anticipo', 'H')");
    Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA) VALUES (10, 74, 21, 975, '2026-01-05')");
    // The three _ALB_ columns point at note 10/74/21. Through them the invoice gets from the note
    // to the order and to its ANTICIPOTOTAL of 40.
    Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_, "
         "ANTICIPOTOTAL) VALUES (24, 74, 30, 975, 10, 74, 21, 40)");
    Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE, CONCEPTO) VALUES (9803, 'A', '2026-01-02', 40, 'Ant')");
    // The advance hangs on the order's key, kind 24 and number 30, not on the note's, so a search
    // by the note's key alone would not find it.
    Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (9803, 975, 74, 30, 24, 1)");
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, HABER, SUBTIPO) VALUES (9803, 1, 'C', 40, 0, 'A')");
    // Movement 2 is the receipt of the 40. Its USADO starts at 0 and grows by what invoices settle
    // with it, so the tests look at this row to see how much was taken.
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, DEBE, HABER, SUBTIPO, USADO) "
         "VALUES (9803, 2, '2026-01-02', 'C', 97, 0, 40, 'A', 0)");
  }
  // Note 10/74/21 of customer 975, as an invoice adds it.
  static std::unique_ptr<TAlbaranVenta> NotaDeLaOrden() {
    // The advance total is left unset here, which makes this a note with no advance of its own; a
    // test that wants one sets it on the returned object.
    auto nota = std::make_unique<TAlbaranVenta>();
    nota->SetTipoAlbaran();
    nota->GetSerie().Datos().Serie = 74;
    nota->Datos().Numero = 21;
    nota->NumeroCliente() = 975;
    return nota;
  }
};

// The rows go in with number 2 before number 1, so an order by insertion would fail the checks on
// the first and second item.
TEST_F(FacturaVencimientosTest, LoadsItsInstalmentsInNumberOrderOwnedByTheInvoice) {
  Plazo(9702, 1, 2, 60, "N");
  Plazo(9701, 1, 1, 40, "S");
  Plazo(9703, 2, 1, 99, "N");  // another invoice's
  TFacturaSalidaAlmacen f;
  // An instalment already in the list before the load. The count of 2 below, not 3, shows that
  // loading replaces the list instead of adding to it.
  Factura(f, 1).Vencimientos().Agregar(std::make_unique<TVencimientoCobro>());
  ASSERT_EQ(f.CargarVencimientos(Query()), 2);
  ASSERT_EQ(f.Vencimientos().GetCount(), 2);
  const TVencimientoCobro& primero = f.Vencimientos().GetItem(0);
  const TVencimientoCobro& segundo = f.Vencimientos().GetItem(1);
  EXPECT_EQ(primero.GetVencimiento(), 9701);
  EXPECT_EQ(primero.GetImporte(), 40);
  EXPECT_EQ(primero.GetCobrado(), 'S');
  EXPECT_EQ(segundo.GetVencimiento(), 9702);
  EXPECT_EQ(segundo.GetCobrado(), 'N');
  EXPECT_EQ(segundo.GetCliente().Datos().Cliente, 900);
  // The back pointer is the address of the loading invoice itself, so the instalments must not be
  // used once that invoice is gone.
  EXPECT_EQ(segundo.GetFactura(), &f);
  EXPECT_FALSE(segundo.GetFacturaPropia());
}

// Covers the three effects of a removal: the rows go from three tables, the list is emptied and
// each advance gets back what the settlements took from it.
TEST_F(FacturaVencimientosTest, RemovingTheInstalmentsGivesTheAdvancesBackAndLeavesNoRow) {
  Plazo(9711, 5, 1, 40, "N");
  Plazo(9712, 5, 2, 60, "N");
  Plazo(9713, 6, 1, 10, "N");  // another invoice's, kept
  // Two advances: one used 25, one whose used amount is NULL.
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (9790, 'A', 50)");
  // Used 25 before the removal. The settlement of 10 below is given back, which leaves 25 - 10 =
  // 15.
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, HABER, USADO) VALUES (9790, 2, 50, 25)");
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (9791, 'A', 30)");
  // A NULL used amount counts as 0 when the settlement is given back, so 0 - 5 leaves -5 and not
  // NULL.
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, HABER, USADO) VALUES (9791, 2, 30, NULL)");
  // The settlements of the first instalment by both advances.
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, HABER, VTO_REF, NUM_REF) VALUES (9711, 2, 10, 9790, 2)");
  // VTO_REF and NUM_REF name the advance's movement that paid, here movement 2 of 9791; the amount
  // given back is the HABER of this row.
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, HABER, VTO_REF, NUM_REF) VALUES (9711, 3, 5, 9791, 2)");

  TFacturaSalidaAlmacen f;
  ASSERT_EQ(Factura(f, 5).CargarVencimientos(Query()), 2);
  // The result counts instalments, not rows: 2, although several movements go with them.
  EXPECT_EQ(f.EliminarVencimientos(Sql()), 2);
  EXPECT_EQ(f.Vencimientos().GetCount(), 0);
  EXPECT_EQ(Filas("SELECT VENCIMIENTO_, USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ IN (9790, 9791) "
                  "ORDER BY VENCIMIENTO_"),
            (TFilas{{"9790", "15"}, {"9791", "-5"}}));
  // Of the keys 9711 to 9713 just 9713, which belongs to invoice 6, may be left in each table.
  for (const char* tabla : {"VENCIMIENTO", "VENCIMIENTOCOBRO", "MOVIMIENTOCARTERA"}) {
    SCOPED_TRACE(tabla);
    EXPECT_EQ(Filas(std::string("SELECT VENCIMIENTO_ FROM ") + tabla + " WHERE VENCIMIENTO_ BETWEEN 9711 AND 9713"),
              (TFilas{{"9713"}}));
  }
  // A new due date takes a freed key with nothing in its way.
  Plazo(9711, 7, 1, 12, "N");
  // One movement, the new charge. Had the old settlements 2 and 3 stayed behind, the reused key
  // would carry them into the new instalment.
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9711")[0][0], "1");
}

// Each row that must stay differs from the deleted one in a single condition, its ES flag or its
// invoice number, so dropping either condition from the delete would show.
TEST_F(FacturaVencimientosTest, DeletesOnlyTheReferencesItsAdvancesHoldToIt) {
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_REF, FACTURA_REF, IMPORTE_REF, ES) VALUES (9790, 74, 8, 5, 'S')");
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_REF, FACTURA_REF, IMPORTE_REF, ES) VALUES (9791, 74, 8, 5, 'N')");
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_REF, FACTURA_REF, IMPORTE_REF, ES) VALUES (9792, 74, 9, 5, 'S')");
  TFacturaSalidaAlmacen f;
  // One row goes: invoice 8 with ES 'S'. The 'N' row for the same invoice and the 'S' row for
  // invoice 9 remain.
  EXPECT_EQ(Factura(f, 8).EliminarReferenciasVto(Sql()), 1);
  EXPECT_EQ(Filas("SELECT VENCIMIENTO_ FROM REFERENCIASVTO WHERE VENCIMIENTO_ >= 9790 ORDER BY VENCIMIENTO_"),
            (TFilas{{"9791"}, {"9792"}}));
}

// Table-driven: each case fills some fields and gives the row expected afterwards, where an empty
// expectation means that no record may exist.
TEST_F(FacturaVencimientosTest, TheEInvoicingRecordIsWrittenOnlyWithAFieldSetItsBlanksAsNull) {
  struct TCaso {
    const char* nombre;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*rellenar)(TDatosFacturaSalidaAlmacen&);
    TFilas esperado;
  };
  // The second case sets a date of 0.5, a time of day on day zero. Its whole part is 0, so it
  // counts as blank and brings no record into being.
  const std::vector<TCaso> casos = {
      {"nothing set: the old record goes", [](TDatosFacturaSalidaAlmacen&) {}, {}},
      {"a zero-day date only", [](TDatosFacturaSalidaAlmacen& d) { d.FechaOperacion = 0.5; }, {}},
      {"the operation code only", [](TDatosFacturaSalidaAlmacen& d) { d.OpCodigo = "OP9"; },
       {{"NULL", "NULL", "NULL", "NULL", "OP9", "NULL", "NULL"}}},
      {"every field",
       [](TDatosFacturaSalidaAlmacen& d) {
         // Days counted from 30 December 1899: 46030 is 8 January 2026. The .6 is a time of day
         // and is dropped, as the expected 08/01/2026 shows.
         d.FechaOperacion = 46030.6;
         d.PeriodoFacIni = 46023;
         d.PeriodoFacFin = 46053;
         d.LiteralLegal = "Texto legal";
         d.OpCodigo = "OP1";
         d.SubvenDesc = "Ayuda";
         d.SubvenImp = 12.5;
       },
       {{"08/01/2026", "01/01/2026", "31/01/2026", "Texto legal", "OP1", "Ayuda", "12.5"}}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Clears what the previous case wrote, so that the insert below meets no row with the same
    // key.
    Exec("DELETE FROM FACE_AMP_CABE_FAC WHERE SERIE_ = 74");
    // Each case starts from an old record. It must be gone afterwards even when nothing is written
    // in its place, and its operation code must not survive into a new one.
    Exec("INSERT INTO FACE_AMP_CABE_FAC (SERIE_, FACTURA_, OP_CODIGO) VALUES (74, 3, 'VIEJO')");
    TFacturaSalidaAlmacen f;
    c.rellenar(Factura(f, 3).Datos());
    // The result counts the record written: 0 when all fields are blank, even though the old row
    // was deleted, and 1 otherwise.
    EXPECT_EQ(f.GuardarDatosFACe(Sql()), c.esperado.empty() ? 0 : 1);
    EXPECT_EQ(Filas("SELECT FECHA_OPERACION, PERIODO_FAC_INI, PERIODO_FAC_FIN, LITERAL_LEGAL, OP_CODIGO, SUBVEN_DESC, "
                    "SUBVEN_IMP FROM FACE_AMP_CABE_FAC WHERE SERIE_ = 74"),
              c.esperado);
  }
}

// The stored row starts at N, so writing true first and false second makes both passes change it;
// the other order would let a first pass that does nothing go unnoticed.
TEST_F(FacturaVencimientosTest, WritesTheValidatedAndEmailedFlagsOfTheStoredInvoice) {
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, VALIDADO, ENVIADO_EMAIL) VALUES (74, 4, 'N', 'N')");
  for (const bool valor : {true, false}) {
    SCOPED_TRACE(valor);
    TFacturaSalidaAlmacen f;
    Factura(f, 4).Datos().Validado = valor;
    f.Datos().EnviadoEmail = valor;
    // Each call updates its own column and returns the number of rows it changed.
    EXPECT_EQ(f.ActualizarValidado(Sql()), 1);
    EXPECT_EQ(f.GuardarEnviadoEmail(Sql()), 1);
    const std::string s = valor ? "S" : "N";
    EXPECT_EQ(Filas("SELECT VALIDADO, ENVIADO_EMAIL FROM FACTURA WHERE SERIE_ = 74 AND FACTURA_ = 4"), (TFilas{{s, s}}));
  }
  TFacturaSalidaAlmacen falta;
  // An invoice that is not stored is reported as 0 rows, not as an exception, so a caller has to
  // look at the result to notice it.
  EXPECT_EQ(Factura(falta, 99).ActualizarValidado(Sql()), 0);
}

// Short name for the helper's instance for sales instalments, called with amount, number and
// concept. A function pointer carries no default arguments, so calls through it pass all three.
constexpr auto Nuevo = &vencimientos_generados::NuevoVencimiento<TVencimientoCobro>;

// The customer starts with DEBE 10, HABER 4 and SALDO 6, not zeros, so overwriting the balance
// instead of adding to it would be seen.
TEST_F(FacturaVencimientosTest, WritesItsInstalmentsAndAddsThemToTheCustomersBalance) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (975, 'Saldo', 10, 4, 6)");
  TFacturaSalidaAlmacen f;
  // No note is added here, so the customer is set by hand; without it the balance would have no
  // row to go to.
  Factura(f, 11).NumeroCliente() = 975;
  f.Datos().FechaCierre = 46030;
  f.Vencimientos().Agregar(Nuevo(60, 1, "Vto. 1"));
  f.Vencimientos().Agregar(Nuevo(40, 2, "Vto. 2"));
  EXPECT_EQ(f.GuardarVencimientos(Sql(), true), 2);
  // The join on movement 1 checks that each instalment's charge equals its stored amount and that
  // its customer is the invoice's 975.
  EXPECT_EQ(Filas("SELECT C.NUMERO, C.CLIENTE_, V.IMPORTE, M.DEBE FROM VENCIMIENTOCOBRO C "
                  "JOIN VENCIMIENTO V ON V.VENCIMIENTO_ = C.VENCIMIENTO_ "
                  "JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_ = C.VENCIMIENTO_ AND M.NUMERO = 1 "
                  "WHERE C.SERIE_ = 74 AND C.FACTURA_ = 11 ORDER BY C.NUMERO"),
            (TFilas{{"1", "975", "60", "60"}, {"2", "975", "40", "40"}}));
  // DEBE is 10 + 60 + 40 = 110, HABER stays at 4 because nothing was settled, and SALDO is 110 - 4
  // = 106.
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 975"), (TFilas{{"110", "4", "106"}}));
  EXPECT_EQ(f.Vencimientos().GetItem(0).GetFactura(), &f);
}

// The advance of a delivery note (movements 2 and 3 beyond its charge) settles
// the advance instalment once, referred to the invoice, and is counted once.
TEST_F(FacturaVencimientosTest, AnAdvanceOfItsNoteSettlesTheAdvanceInstalmentOnce) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (975, 'Saldo', 0, 0, 0)");
  Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (97, 'C', 'Anticipo', 'H')");
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA) VALUES (10, 74, 20, 975, '2026-01-05')");
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE, CONCEPTO) VALUES (9801, 'A', '2026-01-05', 50, 'Ant')");
  Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (9801, 975, 74, 20, 10, 1)");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, HABER, SUBTIPO) VALUES (9801, 1, 'C', 50, 0, 'A')");
  // Both movements carry the receipt's concept, but just movement 2 has an amount, 50. A search
  // that took one advance per movement would count it twice.
  for (const int numero : {2, 3})
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, DEBE, HABER, SUBTIPO, USADO) "
         "VALUES (9801, " + std::to_string(numero) + ", '2026-01-05', 'C', 97, 0, " + (numero == 2 ? "50" : "0") +
         ", 'A', 0)");

  auto nota = std::make_unique<TAlbaranVenta>();
  nota->SetTipoAlbaran();
  nota->GetSerie().Datos().Serie = 74;
  nota->Datos().Numero = 20;
  nota->NumeroCliente() = 975;
  nota->Datos().AnticipoTotal = 50;
  TFacturaSalidaAlmacen f;
  // Adding the note brings its customer and its advance of 50 to the invoice, which is why neither
  // is set on the invoice below.
  ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
  Factura(f, 12).Datos().FechaCierre = 46030;
  // The total is set by hand because the totals are not computed in this test.
  f.Datos().ImporteTotal = 100;
  ASSERT_EQ(f.Datos().AnticipoTotal, 50);
  // The instalments are added as 2, 3 and 1: the one the advance settles comes last in the list,
  // so it cannot be picked by position.
  f.Vencimientos().Agregar(Nuevo(50, 2, "Vto. 2"));
  f.Vencimientos().Agregar(Nuevo(0.001, 3, "Vto. 3"));  // rounds to 0: not stored
  f.Vencimientos().Agregar(Nuevo(50, 1, "Cobro por Anticipo"));
  // Two of the three: the one that rounds to zero is left out of the count as well as of the
  // tables.
  EXPECT_EQ(f.GuardarVencimientos(Sql(), true), 2);

  // Number 1 is marked as collected because the advance of 50 covers all of it; number 2 is still
  // owed.
  EXPECT_EQ(Filas("SELECT C.NUMERO, C.COBRADO FROM VENCIMIENTOCOBRO C WHERE C.SERIE_ = 74 AND C.FACTURA_ = 12 "
                  "ORDER BY C.NUMERO"),
            (TFilas{{"1", "S"}, {"2", "N"}}));
  // The charge has no reference. The settlement credits 50 and names movement 2 of 9801, the link
  // by which a later removal can give the amount back.
  EXPECT_EQ(Filas("SELECT M.NUMERO, M.DEBE, M.HABER, M.VTO_REF, M.NUM_REF FROM MOVIMIENTOCARTERA M "
                  "JOIN VENCIMIENTOCOBRO C ON C.VENCIMIENTO_ = M.VENCIMIENTO_ WHERE C.SERIE_ = 74 AND C.FACTURA_ = 12 "
                  "AND C.NUMERO = 1 ORDER BY M.NUMERO"),
            (TFilas{{"1", "50", "0", "NULL", "NULL"}, {"2", "0", "50", "9801", "2"}}));
  // The whole 50 is taken from movement 2, while movement 3, which has nothing to give, stays at
  // 0.
  EXPECT_EQ(Filas("SELECT NUMERO, USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9801 AND NUMERO > 1 ORDER BY NUMERO"),
            (TFilas{{"2", "50"}, {"3", "0"}}));
  // The first three values are the note's key and 12 is the invoice. TIPO_REF and NUMDOC_REF are
  // NULL because the target is an invoice; a reference to another document fills them, as the
  // insert for 9802 further down does.
  EXPECT_EQ(Filas("SELECT SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, FACTURA_REF, IMPORTE_REF, ES "
                  "FROM REFERENCIASVTO WHERE VENCIMIENTO_ = 9801"),
            (TFilas{{"74", "20", "10", "NULL", "74", "NULL", "12", "50", "S"}}));
  // DEBE is the two stored instalments, 50 + 50; HABER is the one settlement of 50. Settling twice
  // would show here as 100.
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 975"), (TFilas{{"100", "50", "50"}}));
  ASSERT_EQ(f.ReferenciasVto().GetCount(), 1);
  EXPECT_EQ(f.ReferenciasVto().GetItem(0).GetDocumento()->Datos().Numero, 20);
  // Cuts the note's link to the invoice. The note is declared first and so outlives it, and would
  // otherwise keep a pointer to a destroyed object.
  nota->SetFactura(nullptr);

  // Loaded back, each advance once: the note's, and an order's passed on to the
  // note once it points at the invoice.
  Exec("UPDATE SALIDAALMACEN SET SERIEFAC_ = 74, NUMEROFAC_ = 12 WHERE SERIE_ = 74 AND NUMEROSALIDA_ = 20");
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE, CONCEPTO) VALUES (9802, 'A', '2026-01-04', 30, 'Ant')");
  Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (9802, 975, 74, 5, 9, 1)");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, CONCEPTO_, HABER, SUBTIPO) VALUES (9802, 2, 'C', 97, 30, 'A')");
  // This reference leads from document 9/74/5 to note 10/74/20 and names no invoice, so the load
  // can reach the advance just through the note updated above.
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
       "IMPORTE_REF, ES) VALUES (9802, 74, 5, 9, 10, 74, 20, 30, 'S')");
  TFacturaSalidaAlmacen leida;
  // A fresh invoice with nothing but its key set, so both advances must come from the tables.
  EXPECT_EQ(Factura(leida, 12).CargarAnticipos(Query()), 2);
  ASSERT_EQ(leida.NumAnticipos(), 2);
  EXPECT_EQ(leida.GetAnticipo(0).GetVencimiento(), 9801);
  EXPECT_EQ(leida.GetAnticipo(0).GetConcepto(), 97);
  EXPECT_EQ(leida.GetAnticipo(0).GetReferencia().ImporteRef, 50);
  EXPECT_EQ(leida.GetAnticipo(0).GetDocumento()->Datos().Tipo, 10);
  EXPECT_EQ(leida.GetAnticipo(1).GetVencimiento(), 9802);
  // The document is the one the advance was received for, kind 9 number 5, not the note it was
  // passed on to.
  EXPECT_EQ(leida.GetAnticipo(1).GetDocumento()->Datos().Tipo, 9);
  EXPECT_EQ(leida.GetAnticipo(1).GetDocumento()->Datos().Numero, 5);
}

// The repair orders a note bills are its linked documents: with no advance of
// the note's own, an order's advance is the invoice's, referred to it under the
// order's key (kind 24), and settles the advance instalment; a note with an
// advance of its own leaves the orders' advances alone, as the invoice's advance
// does not count them.
TEST_F(FacturaVencimientosTest, TheAdvanceOfARepairOrderItsNoteBillsSettlesTheAdvanceInstalment) {
  // Seeds the note, its order and the advance before the note is added, because adding it already
  // looks up the order's advance in the database.
  AnticipoDeLaOrdenDeLaNota();

  auto nota = NotaDeLaOrden();
  TFacturaSalidaAlmacen f;
  ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
  ASSERT_EQ(f.Datos().AnticipoTotal, 40) << "the order's advance counted";
  Factura(f, 13).Datos().FechaCierre = 46030;
  f.Datos().ImporteTotal = 100;
  f.Vencimientos().Agregar(Nuevo(60, 2, "Vto. 2"));
  f.Vencimientos().Agregar(Nuevo(40, 1, "Cobro por Anticipo"));
  EXPECT_EQ(f.GuardarVencimientos(Sql(), true), 2);
  nota->SetFactura(nullptr);

  EXPECT_EQ(Filas("SELECT C.NUMERO, C.COBRADO FROM VENCIMIENTOCOBRO C WHERE C.SERIE_ = 74 AND C.FACTURA_ = 13 "
                  "ORDER BY C.NUMERO"),
            (TFilas{{"1", "S"}, {"2", "N"}}));
  // Same shape as for a note's own advance: a charge of 40, then a settlement of 40 naming
  // movement 2 of the order's due date 9803.
  EXPECT_EQ(Filas("SELECT M.NUMERO, M.DEBE, M.HABER, M.VTO_REF, M.NUM_REF FROM MOVIMIENTOCARTERA M "
                  "JOIN VENCIMIENTOCOBRO C ON C.VENCIMIENTO_ = M.VENCIMIENTO_ WHERE C.SERIE_ = 74 AND C.FACTURA_ = 13 "
                  "AND C.NUMERO = 1 ORDER BY M.NUMERO"),
            (TFilas{{"1", "40", "0", "NULL", "NULL"}, {"2", "0", "40", "9803", "2"}}));
  EXPECT_EQ(db_->Valor("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9803 AND NUMERO = 2"), "40");
  EXPECT_EQ(Filas("SELECT SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, FACTURA_REF, IMPORTE_REF, ES "
                  "FROM REFERENCIASVTO WHERE VENCIMIENTO_ = 9803"),
            (TFilas{{"74", "30", "24", "NULL", "74", "NULL", "13", "40", "S"}}));
  // DEBE is 60 + 40 = 100 and HABER the settled 40, so 60 is still owed.
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 975"), (TFilas{{"100", "40", "60"}}));
  ASSERT_EQ(f.ReferenciasVto().GetCount(), 1);
  EXPECT_EQ(f.ReferenciasVto().GetItem(0).GetDocumento()->Datos().Tipo, 24);

  // The note with an advance of its own: the order's advance is not taken.
  Exec("UPDATE SALIDAALMACEN SET ANTICIPOTOTAL = 25 WHERE SERIE_ = 74 AND NUMEROSALIDA_ = 21");
  // The note has already gone into the first invoice, so its invoiced flag is cleared before it is
  // added to another.
  nota->Datos().Facturado = false;
  nota->Datos().AnticipoTotal = 25;
  TFacturaSalidaAlmacen otra;
  ASSERT_EQ(otra.AnadirAlbaran(nota.get(), Query()), 1);
  // 25, not 25 + 40 = 65: the order's advance is looked at just when the note has none.
  ASSERT_EQ(otra.Datos().AnticipoTotal, 25);
  Factura(otra, 14).Datos().FechaCierre = 46030;
  otra.Datos().ImporteTotal = 100;
  otra.Vencimientos().Agregar(Nuevo(75, 2, "Vto. 2"));
  otra.Vencimientos().Agregar(Nuevo(25, 1, "Cobro por Anticipo"));
  // The instalments are still written, both of them, although no advance movement is found to
  // settle the 25.
  EXPECT_EQ(otra.GuardarVencimientos(Sql(), true), 2);
  nota->SetFactura(nullptr);
  EXPECT_EQ(otra.ReferenciasVto().GetCount(), 0);
  EXPECT_EQ(db_->Valor("SELECT COUNT(*) FROM REFERENCIASVTO WHERE FACTURA_REF = 14"), "0");
  // Still the 40 the first invoice took; the second has added nothing to it.
  EXPECT_EQ(db_->Valor("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9803 AND NUMERO = 2"), "40");
}

// An instalment of 60.004 beside one of 40: without an advance each charges what
// it stores; with the note's advance of 40 the instalment stores and charges
// 60.00 and the advance settles the advance instalment. Written, rewritten twice
// and removed, the customer's DEBE, HABER and SALDO come back to the last bit
// and the advance is free again.
TEST_F(FacturaVencimientosTest, WrittenRewrittenAndRemovedTheInstalmentsGiveTheBalanceBackExactly) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (975, 'Saldo', 10, 4, 6)");
  const TFilas inicial = {{"10", "4", "6"}};
  // Note 74/20 with an advance of 40: its due date 9801, charged and received, used 0.
  const auto anticipoDeNota = [] {
    Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (97, 'C', 'Anticipo', 'H')");
    Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA) VALUES (10, 74, 20, 975, '2026-01-05')");
    Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE, CONCEPTO) VALUES (9801, 'A', '2026-01-05', 40, 'Ant')");
    Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (9801, 975, 74, 20, 10, 1)");
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, HABER, SUBTIPO) VALUES (9801, 1, 'C', 40, 0, 'A')");
    Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, DEBE, HABER, SUBTIPO, USADO) "
         "VALUES (9801, 2, '2026-01-05', 'C', 97, 0, 40, 'A', 0)");
  };
  // Without the advance: 10 + 60.004 + 40 = 110.004, less 4 leaves 106.004. With it the instalment
  // is stored as 60, so DEBE is 110, HABER 4 + 40 = 44 and SALDO 66. The amounts are listed by
  // instalment number, which is why 40 comes first in the second case.
  const struct {
    const char* nombre;
    bool anticipo;
    TFilas escrito, importes;
  } casos[] = {
      {"without an advance", false, {{"110.004", "4", "106.004"}}, {{"1", "60.004"}, {"2", "40"}}},
      {"with the note's advance", true, {{"110", "44", "66"}}, {{"1", "40"}, {"2", "60"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each case runs within its own savepoint scope. It is declared before the note and the
    // invoice, so it closes after both are destroyed.
    TAmbitoPuntoGuardado caso(db_->Transaction());
    auto nota = std::make_unique<TAlbaranVenta>();
    TFacturaSalidaAlmacen f;
    Factura(f, 15).NumeroCliente() = 975;
    f.Datos().FechaCierre = 46030;
    f.Datos().ImporteTotal = 100.004;
    if (c.anticipo) {
      anticipoDeNota();
      nota->SetTipoAlbaran();
      nota->GetSerie().Datos().Serie = 74;
      nota->Datos().Numero = 20;
      nota->NumeroCliente() = 975;
      nota->Datos().AnticipoTotal = 40;
      ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
      ASSERT_EQ(f.Datos().AnticipoTotal, 40);
    }
    // Fills the list anew on each call, because the removal before a rewrite empties it. The
    // advance instalment has to be number 1, so the two numbers swap places between the cases.
    const auto escribir = [&] {
      f.Vencimientos().Agregar(Nuevo(60.004, c.anticipo ? 2 : 1, "Vto. a"));
      f.Vencimientos().Agregar(Nuevo(40, c.anticipo ? 1 : 2, c.anticipo ? "Cobro por Anticipo" : "Vto. b"));
      EXPECT_EQ(f.GuardarVencimientos(Sql(), true), 2);
      EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 975"), c.escrito);
      EXPECT_EQ(Filas("SELECT C.NUMERO, V.IMPORTE FROM VENCIMIENTOCOBRO C JOIN VENCIMIENTO V ON "
                      "V.VENCIMIENTO_ = C.VENCIMIENTO_ WHERE C.SERIE_ = 74 AND C.FACTURA_ = 15 ORDER BY C.NUMERO"),
                c.importes);
    };
    escribir();
    // Two rewrites, each checked against the same expected balance. An error in one round, such as
    // adding 60.004 and taking back 60, would leave 0.004 that the next check sees.
    for (int vez = 0; vez < 2; ++vez) {
      SCOPED_TRACE(vez);
      f.EliminarVencimientos(Sql());
      escribir();
    }
    EXPECT_EQ(f.EliminarVencimientos(Sql()), 2);
    nota->SetFactura(nullptr);
    EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 975"), inicial);
    // The difference is taken in the database, where a residue too small to show in a printed 10
    // can still come out as something other than 0.
    EXPECT_EQ(db_->Valor("SELECT DEBE - 10 FROM CLIENTE WHERE CLIENTE_ = 975"), "0") << "to the last bit";
    if (c.anticipo) {
      // Three writings each took 40 and three removals each gave it back, so nothing remains used.
      EXPECT_EQ(db_->Valor("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9801 AND NUMERO = 2"), "0");
    }
  }
}

// An order's advance passed on to the note that bills the order is the note's
// and the order's both: the invoice takes it once, one reference of 40, and
// settles its 40 once.
TEST_F(FacturaVencimientosTest, AnOrdersAdvancePassedOnToItsNoteIsTakenOnce) {
  // The same order and advance as in the previous repair order test; the reference added next is
  // what makes the advance reachable by two ways.
  AnticipoDeLaOrdenDeLaNota();
  // Passed on to the note.
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
       "IMPORTE_REF, ES) VALUES (9803, 74, 30, 24, 10, 74, 21, 40, 'S')");

  auto nota = NotaDeLaOrden();
  TFacturaSalidaAlmacen f;
  ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
  // 40, not 80: being reachable through the note as well as the order does not double the
  // invoice's advance.
  ASSERT_EQ(f.Datos().AnticipoTotal, 40);
  Factura(f, 13).Datos().FechaCierre = 46030;
  f.Datos().ImporteTotal = 100;
  f.Vencimientos().Agregar(Nuevo(60, 2, "Vto. 2"));
  f.Vencimientos().Agregar(Nuevo(40, 1, "Cobro por Anticipo"));
  EXPECT_EQ(f.GuardarVencimientos(Sql(), true), 2);
  nota->SetFactura(nullptr);

  EXPECT_EQ(f.ReferenciasVto().GetCount(), 1);
  // Filtering by invoice leaves out the seeded reference from the order to the note, which has no
  // FACTURA_REF.
  EXPECT_EQ(Filas("SELECT VENCIMIENTO_, IMPORTE_REF FROM REFERENCIASVTO WHERE SERIE_REF = 74 AND FACTURA_REF = 13"),
            (TFilas{{"9803", "40"}}));
  EXPECT_EQ(db_->Valor("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9803 AND NUMERO = 2"), "40");
  // One settlement after the charge. Taking the advance by both ways would give a movement 3 or a
  // HABER of 80.
  EXPECT_EQ(Filas("SELECT M.NUMERO, M.HABER FROM MOVIMIENTOCARTERA M JOIN VENCIMIENTOCOBRO C ON "
                  "C.VENCIMIENTO_ = M.VENCIMIENTO_ WHERE C.SERIE_ = 74 AND C.FACTURA_ = 13 AND C.NUMERO = 1 "
                  "ORDER BY M.NUMERO"),
            (TFilas{{"1", "0"}, {"2", "40"}}));
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 975"), (TFilas{{"100", "40", "60"}}));
}

// Two transactions writing instalments for one customer at once: the second
// fails cleanly at once (the due-date key or the customer's row the first holds),
// its rollback leaves nothing of it, and run again it adds to what the first
// committed: no amount is lost.
TEST_F(FacturaVencimientosTest, TwoWritersOfOneCustomersInstalmentsNeverLoseAnAmount) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (976, 'Dos', 0, 0, 0)");
  // The customer has to be committed for the second connection to see it. From here on a rollback
  // no longer undoes the row, hence the deletes at the end.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  // A second connection with its own transaction and statement stands in for another user. The
  // three are declared in order of dependence, so the statement is destroyed first and the
  // connection last.
  auto otraBase = db_->Connect();
  TIBTransaction otraTransaccion(otraBase.get());
  TIBSQL otraSql(otraBase.get(), &otraTransaccion);

  TFacturaSalidaAlmacen primera, segunda;
  Factura(primera, 21).NumeroCliente() = 976;
  Factura(segunda, 22).NumeroCliente() = 976;
  primera.Vencimientos().Agregar(Nuevo(70, 1, "Vto. 1"));
  // Written but not yet committed, so the first transaction still holds the rows it touched while
  // the second tries.
  EXPECT_EQ(primera.GuardarVencimientos(Sql(), true), 1);

  otraTransaccion.StartTransaction();
  segunda.Vencimientos().Agregar(Nuevo(30, 1, "Vto. 1"));
  // The conflict must surface as an exception at once; waiting for the first transaction would
  // hang the test, since the commit that frees the rows comes later in this same thread.
  EXPECT_THROW(segunda.GuardarVencimientos(otraSql, true), EIBError);
  otraTransaccion.Rollback();
  db_->Transaction().Commit();

  // Started after the first commit, so this attempt reads the balance of 70 and adds its 30 to it.
  // Starting earlier could leave it with the balance from before.
  otraTransaccion.StartTransaction();
  // The list still holds the instalment of the failed attempt, and the rollback undoes rows but
  // not objects, so it is emptied and filled with a new one.
  segunda.Vencimientos().Limpiar();
  segunda.Vencimientos().Agregar(Nuevo(30, 1, "Vto. 1"));
  EXPECT_EQ(segunda.GuardarVencimientos(otraSql, true), 1);
  otraTransaccion.Commit();
  db_->Transaction().StartTransaction();
  // 70 + 30 = 100. A lost update would leave 30 or 70.
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 976"), (TFilas{{"100", "0", "100"}}));
  EXPECT_EQ(Filas("SELECT FACTURA_, COUNT(*) FROM VENCIMIENTOCOBRO WHERE SERIE_ = 74 AND FACTURA_ IN (21, 22) "
                  "GROUP BY FACTURA_ ORDER BY FACTURA_"),
            (TFilas{{"21", "1"}, {"22", "1"}}));

  // The committed rows go.
  primera.EliminarVencimientos(Sql());
  // The instalments are removed before their customer, while the row whose balance they take back
  // still exists.
  segunda.EliminarVencimientos(Sql());
  Exec("DELETE FROM CLIENTE WHERE CLIENTE_ = 976");
  db_->Transaction().Commit();
  // Leaves a transaction open again, as the test found it on entry.
  db_->Transaction().StartTransaction();
}

// Two invoices settling one advance at once: the second fails cleanly, and run
// again after the first commits, the advance's USADO is the sum of both.
TEST_F(FacturaVencimientosTest, TwoInvoicesSettlingOneAdvanceAtOnceAddUp) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (977, 'Anticipo', 0, 0, 0)");
  Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (98, 'C', 'Anticipo', 'H')");
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA) VALUES (10, 74, 30, 977, '2026-01-05')");
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE, CONCEPTO) VALUES (9803, 'A', '2026-01-05', 90, 'Ant')");
  Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (9803, 977, 74, 30, 10, 1)");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO_, HABER, SUBTIPO, USADO) "
       "VALUES (9803, 2, '2026-01-05', 'C', 98, 90, 'A', 0)");
  // The advance and its note must be committed before the second connection can read them.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  auto otraBase = db_->Connect();
  TIBTransaction otraTransaccion(otraBase.get());
  TIBSQL otraSql(otraBase.get(), &otraTransaccion);

  auto nota = std::make_unique<TAlbaranVenta>();
  nota->SetTipoAlbaran();
  nota->GetSerie().Datos().Serie = 74;
  nota->Datos().Numero = 30;
  nota->NumeroCliente() = 977;
  nota->Datos().AnticipoTotal = 90;
  // Builds an invoice that bills the same note and claims its whole advance of 90. The invoiced
  // flag is cleared each time because the note is added twice. A failed assertion in here returns
  // from the lambda alone, not from the test.
  const auto factura = [&](TFacturaSalidaAlmacen& f, int numero) {
    nota->Datos().Facturado = false;
    ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
    Factura(f, numero).Datos().FechaCierre = 46030;
    f.Datos().ImporteTotal = 90;
    f.Vencimientos().Agregar(Nuevo(90, 1, "Cobro por Anticipo"));
  };
  TFacturaSalidaAlmacen primera, segunda;
  factura(primera, 31);
  factura(segunda, 32);
  EXPECT_EQ(primera.GuardarVencimientos(Sql(), true), 1);
  otraTransaccion.StartTransaction();
  // The first invoice's open transaction holds the advance's movement with its raised USADO, so
  // the second cannot settle from it yet.
  EXPECT_THROW(segunda.GuardarVencimientos(otraSql, true), EIBError);
  otraTransaccion.Rollback();
  db_->Transaction().Commit();

  // The same invoice saved again: its settled advances are taken over afresh,
  // not added to those of the failed attempt.
  otraTransaccion.StartTransaction();
  // A new list for the retry, as the rollback leaves the objects of the failed attempt in memory.
  segunda.Vencimientos().Limpiar();
  segunda.Vencimientos().Agregar(Nuevo(90, 1, "Cobro por Anticipo"));
  EXPECT_EQ(segunda.GuardarVencimientos(otraSql, true), 1);
  // One reference, not two: saving again starts this list over.
  EXPECT_EQ(segunda.ReferenciasVto().GetCount(), 1);
  otraTransaccion.Commit();
  db_->Transaction().StartTransaction();
  // 90 + 90 = 180. An attempt that wrote back a total computed from the old 0 would leave 90.
  EXPECT_EQ(Filas("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9803 AND NUMERO = 2"), (TFilas{{"180"}}));
  // Each invoice charges 90 and settles 90, so both columns reach 180.
  EXPECT_EQ(Filas("SELECT DEBE, HABER FROM CLIENTE WHERE CLIENTE_ = 977"), (TFilas{{"180", "180"}}));

  nota->SetFactura(nullptr);
  // The instalments go first, giving the used amounts back to the advance's movement while it
  // still exists; the references need a call of their own.
  primera.EliminarVencimientos(Sql());
  segunda.EliminarVencimientos(Sql());
  primera.EliminarReferenciasVto(Sql());
  segunda.EliminarReferenciasVto(Sql());
  // Each entry is a table name with its condition, pasted after DELETE FROM. The movements and the
  // link to the note come before the due date they hang on, and the customer comes last.
  for (const char* t : {"MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9803", "VTOANTICOBRO WHERE VENCIMIENTO_ = 9803",
                        "VENCIMIENTO WHERE VENCIMIENTO_ = 9803", "SALIDAALMACEN WHERE SERIE_ = 74",
                        "CONCEPTOCARTERA WHERE CONCEPTO_ = 98", "CLIENTE WHERE CLIENTE_ = 977"})
    Exec(std::string("DELETE FROM ") + t);
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

}  // namespace
