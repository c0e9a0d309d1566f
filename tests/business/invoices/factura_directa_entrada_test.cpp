// The direct purchase invoice on a company database: the insert (the note with
// its stock, the invoice numbered, dated as the note, with its instalments), the
// three checks that stop it before anything is written, GuardarSimple on a new
// wrapper, the delete the invoice refuses, the load, InsertarSimple's numbering
// and the signatures cleared together.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/documents/albaran_compra.h"
#include "business/invoices/factura_directa_entrada.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/treasury/forma_pago.h"
#include "platform/rtl/picture.h"
#include "tests/business/documents/albaran_compra_test.h"
#include "tests/business/documents/firmas_muestra.h"

namespace {

using namespace albaran_compra_test;

// Exercises the purchase wrapper that holds one goods note and one invoice, running its writes
// against a company database and reading the tables back with SQL. SetUp fixes the invoice counter
// and occupies two numbers, and Directa builds the in-memory pair that the tests then save, delete
// or number. The expected values hang on that shared setup: the next invoice is 502 and its total
// is 22. Row totals are counted before a write and compared afterwards, so rows already in the
// database do not disturb them.
class FacturaDirectaEntradaTest : public TAlbaranCompraBD {
 protected:
  void SetUp() override {
    TAlbaranCompraBD::SetUp();
    // Series 1 numbers purchase invoices from 500; 500 and 501 are taken.
    Exec("UPDATE SERIE SET SIGFACTURACOMPRA = 500, INIFACTURACOMPRA = 1 WHERE SERIE_ = 1");
    // With the counter at 500 and both 500 and 501 stored, a new invoice has to skip two rows and
    // land on 502, which leaves the counter at 503.
    for (const char* n : {"500", "501"})
      Exec(std::string("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_) VALUES (1, ") + n + ", 'P001')");
  }

  // A wrapper of a new note of P001 (one SIMPLE line of 2 x 10, paid in one
  // instalment at 30 days) dated 2026-01-05 12:00, and a new invoice.
  static std::unique_ptr<TFacturaDirectaEntrada> Directa() {
    auto nota = Nota(0);
    // A TDateTime counts days from 30 December 1899 and holds the time as a fraction: 46027 is the
    // day and .5 is noon. The stored invoice date is compared with this down to the second.
    nota->Datos().Fecha = 46027.5;
    Agregar(*nota);
    // This refers to the note's own payment data, so the values set below travel with the note
    // when it is moved into the wrapper.
    TDatosFormaPago& fp = nota->GetFormaPago().Datos();
    fp.FormaPago = 2;
    fp.NVencimientos = 1;
    fp.TipoImportes = 'I';
    fp.VtosAlFra = 'F';
    // One entry, to match the single instalment in NVencimientos.
    fp.Dia = {30};
    auto d = std::make_unique<TFacturaDirectaEntrada>();
    // Ownership passes to the wrapper and the local pointer becomes null, so from here on the note
    // is reached through GetAlbaran().
    d->SetAlbaran(std::move(nota));
    d->SetFactura(std::make_unique<TFacturaEntradaAlmacen>());
    return d;
  }
  static int Notas() { return Contar("FROM ENTRADAALMACEN WHERE SERIE_ = 1 AND TIPO_ = 10"); }
  static int Facturas() { return Contar("FROM FACTURACOMPRA WHERE SERIEFAC_ = 1"); }
};

TEST_F(FacturaDirectaEntradaTest, InsertStoresTheNoteAndItsNumberedInvoiceDatedAsTheNoteWithItsInstalments) {
  // Both baselines are read before the save, because the supplier and the series may already have
  // notes and a balance of their own.
  const int notas = Notas();
  const TFilas saldo = Filas("SELECT HABER FROM PROVEEDOR WHERE PROVEEDOR_ = 'P001'");
  auto d = Directa();
  d->Guardar(Sql());
  // References into the wrapper, not copies: they show the numbers that the save wrote back into
  // the note and the invoice.
  const TAlbaranCompra& nota = d->GetAlbaran();
  const TFacturaEntradaAlmacen& f = d->GetFactura();
  EXPECT_EQ(f.Datos().Numero, 502) << "the first free number at or above the counter";
  EXPECT_EQ(Valor("SELECT SIGFACTURACOMPRA FROM SERIE WHERE SERIE_ = 1"), "503");
  EXPECT_EQ(d->GetSerie().Datos().Serie, 1);
  EXPECT_EQ(d->Datos().Numero, 502);
  EXPECT_FALSE(d->GetNuevo() || d->GetModificado());
  EXPECT_EQ(d->GetDescripcion(), "Factura de Compra : 0001/0000502");
  EXPECT_EQ(Notas(), notas + 1);
  EXPECT_EQ(Filas("SELECT CAST(FECHA AS VARCHAR(24)), FDIRECTA, NUMLINEAS, TOTAL FROM FACTURACOMPRA "
                  "WHERE SERIEFAC_ = 1 AND FACTURA_ = 502"),
            (TFilas{{"2026-01-05 12:00:00.0000", "1", "1", "22"}}));
  // The link is stored on the note's side, so its row must carry the invoice number and the mark S
  // as well.
  EXPECT_EQ(Filas("SELECT FACTURA_, FACTURADO FROM ENTRADAALMACEN WHERE SERIE_ = 1 AND NUMEROENTRADA_ = " +
                  std::to_string(nota.Datos().Numero)),
            (TFilas{{"502", "S"}}));
  EXPECT_EQ(Filas("SELECT P.NUMERO, V.IMPORTE, CAST(V.FECHA AS DATE) FROM VENCIMIENTOPAGO P "
                  "JOIN VENCIMIENTO V ON V.VENCIMIENTO_ = P.VENCIMIENTO_ WHERE P.SERIE_ = 1 AND P.FACTURA_ = 502"),
            (TFilas{{"1", "22", "02/02/2026"}}));
  // The supplier's HABER must grow by the invoice total of 22. A balance that was empty comes back
  // as the text NULL, which std::stod would throw on, so it counts as 0.
  EXPECT_NEAR(std::stod(Valor("SELECT HABER FROM PROVEEDOR WHERE PROVEEDOR_ = 'P001'")) -
                  std::stod(saldo.at(0).at(0) == "NULL" ? "0" : saldo.at(0).at(0)),
              22, 1e-9);

  // Loaded by the keys of both, the wrapper takes the invoice's.
  TFacturaDirectaEntrada leida;
  // Only the series and number are filled in on the fresh pair; the total, the line and the
  // instalment checked below can come only from the database.
  auto otraNota = std::make_unique<TAlbaranCompra>();
  otraNota->GetSerie().Datos().Serie = 1;
  otraNota->Datos().Numero = nota.Datos().Numero;
  auto otraFactura = std::make_unique<TFacturaEntradaAlmacen>();
  otraFactura->GetSerie().Datos().Serie = 1;
  otraFactura->Datos().Numero = 502;
  leida.SetAlbaran(std::move(otraNota));
  leida.SetFactura(std::move(otraFactura));
  EXPECT_EQ(leida.Consultar(Query()), 1);
  EXPECT_EQ(leida.Datos().Numero, 502);
  EXPECT_NEAR(leida.Datos().ImporteTotal, 22, 1e-9);
  EXPECT_EQ(leida.GetAlbaran().Lineas().GetCount(), 1);
  EXPECT_EQ(leida.GetFactura().Vencimientos().GetCount(), 1);
}

// Each case spoils one key of an otherwise valid note, so the message identifies which check
// stopped the insert.
TEST_F(FacturaDirectaEntradaTest, AMissingSeriesSupplierOrWarehouseWritesNothing) {
  struct TCaso {
    const char* nombre;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*cambiar)(TAlbaranCompra&);
    const char* error;
  };
  const std::vector<TCaso> casos = {
      {"series", [](TAlbaranCompra& n) { n.GetSerie().Datos().Serie = 99; }, "¡La serie indicada no existe!"},
      {"supplier", [](TAlbaranCompra& n) { n.GetProveedor().Datos().Proveedor = "NOPE"; },
       "¡El proveedor indicado no existe!"},
      {"warehouse", [](TAlbaranCompra& n) { n.GetAlmacen().Datos().Almacen = "99"; }, "¡El almacén indicado no existe!"},
  };
  const int notas = Notas(), facturas = Facturas();
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A fresh wrapper for each case keeps one spoiled key from leaking into the next, where an
    // earlier check could hide the one under test.
    auto d = Directa();
    c.cambiar(d->GetAlbaran());
    // Caught by hand so that the text can be compared too; an exception of another type is not
    // caught here and fails the test.
    try {
      d->Insertar(Sql());
      ADD_FAILURE() << "not refused";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(Notas(), notas);
    EXPECT_EQ(Facturas(), facturas);
    // The counter must still read 500: a refused insert may not use up an invoice number.
    EXPECT_EQ(Valor("SELECT SIGFACTURACOMPRA FROM SERIE WHERE SERIE_ = 1"), "500");
    EXPECT_EQ(Contar("FROM VENCIMIENTOPAGO WHERE SERIE_ = 1"), 0);
  }
}

// A new wrapper's GuardarSimple stores the note once and inserts its invoice.
TEST_F(FacturaDirectaEntradaTest, GuardarSimpleOnANewWrapperStoresOneNoteAndOneInvoice) {
  const int notas = Notas(), facturas = Facturas();
  auto d = Directa();
  // Built on the database and transaction of Sql(), so both work inside one transaction and see
  // each other's uncommitted rows.
  TIBQuery query(Sql().Database(), Sql().Transaction());
  d->GuardarSimple(Sql(), query);
  // An exact difference of one also catches a note stored twice, once by itself and once along
  // with its invoice.
  EXPECT_EQ(Notas(), notas + 1);
  EXPECT_EQ(Facturas(), facturas + 1);
  EXPECT_EQ(d->Datos().Numero, 502);
  EXPECT_EQ(Contar("FROM ENTRADAALMACEN WHERE SERIE_ = 1 AND SERIEFAC_ = 1 AND FACTURA_ = 502"), 1);
  EXPECT_EQ(Valor("SELECT TOTAL FROM FACTURACOMPRA WHERE SERIEFAC_ = 1 AND FACTURA_ = 502"), "22");
  EXPECT_EQ(Contar("FROM VENCIMIENTOPAGO WHERE SERIE_ = 1 AND FACTURA_ = 502"), 1);
  EXPECT_FALSE(d->GetNuevo());

  // Saved again (no longer new): the invoice is updated, nothing added.
  d->GetAlbaran().Datos().Referencia = "R-2";
  d->GuardarSimple(Sql(), query);
  // The changed reference was set on the note held by the wrapper, so finding it in the table
  // shows that the second save reaches the note as well as the invoice.
  EXPECT_EQ(Valor("SELECT REFERENCIA FROM ENTRADAALMACEN WHERE SERIE_ = 1 AND FACTURA_ = 502"), "R-2");
  EXPECT_EQ(Notas(), notas + 1);
  EXPECT_EQ(Facturas(), facturas + 1);
  // Still one instalment: the second save must not add another set beside the first.
  EXPECT_EQ(Contar("FROM VENCIMIENTOPAGO WHERE SERIE_ = 1 AND FACTURA_ = 502"), 1);
}

// The invoice is asked first: with a paid instalment nothing goes, the note
// included; without, the note and the invoice go.
TEST_F(FacturaDirectaEntradaTest, ARefusedDeleteLeavesTheNoteInPlace) {
  auto d = Directa();
  d->Guardar(Sql());
  // Copied by value before any delete, so the later queries do not depend on what Eliminar leaves
  // in the object.
  const std::int32_t numeroNota = d->GetAlbaran().Datos().Numero;
  const std::string nota = "FROM ENTRADAALMACEN WHERE SERIE_ = 1 AND NUMEROENTRADA_ = " + std::to_string(numeroNota);
  // Marks the instalment as paid directly in the table; the wrapper in memory is not told, so the
  // refusal has to come from stored data.
  Exec("UPDATE VENCIMIENTOPAGO SET PAGADO = 'S' WHERE SERIE_ = 1 AND FACTURA_ = 502");
  // A refusal is reported as 0, not as an exception, so a caller has to look at the result.
  EXPECT_EQ(d->Eliminar(Sql()), 0);
  EXPECT_EQ(Contar(nota), 1);
  EXPECT_EQ(Contar("FROM FACTURACOMPRA WHERE SERIEFAC_ = 1 AND FACTURA_ = 502"), 1);

  // Only the paid mark changes, and the same wrapper is used again, so a refused delete must leave
  // the object fit for another attempt.
  Exec("UPDATE VENCIMIENTOPAGO SET PAGADO = 'N' WHERE SERIE_ = 1 AND FACTURA_ = 502");
  EXPECT_EQ(d->Eliminar(Sql()), 1);
  EXPECT_EQ(Contar(nota), 0);
  EXPECT_EQ(Contar("FROM FACTURACOMPRA WHERE SERIEFAC_ = 1 AND FACTURA_ = 502"), 0);
  EXPECT_EQ(Contar("FROM VENCIMIENTOPAGO WHERE SERIE_ = 1 AND FACTURA_ = 502"), 0);
}

TEST_F(FacturaDirectaEntradaTest, InsertarSimpleNumbersTheInvoiceEvenWithANumber) {
  auto d = Directa();
  // A preset 3 lies far below the counter. The insert must replace it with 502 in the invoice and
  // the wrapper alike, and leave no row numbered 3.
  d->GetFactura().Datos().Numero = 3;
  TIBQuery query(Sql().Database(), Sql().Transaction());
  d->InsertarSimple(Sql(), query);
  EXPECT_EQ(d->GetFactura().Datos().Numero, 502);
  EXPECT_EQ(d->Datos().Numero, 502);
  EXPECT_EQ(Valor("SELECT SIGFACTURACOMPRA FROM SERIE WHERE SERIE_ = 1"), "503");
  EXPECT_EQ(Contar("FROM FACTURACOMPRA WHERE SERIEFAC_ = 1 AND FACTURA_ = 3"), 0);
  EXPECT_EQ(Contar("FROM VENCIMIENTOPAGO WHERE SERIE_ = 1 AND FACTURA_ = 502"), 0) << "no instalments generated";
}

TEST_F(FacturaDirectaEntradaTest, LimpiarFirmaClearsBothSignatures) {
  auto d = Directa();
  d->SetFirma(PictureFromStream(kFirmaPng));
  // The wrapper and its invoice each hold a signature, so both are set first; otherwise the null
  // checks at the end would pass without proving anything.
  d->GetFactura().SetFirma(PictureFromStream(kFirmaPng));
  d->LimpiarFirma();
  EXPECT_EQ(d->GetFirma(), nullptr);
  EXPECT_EQ(d->GetFactura().GetFirma(), nullptr);
}

}  // namespace
