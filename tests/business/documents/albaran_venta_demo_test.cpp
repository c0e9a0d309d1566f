// The demo company's delivery notes (erp/sql/demo_ventas.sql), made with the whole
// demo and read back through TAlbaranVenta.
#include <gtest/gtest.h>

#include <memory>

#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/kit.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/subcuenta.h"
#include "erp/erp_databases.h"
#include "tests/erp/erp_scratch_folder.h"
#include "tests/support/company_database.h"

namespace {

class AlbaranVentaDemoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    carpeta_ = new ErpScratchFolder("albaran_venta_demo");
    CreateDemo(carpeta_->Server(), carpeta_->Path(), TExistingFile::kRefuse);
    for (const TDemoCompany& c : DemoCompanies())
      if (c.catalogue) AbrirBaseDatos(db_, carpeta_->Server(), carpeta_->Path() / c.file);
    tr_.StartTransaction();
  }
  static void TearDownTestSuite() {
    tr_.Rollback();
    db_.Close();
    delete carpeta_;
  }
  static std::unique_ptr<TAlbaranVenta> Nota(std::int32_t numero, int* filas = nullptr) {
    auto a = std::make_unique<TAlbaranVenta>();
    a->GetSerie().Datos().Serie = 1;
    a->Datos().Numero = numero;
    const int n = a->Consultar(query_);
    if (filas != nullptr) *filas = n;
    return a;
  }

  inline static ErpScratchFolder* carpeta_ = nullptr;
  inline static TIBDatabase db_;
  inline static TIBTransaction tr_{&db_};
  inline static TIBQuery query_{&db_, &tr_};
};

// The demo orders the handheld clients fetch by day: not, partly, fully served,
// and served and finished; 821's first line comes from a quote line.
TEST_F(AlbaranVentaDemoTest, TheDemoOrdersHoldEachServedState) {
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
    EXPECT_EQ(pedido.CalcularServido(), c.servido) << c.numero;
    EXPECT_EQ(pedido.Datos().Finalizado, c.finalizado) << c.numero;
    if (c.numero == 821) EXPECT_EQ(pedido.Lineas().GetItem(0).ConsultarReferencias(query_), 1);
  }
}

TEST_F(AlbaranVentaDemoTest, TheDemoNotesLoadWithWhatTheyHold) {
  auto validada = Nota(801);
  EXPECT_TRUE(validada->Datos().Stock);
  EXPECT_EQ(validada->Anticipos().GetCount(), 1);
  ASSERT_EQ(validada->Lineas().GetCount(), 3);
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
  EXPECT_EQ(pendiente->Lineas().GetItem(0).Datos().FACe.RefOpeEmi, "OP-2026-17");

  auto facturada = Nota(803);
  EXPECT_TRUE(facturada->Datos().Facturado);
  EXPECT_EQ(facturada->Datos().NumeroFac, 5015);

  EXPECT_EQ(Nota(804)->Datos().TfideMovPuntos, 4);
  auto canje = Nota(805);
  EXPECT_EQ(canje->Datos().TfideMovPuntos, -50);
  EXPECT_EQ(canje->Lineas().GetItem(0).Datos().TfidePuntosCanjeados, 50);

  auto renombrado = Nota(806);
  EXPECT_EQ(renombrado->GetCliente().Datos().Nombre, "Bar Pepe Antiguo");
  EXPECT_EQ(renombrado->GetCliente().Datos().Poblacion, "Torremolinos");

  int filas = 0;
  auto obra = Nota(807, &filas);
  EXPECT_EQ(filas, 2);
  EXPECT_EQ(obra->GetSubcuenta().Datos().Descripcion, "Bar Pepe Playa");

  auto ue = Nota(808);
  EXPECT_EQ(ue->GetCliente().Datos().IntstCondiciones, "EXW");
  EXPECT_EQ(ue->GetCliente().Datos().IntstNaturaleza, 11);
  for (std::int32_t n = 801; n <= 808; ++n) EXPECT_EQ(Nota(n)->GetErrorLectura(), "") << n;
}

// What the demo holds for invoicing: the workshop series numbers after its direct
// invoices, and a note without an advance of its own brings its repair orders'.
TEST_F(AlbaranVentaDemoTest, TheDemoInvoicesAndRepairOrdersServeTheInvoicing) {
  TFacturaSalidaAlmacen directa;
  directa.GetSerie().Datos().Serie = 2;
  directa.GetSerie().Consultar(query_);
  EXPECT_EQ(directa.NuevoNumero(query_), 1002) << "1000 and 1001 are taken";

  TFacturaSalidaAlmacen factura;
  auto nota = Nota(802);
  ASSERT_EQ(factura.AnadirAlbaran(nota.get(), query_), 1);
  EXPECT_DOUBLE_EQ(factura.Datos().AnticipoTotal, 12.5);
  auto conAnticipo = Nota(801);
  EXPECT_EQ(factura.AnadirAlbaran(conAnticipo.get(), query_), 1);
  EXPECT_DOUBLE_EQ(factura.Datos().AnticipoTotal, 22.5) << "801's own advance, not its repair orders'";
}

}  // namespace
