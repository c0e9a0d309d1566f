// The purchase invoice against FACTURACOMPRA and the delivery notes it links in
// ENTRADAALMACEN: numbering, the notes it accepts, the totals, insert, load,
// update and delete with the NULL rules and the delete's refusal, and the removal
// of its instalments.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/iva.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/serie.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/lines/linea_almacen.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "platform/db/ib_error.h"
#include "tests/business/documents/otra_conexion.h"
#include "tests/business/empresa_test.h"
#include "tests/business/sentencia_update.h"

namespace {

// Takes a purchase invoice through its life: it is numbered from its series, collects delivery
// notes, gets its totals from them, and is inserted, loaded, updated and deleted. Nota builds a
// note in memory and NotaGuardada its stored row; a test that checks the link in ENTRADAALMACEN
// needs that row, as the invoice changes it and does not create it. A second
// TFacturaEntradaAlmacen with just the key is usually loaded to show what was really stored. Work
// stays in the transaction of db_, except in the test with two connections, which commits and then
// deletes its rows.
constexpr std::int32_t kSerie = 56;

// The helpers write rows of series 56 directly in SQL, so a test can set up states without going
// through the code it checks.
class FacturaEntradaAlmacenTest : public TEmpresaTest {
 protected:
  static void NotaGuardada(std::int32_t numero, bool pagada);
  static void Plazo(int vencimiento, int factura, int numero, const char* pagado, const char* remesado = "N");
};

// A delivery note of `proveedor` in `serie`, number `numero`, one line per
// amount (stored amounts, 21 % VAT).
std::unique_ptr<TAlbaranCompra> Nota(std::int32_t numero, const std::vector<double>& importes,
                                     const char* proveedor = "P56", std::int32_t serie = kSerie) {
  auto a = std::make_unique<TAlbaranCompra>();
  a->GetSerie().Datos().Serie = serie;
  a->Datos().Numero = numero;
  a->Datos().Fecha = 46027;
  a->GetProveedor().Datos().Proveedor = proveedor;
  a->GetProveedor().Datos().Nombre = std::string("Proveedor ") + proveedor;
  for (double importe : importes) {
    auto l = std::make_unique<TLineaAlmacen>();
    // The line is given its note before it is moved into the list, since after the move the local
    // pointer is empty.
    l->SetEntradaAlmacen(a.get());
    l->Datos().ImporteTotal = importe;
    // The VAT is set to go with the amount, so that totals can be worked out by hand: 60 carries
    // 12.60.
    l->Datos().ImporteIva = importe * 0.21;
    a->Lineas().Agregar(std::move(l));
  }
  return a;
}

// The stored row of note `numero` of series 56.
void FacturaEntradaAlmacenTest::NotaGuardada(std::int32_t numero, bool pagada) {
  // Only PAGADO varies. The invoice columns are left out, so the note starts unlinked, and its
  // date is the same day as the 46027 used by Nota.
  Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, PAGADO, FACTURADO, FECHA) VALUES (10, 56, " +
       std::to_string(numero) + ", 'P56', '" + (pagada ? "S" : "N") + "', 'N', '2026-01-05')");
}

TEST_F(FacturaEntradaAlmacenTest, NumbersTheFirstGapAtOrAboveTheCounterOfItsSeries) {
  struct TCaso {
    const char* nombre;
    // The numbers are inserted straight into FACTURACOMPRA, with nothing but the key filled in.
    std::vector<int> propios, ajenos;  // stored numbers of series 56 and of series 57
    std::int32_t esperado;
  };
  // The search starts at 5. With 5, 6 and 8 taken the first free number is 7; 2 and 3 lie below
  // the start and do not matter, although 4 is free; and 5 and 6 of series 57 leave 5 free in
  // series 56.
  const std::vector<TCaso> casos = {
      {"5, 6 and 8 stored", {5, 6, 8}, {}, 7},
      {"nothing at or above the counter", {2, 3}, {}, 5},
      {"other series do not count", {}, {5, 6}, 5},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Deshacer();
    // The start is SIGFACTURACOMPRA, here 5, and not INIFACTURACOMPRA, here 1; from 1 the first
    // case would give 1.
    Exec("INSERT INTO SERIE (SERIE_, SIGFACTURACOMPRA, INIFACTURACOMPRA) VALUES (56, 5, 1)");
    for (int n : c.propios) Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_) VALUES (56, " + std::to_string(n) + ")");
    for (int n : c.ajenos) Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_) VALUES (57, " + std::to_string(n) + ")");
    TFacturaEntradaAlmacen f;
    f.GetSerie().Datos().Serie = kSerie;
    // The series is loaded first so that its counter is known to the invoice. The test with two
    // connections leaves this out and numbers from 1.
    ASSERT_EQ(f.GetSerie().Consultar(Query()), 1);
    EXPECT_EQ(f.NuevoNumero(Query()), c.esperado);
    // The number is both returned and kept in the invoice, so a caller need not assign it.
    EXPECT_EQ(f.Datos().Numero, c.esperado);
  }
}

TEST_F(FacturaEntradaAlmacenTest, AcceptsNotesOfOneSeriesSupplierAndCarriageVat) {
  struct TCaso {
    const char* nombre;
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
    // Each spoils one property of an otherwise matching note.
    void (*cambiar)(TAlbaranCompra&);
    bool aceptada;
  };
  const std::vector<TCaso> casos = {
      {"a like note", [](TAlbaranCompra&) {}, true},
      {"another series", [](TAlbaranCompra& a) { a.GetSerie().Datos().Serie = 57; }, false},
      {"another supplier", [](TAlbaranCompra& a) { a.GetProveedor().Datos().Proveedor = "P99"; }, false},
      {"another carriage VAT", [](TAlbaranCompra& a) { a.GetIvaPortes().Datos().Iva = 2; }, false},
      {"an invoiced note", [](TAlbaranCompra& a) { a.Datos().Facturado = true; }, false},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto primera = Nota(1, {10});
    primera->GetIvaPortes().Datos().Iva = 1;
    TFacturaEntradaAlmacen f;
    // The first accepted note gives the invoice its series, supplier and supplier name; later
    // notes are compared with it.
    ASSERT_TRUE(f.AnadirAlbaran(primera.get(), Query()));
    EXPECT_TRUE(f.GetNuevo());
    EXPECT_EQ(f.GetSerie().Datos().Serie, kSerie);
    EXPECT_EQ(f.GetProveedor().Datos().Proveedor, "P56");
    EXPECT_EQ(f.Datos().NomProveedor, "Proveedor P56");
    // Accepting a note changes the caller's object: it becomes invoiced and finished and points at
    // this invoice.
    EXPECT_TRUE(primera->Datos().Facturado && primera->Datos().Finalizado);
    EXPECT_EQ(primera->GetFactura(), &f);

    auto segunda = Nota(2, {20});
    segunda->GetIvaPortes().Datos().Iva = 1;
    c.cambiar(*segunda);
    // Read before the call, because accepting the note sets the flag. A refused note must keep the
    // value it had, true only in the case that was invoiced already.
    const bool facturada = segunda->Datos().Facturado;
    EXPECT_EQ(f.AnadirAlbaran(segunda.get(), Query()), c.aceptada);
    EXPECT_EQ(f.Albaranes().GetCount(), c.aceptada ? 2 : 1);
    EXPECT_EQ(segunda->GetFactura(), c.aceptada ? &f : nullptr);
    EXPECT_EQ(segunda->Datos().Facturado, c.aceptada || facturada);
  }
  // An invoiced note is refused even as the first one; a null one too.
  auto facturada = Nota(3, {10});
  facturada->Datos().Facturado = true;
  TFacturaEntradaAlmacen f;
  EXPECT_FALSE(f.AnadirAlbaran(facturada.get(), Query()));
  EXPECT_FALSE(f.AnadirAlbaran(nullptr, Query()));
  // A refusal must leave the header empty, as it is the first accepted note that fills it.
  EXPECT_EQ(f.GetSerie().Datos().Serie, 0);
  EXPECT_EQ(f.GetProveedor().Datos().Proveedor, "");
  EXPECT_EQ(f.Albaranes().GetCount(), 0);
}

TEST_F(FacturaEntradaAlmacenTest, TotalsApplyEachNotesDiscountAndCarryNoVatForEuOrReverseChargeSuppliers) {
  struct TCaso {
    const char* nombre;
    char cee;
    const char* tipoOper;
    double totalBase, totalIva, total;
  };
  // 60 + 40 with 10 % off (IMPORTEDTO 10), carriage 5 with 1.05 VAT, surcharge 2.
  const std::vector<TCaso> casos = {
      {"national supplier", 'N', "01", 95, 19.95, 116.95},
      {"EU supplier", 'S', "01", 97, 0, 97},
      {"operation type 04", 'N', "04", 97, 0, 97},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto nota = Nota(1, {60, 40});
    nota->Datos().PorDto = 10;
    // The discount is given as a percentage and as an amount that agree, 10 % of 100 being 10; the
    // subtotal is expected to use the stored amount.
    nota->Datos().ImporteDto = 10;
    nota->Datos().Portes = 5;
    nota->Datos().IvaPortes = 1.05;
    nota->Datos().ImporteRecFinanciero = 2;
    nota->GetProveedor().Datos().Cee = c.cee;
    nota->GetProveedor().Datos().TipoOper = c.tipoOper;
    TFacturaEntradaAlmacen f;
    ASSERT_TRUE(f.AnadirAlbaran(nota.get(), Query()));
    int cambios = 0;
    // Registered after the note was added, so the count covers the recalculation alone. The
    // advance below is set directly in the data and gives no notice.
    f.SetOnCambio([&](TDocumento*) { ++cambios; });
    f.Datos().AnticipoTotal = 4;
    // For the national supplier the subtotal is 100 - 10 = 90 and the base 90 + 5 = 95. VAT is 21
    // % of 90, which is 18.90, plus 1.05 for carriage, making 19.95. The surcharge of 2 is added
    // last, so 95 + 19.95 + 2 = 116.95. In the other two cases the surcharge goes into the base,
    // 90 + 5 + 2 = 97, and as there is no VAT the total is 97 too.
    f.CalcularTotales(Query());
    const TDatosFacturaEntradaAlmacen& d = f.Datos();
    EXPECT_NEAR(d.Subtotal, 90, 1e-9) << "100 less the note's stored discount";
    EXPECT_NEAR(d.TotalBase, c.totalBase, 1e-9);
    EXPECT_NEAR(d.TotalIva, c.totalIva, 1e-9);
    EXPECT_EQ(d.TotalRecargo, 0);
    EXPECT_NEAR(d.ImporteTotal, c.total, 1e-9);
    EXPECT_EQ(d.Portes, 5);
    EXPECT_EQ(d.ImporteDto, 10);
    EXPECT_EQ(d.ImporteRecFinanciero, 2);
    EXPECT_EQ(d.AnticipoTotal, 4) << "kept";
    // One recalculation gives one notice, however many amounts it changes.
    EXPECT_EQ(cambios, 1);
  }
}

TEST_F(FacturaEntradaAlmacenTest, InsertWritesThePaymentAccountsNullRulesAndLoadsBack) {
  struct TCaso {
    const char* nombre;
    std::int32_t entidad, sucursal;
    // A double holds whole numbers of this size exactly, and 1234567890123 would not fit in 32
    // bits.
    double cuenta;
    const char* esperado;  // ENTIDAD_PAGO|SUCURSAL_PAGO|CUENTA_PAGO
  };
  const std::vector<TCaso> casos = {
      {"no account writes NULL", 0, 0, 0, "NULL|NULL|NULL"},
      {"an account writes itself", 2100, 418, 1234567890123.0, "2100|418|1234567890123"},
  };
  std::int32_t numero = 0;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TFacturaEntradaAlmacen f;
    f.GetSerie().Datos().Serie = kSerie;
    // The cases share one transaction, so each takes its own number. Invoice 1, the one without an
    // account, is used again after the loop.
    f.Datos().Numero = ++numero;
    // The fractions are times of day, 18:00 here and noon for the accounting date, and the insert
    // must keep both.
    f.Datos().Fecha = 46030.75;
    f.Datos().FechaContable = 46031.5;
    f.GetProveedor().Datos().Proveedor = "P56";
    f.GetProveedor().Datos().Nombre = "Proveedor P56";
    // The stored name comes from the supplier object, so this value must not reach the table.
    f.Datos().NomProveedor = "ignored";
    f.Datos().ImporteTotal = 121;
    f.Datos().Referencia = "FRA-7";
    // Set to 15 to show that the insert does not pass it on: the column gets 0.
    f.Datos().PorRetencion = 15;
    f.Datos().AnticipoFac = 3;
    f.Datos().XmlEFactura = "<xml/>";
    f.GetBanco().Datos().Entidad = c.entidad;
    f.GetBanco().Datos().Sucursal = c.sucursal;
    f.GetCuentaBancaria().Datos().Cuenta = c.cuenta;
    ASSERT_EQ(f.Insertar(Sql()), 1);
    EXPECT_FALSE(f.GetNuevo());
    const std::string donde = " FROM FACTURACOMPRA WHERE SERIEFAC_ = 56 AND FACTURA_ = " + std::to_string(numero);
    // COALESCE makes a NULL visible as a word, so it cannot be taken for a 0. PAGADO is 'S'
    // although Cobrado was not set: this invoice has neither notes nor instalments.
    EXPECT_EQ(Filas("SELECT COALESCE(ENTIDAD_PAGO, 'NULL') || '|' || COALESCE(SUCURSAL_PAGO, 'NULL') || '|' || "
                    "COALESCE(CUENTA_PAGO, 'NULL'), NUMLINEAS, PAGADO, PORRETENCION, CCARTANTICIPO, ANTICIPOFAC, "
                    "NOMPROVEEDOR, OBSERVACIONES, CAST(FECHA_CONTABLE AS TIME), XMLEFACTURA, TOTAL" + donde)[0],
              (std::vector<std::string>{c.esperado, "0", "S", "0", "0", "3", "Proveedor P56", "", "12:00:00",
                                        "<xml/>", "121"}));

    TFacturaEntradaAlmacen leida;
    leida.GetSerie().Datos().Serie = kSerie;
    leida.Datos().Numero = numero;
    // Filled beforehand, so the load has to replace it when the column holds a text.
    leida.Datos().XmlEFactura = "kept";
    ASSERT_EQ(leida.Consultar(Query()), 1);
    EXPECT_FALSE(leida.GetNuevo());
    EXPECT_EQ(leida.Datos().Fecha, 46030.75);
    EXPECT_EQ(leida.GetProveedor().Datos().Proveedor, "P56");
    EXPECT_EQ(leida.Datos().NomProveedor, "Proveedor P56");
    EXPECT_EQ(leida.GetReferencia(), "FRA-7");
    EXPECT_EQ(leida.Datos().ImporteTotal, 121);
    EXPECT_TRUE(leida.Datos().Cobrado);
    EXPECT_EQ(leida.Datos().AnticipoFac, 3);
    EXPECT_EQ(leida.Datos().PorRetencion, 0) << "a new invoice withholds nothing";
    EXPECT_EQ(leida.Datos().CCartAnticipo, "0");
    // For the case without an account, the stored NULL reads back as 0.
    EXPECT_EQ(leida.GetBanco().Datos().Entidad, c.entidad);
    EXPECT_EQ(leida.GetCuentaBancaria().Datos().Cuenta, c.cuenta);
    EXPECT_EQ(leida.Datos().XmlEFactura, "<xml/>");
    EXPECT_EQ(leida.GetTicketBai(), nullptr);
  }
  // A NULL XML leaves the lines held.
  Exec("UPDATE FACTURACOMPRA SET XMLEFACTURA = NULL WHERE SERIEFAC_ = 56 AND FACTURA_ = 1");
  TFacturaEntradaAlmacen leida;
  leida.GetSerie().Datos().Serie = kSerie;
  leida.Datos().Numero = 1;
  leida.Datos().XmlEFactura = "kept";
  ASSERT_EQ(leida.Consultar(Query()), 1);
  EXPECT_EQ(leida.Datos().XmlEFactura, "kept");
}

TEST_F(FacturaEntradaAlmacenTest, InsertLinksItsNotesAndUpdateKeepsPaidWhileAnAdvanceOrInstalmentsDecideIt) {
  // The stored notes differ in PAGADO so that the checks can tell whether linking them changes it.
  NotaGuardada(1, true);
  NotaGuardada(2, false);
  auto primera = Nota(1, {10});
  primera->Datos().Cobrado = true;
  auto segunda = Nota(2, {20});
  TFacturaEntradaAlmacen f;
  ASSERT_TRUE(f.AnadirAlbaran(primera.get(), Query()));
  ASSERT_TRUE(f.AnadirAlbaran(segunda.get(), Query()));
  f.Datos().Numero = 9;
  f.Datos().Fecha = 46030.25;
  f.Datos().FechaContable = 46031.5;
  ASSERT_EQ(f.Insertar(Sql()), 1);
  const std::string notas =
      "SELECT NUMEROENTRADA_, SERIEFAC_, FACTURA_, FACTURADO, PAGADO, CAST(FECHAFAC AS VARCHAR(24)) FROM ENTRADAALMACEN "
      "WHERE SERIE_ = 56 ORDER BY NUMEROENTRADA_";
  // Linking writes the invoice's key and its date, 46030.25 being 8 January at 06:00, and sets
  // FACTURADO, while PAGADO stays as each note had it.
  EXPECT_EQ(Filas(notas), (TFilas{{"1", "56", "9", "S", "S", "2026-01-08 06:00:00.0000"},
                                  {"2", "56", "9", "S", "N", "2026-01-08 06:00:00.0000"}}));
  const std::string cabecera =
      "SELECT NUMLINEAS, PAGADO, CAST(FECHA_CONTABLE AS TIME) FROM FACTURACOMPRA WHERE SERIEFAC_ = 56 AND FACTURA_ = 9";
  // NUMLINEAS counts the two notes. PAGADO is 'N' here, with one of them unpaid, whereas the
  // invoice without notes in the test above is stored as 'S'.
  EXPECT_EQ(Filas(cabecera)[0], (std::vector<std::string>{"2", "N", "12:00:00"}));

  // An advance leaves the stored PAGADO alone; without it the update writes it.
  // The accounting date loses its time on update.
  struct TCaso {
    double anticipo;
    const char* pagado;
  };
  // The order matters. With the advance the stored 'N' must survive Cobrado being true; run
  // second, that case would find the 'S' of the other and show nothing.
  for (const TCaso& c : {TCaso{4, "N"}, TCaso{0, "S"}}) {
    f.Datos().AnticipoTotal = c.anticipo;
    f.Datos().Cobrado = true;
    ASSERT_EQ(f.Modificar(Sql()), 1);
    EXPECT_EQ(Filas(cabecera)[0], (std::vector<std::string>{"2", c.pagado, "00:00:00"}));
  }

  // The load brings the notes back, each pointing at the invoice.
  TFacturaEntradaAlmacen leida;
  leida.GetSerie().Datos().Serie = kSerie;
  leida.Datos().Numero = 9;
  ASSERT_EQ(leida.Consultar(Query()), 1);
  ASSERT_EQ(leida.Albaranes().GetCount(), 2);
  EXPECT_EQ(leida.Albaranes().GetItem(1).Datos().Numero, 2);
  // The loaded notes point at the object that loaded them, so they are of use only as long as it
  // lives.
  EXPECT_EQ(leida.Albaranes().GetItem(1).GetFactura(), &leida);

  // The delete unlinks the notes in the table and in the copies.
  leida.Datos().Validado = true;
  ASSERT_EQ(leida.ActualizarValidado(Sql()), 1);
  // The statement is read right after the call, while Sql() still holds it: it must set VALIDADO
  // alone and pick the row by the full key.
  EXPECT_EQ(PartesUpdate(Sql().SQL().Text()), (TPartesUpdate{"FACTURACOMPRA", {"VALIDADO"}, {"FACTURA_", "SERIEFAC_"}}));
  EXPECT_EQ(Filas("SELECT VALIDADO FROM FACTURACOMPRA WHERE SERIEFAC_ = 56 AND FACTURA_ = 9"), (TFilas{{"S"}}));
  EXPECT_EQ(leida.Eliminar(Sql()), 1);
  // The paid invoice's update left both notes paid; the unlink keeps PAGADO.
  EXPECT_EQ(Filas(notas), (TFilas{{"1", "NULL", "NULL", "N", "S", "NULL"}, {"2", "NULL", "NULL", "N", "S", "NULL"}}));
  // The notes stay in the list after the delete, but with no invoice number, as in their rows.
  EXPECT_EQ(leida.Albaranes().GetItem(0).Datos().Factura, 0);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FACTURACOMPRA WHERE SERIEFAC_ = 56")[0][0], "0");
}

// Instalment `vencimiento` of invoice 56/`factura` with its charge movement.
void FacturaEntradaAlmacenTest::Plazo(int vencimiento, int factura, int numero, const char* pagado, const char* remesado) {
  // One instalment is three rows sharing a key: the due date with its amount, its tie to the
  // invoice, and movement 1 charging the 50.
  const std::string v = std::to_string(vencimiento);
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, IMPORTE, REMESADO) VALUES (" + v +
       ", 'P', '2026-02-01', 50, '" + remesado + "')");
  Exec("INSERT INTO VENCIMIENTOPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, FACTURA_, NUMERO, PAGADO) VALUES (" + v +
       ", 'P56', 56, " + std::to_string(factura) + ", " + std::to_string(numero) + ", '" + pagado + "')");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, HABER) VALUES (" + v + ", 1, 'P', 50)");
}

TEST_F(FacturaEntradaAlmacenTest, DeleteRefusesPaidOrRemittedInstalmentsAndOtherwiseLeavesNoRowBehind) {
  struct TCaso {
    const char *nombre, *pagado, *remesado;
  };
  for (const TCaso& c : {TCaso{"paid", "S", "N"}, TCaso{"remitted", "N", "S"}}) {
    SCOPED_TRACE(c.nombre);
    Deshacer();
    NotaGuardada(1, false);
    Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_) VALUES (56, 4, 'P56')");
    Exec("UPDATE ENTRADAALMACEN SET SERIEFAC_ = 56, FACTURA_ = 4, FACTURADO = 'S' WHERE SERIE_ = 56");
    Plazo(9561, 4, 1, "N");
    // The first instalment is free and only the second blocks the delete, so looking at the first
    // alone would not be enough.
    Plazo(9562, 4, 2, c.pagado, c.remesado);
    TFacturaEntradaAlmacen f;
    f.GetSerie().Datos().Serie = kSerie;
    f.Datos().Numero = 4;
    ASSERT_EQ(f.Consultar(Query()), 1);
    // A refusal is a result of 0 and not an exception, and it has to come before anything is
    // changed, in the tables or in memory.
    EXPECT_EQ(f.Eliminar(Sql()), 0);
    EXPECT_EQ(f.Albaranes().GetItem(0).Datos().Factura, 4) << "the copies keep their link";
    EXPECT_EQ(f.Vencimientos().GetCount(), 2);
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM FACTURACOMPRA WHERE SERIEFAC_ = 56")[0][0], "1");
    EXPECT_EQ(Filas("SELECT FACTURA_, FACTURADO FROM ENTRADAALMACEN WHERE SERIE_ = 56")[0],
              (std::vector<std::string>{"4", "S"}));
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTOPAGO WHERE SERIE_ = 56")[0][0], "2");
  }

  // Nothing settled: an advance's used amount comes back and no row is left.
  Deshacer();
  Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_) VALUES (56, 5, 'P56')");
  Plazo(9571, 5, 1, "N");
  Plazo(9572, 6, 1, "N");  // another invoice's, kept
  Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (9590, 'A', 50)");
  // Of this advance's 50, 30 are used. The next insert makes 20 of them the settlement of
  // instalment 9571, which names this movement by VTO_REF 9590 and NUM_REF 2.
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, USADO) VALUES (9590, 2, 'P', 50, 30)");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, VTO_REF, NUM_REF) "
       "VALUES (9571, 2, 'P', 20, 9590, 2)");
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_REF, FACTURA_REF, IMPORTE_REF, ES) VALUES (9590, 56, 5, 20, 'E')");
  // Differs from the row above in its direction 'S'. The delete removes only the 'E' references to
  // the invoice, so this one must remain.
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_REF, FACTURA_REF, IMPORTE_REF, ES) VALUES (9591, 56, 5, 20, 'S')");
  TFacturaEntradaAlmacen f;
  f.GetSerie().Datos().Serie = kSerie;
  f.Datos().Numero = 5;
  ASSERT_EQ(f.Consultar(Query()), 1);
  ASSERT_EQ(f.Vencimientos().GetCount(), 1);
  // A settlement of 20 out of 50 leaves the instalment unpaid, so it does not stop the delete.
  EXPECT_EQ(f.Vencimientos().GetItem(0).GetPagado(), 'N');
  EXPECT_EQ(f.Vencimientos().GetItem(0).GetProveedor().Datos().Proveedor, "P56");
  EXPECT_EQ(f.Eliminar(Sql()), 1);
  EXPECT_EQ(f.Vencimientos().GetCount(), 0);
  // The 20 that the deleted instalment had taken are given back: 30 - 20 = 10.
  EXPECT_EQ(Filas("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 9590")[0][0], "10");
  for (const char* tabla : {"VENCIMIENTO", "VENCIMIENTOPAGO", "MOVIMIENTOCARTERA"}) {
    SCOPED_TRACE(tabla);
    // The range takes in the deleted instalment and the one of invoice 6, so the check catches a
    // row left behind as well as one deleted too many.
    EXPECT_EQ(Filas(std::string("SELECT DISTINCT VENCIMIENTO_ FROM ") + tabla + " WHERE VENCIMIENTO_ BETWEEN 9571 AND 9572"),
              (TFilas{{"9572"}}));
  }
  EXPECT_EQ(Filas("SELECT ES FROM REFERENCIASVTO WHERE SERIE_REF = 56"), (TFilas{{"S"}}));
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FACTURACOMPRA WHERE SERIEFAC_ = 56")[0][0], "0");
}

TEST_F(FacturaEntradaAlmacenTest, TwoInvoicesNumberedAtOnceOnOneSeriesGetOneCleanErrorThenTwoNumbers) {
  // Series 58 is this test's own: it commits, and cleans up after itself.
  const auto nueva = [](TIBQuery& query) {
    auto f = std::make_unique<TFacturaEntradaAlmacen>();
    f->GetSerie().Datos().Serie = 58;
    f->GetProveedor().Datos().Proveedor = "P56";
    // The number is looked up through the given query, so it reflects only what that connection's
    // transaction can see.
    f->NuevoNumero(query);
    return f;
  };
  TOtraConexion otra(*db_);
  auto uno = nueva(Query());
  ASSERT_EQ(uno->Insertar(Sql()), 1);
  auto dos = nueva(otra.query);
  // Both get number 1: asking for a number reserves nothing, and a clash shows only when the row
  // is inserted.
  EXPECT_EQ(dos->Datos().Numero, uno->Datos().Numero) << "the first insert is not visible yet";
  EXPECT_THROW(dos->Insertar(otra.sql), EIBError);
  // The failed transaction is ended here, as its next attempt needs a new one that can see the
  // first invoice.
  otra.transaccion.Rollback();

  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  otra.transaccion.StartTransaction();
  // A new invoice is built and numbered again; the old one still carries the number that is now
  // taken.
  dos = nueva(otra.query);
  EXPECT_EQ(dos->Datos().Numero, uno->Datos().Numero + 1);
  EXPECT_EQ(dos->Insertar(otra.sql), 1);
  otra.transaccion.Commit();
  // This transaction was restarted before the other connection committed number 2, yet the query
  // has to return that row too.
  EXPECT_EQ(Filas("SELECT FACTURA_ FROM FACTURACOMPRA WHERE SERIEFAC_ = 58 ORDER BY FACTURA_"),
            (TFilas{{"1"}, {"2"}}));
  // Removes the rows of both connections, and the commit after it makes that last, since a
  // rollback could no longer undo what was committed.
  Exec("DELETE FROM FACTURACOMPRA WHERE SERIEFAC_ = 58");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

TEST_F(FacturaEntradaAlmacenTest, TheLedgersKeyHolderStaysLightAndDescribesItself) {
  TFacturaEntradaAlmacen f;
  f.GetSerie().Datos().Serie = 3;
  f.Datos().Numero = 25;
  // The series is padded to four digits and the number to seven, so 3 and 25 become 0003/0000025.
  EXPECT_EQ(f.GetDescripcion(), "Factura de Compra : 0003/0000025");
  EXPECT_EQ(f.GetClassName(), "TFacturaEntradaAlmacen");
  // A new invoice already has its document type, 11, where the delivery notes are stored with type
  // 10.
  EXPECT_EQ(f.Datos().Tipo, 11);
  EXPECT_FALSE(f.Datos().Cobrado);
  EXPECT_EQ(f.Datos().CriterioCaja, 'N');
  // The accounting date starts with a value, so an invoice on which it was not set is not stored
  // with day 0.
  EXPECT_GT(f.Datos().FechaContable, 0);
}

}  // namespace
