// Copying warehouse lines (run it under the sanitizer build as well: the source
// is destroyed before its copy).
#include <gtest/gtest.h>

#include <utility>

#include "business/catalogue/almacen.h"
#include "business/pricing/tasa.h"
#include "tests/business/lines/lineas_almacen_test.h"

using namespace lineas_almacen_test;

namespace {

// A related line of `lado` on a new document of `tipo`, series 3, number 40 + tipo.
std::unique_ptr<TLineaAlmacen> Referencia(TLado lado, std::int32_t tipo, std::int32_t numLin) {
  // The concept repeats the type, so after a copy the surviving references can be told apart by
  // text as well as by key: type 8 gives number 48 and "Referencia 8". A failed document creation
  // is reported without stopping, and the line is returned all the same.
  auto r = std::make_unique<TLineaAlmacen>();
  EXPECT_TRUE(r->CrearDocumento(lado, tipo, 3, 40 + tipo));
  r->Datos().NumLin = numLin;
  r->Datos().Concepto = "Referencia " + std::to_string(tipo);
  return r;
}

}  // namespace

TEST(LineaAlmacenCopia, ServedFromAnOrderOrderedFromAQuoteNeitherFromANote) {
  for (std::int32_t tipo : {8, 9, 10}) {
    // The document is declared before both lines, so it outlives them; they hold only its address.
    auto doc = Venta(tipo);
    TLineaAlmacen origen;
    origen.SetSalidaAlmacen(doc.get());
    origen.Datos().Servido = 2;
    origen.Datos().Pedido = 1;
    TLineaAlmacen copia;
    // The copy starts with 7 and 8, unlike the source's 2 and 1, so a value taken over and a value
    // kept look different. Type 9 must end as 2 and 8, type 8 as 7 and 1, and type 10 as 7 and 8.
    copia.Datos().Servido = 7;
    copia.Datos().Pedido = 8;
    copia.Copiar(origen);
    EXPECT_EQ(copia.Datos().Servido, tipo == 9 ? 2 : 7) << tipo;
    EXPECT_EQ(copia.Datos().Pedido, tipo == 8 ? 1 : 8) << tipo;
    // The document is shared, not cloned: both lines point at the same object.
    EXPECT_EQ(copia.GetSalidaAlmacen(), doc.get());
  }
}

TEST(LineaAlmacenCopia, CopiesTheValuesAndKeepsWhatIsTheLinesOwn) {
  auto doc = Venta(10, 2, 77);
  // The source lives on the heap so that it can be destroyed before the checks. The references
  // `o`, `d` and `k` die with it; after the reset only the copy may be read.
  auto origen = std::make_unique<TLineaAlmacen>();
  TLineaAlmacen& o = *origen;
  Articulo(o.GetArticulo());
  o.SetSalidaAlmacen(doc.get());
  o.GetAlmacen().Datos().Almacen = "02";
  TDatosLineaAlmacen& d = o.Datos();
  d.Cantidad = 3;
  d.Precio = 4.5;
  d.PorComision = 5;
  d.Comision = 0.675;
  TDatosComercialesLinea& k = d.Comercial.Cambiar();
  k.Dto2 = 2, k.ImpDto2 = 0.2, k.Dto3 = 3, k.ImpDto3 = 0.3, k.Dto4 = 4, k.ImpDto4 = 0.4;
  k.PorRetencion = 15, k.ImpRetencion = 1.5;
  k.ImporteTasas = 1, k.IvaTasas = 21, k.ImpIvaTasas = 0.21, k.RecargoTasas = 5.2, k.ImpRecargoTasas = 0.052;
  k.DescripcionTasa = "Ecotasa", k.PorcentajeTasa = 1.5, k.ImporteTasa = 0.25;
  k.Comprado = 1;
  k.CodBarrasAlmacen = "8412345678905";
  d.Cajas = 2;
  d.BultosLin = 4;
  d.TPV.Cambiar().TfidePuntosCanjeados = 30;
  d.Desglosada = 1;
  k.Tarifa = "T2";
  k.RetoTipoper = "02";
  d.FACe->InfoAdicional = "Expediente 7";
  d.FACe->RefExpediente = "EXP-7";
  d.FACe->FechaExpediente = 45000;
  d.FACe->NumLinPedido = 3;
  d.FACe->IndicarNumAlb = true;
  d.FACe->PeriodIni = 45001;
  d.FACe->PeriodFin = 45031;
  // What stays the copy's own.
  d.CantServida = 1, d.CantPedida = 2, k.CantComprada = 3, d.PorMargen = 9, d.ImpMargen = 8;
  // The labour flag and its seller are set here only to prove that they do not travel: the copy
  // must still have no flag and an empty seller.
  k.EsManoObra = true;
  k.VendedorManoObra = "01";
  auto tasa = std::make_unique<TTasa>();
  tasa->Datos().Tasa = 6;
  tasa->Datos().NombreTasa = "Ecotasa";
  tasa->Datos().PorcentajeTasa = 1.5;
  o.SetTasa(std::move(tasa));
  // The bytes after the signature form no real picture, so the copy must carry them as they come,
  // without interpreting them.
  o.SetImagen(std::string("\x89PNG\r\n\x1a\n", 8) + "bytes");
  o.TextoAmpliado() = {"uno", "dos"};

  TLineaAlmacen enlazada;
  TLineaAlmacen copia;
  // The linked line belongs to the destination. The copy must keep this link rather than take the
  // source's, which has none.
  copia.SetLineaEnlazada(&enlazada);
  // 11 to 15 differ from the source's 1, 2, 3, 9 and 8 in the same fields, so any of them being
  // copied would show in the checks at the end.
  copia.Datos().CantServida = 11, copia.Datos().CantPedida = 12;
  copia.Datos().Comercial.Cambiar().CantComprada = 13;
  copia.Datos().PorMargen = 14, copia.Datos().ImpMargen = 15;
  copia.Copiar(o);
  // This address is only compared later, never followed, since the reset frees the fee. The copy's
  // fee was made while this one was still alive, so the two addresses cannot match by reuse of
  // memory.
  const TTasaLinea* tasaOrigen = o.GetTasa();
  origen.reset();  // the copy shares nothing the source frees

  const TDatosLineaAlmacen& c = copia.Datos();
  EXPECT_EQ(c.Cantidad, 3);
  EXPECT_EQ(c.Precio, 4.5);
  EXPECT_EQ(c.PorComision, 5);
  EXPECT_EQ(c.Comision, 0.675);
  EXPECT_EQ(c.Comercial->ImpDto4, 0.4);
  EXPECT_EQ(c.Comercial->ImpRetencion, 1.5);
  EXPECT_EQ(c.Comercial->ImpRecargoTasas, 0.052);
  EXPECT_EQ(c.Comercial->DescripcionTasa, "Ecotasa");
  EXPECT_EQ(c.Comercial->ImporteTasa, 0.25);
  EXPECT_EQ(c.Comercial->Comprado, 1);
  EXPECT_EQ(c.Comercial->CodBarrasAlmacen, "8412345678905");
  EXPECT_EQ(c.Cajas, 2);
  EXPECT_EQ(c.BultosLin, 4);
  EXPECT_EQ(c.TPV->TfidePuntosCanjeados, 30);
  EXPECT_EQ(c.Desglosada, 1);
  EXPECT_EQ(c.Comercial->Tarifa, "T2");
  EXPECT_EQ(c.Comercial->RetoTipoper, "02");
  EXPECT_EQ(c.FACe->InfoAdicional, "Expediente 7");
  EXPECT_EQ(c.FACe->FechaExpediente, 45000);
  EXPECT_TRUE(c.FACe->IndicarNumAlb);
  EXPECT_EQ(c.FACe->PeriodFin, 45031);
  EXPECT_EQ(copia.GetAlmacen().Datos().Almacen, "02");
  EXPECT_EQ(copia.GetArticulo().Datos().Articulo, "ART1");
  EXPECT_EQ(copia.GetSalidaAlmacen(), doc.get());
  ASSERT_NE(copia.GetTasa(), nullptr);
  EXPECT_NE(copia.GetTasa(), tasaOrigen);
  // The line hands out its fee by the base type. The cast succeeds only if the copy made a fee of
  // the same concrete class, with the name and number that class holds.
  const auto* copiada = dynamic_cast<const TTasa*>(copia.GetTasa());
  ASSERT_NE(copiada, nullptr);
  EXPECT_EQ(copiada->Datos().Tasa, 6);
  EXPECT_EQ(copiada->Datos().NombreTasa, "Ecotasa");
  EXPECT_EQ(copia.GetImagenBytes(), std::string("\x89PNG\r\n\x1a\n", 8) + "bytes");
  EXPECT_EQ(copia.TextoAmpliado(), (std::vector<std::string>{"uno", "dos"}));
  // Left as they were on the copy.
  EXPECT_EQ(c.CantServida, 11);
  EXPECT_EQ(c.CantPedida, 12);
  EXPECT_EQ(c.Comercial->CantComprada, 13);
  EXPECT_EQ(c.PorMargen, 14);
  EXPECT_EQ(c.ImpMargen, 15);
  EXPECT_FALSE(c.Comercial->EsManoObra);
  EXPECT_TRUE(c.Comercial->VendedorManoObra.empty());
  EXPECT_EQ(copia.GetLineaEnlazada(), &enlazada);
}

// The e-invoice data is held apart from the line: a copy holds its own, and a
// line copied from one without any has none left of what it held.
TEST(LineaAlmacenCopia, TheEInvoiceDataIsTheCopysOwn) {
  auto doc = Venta(10, 2, 77);
  TLineaAlmacen origen, sinDatos, copia;
  for (TLineaAlmacen* l : {&origen, &sinDatos, &copia}) l->SetSalidaAlmacen(doc.get());
  origen.Datos().FACe->RefOpeEmi = "OP-1";
  // A value the source lacks tells replacing from merging: it must be empty after the copy, not
  // left beside the source's reference.
  copia.Datos().FACe->InfoAdicional = "previo";
  copia.Copiar(origen);
  // Writing to the copy and then reading the source shows whether the two share one block: a
  // shared one would answer "OP-2" on both sides.
  copia.Datos().FACe->RefOpeEmi = "OP-2";
  EXPECT_EQ(origen.Datos().FACe->RefOpeEmi, "OP-1");
  EXPECT_EQ(std::as_const(copia).Datos().FACe->RefOpeEmi, "OP-2");
  EXPECT_TRUE(std::as_const(copia).Datos().FACe->InfoAdicional.empty());
  // The copy now holds data and the source has none, so the copy must drop its block; a const read
  // then yields the default values.
  copia.Copiar(sinDatos);
  EXPECT_FALSE(copia.Datos().FACe.TieneDatos());
  EXPECT_TRUE(*std::as_const(copia).Datos().FACe == TDatosFACeLinea{});
}

// The point-of-sale values and the commercial terms are held apart too: a copy
// holds its own, a copy of a line without them makes none (but for the values
// the line keeps of its own), and reading them never makes them.
TEST(LineaAlmacenCopia, ThePointOfSaleValuesAndCommercialTermsAreTheCopysOwn) {
  auto doc = Venta(10, 2, 77);
  TLineaAlmacen origen, sinDatos, copia;
  for (TLineaAlmacen* l : {&origen, &sinDatos, &copia}) l->SetSalidaAlmacen(doc.get());
  origen.Datos().Comercial.Cambiar().Dto2 = 5;
  origen.Datos().TPV.Cambiar().TfidePuntosCanjeados = 30;
  copia.Copiar(origen);
  // The copy's values change after copying, 5 to 6 and 30 to 31; the source must still read 5 and
  // 30.
  copia.Datos().Comercial.Cambiar().Dto2 = 6;
  copia.Datos().TPV.Cambiar().TfidePuntosCanjeados = 31;
  EXPECT_EQ(origen.Datos().Comercial->Dto2, 5);
  EXPECT_EQ(origen.Datos().TPV->TfidePuntosCanjeados, 30);
  EXPECT_EQ(copia.Datos().Comercial->Dto2, 6);

  TLineaAlmacen limpia;
  limpia.SetSalidaAlmacen(doc.get());
  limpia.Copiar(sinDatos);
  // The two reads come before the Hecho checks on purpose: they would expose a read that creates
  // the block it looks into.
  EXPECT_EQ(limpia.Datos().Comercial->Tarifa, "");
  EXPECT_EQ(limpia.Datos().TPV->CodBarras, "");
  EXPECT_FALSE(limpia.Datos().Comercial.Hecho());
  EXPECT_FALSE(limpia.Datos().TPV.Hecho());
  // Over a line that held them: the source's defaults, its own bought quantity kept.
  copia.Datos().Comercial.Cambiar().CantComprada = 7;
  copia.Copiar(sinDatos);
  // The discount falls from 6 to 0 and the points from 31 to 0, while the bought quantity stays 7.
  // That 7 lives in the commercial terms, so only the point-of-sale block is required to be gone.
  EXPECT_EQ(copia.Datos().Comercial->Dto2, 0);
  EXPECT_EQ(copia.Datos().Comercial->CantComprada, 7);
  EXPECT_EQ(copia.Datos().TPV->TfidePuntosCanjeados, 0);
  EXPECT_FALSE(copia.Datos().TPV.Hecho());
}

TEST(LineaAlmacenCopia, ReferencesOfTheLinesSideWithNewDocuments) {
  for (TLado lado : {TLado::Venta, TLado::Compra}) {
    auto venta = Venta(9);
    auto compra = Compra(9);
    auto origen = std::make_unique<TLineaAlmacen>();
    if (lado == TLado::Venta)
      origen->SetSalidaAlmacen(venta.get());
    else
      origen->SetEntradaAlmacen(compra.get());
    // Two references of each side are mixed, so the copy has to choose by side: a sales line keeps
    // types 8 and 10, a purchase line types 9 and 10, in the order they were added.
    origen->Referencias().Agregar(Referencia(TLado::Venta, 8, 1));
    origen->Referencias().Agregar(Referencia(TLado::Compra, 9, 2));
    origen->Referencias().Agregar(Referencia(TLado::Venta, 10, 3));
    origen->Referencias().Agregar(Referencia(TLado::Compra, 10, 4));
    std::vector<const TDocumentoAlmacenLinea*> suyos;
    for (const auto& r : origen->Referencias()) suyos.push_back(r->Documento());

    TLineaAlmacen copia;
    // Without releasing this earlier reference the copy would end with three instead of two.
    copia.Referencias().Agregar(Referencia(TLado::Venta, 8, 9));  // released by the copy
    copia.Copiar(*origen);
    origen.reset();

    ASSERT_EQ(copia.Referencias().GetCount(), 2);
    // Expected types by position, and below them the class names by side and position. The key
    // number follows from the type: 48 and 50 for sales, 49 and 50 for purchases.
    const std::int32_t tipos[2] = {lado == TLado::Venta ? 8 : 9, 10};
    const char* clases[2][2] = {{"TPresupuesto", "TAlbaranVenta"}, {"TPedidoCompra", "TAlbaranCompra"}};
    for (int i = 0; i < 2; ++i) {
      const TLineaAlmacen& r = copia.Referencias().GetItem(i);
      ASSERT_NE(r.Documento(), nullptr);
      EXPECT_EQ(r.Lado(), lado);
      EXPECT_EQ(r.Documento()->ClaseDocumento(), clases[lado == TLado::Venta ? 0 : 1][i]);
      EXPECT_EQ(r.Documento()->ClaveTipo(), tipos[i]);
      EXPECT_EQ(r.Documento()->ClaveSerie(), 3);
      EXPECT_EQ(r.Documento()->ClaveNumero(), 40 + tipos[i]);
      EXPECT_EQ(r.Datos().Concepto, "Referencia " + std::to_string(tipos[i]));
      // The copied references own new documents. The old addresses are used only for comparison,
      // because their documents were freed with the source.
      for (const TDocumentoAlmacenLinea* s : suyos) EXPECT_NE(r.Documento(), s);
    }
  }
}

TEST(LineaAlmacenCopia, ClearingTheReferencesClearsALinkIntoThem) {
  TLineaAlmacen l;
  // The returned reference is to the line now owned by the list, so it dangles once the list is
  // cleared. That is why a link to it has to be reset, while a link to a line outside the list
  // must survive.
  TLineaAlmacen& r = l.Referencias().Agregar(Referencia(TLado::Venta, 10, 0));
  l.SetLineaEnlazada(&r);
  EXPECT_EQ(l.LimpiarReferencias(), 1);
  EXPECT_EQ(l.GetLineaEnlazada(), nullptr);
  TLineaAlmacen otra;
  l.SetLineaEnlazada(&otra);
  l.Referencias().Agregar(Referencia(TLado::Venta, 10, 0));
  EXPECT_EQ(l.LimpiarReferencias(), 1);
  EXPECT_EQ(l.GetLineaEnlazada(), &otra);
}

// A line holds its warehouse and seller by code until they are asked for; a copy
// leaves the destination as the source's objects would, whichever side built them.
TEST(LineaAlmacenCopia, WarehouseAndSellerCopiedWhicheverSideBuiltThem) {
  // This line sets codes alone and never asks for the objects, whereas the next one builds both.
  // Copying in each direction covers a source and a destination in either state.
  TLineaAlmacen porCodigo;
  porCodigo.CodigoAlmacen() = "02";
  porCodigo.CodigoVendedor() = "03";

  TLineaAlmacen construida;
  TAlmacen& almacen = construida.GetAlmacen();
  almacen.Datos().Almacen = "01";
  almacen.Datos().Nombre = "Central";
  construida.GetVendedor().DatosUsuario().Vendedor = "01";
  construida.GetVendedor().Datos().Nombre = "Ana";

  TLineaAlmacen copia;
  copia.Copiar(construida);
  EXPECT_EQ(copia.CodigoAlmacen(), "01");
  EXPECT_EQ(copia.GetAlmacen().Datos().Nombre, "Central");
  EXPECT_EQ(copia.GetVendedor().Datos().Nombre, "Ana");

  // Into built objects from codes alone: nothing of the old records stays, and
  // what the line handed out is still its warehouse.
  construida.Copiar(porCodigo);
  // The warehouse object is refilled in place, not replaced, so a reference taken earlier stays
  // valid. Its name must be cleared too, or code "02" would be shown with the name of "01".
  EXPECT_EQ(&construida.GetAlmacen(), &almacen);
  EXPECT_EQ(construida.CodigoAlmacen(), "02");
  EXPECT_EQ(almacen.Datos().Nombre, "");
  EXPECT_EQ(construida.CodigoVendedor(), "03");
  EXPECT_EQ(construida.GetVendedor().Datos().Nombre, "");
}
