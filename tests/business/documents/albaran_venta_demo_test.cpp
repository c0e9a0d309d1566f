// The demo company's delivery notes (erp/sql/demo_ventas.sql), made with the whole
// demo and read back through TAlbaranVenta.
#include <gtest/gtest.h>

#include <memory>

#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_completo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/kit.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/parties/cliente.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/subcuenta.h"
#include "erp/erp_databases.h"
#include "platform/rtl/text_helpers.h"
#include "tests/erp/erp_scratch_folder.h"
#include "tests/support/company_database.h"

namespace {

// Builds the whole demo once for the suite in a scratch folder, then checks what the business
// classes read back from it against the numbers the demo is known to hold. The tests share one
// connection, one transaction and one query, so the database must be open before the transaction
// starts, and each result set has to be closed before the query takes new SQL. Documents of series
// 1 are mostly loaded through Nota, which sets the key and runs Consultar; invoices of other
// series set their keys by hand. A last test compares articles served by a save's memo with the
// same articles loaded one by one.
class AlbaranVentaDemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    carpeta_ = new ErpScratchFolder("albaran_venta_demo");
    CreateDemo(carpeta_->Server(), carpeta_->Path(), TExistingFile::kRefuse);
    // db_ is a single handle, so this counts on one demo company carrying the catalogue flag; that
    // company's file is the one the tests read.
    for (const TDemoCompany& c : DemoCompanies())
      if (c.catalogue) AbrirBaseDatos(db_, carpeta_->Server(), carpeta_->Path() / c.file);
    // Started once and left open for the whole suite, so the tests read through the same
    // transaction and none of them should commit or end it.
    tr_.StartTransaction();
  }
  static void TearDownTestSuite() {
    // The order matters: the transaction ends while its connection is still open, and the
    // connection closes before the folder object goes, since the database file lies under that
    // folder's path.
    tr_.Rollback();
    db_.Close();
    delete carpeta_;
  }
  // The document comes back whatever Consultar returned, so a missing number shows up only in the
  // caller's checks. A caller that needs the result of the read passes `filas`.
  template <class D = TAlbaranVenta>
  static std::unique_ptr<D> Nota(std::int32_t numero, int* filas = nullptr) {
    auto a = std::make_unique<D>();
    a->GetSerie().Datos().Serie = 1;
    a->Datos().Numero = numero;
    const int n = a->Consultar(query_);
    if (filas != nullptr) *filas = n;
    return a;
  }

  inline static ErpScratchFolder* carpeta_ = nullptr;
  // Static members of this class are initialised in the order written and destroyed in reverse, so
  // the connection exists before the transaction and query that point to it, and outlives them.
  // Keep this order.
  inline static TIBDatabase db_;
  inline static TIBTransaction tr_{&db_};
  inline static TIBQuery query_{&db_, &tr_};
};

// The demo orders the handheld clients fetch by day: not, partly, fully served,
// and served and finished; 821's first line comes from a quote line.
TEST_F(AlbaranVentaDemoTest, TheDemoOrdersHoldEachServedState) {
  // The codes do not rise with progress: 0 is not served, 2 partly and 1 fully. 822 and 823 both
  // give 1 and differ only in the finished flag.
  struct Caso {
    std::int32_t numero;
    std::int32_t servido;
    bool finalizado;
  } casos[] = {{820, 0, false}, {821, 2, false}, {822, 1, false}, {823, 1, true}};
  for (const Caso& c : casos) {
    TPedidoCliente pedido;
    pedido.GetSerie().Datos().Serie = 1;
    pedido.Datos().Numero = c.numero;
    ASSERT_EQ(pedido.Consultar(query_), 1) << c.numero;
    // The state is worked out here by CalcularServido; the test of orders 811 to 814 reads the
    // stored Servido instead.
    EXPECT_EQ(pedido.CalcularServido(), c.servido) << c.numero;
    EXPECT_EQ(pedido.Datos().Finalizado, c.finalizado) << c.numero;
    if (c.numero == 821) {
      EXPECT_EQ(pedido.Lineas().GetItem(0).ConsultarReferencias(query_), 1);
    }
  }
}

TEST_F(AlbaranVentaDemoTest, TheDemoNotesLoadWithWhatTheyHold) {
  auto validada = Nota(801);
  EXPECT_TRUE(validada->Datos().Stock);
  EXPECT_EQ(validada->Anticipos().GetCount(), 1);
  ASSERT_EQ(validada->Lineas().GetCount(), 3);
  // GetSeleccionado gives a pointer that can be null, so it is tested before its two property
  // values are counted.
  const TDesglose* d = validada->Lineas().GetItem(1).GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Valores().GetCount(), 2);
  EXPECT_NE(validada->Lineas().GetItem(2).GetOferta(), nullptr);
  EXPECT_NE(validada->Lineas().GetItem(2).GetTasa(), nullptr);

  auto pendiente = Nota(802);
  EXPECT_FALSE(pendiente->Datos().Stock);
  ASSERT_EQ(pendiente->Lineas().GetCount(), 1);
  ASSERT_NE(pendiente->Lineas().GetItem(0).GetKit(), nullptr);
  EXPECT_EQ(pendiente->Lineas().GetItem(0).GetKit()->GetCountComponentes(), 2);
  EXPECT_EQ(pendiente->Lineas().GetItem(0).Datos().FACe->RefOpeEmi, "OP-2026-17");

  auto facturada = Nota(803);
  EXPECT_TRUE(facturada->Datos().Facturado);
  EXPECT_EQ(facturada->Datos().NumeroFac, 5015);

  // The sign tells the direction of the points: 804 adds 4, while 805 takes 50 away, matching the
  // 50 redeemed points held on its first line.
  EXPECT_EQ(Nota(804)->Datos().TfideMovPuntos, 4);
  auto canje = Nota(805);
  EXPECT_EQ(canje->Datos().TfideMovPuntos, -50);
  EXPECT_EQ(canje->Lineas().GetItem(0).Datos().TPV->TfidePuntosCanjeados, 50);

  auto renombrado = Nota(806);
  EXPECT_EQ(renombrado->GetCliente().Datos().Nombre, "Bar Pepe Antiguo");
  EXPECT_EQ(renombrado->GetCliente().Datos().Poblacion, "Torremolinos");

  // Consultar does not return 1 for every document it finds: 807 gives 2. Code that tests the
  // result for exactly 1 would take this note for a failed read.
  int filas = 0;
  auto obra = Nota(807, &filas);
  EXPECT_EQ(filas, 2);
  EXPECT_EQ(obra->GetSubcuenta().Datos().Descripcion, "Bar Pepe Playa");

  // The EU customer's intrastat row is its line's.
  auto ue = Nota(808);
  ASSERT_EQ(ue->Lineas().GetItem(0).Intrastat().GetCount(), 1);
  EXPECT_EQ(ue->Lineas().GetItem(0).Intrastat().GetItem(0).Datos().Condiciones, "EXW");
  EXPECT_EQ(ue->Lineas().GetItem(0).Intrastat().GetItem(0).Datos().Naturaleza, 11);
  EXPECT_EQ(ue->GetCliente().Datos().IntstCondiciones, "") << "the customer keeps its own terms";
  // Loads each of the eight notes again into a fresh object to look at the read's error text,
  // which no check above covers.
  for (std::int32_t n = 801; n <= 808; ++n) EXPECT_EQ(Nota(n)->GetErrorLectura(), "") << n;
}

// What the demo holds for invoicing: the workshop series numbers after its direct
// invoices, and a note without an advance of its own brings its repair orders'.
TEST_F(AlbaranVentaDemoTest, TheDemoInvoicesAndRepairOrdersServeTheInvoicing) {
  TFacturaSalidaAlmacen directa;
  directa.GetSerie().Datos().Serie = 2;
  // The series is read from the database first, then asked for a number: with 1001 the highest
  // taken, the next is 1002.
  directa.GetSerie().Consultar(query_);
  EXPECT_EQ(directa.NuevoNumero(query_), 1002) << "1000 and 1001 are taken";

  TFacturaSalidaAlmacen factura;
  auto nota = Nota(802);
  // The advances add up in the invoice, so this call must succeed for the second total to mean
  // anything: 802 brings 12.5, then 801 adds its own 10, giving 22.5.
  ASSERT_EQ(factura.AnadirAlbaran(nota.get(), query_), 1);
  EXPECT_DOUBLE_EQ(factura.Datos().AnticipoTotal, 12.5);
  auto conAnticipo = Nota(801);
  EXPECT_EQ(factura.AnadirAlbaran(conAnticipo.get(), query_), 1);
  EXPECT_DOUBLE_EQ(factura.Datos().AnticipoTotal, 22.5) << "801's own advance, not its repair orders'";
}

// The demo orders and quotes: their served and ordered states, the advance, the
// prospect, and the references between them and note 801.
TEST_F(AlbaranVentaDemoTest, TheDemoOrdersAndQuotesLoadWithTheirStatesAndReferences) {
  const struct {
    std::int32_t numero, servido;
    double pendiente;
  } pedidos[] = {{811, 1, 0}, {812, 2, 19.36}, {813, 0, 55.66}, {814, 0, 16.7}};
  for (const auto& c : pedidos) {
    SCOPED_TRACE(c.numero);
    auto pedido = Nota<TPedidoCliente>(c.numero);
    EXPECT_EQ(pedido->GetErrorLectura(), "");
    EXPECT_EQ(pedido->Datos().Servido, c.servido);
    // Compared with a tolerance because amounts such as 19.36 have no exact binary value.
    EXPECT_NEAR(pedido->ImportePendiente(query_), c.pendiente, 1e-9);
  }
  auto conAnticipo = Nota<TPedidoCliente>(813);
  ASSERT_EQ(conAnticipo->Anticipos().GetCount(), 1);
  EXPECT_DOUBLE_EQ(conAnticipo->Datos().AnticipoTotal, 20);
  auto deProspecto = Nota<TPedidoCliente>(814);
  EXPECT_EQ(deProspecto->GetPosibleCliente()->Datos().Nombre, "Cafetería La Plaza");
  // An order made for a prospect has no customer, which reads as customer number 0.
  EXPECT_EQ(deProspecto->NumeroCliente(), 0);

  // The second number is the quote's ordered state, not an order's number. Quotes 821 to 823 share
  // their numbers with orders; the document class keeps them apart.
  const std::pair<std::int32_t, std::int32_t> presupuestos[] = {{821, 1}, {822, 2}, {823, 0}, {824, 0}};
  for (const auto& [numero, pedido] : presupuestos) {
    SCOPED_TRACE(numero);
    auto q = Nota<TPresupuesto>(numero);
    EXPECT_EQ(q->GetErrorLectura(), "");
    EXPECT_EQ(q->Datos().Pedido, pedido);
  }
  EXPECT_EQ(Nota<TPresupuesto>(823)->GetFechaVigencia(), EncodeDateTime({2026, 4, 30, 0, 0, 0, 0}));
  EXPECT_EQ(Nota<TPresupuesto>(824)->GetPosibleCliente()->Datos().PosibleCliente, 1);

  TIBSQL sql(&db_, &tr_);
  std::vector<std::unique_ptr<TPedidoCliente>> servidos;
  // The note is a temporary that is gone after this statement; the orders live on because the
  // vector owns them.
  Nota(801)->CargarPedidosReferenciados(sql, servidos);
  ASSERT_EQ(servidos.size(), 2u);
  // Adding the numbers makes the check independent of the order in which the two are loaded: 811 +
  // 812 = 1623.
  EXPECT_EQ(servidos[0]->Datos().Numero + servidos[1]->Datos().Numero, 811 + 812);
  std::vector<std::unique_ptr<TPresupuesto>> origenes;
  Nota<TPedidoCliente>(812)->CargarPresupuestosReferenciados(sql, origenes);
  ASSERT_EQ(origenes.size(), 1u);
  EXPECT_EQ(origenes[0]->Datos().Numero, 822);
}

// The direct invoices load with the note each made, the second with its
// e-invoicing record and collection account.
TEST_F(AlbaranVentaDemoTest, TheDirectInvoicesLoadWithTheirNotes) {
  for (const std::int32_t numero : {1000, 1001}) {
    SCOPED_TRACE(numero);
    TFacturaSalidaAlmacen factura;
    factura.GetSerie().Datos().Serie = 2;
    factura.Datos().Numero = numero;
    ASSERT_EQ(factura.Consultar(query_), 1);
    EXPECT_EQ(factura.Datos().FDirecta, 1);
    ASSERT_EQ(factura.Albaranes().GetCount(), 1);
    // A direct invoice and the note it made carry the same number, so 1000 holds note 1000 and
    // 1001 holds note 1001.
    EXPECT_EQ(factura.Albaranes().GetItem(0).Datos().Numero, numero);
    EXPECT_EQ(factura.Albaranes().GetItem(0).NumeroCliente(), factura.NumeroCliente());
  }
  TFacturaSalidaAlmacen face;
  face.GetSerie().Datos().Serie = 2;
  face.Datos().Numero = 1001;
  ASSERT_EQ(face.Consultar(query_), 1);
  EXPECT_EQ(face.Datos().OpCodigo, "OP-17");
  EXPECT_EQ(face.Datos().SubvenImp, 15);
  EXPECT_EQ(face.GetCuentaBancaria().Datos().Cuenta, 1234567890);
  EXPECT_EQ(face.GetBanco().Datos().Sucursal, 418);
  EXPECT_TRUE(face.Datos().EFacturado);

  // 2/1000 is corrected by the workshop's corrective invoice 6/1.
  TFacturaSalidaAlmacen corregida;
  // The correction is checked from both ends: 1000 is flagged as corrected, and invoice 1 of
  // series 6, loaded through its own class, leads back to 1000.
  corregida.GetSerie().Datos().Serie = 2;
  corregida.Datos().Numero = 1000;
  ASSERT_EQ(corregida.Consultar(query_), 1);
  EXPECT_TRUE(corregida.Datos().FraRectificada);
  TFacturaSalidaRectificativa rectificativa;
  rectificativa.GetSerie().Datos().Serie = 6;
  rectificativa.Datos().Numero = 1;
  ASSERT_EQ(rectificativa.Consultar(query_), 1);
  EXPECT_TRUE(rectificativa.GetSerie().Datos().Rectificativa);
  ASSERT_NE(rectificativa.GetRectificada(), nullptr);
  EXPECT_EQ(rectificativa.GetRectificada()->Datos().Numero, 1000);
  EXPECT_TRUE(rectificativa.Datos().Cobrado);
}

// A save's memo makes each article from its row as it reads the rows of all of
// them forward: the article reads as its own complete load does, its breakdowns
// too (with and without), and a code it never read is looked up alone.
TEST_F(AlbaranVentaDemoTest, TheSavesMemoMakesEachArticleAsItsOwnLoadReadsIt) {
  std::vector<std::string> codigos;
  // The codes are picked from the demo itself: the first article with breakdowns, the first
  // without, and the last of all. The sorting makes the choice the same on each run.
  for (const char* sql : {"SELECT FIRST 1 ARTICULO_ FROM DESGLOSE ORDER BY ARTICULO_",
                          "SELECT FIRST 1 ARTICULO_ FROM ARTICULO WHERE ARTICULO_ NOT IN "
                          "(SELECT ARTICULO_ FROM DESGLOSE) ORDER BY ARTICULO_",
                          "SELECT FIRST 1 ARTICULO_ FROM ARTICULO ORDER BY ARTICULO_ DESC"}) {
    query_.SQL().SetText(sql);
    query_.Open();
    ASSERT_FALSE(query_.Eof()) << sql;
    // Trailing spaces go before the code serves as a key, so that a padded code and a bare one do
    // not count as two articles.
    codigos.push_back(WithoutTrailingSpaces(query_.FieldByName("ARTICULO_").AsString()));
    query_.Close();
  }
  TLecturasGuardado memo;
  // The last code is left out of the read: asked for, it is looked up alone.
  memo.LeerArticulos(query_, {codigos[0], codigos[1]}, PerfilArticuloCompleto(TArticulo()));
  for (const std::string& codigo : codigos) {
    SCOPED_TRACE(codigo);
    TArticulo propio;
    propio.Datos().Articulo = codigo;
    // The reference for the comparison: the same article loaded alone, in full, into an object the
    // memo knows nothing of.
    ASSERT_EQ(propio.ConsultarCompleto(query_, true), 1);
    const std::shared_ptr<const TArticuloLinea> compartido = memo.ArticuloCompartido(codigo, query_);
    ASSERT_NE(compartido, nullptr);
    // Compares the pointers, not the contents: a second request must return the same object. It is
    // shared as const, so no holder can change it for the others.
    EXPECT_EQ(memo.ArticuloCompartido(codigo, query_), compartido);  // one object per code
    const TArticulo& leido = compartido->Articulo();
    EXPECT_EQ(leido.Datos().Articulo, propio.Datos().Articulo);
    EXPECT_EQ(leido.Datos().Nombre, propio.Datos().Nombre);
    EXPECT_EQ(leido.Datos().Tarifa1, propio.Datos().Tarifa1);
    EXPECT_EQ(leido.Datos().Grupo, propio.Datos().Grupo);
    EXPECT_EQ(leido.GetPropiedades().GetCount(), propio.GetPropiedades().GetCount());
    const TConjuntoDesgloses& a = propio.GetDesgloses();
    const TConjuntoDesgloses& b = leido.GetDesgloses();
    // Stops here if the counts differ, since the loop uses one index for both sets.
    ASSERT_EQ(b.GetCount(), a.GetCount());
    for (int i = 0; i < a.GetCount(); ++i) {
      EXPECT_EQ(b.GetItem(i).Datos().Desglose, a.GetItem(i).Datos().Desglose);
      EXPECT_EQ(b.GetItem(i).Datos().Tarifa1, a.GetItem(i).Datos().Tarifa1);
    }
  }
  // An unknown code gives a null pointer rather than an empty article, so callers have to test the
  // result before using it.
  EXPECT_EQ(memo.ArticuloCompartido("NO-EXISTE-XYZ", query_), nullptr);
}

}  // namespace
