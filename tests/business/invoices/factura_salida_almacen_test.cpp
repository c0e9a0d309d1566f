// The sales invoice as a record: its numbering against stored invoices, the
// gathering of delivery notes (what is accepted, what a first note sets, the
// advances added) and what it owns.
#include "business/invoices/factura_salida_almacen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/iva.h"
#include "business/catalogue/tipo_venta.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/caja.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/users/vendedor.h"
#include "platform/db/ib_statement.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

using FacturaSalidaAlmacenTest = TEmpresaTest;

constexpr std::int32_t kSerie = 71;
constexpr std::int32_t kOtraSerie = 72;

// A delivery note of customer 900 in series 71 with carriage VAT 1 and sale type
// TV1, number `numero`.
std::unique_ptr<TAlbaranVenta> Nota(std::int32_t numero) {
  // Built in memory alone, with no row in the table: these tests watch what the invoice accepts
  // and copies, not what it stores.
  auto a = std::make_unique<TAlbaranVenta>();
  a->SetTipoAlbaran();
  a->GetSerie().Datos().Serie = kSerie;
  a->Datos().Numero = numero;
  a->NumeroCliente() = 900;
  a->GetCliente().Datos().Nombre = "Cliente Novecientos";
  a->GetIvaPortes().Datos().Iva = 1;
  a->GetTipoVenta().Datos() = {"TV1", "Mostrador"};
  a->GetVendedor().Datos().Nombre = "Vera";
  a->Datos().AnticipoTotal = 1;  // no repair-order lookup unless a case clears it
  return a;
}

TEST_F(FacturaSalidaAlmacenTest, NumbersTheFirstFreeInvoiceAboveCounterAndStartWritingNothing) {
  struct TCaso {
    const char* nombre;
    // The series' counter, SIGUIENTEFACTURA, and its first sales number, INIFACTURAVENTA.
    std::int32_t contador, inicio;
    std::vector<int> facturas, otraSerie;
    std::int32_t esperado;
  };
  // The search begins at the larger of counter and start, and never below 1, then takes the first
  // number not used in the series. From 5 with 5, 6 and 8 taken it gives 7; with counter 120,
  // start 100 and 120 taken it gives 121. Numbers below the beginning are not reused or counted,
  // so 1 and 2 still give 5.
  const std::vector<TCaso> casos = {
      {"empty series from 1", 0, 1, {}, {}, 1},
      {"counter and start 0 still give 1", 0, 0, {}, {}, 1},
      {"a gap after the start", 0, 5, {5, 6, 8}, {}, 7},
      {"after the last", 0, 5, {5, 6}, {}, 7},
      {"nothing at or above the start", 0, 5, {1, 2}, {}, 5},
      {"a free start before a used number", 0, 5, {6}, {}, 5},
      {"the start above the counter", 10, 100, {}, {}, 100},
      {"the counter above the start", 120, 100, {120}, {}, 121},
      {"another series' numbers do not count", 7, 1, {}, {7, 8}, 7},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Both series are cleared because the cases reuse the same invoice numbers.
    Exec("DELETE FROM FACTURA WHERE SERIE_ IN (71, 72)");
    Exec("DELETE FROM SERIE WHERE SERIE_ = 71");
    Exec("INSERT INTO SERIE (SERIE_, SIGUIENTEFACTURA, INIFACTURAVENTA) VALUES (71, " + std::to_string(c.contador) +
         ", " + std::to_string(c.inicio) + ")");
    for (int n : c.facturas) Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (71, " + std::to_string(n) + ")");
    for (int n : c.otraSerie) Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (72, " + std::to_string(n) + ")");
    TFacturaSalidaAlmacen factura;
    factura.GetSerie().Datos().Serie = kSerie;
    // Loads the counter and the start from the row; the key alone would leave both unset.
    factura.GetSerie().Consultar(Query());
    EXPECT_EQ(factura.NuevoNumero(Query()), c.esperado);
    EXPECT_EQ(factura.Datos().Numero, c.esperado);
    // The counter in the table stays as it was, so asking for a number does not reserve it.
    EXPECT_EQ(Filas("SELECT SIGUIENTEFACTURA FROM SERIE WHERE SERIE_ = 71")[0][0], std::to_string(c.contador));
  }
}

TEST_F(FacturaSalidaAlmacenTest, AFirstNoteDefinesTheInvoice) {
  for (const bool conSerie : {false, true}) {
    SCOPED_TRACE(conSerie ? "series passed" : "the note's series");
    TSerie otra;
    otra.Datos().Serie = kOtraSerie;
    auto nota = Nota(3);
    TFacturaSalidaAlmacen factura(4);
    // Cleared beforehand, so that the check below shows that the first note marks the invoice as
    // new.
    factura.SetNuevo(false);
    // The closing date is taken from the clock, so it can only be placed between two readings of
    // it.
    const TDateTime antes = Now();
    ASSERT_EQ(factura.AnadirAlbaran(nota.get(), Query(), conSerie ? &otra : nullptr), 1);
    EXPECT_EQ(factura.GetTurno().GetCaja().Datos().Caja, 4);
    EXPECT_TRUE(factura.GetNuevo());
    EXPECT_TRUE(factura.GetModificado());
    // A series passed in wins over the note's own.
    EXPECT_EQ(factura.GetSerie().Datos().Serie, conSerie ? kOtraSerie : kSerie);
    EXPECT_GE(factura.Datos().FechaCierre, antes);
    EXPECT_LE(factura.Datos().FechaCierre, Now());
    EXPECT_EQ(factura.NumeroCliente(), 900);
    EXPECT_EQ(factura.Datos().NomCli, "Cliente Novecientos");
    EXPECT_EQ(factura.GetVendedor().Datos().Nombre, "Vera");
    EXPECT_EQ(factura.GetTipoVenta().Datos().TipoVenta, "TV1");
    EXPECT_EQ(factura.GetIvaPortes().Datos().Iva, 1);
    EXPECT_FALSE(factura.Datos().Cobrado);

    // The note is invoiced and finished and points at the invoice; the list holds
    // a copy of it, linked too.
    EXPECT_TRUE(nota->Datos().Facturado);
    // The finished mark is set in memory as soon as the note is added, before anything is stored.
    EXPECT_TRUE(nota->Datos().Finalizado);
    EXPECT_EQ(nota->GetFactura(), &factura);
    ASSERT_EQ(factura.Albaranes().GetCount(), 1);
    const TSalidaAlmacen& copia = factura.Albaranes().GetItem(0);
    EXPECT_NE(&copia, nota.get());
    EXPECT_EQ(copia.Datos().Numero, 3);
    EXPECT_EQ(copia.GetFactura(), &factura);
    EXPECT_EQ(copia.Datos().AnticipoTotal, 1);
  }
}

TEST_F(FacturaSalidaAlmacenTest, LaterNotesShareCustomerCarriageVatSaleTypeAndSeries) {
  struct TCaso {
    const char* nombre;
    // Changes the second note before it is offered; the first one stays as Nota builds it.
    void (*cambiar)(TAlbaranVenta&);
    bool conSerie;
    int esperado;
  };
  // Passing a series lifts the check on the note's series and no other: another customer is still
  // refused. The sale type is compared by code and by description, so a different description
  // under the same code is refused as well.
  const std::vector<TCaso> casos = {
      {"same customer and carriage VAT", [](TAlbaranVenta&) {}, false, 1},
      {"another customer", [](TAlbaranVenta& a) { a.NumeroCliente() = 901; }, false, 0},
      {"another carriage VAT", [](TAlbaranVenta& a) { a.GetIvaPortes().Datos().Iva = 2; }, false, 0},
      {"another sale type", [](TAlbaranVenta& a) { a.GetTipoVenta().Datos().TipoVenta = "TV2"; }, false, 0},
      {"another sale type description", [](TAlbaranVenta& a) { a.GetTipoVenta().Datos().DescTipoVenta = "Otro"; },
       false, 0},
      {"another series, none passed", [](TAlbaranVenta& a) { a.GetSerie().Datos().Serie = kOtraSerie; }, false, 0},
      {"another series, a series passed", [](TAlbaranVenta& a) { a.GetSerie().Datos().Serie = kOtraSerie; }, true, 1},
      {"another customer, a series passed", [](TAlbaranVenta& a) { a.NumeroCliente() = 901; }, true, 0},
      {"an invoiced note", [](TAlbaranVenta& a) { a.Datos().Facturado = true; }, false, 0},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TSerie serie;
    serie.Datos().Serie = kSerie;
    auto primera = Nota(1);
    auto segunda = Nota(2);
    segunda->Datos().AnticipoTotal = 2;
    c.cambiar(*segunda);
    // Kept from before the call, because an accepted note is also marked as invoiced and the two
    // could not be told apart afterwards.
    const bool facturada = segunda->Datos().Facturado;
    TFacturaSalidaAlmacen factura;
    ASSERT_EQ(factura.AnadirAlbaran(primera.get(), Query(), c.conSerie ? &serie : nullptr), 1);
    EXPECT_EQ(factura.AnadirAlbaran(segunda.get(), Query(), c.conSerie ? &serie : nullptr), c.esperado);
    EXPECT_EQ(factura.Albaranes().GetCount(), 1 + c.esperado);
    // Advances add up, 1 + 2 = 3; a refused note adds nothing and the first one's 1 remains.
    EXPECT_EQ(factura.Datos().AnticipoTotal, c.esperado ? 3 : 1);
    EXPECT_EQ(segunda->Datos().Facturado, c.esperado == 1 || facturada);
    EXPECT_EQ(segunda->Datos().Finalizado, c.esperado == 1);
    // A refused note is left as it was, with no link and no finished mark, so it can still go to
    // another invoice.
    EXPECT_EQ(segunda->GetFactura(), c.esperado ? &factura : nullptr);
  }
  TFacturaSalidaAlmacen factura;
  EXPECT_EQ(factura.AnadirAlbaran(nullptr, Query()), 0);
  EXPECT_EQ(factura.Albaranes().GetCount(), 0);
}

TEST_F(FacturaSalidaAlmacenTest, AnUnsetCarriageVatOfTheFirstNoteLetsAnyLaterOnePass) {
  auto primera = Nota(1);
  // A negative code means that no carriage VAT is set, unlike 0 or above.
  primera->GetIvaPortes().Datos().Iva = -1;
  auto segunda = Nota(2);
  segunda->GetIvaPortes().Datos().Iva = 3;
  TFacturaSalidaAlmacen factura;
  ASSERT_EQ(factura.AnadirAlbaran(primera.get(), Query()), 1);
  EXPECT_LT(factura.GetIvaPortes().Datos().Iva, 0);
  EXPECT_EQ(factura.AnadirAlbaran(segunda.get(), Query()), 1);
  // The invoice takes the code of the later note, so from here on it has one to compare with.
  EXPECT_EQ(factura.GetIvaPortes().Datos().Iva, 3);
}

TEST_F(FacturaSalidaAlmacenTest, ANoteWithoutAdvanceAddsItsRepairOrdersAdvances) {
  Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_, ANTICIPOTOTAL) "
       "VALUES (24, 1, 1, 10, 71, 5, 10)");
  Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_, ANTICIPOTOTAL) "
       "VALUES (24, 1, 2, 10, 71, 5, 4.5)");
  // Another series' note and an order kind (9) with the same number do not count.
  Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_, ANTICIPOTOTAL) "
       "VALUES (24, 1, 3, 10, 72, 5, 100)");
  Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_, ANTICIPOTOTAL) "
       "VALUES (24, 1, 4, 9, 71, 5, 1000)");
  struct TCaso {
    const char* nombre;
    std::int32_t numero;
    double anticipoNota, esperado;
    // Whether the call is expected to run any statement at all.
    bool consulta;
  };
  // The repair orders' advances replace a missing one and are not added to one that exists: 25.5
  // stays 25.5, and 0 becomes 10 + 4.5 = 14.5. A note without repair orders costs a query and
  // stays at 0.
  for (const TCaso& c : std::vector<TCaso>{{"the note's own advance", 5, 25.5, 25.5, false},
                                           {"its repair orders'", 5, 0, 14.5, true},
                                           {"no repair order", 6, 0, 0, true}}) {
    SCOPED_TRACE(c.nombre);
    auto nota = Nota(c.numero);
    nota->Datos().AnticipoTotal = c.anticipoNota;
    TFacturaSalidaAlmacen factura;
    // The note is not stored and a first note needs no other query, so any statement counted after
    // this is the repair-order lookup.
    const std::uint64_t antes = SentenciasEjecutadas();
    ASSERT_EQ(factura.AnadirAlbaran(nota.get(), Query()), 1);
    EXPECT_EQ(SentenciasEjecutadas() > antes, c.consulta);
    EXPECT_DOUBLE_EQ(factura.Datos().AnticipoTotal, c.esperado);
    EXPECT_EQ(factura.Datos().AnticipoFac, 0);
  }
}

TEST_F(FacturaSalidaAlmacenTest, DescribesItselfBySeriesAndNumber) {
  struct TCaso {
    std::int32_t serie, numero;
    const char* texto;
  };
  // The series is padded to four digits and the number to seven; a number of eight digits is
  // written whole and not cut.
  for (const TCaso& c : std::vector<TCaso>{{3, 25, "Factura de Venta : 0003/0000025"},
                                           {12, 1234567, "Factura de Venta : 0012/1234567"},
                                           {1, 12345678, "Factura de Venta : 0001/12345678"}}) {
    TFacturaSalidaAlmacen factura;
    factura.GetSerie().Datos().Serie = c.serie;
    factura.Datos().Numero = c.numero;
    EXPECT_EQ(factura.GetDescripcion(), c.texto);
  }
}

// Under the sanitizers: the notes passed in outlive the invoice, the copies and
// the invoice's own advances go with it, the borrowed advances stay their note's.
TEST_F(FacturaSalidaAlmacenTest, OwnsTheCopiesAndItsAdvancesButNotTheNotesOrBorrowedAdvances) {
  auto nota = Nota(1);
  // The note owns this advance; the invoice only ever gets a reference to it.
  auto& prestado = nota->Anticipos().Agregar(std::make_unique<TVtoAnticipoCobro>());
  {
    // The inner block ends the invoice's life before the note's, which is the order the borrowed
    // advance needs.
    TFacturaSalidaAlmacen factura;
    ASSERT_EQ(factura.AnadirAlbaran(nota.get(), Query()), 1);
    factura.AgregarAnticipoAjeno(prestado);
    factura.AgregarAnticipo(std::make_unique<TVtoAnticipoCobro>());
    ASSERT_EQ(factura.NumAnticipos(), 2);
    // Advances are kept in the order added, and the borrowed one is the very same object, not a
    // copy.
    EXPECT_EQ(&factura.GetAnticipo(0), &prestado);
    EXPECT_THROW(factura.GetAnticipo(2), std::out_of_range);
    // Returns how many were taken off the list, borrowed ones included; the borrowed object itself
    // lives on and is added again below.
    EXPECT_EQ(factura.LimpiarAnticipos(), 2);
    EXPECT_EQ(factura.NumAnticipos(), 0);
    // Filled a second time so that the destructor, too, meets both an owned and a borrowed
    // advance.
    factura.AgregarAnticipoAjeno(prestado);
    factura.AgregarAnticipo(std::make_unique<TVtoAnticipoCobro>());
    factura.Vencimientos().Agregar(std::make_unique<TVencimientoCobro>());
    factura.ReferenciasVto().Agregar(std::make_unique<TVtoAnticipoCobro>());
  }
  EXPECT_EQ(nota->Datos().Numero, 1);
  EXPECT_EQ(nota->Anticipos().GetCount(), 1);
  // The invoice no longer exists here, so the link it left in the note is cleared before anything
  // follows it.
  nota->SetFactura(nullptr);

  // A key holder builds none of its parts.
  TFacturaSalidaAlmacen clave;
  EXPECT_EQ(clave.NumAnticipos(), 0);
  // Clearing a list that was never filled is allowed and reports 0.
  EXPECT_EQ(clave.LimpiarVencimientos(), 0);
}

}  // namespace
