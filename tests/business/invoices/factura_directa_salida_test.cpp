// The direct sales invoice: a delivery note and its invoice inserted together,
// the wrapper taking the invoice's key, its checks before any write, its
// signature clearing and a delete the invoice refuses.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_directa_salida.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/parties/cliente.h"
#include "business/users/vendedor.h"
#include "platform/rtl/picture.h"
#include "tests/business/documents/firmas_muestra.h"
#include "tests/business/empresa_test.h"

namespace {

// Checks the sales wrapper, which inserts, loads and deletes a delivery note and its invoice
// together, by comparing table rows and in-memory state. Series 74 comes from Preparar, so the
// tests that use the database call it first, while the signature test works in memory and skips
// it. Directa only builds the pair; nothing is stored until Insertar runs. After an insert or a
// load the wrapper's own key and total are those of the invoice, and the tests read them from
// there.
class FacturaDirectaTest : public TEmpresaTest {
 protected:
  // Series 74 with those counters and the warehouse 01.
  static void Preparar(int sigFactura = 1, int iniFactura = 1) {
    Exec("INSERT INTO SERIE (SERIE_, DESCRIPCION, SIGUIENTEFACTURA, INIFACTURAVENTA, SIGALBARANVENTA) VALUES (74, "
         "'Directas', " + std::to_string(sigFactura) + ", " + std::to_string(iniFactura) + ", 1)");
    Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central')");
  }
};

// A note of customer 1 in series 74, warehouse 01, dated 2026-01-05 10:30, and its
// invoice numbered `factura` (0: by the series).
std::unique_ptr<TFacturaDirectaSalida> Directa(std::int32_t albaran, std::int32_t factura) {
  auto nota = std::make_unique<TAlbaranVenta>();
  // The queries below look for the stored note under TIPO_ 10, so the type has to be set before
  // the insert.
  nota->SetTipoAlbaran();
  nota->GetSerie().Datos().Serie = 74;
  nota->Datos().Numero = albaran;
  // The fraction .4375 of a day is 10.5 hours, hence 10:30, the time that the first test expects
  // in FECHACIERRE.
  nota->Datos().Fecha = 46027.4375;
  // NumeroCliente() returns a reference, so this assignment writes into the note itself.
  nota->NumeroCliente() = 1;
  nota->GetAlmacen().Datos().Almacen = "01";
  nota->GetVendedor().DatosUsuario().Vendedor = "01";
  // The 3 given to the constructor is what the first test finds in the invoice's CAJA_ column.
  auto fra = std::make_unique<TFacturaSalidaAlmacen>(3);
  fra->Datos().Numero = factura;
  auto d = std::make_unique<TFacturaDirectaSalida>();
  d->SetAlbaran(std::move(nota));
  d->SetFactura(std::move(fra));
  return d;
}

TEST_F(FacturaDirectaTest, InsertNumbersTheInvoiceAndTakesItsKey) {
  // The counter says 5 but the series starts at 9, and 9 is taken by the row inserted next. The
  // search therefore rises from 5 to 9, skips it and settles on 10.
  Preparar(5, 9);
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_) VALUES (74, 9, 1)");
  auto d = Directa(0, 0);
  d->Insertar(Sql());
  EXPECT_EQ(d->GetSerie().Datos().Serie, 74);
  EXPECT_EQ(d->Datos().Numero, 10);
  EXPECT_FALSE(d->GetNuevo());
  EXPECT_EQ(d->GetDescripcion(), "Factura de Venta : 0074/0000010");
  // Both counters move past the number just used: 10 leaves 11 for invoices, and the first note
  // leaves 2 for notes.
  EXPECT_EQ(Filas("SELECT SIGUIENTEFACTURA, SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 74"),
            (std::vector<std::vector<std::string>>{{"11", "2"}}));
  EXPECT_EQ(Filas("SELECT FDIRECTA, FECHACIERRE, CAJA_ FROM FACTURA WHERE SERIE_ = 74 AND FACTURA_ = 10"),
            (std::vector<std::vector<std::string>>{{"1", "05/01/2026 10:30:00", "3"}}));
  // The note must point at the number the series gave, 10, and not at the 0 that the invoice held
  // when it was built.
  EXPECT_EQ(Filas("SELECT FACTURADO, NUMEROFAC_ FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 74"),
            (std::vector<std::vector<std::string>>{{"S", "10"}}));
}

// A missing series, customer or warehouse raises before anything is written.
TEST_F(FacturaDirectaTest, ChecksRaiseBeforeAnyWrite) {
  Preparar();
  struct TCaso {
    // Each function spoils one key of a note that is otherwise complete, so only the check being
    // tested can raise.
    void (*romper)(TAlbaranVenta&);
    const char* texto;
  };
  const TCaso casos[] = {
      {[](TAlbaranVenta& a) { a.GetSerie().Datos().Serie = 75; }, "¡La serie indicada no existe!"},
      {[](TAlbaranVenta& a) { a.NumeroCliente() = 999999; }, "¡El cliente indicado no existe!"},
      {[](TAlbaranVenta& a) { a.GetAlmacen().Datos().Almacen = "ZZ"; }, "¡El almacén indicado no existe!"},
  };
  for (const TCaso& c : casos) {
    // Built anew in each round, since the spoiled key stays in the object.
    auto d = Directa(0, 0);
    c.romper(d->GetAlbaran());
    try {
      d->Insertar(Sql());
      ADD_FAILURE() << c.texto;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.texto);
    }
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM SALIDAALMACEN WHERE SERIE_ = 74")[0][0], "0");
    // Joining the two counters with a slash lets one comparison show that neither has moved from
    // its starting value of 1.
    EXPECT_EQ(Filas("SELECT SIGUIENTEFACTURA || '/' || SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 74")[0][0], "1/1");
  }
}

TEST_F(FacturaDirectaTest, LimpiarFirmaClearsBothSignatures) {
  auto d = Directa(0, 0);
  // The casts give the wrapper and its invoice one common type, which the braced list needs, and
  // the loop then signs and dates both through the base class.
  for (TDocumento* doc : {static_cast<TDocumento*>(d.get()), static_cast<TDocumento*>(&d->GetFactura())}) {
    doc->SetFirma(PictureFromStream(kFirmaPng));
    doc->SetFechaFirma(45000);
  }
  d->LimpiarFirma();
  EXPECT_EQ(d->GetFirma(), nullptr);
  // Clearing covers the signing date too: 45000 must go back to 0 in both objects, not just the
  // picture to null.
  EXPECT_EQ(d->GetFechaFirma(), 0);
  EXPECT_EQ(d->GetFactura().GetFirma(), nullptr);
  EXPECT_EQ(d->GetFactura().GetFechaFirma(), 0);
}

// The invoice is asked first: a collected instalment refuses the delete and the
// note stays; without one both go.
TEST_F(FacturaDirectaTest, ARefusedDeleteLeavesTheNote) {
  Preparar();
  // The refused round leaves its note and invoice stored, so the second round asks for 21 instead
  // of 20 to avoid a clash of keys.
  for (const bool cobrado : {true, false}) {
    SCOPED_TRACE(cobrado);
    auto d = Directa(cobrado ? 20 : 21, cobrado ? 20 : 21);
    d->Insertar(Sql());
    // Read after the insert, when the wrapper carries the invoice's key. It serves for the note as
    // well, because Directa was given the same number for both.
    const std::string numero = std::to_string(d->Datos().Numero);
    // The digits are joined, not added: invoice 20 gives key 9520 and 21 gives 9521, so the rounds
    // do not share an instalment row.
    Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, REMESADO) VALUES (95" + numero + ", 'N')");
    Exec("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, SERIE_, FACTURA_, COBRADO) VALUES (95" + numero + ", 74, " +
         numero + ", '" + (cobrado ? "S" : "N") + "')");
    // Both sides are booleans: a collected instalment must give no deleted rows, and an
    // uncollected one a positive result.
    EXPECT_EQ(d->Eliminar(Sql()) > 0, !cobrado);
    const std::string quedan = cobrado ? "1" : "0";
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 74 AND NUMEROSALIDA_ = " +
                    numero)[0][0],
              quedan);
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM FACTURA WHERE SERIE_ = 74 AND FACTURA_ = " + numero)[0][0], quedan);
  }
}

// Loading an invoice of two notes: one note with the lines of both, in note
// order, and the header of the first; the wrapper takes the invoice's total.
TEST_F(FacturaDirectaTest, ConsultarJoinsTheNotesOfTheInvoice) {
  Preparar();
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('DIR1', 'Directo')");
  // The total of 50 is set on the invoice row alone. The lines below carry no price, so a 50 in
  // the wrapper can only have come from the invoice.
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_, FECHACIERRE, IMPORTETOTAL, FDIRECTA) VALUES (74, 30, 1, "
       "'2026-01-05 10:30:00', 50, 1)");
  for (const char* n : {"31", "32"})
    Exec(std::string("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, ALMACEN_, REFERENCIA, "
                     "FACTURADO, SERIEFAC_, NUMEROFAC_, FECHA) VALUES (10, 74, ") +
         n + ", 1, '01', 'R" + n + "', 'S', 74, 30, '2026-01-05 10:00:00')");
  for (const char* l : {"31, 0, 'a'", "32, 0, 'b'", "32, 1, 'c'"})
    Exec(std::string("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, CONCEPTO, ARTICULO_, ALMACEN_, "
                     "CANTIDAD) VALUES (10, 74, ") +
         l + ", 'DIR1', '01', 1)");
  TFacturaDirectaSalida d;
  d.SetAlbaran(std::make_unique<TAlbaranVenta>());
  d.SetFactura(std::make_unique<TFacturaSalidaAlmacen>());
  // The key is set on the wrapper itself, and the note and invoice inside it are still empty, so
  // Consultar has to find both from series 74 and number 30.
  d.GetSerie().Datos().Serie = 74;
  d.Datos().Numero = 30;
  // The result is 1 although two notes belong to the invoice: it does not count notes.
  EXPECT_EQ(d.Consultar(Query()), 1);
  std::vector<std::string> conceptos;
  for (int i = 0; i < d.GetAlbaran().Lineas().GetCount(); ++i)
    conceptos.push_back(d.GetAlbaran().Lineas().GetItem(i).Datos().Concepto);
  EXPECT_EQ(conceptos, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(d.GetAlbaran().Datos().Referencia, "R31");
  EXPECT_EQ(d.GetAlbaran().NumeroCliente(), 1);
  EXPECT_DOUBLE_EQ(d.Datos().ImporteTotal, 50);
  // The notes are reached through the wrapper's single joined note; the invoice's own list stays
  // empty after this load.
  EXPECT_EQ(d.GetFactura().Albaranes().GetCount(), 0);
}

}  // namespace
