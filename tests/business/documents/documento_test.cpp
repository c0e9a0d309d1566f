/*
 * Checks the behaviour that document kinds share: the order of steps in a save, signature columns,
 * TicketBAI ids, loyalty points, initial state and names. The tests of DocumentoTest share one
 * company database; each runs inside a transaction that TearDown rolls back, so rows inserted by
 * one test are not seen by the next. They also share the database's single Sql() and Query()
 * objects, so a new statement replaces the previous one and a result must be read before the next
 * is opened. The names test needs no database and stands outside the fixture.
 */
#include "business/documents/documento.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "business/core/ficheros.h"
#include "business/documents/albaran_compra.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/documento_compra.h"
#include "business/documents/documento_venta.h"
#include "business/documents/parte_inventario.h"
#include "business/documents/parte_transferencia.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/presupuesto.h"
#include "business/documents/propuesta_compra.h"
#include "business/invoices/factura_directa_entrada.h"
#include "business/invoices/factura_directa_salida.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/pricing/reglas_venta.h"
#include "business/pricing/tarjeta_fidelizacion.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/orden_reparacion.h"
#include "business/production/parte_fabricacion.h"
#include "platform/rtl/datetime.h"
#include "tests/business/documents/documentos_prueba.h"
#include "tests/business/documents/firmas_muestra.h"
#include "tests/business/sentencia_update.h"
#include "tests/support/company_database.h"

namespace {

using TAlbaran = TDocumentoPuntos;

class DocumentoTest : public ::testing::Test {
 protected:
  // Runs once for the suite, whereas a fixture's constructor would run for each test; that is why
  // the database sits behind a static pointer.
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("documento", false); }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    // The check covers a transaction that is already open when the test begins, so SetUp does not
    // depend on the state in which the database object was left.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  // Also lets tests use fixed keys such as number 7 without cleaning up after themselves.
  void TearDown() override { db_->Transaction().Rollback(); }

  // Stores the document's signature as a sales delivery note's, numbered `numero`.
  static void GuardarFirmaAlbaran(const TDocumento& doc, int numero) {
    TIBSQL& sql = db_->Sql();
    sql.Close();
    sql.SQL().SetText("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, SA_FIRMA, SA_FECHAFIRMA) "
                      "VALUES (10, 1, " + std::to_string(numero) + ", :SA_FIRMA, :SA_FECHAFIRMA)");
    // GuardarFirma fills the two parameters it is given by name but does not run the statement, so
    // the text must be set before this call and ExecQuery must follow it.
    doc.GuardarFirma(sql, "SA_FIRMA", "SA_FECHAFIRMA");
    sql.ExecQuery();
    sql.Close();
  }
  // The returned query is the shared one, left open. A second call closes the first result, and
  // the caller closes the last.
  static TIBQuery& AbrirAlbaran(int numero) {
    TIBQuery& q = db_->Query();
    q.Close();
    q.SQL().SetText("SELECT * FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 1 AND NUMEROSALIDA_ = " +
                    std::to_string(numero));
    q.Open();
    return q;
  }
  static std::string TicketBaiGuardado(const std::string& sql) {
    TIBQuery& q = db_->Query();
    q.Close();
    q.SQL().SetText(sql);
    q.Open();
    // A NULL becomes the text "<NULL>", so a failed comparison shows it apart from an empty value.
    // The string is copied out before the query closes.
    const std::string valor = q.Fields(0).IsNull() ? "<NULL>" : q.Fields(0).AsString();
    q.Close();
    return valor;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* DocumentoTest::db_ = nullptr;

TEST_F(DocumentoTest, GuardarComputesTotalsThenInsertsOrUpdates) {
  TAlbaran doc;
  // The flag decides between Insertar and Modificar below, so the test first makes sure that a
  // document starts out as new.
  ASSERT_TRUE(doc.GetNuevo());
  doc.Guardar(db_->Sql());
  EXPECT_EQ(doc.llamadas, (std::vector<std::string>{"CalcularTotales", "Insertar"}));
  // The totals must be computed in the transaction of the statement that saves, or they could miss
  // rows not yet committed.
  EXPECT_EQ(doc.transaccionTotales, &db_->Transaction());

  // The log accumulates, so without clearing it the second comparison would still see the entries
  // of the insert.
  doc.llamadas.clear();
  doc.SetNuevo(false);
  doc.Guardar(db_->Sql());
  EXPECT_EQ(doc.llamadas, (std::vector<std::string>{"CalcularTotales", "Modificar"}));
}

TEST_F(DocumentoTest, SignaturesRoundTripInTheirOwnFormat) {
  // 10:30 is 630 of 1440 minutes, 0.4375 of a day, so a column that kept just the date would fail
  // the comparison below.
  const TDateTime fecha = EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0);
  int numero = 0;
  for (const auto& [nombre, bytes, formato] :
       {std::tuple{"PNG", kFirmaPng, TPictureFormat::Png}, std::tuple{"JPEG", kFirmaJpeg, TPictureFormat::Jpeg}}) {
    SCOPED_TRACE(nombre);
    TAlbaran origen;
    origen.SetFirma(PictureFromStream(bytes));
    origen.SetFechaFirma(fecha);
    // The counter gives each format a row of its own: 1 for the first, 2 for the second.
    GuardarFirmaAlbaran(origen, ++numero);

    TAlbaran leido;
    leido.LeerFirma(AbrirAlbaran(numero), "SA_FIRMA", "SA_FECHAFIRMA");
    ASSERT_NE(leido.GetFirma(), nullptr);
    EXPECT_EQ(leido.GetFirma()->Format(), formato);
    // Comparing the bytes shows that the picture is stored as it came and not encoded again; the
    // width shows that it was also decoded on reading.
    EXPECT_EQ(leido.GetFirma()->Data(), bytes);
    EXPECT_EQ(leido.GetFirma()->Width(), 2u);
    EXPECT_DOUBLE_EQ(leido.GetFechaFirma(), fecha);
    db_->Query().Close();
  }
}

TEST_F(DocumentoTest, NullSignatureClearsTheDocumentAndSavesNull) {
  TAlbaran sinFirma;  // no picture, date 0
  GuardarFirmaAlbaran(sinFirma, 7);
  // Checked on the row itself, because a document read back could not tell a NULL from an empty
  // picture or a zero date.
  EXPECT_TRUE(AbrirAlbaran(7).FieldByName("SA_FIRMA").IsNull());
  EXPECT_TRUE(AbrirAlbaran(7).FieldByName("SA_FECHAFIRMA").IsNull());

  const TDateTime fechaPrevia = EncodeDate(2023, 1, 2) + EncodeTime(0, 0, 0, 0);
  TAlbaran conFirma;
  conFirma.SetFirma(PictureFromStream(kFirmaPng));
  // The document starts with both a picture and a date so that the read can show their different
  // treatment: a NULL picture clears the old one, while a NULL date leaves it.
  conFirma.SetFechaFirma(fechaPrevia);
  conFirma.LeerFirma(AbrirAlbaran(7), "SA_FIRMA", "SA_FECHAFIRMA");
  EXPECT_EQ(conFirma.GetFirma(), nullptr);
  EXPECT_DOUBLE_EQ(conFirma.GetFechaFirma(), fechaPrevia);  // a NULL date keeps the date

  // Columns the row does not have are skipped.
  conFirma.SetFirma(PictureFromStream(kFirmaPng));
  conFirma.LeerFirma(AbrirAlbaran(7), "XX_FIRMA", "XX_FECHAFIRMA");
  EXPECT_NE(conFirma.GetFirma(), nullptr);
  db_->Query().Close();
}

TEST_F(DocumentoTest, AnUndecodableSignatureRaises) {
  // The bytes go in by direct SQL because SetFirma takes a picture already decoded, which these
  // bytes cannot give.
  db_->Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, SA_FIRMA) VALUES (10, 1, 8, "
            "x'89504E470D0A1A0A0000')");
  TAlbaran doc;
  EXPECT_THROW(doc.LeerFirma(AbrirAlbaran(8), "SA_FIRMA", "SA_FECHAFIRMA"), EInvalidGraphic);
  // The exception leaves the shared query open, so it is closed here before the rollback.
  db_->Query().Close();
}

// The picture decides whether anything happens: with one, picture and date both go; without one, a
// date of 45000 survives the call.
TEST_F(DocumentoTest, LimpiarFirmaDropsPictureAndDate) {
  TAlbaran conFirma;
  conFirma.SetFirma(PictureFromStream(kFirmaPng));
  conFirma.SetFechaFirma(45000);
  conFirma.LimpiarFirma();
  EXPECT_EQ(conFirma.GetFirma(), nullptr);
  EXPECT_EQ(conFirma.GetFechaFirma(), 0);

  TAlbaran sinFirma;
  sinFirma.SetFechaFirma(45000);
  sinFirma.LimpiarFirma();  // without a picture nothing changes
  EXPECT_EQ(sinFirma.GetFechaFirma(), 45000);
}

// Each invoice kind writes TICKETBAI_ID alone on its own row by its key, a
// direct invoice on its invoice's row; a number not stored writes nothing.
TEST_F(DocumentoTest, TicketBaiIdGoesToTheInvoiceTableOfItsKind) {
  // The two numbers in each table let the test see whether an update touches just the row of its
  // own key.
  db_->Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (3, 10)");
  db_->Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (3, 11)");
  db_->Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_) VALUES (3, 10)");
  db_->Exec("INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_) VALUES (3, 11)");
  // The expected updates are described by table, columns set and key columns. The two tables name
  // the series differently, SERIE_ and SERIEFAC_, so each needs its own description.
  const TPartesUpdate venta{"FACTURA", {"TICKETBAI_ID"}, {"SERIE_", "FACTURA_"}};
  const TPartesUpdate compra{"FACTURACOMPRA", {"TICKETBAI_ID"}, {"SERIEFAC_", "FACTURA_"}};
  // A direct invoice needs its inner invoice set before use, because GetFactura below hands out a
  // reference to it.
  const auto directaVenta = [] {
    auto d = std::make_unique<TFacturaDirectaSalida>();
    d->SetFactura(std::make_unique<TFacturaSalidaAlmacen>());
    return d;
  };
  const auto directaCompra = [] {
    auto d = std::make_unique<TFacturaDirectaEntrada>();
    d->SetFactura(std::make_unique<TFacturaEntradaAlmacen>());
    return d;
  };

  struct Caso {
    const char* nombre;
    std::unique_ptr<TDocumento> doc;
    TDocumento* factura;  // the row's document, where another holds it
    int numero;
    int filas;
    const TPartesUpdate& partes;
    const char* consulta;
  };
  auto dv = directaVenta();
  auto dc = directaCompra();
  // Taken before dv and dc are moved into the table. Moving a unique_ptr does not move the object
  // it owns, so these addresses stay valid while the cases live.
  TDocumento* facturaDv = &dv->GetFactura();
  TDocumento* facturaDc = &dc->GetFactura();
  Caso casos[] = {
      {"sales invoice", std::make_unique<TFacturaSalidaAlmacen>(), nullptr, 10, 1, venta,
       "SELECT TICKETBAI_ID FROM FACTURA WHERE SERIE_ = 3 AND FACTURA_ = 10"},
      {"direct sales invoice", std::move(dv), facturaDv, 11, 1, venta,
       "SELECT TICKETBAI_ID FROM FACTURA WHERE SERIE_ = 3 AND FACTURA_ = 11"},
      {"purchase invoice", std::make_unique<TFacturaEntradaAlmacen>(), nullptr, 10, 1, compra,
       "SELECT TICKETBAI_ID FROM FACTURACOMPRA WHERE SERIEFAC_ = 3 AND FACTURA_ = 10"},
      {"direct purchase invoice", std::move(dc), facturaDc, 11, 1, compra,
       "SELECT TICKETBAI_ID FROM FACTURACOMPRA WHERE SERIEFAC_ = 3 AND FACTURA_ = 11"},
      {"purchase invoice, no row", std::make_unique<TFacturaEntradaAlmacen>(), nullptr, 12, 0, compra, nullptr},
  };
  // Incremented before each use, so the cases carry 7001 to 7005 and an id found on the wrong row
  // can be traced to its case.
  int id = 7000;
  for (Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // For a direct invoice both the outer document and the inner invoice get the same series and
    // number; for the other kinds the second pointer is null and is skipped.
    for (TDocumento* d : {caso.doc.get(), caso.factura}) {
      if (d == nullptr) continue;
      d->GetSerie().Datos().Serie = 3;
      d->Datos().Numero = caso.numero;
    }
    // Set on the outer document alone, so for a direct invoice the query below proves that its own
    // id reaches the invoice's row.
    caso.doc->Datos().TicketBaiId = ++id;
    const std::uint64_t antes = SentenciasEjecutadas();
    EXPECT_EQ(caso.doc->GuardarTicketBai(db_->Sql()), caso.filas);
    // One statement is expected even for number 12, which has no row: the update runs and affects
    // 0 rows, with no lookup before it and no insert after it.
    EXPECT_EQ(SentenciasEjecutadas() - antes, 1u);
    EXPECT_EQ(PartesUpdate(db_->Sql().SQL().Text()), caso.partes);
    if (caso.consulta != nullptr) {
      EXPECT_EQ(TicketBaiGuardado(caso.consulta), std::to_string(id));
    }
  }
  // Read again after all the cases: number 10 still holds 7001 although a later case updated the
  // same table for number 11.
  EXPECT_EQ(TicketBaiGuardado("SELECT TICKETBAI_ID FROM FACTURA WHERE SERIE_ = 3 AND FACTURA_ = 10"), "7001");
  EXPECT_EQ(TicketBaiGuardado("SELECT TICKETBAI_ID FROM FACTURA WHERE SERIE_ = 3 AND FACTURA_ = 11"), "7002");

  // A kind without an invoice table runs nothing.
  TAlbaran albaran;
  albaran.GetSerie().Datos().Serie = 3;
  albaran.Datos().Numero = 10;
  // A known text is placed in the shared statement so that finding it afterwards shows that the
  // call neither ran nor prepared anything there.
  db_->Sql().SQL().SetText("SELECT 1 FROM RDB$DATABASE");
  const std::uint64_t antes = SentenciasEjecutadas();
  EXPECT_EQ(albaran.GuardarTicketBai(db_->Sql()), 0);
  EXPECT_EQ(SentenciasEjecutadas(), antes);
  EXPECT_NE(db_->Sql().SQL().Text().find("RDB$DATABASE"), std::string::npos);
}

// Loyalty points ----------------------------------------------------------------------

TLineaPuntos Linea(const std::string& articulo, double total, double iva = 0, const std::string& subfamilia = "",
                   const std::string& marca = "") {
  // The line keeps one amount with taxes included: 10.00 and 2.50 are stored as 12.50. The fields
  // are filled by position, so their order must follow that of TLineaPuntos.
  return {articulo, subfamilia, marca, total + iva};
}

// The expected points are those earned by the sale alone; the test adds the 100 that the document
// already has.
struct CasoPuntos {
  const char* nombre;
  double minimo;
  double importePorAcumulacion;
  int puntosPorAcumulacion;
  int esperados;
};

TEST_F(DocumentoTest, AllArticlesCardsAccrueOnTheSumOfCountingLines) {
  // The counting lines sum 12.50 + 8.00 = 20.50. At 10 per point that is trunc(2.05) = 2, and at 5
  // per 3 points trunc(4.1) * 3 = 12. Accruing line by line would give 1 and 9 instead, so these
  // cases fix the sum as the basis. A minimum equal to the amount counts as reached; an amount per
  // accrual of 0 or less earns nothing.
  const CasoPuntos casos[] = {
      {"10 per point", 0, 10, 1, 2},
      {"5 per 3 points", 0, 5, 3, 12},
      {"minimum reached", 20.5, 10, 1, 2},
      {"below the minimum", 20.51, 10, 1, 0},
      {"amount per accrual 0", 0, 0, 1, 0},
      {"amount per accrual below 0", 0, -10, 1, 0},
  };
  for (const CasoPuntos& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // A new document for each case, because the calculation adds to the points already there.
    TAlbaran albaran;
    albaran.lineas.push_back(Linea("A1", 10.00, 2.50));  // 12.50 after taxes
    albaran.lineas.push_back(Linea("A2", 8.00));
    albaran.lineas.push_back(Linea("^FIDE", 500));  // redeems points; never counts
    albaran.Datos().ImporteTotal = 20.50;
    // Starting from 100 shows that points are added and not overwritten: the second case must end
    // at 112.
    albaran.Datos().TfideMovPuntos = 100;
    TTarjetaFidelizacion tarjeta;
    tarjeta.GetTipoTarjeta().Datos().TodosArt = true;
    tarjeta.GetTipoTarjeta().Datos().ImpMinVenta = caso.minimo;
    tarjeta.GetTipoTarjeta().Datos().ImporteAcum = caso.importePorAcumulacion;
    tarjeta.GetTipoTarjeta().Datos().PuntosAcum = caso.puntosPorAcumulacion;
    reglas_venta::CalcularPuntos(albaran, db_->Query(), tarjeta);
    EXPECT_EQ(albaran.Datos().TfideMovPuntos, 100 + caso.esperados);
  }
}

TEST_F(DocumentoTest, RuleCardsAccrueLineByLine) {
  // Type 5: an article rule of 3 points per 5 within March 2024, a brand rule with
  // no points (falls back to the type), a subfamily rule outside its window.
  db_->Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, FIDE_TT_INICIO, FIDE_TT_FIN, "
            "FIDE_TT_PTOS_ACUM, FIDE_TT_IMP_ACUM) VALUES (5, 'A1', '2024-03-01', '2024-03-31', 3, 5)");
  db_->Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_MARCA_, FIDE_TT_PTOS_ACUM, "
            "FIDE_TT_IMP_ACUM) VALUES (5, 'M1', 0, 0)");
  db_->Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_SUBFAMILIA_, FIDE_TT_INICIO, FIDE_TT_FIN, "
            "FIDE_TT_PTOS_ACUM, FIDE_TT_IMP_ACUM) VALUES (5, 'S1', '2024-04-01', '2024-04-30', 50, 1)");
  db_->Exec("INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, FIDE_TT_PTOS_ACUM, "
            "FIDE_TT_IMP_ACUM) VALUES (6, 'A3', 9, 1)");  // another card type

  TAlbaran albaran;
  // The window ends on '2024-03-31' with no time, so comparing full timestamps would put 23:00 of
  // that day outside it. The rule must match by day.
  albaran.Datos().Fecha = EncodeDate(2024, 3, 31) + EncodeTime(23, 0, 0, 0);  // last day of the window
  albaran.Datos().ImporteTotal = 100;
  albaran.lineas.push_back(Linea("A1", 12.00));            // rule: trunc(12/5)*3 = 6
  albaran.lineas.push_back(Linea("A2", 40.00, 0, "", "M1"));  // brand rule without points: 40/20*1 = 2
  albaran.lineas.push_back(Linea("A3", 30.00, 0, "S1"));   // rule out of its window, type 6's ignored
  TTarjetaFidelizacion tarjeta;
  tarjeta.GetTipoTarjeta().Datos().Tipo = 5;
  tarjeta.GetTipoTarjeta().Datos().TodosArt = false;  // a new type earns alike on every article
  tarjeta.GetTipoTarjeta().Datos().ImporteAcum = 20;
  tarjeta.GetTipoTarjeta().Datos().PuntosAcum = 1;
  reglas_venta::CalcularPuntos(albaran, db_->Query(), tarjeta);
  // 6 + 2 + 0: the third line earns nothing, since its rule has expired and a line without a valid
  // rule does not fall back to the type. A fallback would add trunc(30/20) * 1 = 1 and give 9.
  EXPECT_EQ(albaran.Datos().TfideMovPuntos, 8);

  // A rule without points over a type without an amount per accrual: nothing.
  TAlbaran otro;
  otro.Datos().ImporteTotal = 100;
  otro.lineas.push_back(Linea("A2", 40.00, 0, "", "M1"));
  // Reuses the card with its amount per accrual at 0, so the fallback taken by the brand rule has
  // no amount to divide by and must yield 0.
  tarjeta.GetTipoTarjeta().Datos().ImporteAcum = 0;
  reglas_venta::CalcularPuntos(otro, db_->Query(), tarjeta);
  EXPECT_EQ(otro.Datos().TfideMovPuntos, 0);
}

TEST_F(DocumentoTest, ADocumentWithoutPointLinesAccruesNothing) {
  TTarjetaFidelizacion tarjeta;
  tarjeta.GetTipoTarjeta().Datos().TodosArt = true;
  // One point per unit of amount would give 100 if the header total were used, so a result of 0
  // shows that points come from lines alone.
  tarjeta.GetTipoTarjeta().Datos().ImporteAcum = 1;
  tarjeta.GetTipoTarjeta().Datos().PuntosAcum = 1;
  TDocumentoPrueba<TDocumentoVenta> ticket;
  ticket.Datos().ImporteTotal = 100;
  reglas_venta::CalcularPuntos(ticket, db_->Query(), tarjeta);
  EXPECT_EQ(ticket.Datos().TfideMovPuntos, 0);
}

// Sales and purchase bases ---------------------------------------------------------------

TEST_F(DocumentoTest, SalesAndPurchaseBasesStartEmpty) {
  // The class name is that of the base, so it is the base's own initial state that is checked
  // here, before a concrete kind adds lines or payments.
  TDocumentoPrueba<TDocumentoVenta> venta;
  EXPECT_EQ(venta.GetClassName(), "TDocumentoVenta");
  EXPECT_EQ(venta.GetLineas(), nullptr);
  EXPECT_EQ(venta.GetFormasPago(), nullptr);
  EXPECT_EQ(venta.Datos().Subtotal, 0);
  EXPECT_EQ(venta.GetCliente().Datos().Cliente, 0);
  // With no payment set behind GetFormasPago there is nothing to hold a total, so setting one
  // throws instead of being silently dropped.
  EXPECT_THROW(venta.SetTotalFormasPago(5), std::logic_error);
  EXPECT_TRUE(venta.Datos().Cobrado);

  TDocumentoPrueba<TDocumentoCompra> compra;
  EXPECT_EQ(compra.GetClassName(), "TDocumentoCompra");
  // A supplier's key is a text and starts empty, while a customer's is a number and starts at 0.
  EXPECT_EQ(compra.GetProveedor().Datos().Proveedor, "");
}

// Names ----------------------------------------------------------------------------------

// Each kind's display name and entity code, the titles its errors carry; a
// direct invoice is named as the invoice it issues.
TEST(DocumentoNombres, EachKindIsNamedAsItsDeclaration) {
  struct TCaso {
    const char* nombre;
    const char* entidad;
    std::function<std::unique_ptr<TDocumento>()> crear;
  };
  // Gives the factories one common type: each lambda returns a unique_ptr to its own class, which
  // converts to a unique_ptr to TDocumento. The table therefore holds functions, and a document is
  // built just when its row is checked.
  const auto de = [](auto crear) { return std::function<std::unique_ptr<TDocumento>()>(crear); };
  const TCaso casos[] = {
      {"Albarán Venta", "ALBV", de([] { return std::make_unique<TAlbaranVenta>(); })},
      {"Pedido Cliente", "PEDV", de([] { return std::make_unique<TPedidoCliente>(); })},
      {"Presupuesto Venta", "PRESV", de([] { return std::make_unique<TPresupuesto>(); })},
      {"Albarán Compra", "ALBC", de([] { return std::make_unique<TAlbaranCompra>(); })},
      {"Pedido Compra", "PEDC", de([] { return std::make_unique<TPedidoCompra>(); })},
      {"Presupuesto Compra", "PRESC", de([] { return std::make_unique<TPropuestaCompra>(); })},
      {"Parte inventario", "PARINV", de([] { return std::make_unique<TParteInventario>(); })},
      {"Parte transferencia", "PARTRA", de([] { return std::make_unique<TParteTransferencia>(); })},
      {"Factura Venta", "FACTV", de([] { return std::make_unique<TFacturaSalidaAlmacen>(); })},
      {"Factura Venta", "FACTV", de([] { return std::make_unique<TFacturaSalidaRectificativa>(); })},
      {"Factura Compra", "FACTC", de([] { return std::make_unique<TFacturaEntradaAlmacen>(); })},
      {"Factura Venta", "FACTV", de([] { return std::make_unique<TFacturaDirectaSalida>(); })},
      {"Factura Compra", "FACTC", de([] { return std::make_unique<TFacturaDirectaEntrada>(); })},
      {"Orden reparación", "ORDENR", de([] { return std::make_unique<TOrdenReparacion>(); })},
      {"Parte fabricación", "FABRIC", de([] { return std::make_unique<TParteFabricacion>(); })},
      {"Fórmula fabricación", "FORMUL", de([] { return std::make_unique<TFormulaFabricacion>(); })},
  };
  for (const TCaso& c : casos) {
    const std::unique_ptr<TDocumento> d = c.crear();
    // The class name labels a failure because display names repeat: "Factura Venta" stands in
    // three rows.
    SCOPED_TRACE(d->GetClassName());
    // The direct invoices here have no inner invoice set, so their name and code must be available
    // without one.
    EXPECT_EQ(d->GetNombre(), c.nombre);
    EXPECT_EQ(d->GetCodigoEntidad(), c.entidad);
  }
}

}  // namespace
