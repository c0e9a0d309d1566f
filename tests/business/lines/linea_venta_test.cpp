/*
 * Checks the amounts a sale line works out, what a copy of it takes over and the values it starts
 * with. The amount tests fill in the article, the ticket's customer and series where they matter,
 * and the line's own figures before calling CalcularImportes, because the results are stored in
 * the line's data and not returned. A line either belongs to a ticket, which is its document, or
 * stands alone, and that decides whether VAT amounts are computed. The copy tests fill a source,
 * call Copiar and compare addresses as well as values, to tell the copy's own objects from shared
 * ones.
 */
#include "business/lines/linea_venta.h"

#include <gtest/gtest.h>

#include <functional>

#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/pos/ticket.h"
#include "business/pricing/oferta_dto.h"
#include "business/pricing/oferta_xy.h"
#include "tests/business/lines/lineas_tpv_test.h"

namespace {

TEST(LineaVentaTest, AmountsFromQuantityPriceAndDiscountPerUnit) {
  // Worked through: 3 x 10 - 3 x 0.5 = 28.5, and 21% of that is 5.985. Per box the factor 2 makes
  // 6 units, which doubles the price and the discount alike: 60 - 3 = 57, with 11.97 of VAT.
  struct Caso {
    const char* nombre;
    const char* articulo;
    bool porCajas;
    bool enTicket;
    double base, importeDto, importeIva;
  };
  // 3 units at 10 less 0.5 a unit; the article's VAT is 21%, its factor 2.
  const Caso casos[] = {
      {"a line of a ticket", "A1", false, true, 28.5, 1.5, 5.985},
      {"a unit priced per box counts the factor", "A1", true, true, 57, 3, 11.97},
      {"without document no VAT is computed", "A1", false, false, 28.5, 1.5, 0},
      {"without article nothing changes", "", false, true, -1, -1, -1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TTicket ticket;
    TLineaVenta suelta;
    TLineaVenta& l = c.enTicket ? ticket.NuevaLinea() : suelta;
    l.GetArticulo().Datos().Articulo = c.articulo;
    l.GetArticulo().Datos().Factor = 2;
    l.GetArticulo().GetIva()->Datos().PorIva = 21;
    l.GetArticulo().GetMagnitud()->Datos().PorCajas = c.porCajas;
    l.Datos().Cantidad = 3;
    l.Datos().Precio = 10;
    l.Datos().ImpDto = 0.5;
    // No case computes -1, so it tells a field left alone from one set to 0: without an article
    // all three keep -1, while without a document the VAT is written as 0.
    l.Datos().Base = l.Datos().ImporteDto = l.Datos().ImporteIva = -1;
    l.CalcularImportes();
    EXPECT_DOUBLE_EQ(l.Datos().Base, c.base);
    EXPECT_DOUBLE_EQ(l.Datos().ImporteDto, c.importeDto);
    EXPECT_DOUBLE_EQ(l.Datos().ImporteIva, c.importeIva);
  }
}

TEST(LineaVentaTest, ACopyCarriesTheArticleAmountsAndANewOfferOfTheSameKind) {
  TLineaVenta origen;
  origen.GetArticulo().Datos().Articulo = "A1";
  origen.GetArticulo().GetSubFamilia()->Datos().SubFamilia = "S1";
  origen.Datos().Concepto = "Camisa";
  origen.Datos().Cantidad = 2;
  origen.Datos().EnOferta = true;
  auto oferta = std::make_unique<TOfertaXY>();
  oferta->Datos().Oferta = 12;
  oferta->Datos().CodigoPromocion = "P1";
  // Set so that the 0 expected in the copy can only be the default of a newly made offer.
  oferta->Datos().X = 3;
  origen.SetOferta(std::move(oferta));

  TTicket ticket;
  TLineaVenta& copia = ticket.NuevaLinea();
  copia.Copiar(origen);
  EXPECT_EQ(copia.GetDocumento(), &ticket) << "the document stays";
  EXPECT_EQ(copia.Datos().Concepto, "Camisa");
  EXPECT_TRUE(copia.Datos().EnOferta);
  EXPECT_EQ(copia.GetArticulo().GetSubFamilia()->Datos().SubFamilia, "S1");
  EXPECT_NE(copia.GetArticulo().GetSubFamilia(), origen.GetArticulo().GetSubFamilia()) << "the line's own objects";
  ASSERT_NE(copia.GetOferta(), nullptr);
  EXPECT_NE(copia.GetOferta(), origen.GetOferta());
  EXPECT_NE(dynamic_cast<TOfertaXY*>(copia.GetOferta()), nullptr);
  // The line hands out its offer as a TOfertaLinea; the number and promotion code are reached
  // through TOferta, hence the cast.
  const auto* copiada = dynamic_cast<const TOferta*>(copia.GetOferta());
  ASSERT_NE(copiada, nullptr);
  EXPECT_EQ(copiada->DatosOferta().Oferta, 12);
  EXPECT_EQ(copiada->DatosOferta().CodigoPromocion, "P1");
  EXPECT_EQ(dynamic_cast<TOfertaXY*>(copia.GetOferta())->Datos().X, 0) << "only number and promotion code";

  // Copying a line without an offer also removes the one the target already had.
  TLineaVenta sinOferta;
  copia.Copiar(sinOferta);
  EXPECT_EQ(copia.GetOferta(), nullptr);
}

TEST(LineaVentaTest, TheTicketOwnsItsLines) {
  TTicket ticket;
  EXPECT_EQ(ticket.Datos().Tipo, 13);
  EXPECT_EQ(ticket.GetClassName(), "TTicket");
  ticket.NuevaLinea();
  ticket.NuevaLinea();
  EXPECT_EQ(ticket.GetCount(), 2);
  // With two lines the last index is 1, so 2 is the first one out of range; the access is checked
  // and throws.
  EXPECT_THROW(ticket.GetLinea(2), std::out_of_range);
  ticket.LimpiarLineas();
  EXPECT_EQ(ticket.GetCount(), 0);
}

TEST(LineaVentaTest, ANewLineHasItsInitialValues) {
  TLineaVenta l;
  const TDatosLineaVenta& d = l.Datos();
  // The line number starts at -1, while the other numbers below start at 0.
  EXPECT_EQ(d.NumLin, -1);
  for (double importe : {d.Cantidad, d.Precio, d.Base, d.ImporteTotal, d.Dto, d.ImpDto, d.ImporteDto, d.Iva,
                         d.ImporteIva, d.Recargo, d.ImporteRecargo, d.TPV->UdsComanda, d.Cajas, d.TPV->RapelGenerado,
                         d.TPV->PrecioTar, d.TPV->PrecioGuardado, d.PorComision, d.Comision, d.Hora})
    EXPECT_EQ(importe, 0);
  for (bool marca : {d.EnOferta, d.Invitacion, d.TPV->ComandaImpresa, d.TPV->ActCom, d.TPV->RefTicket, d.TPV->OrdEnviado, d.TPV->LinAnulada,
                     d.TPV->OfertaAplicada, d.TPV->ArtCargAuto, d.TPV->ParteDeMenu, d.TPV->EsMenu})
    EXPECT_FALSE(marca);
  for (std::int32_t n : {d.BultosLin, d.TPV->SerieTicket, d.TPV->NumTicket, d.TPV->RapelCodigo, d.TPV->TfidePuntosCanjeados, d.TPV->Cita,
                         d.TPV->EstadoArt})
    EXPECT_EQ(n, 0);
  EXPECT_TRUE(d.Concepto.empty() && d.Comentario.empty() && d.TPV->IdTerminalLin.empty() && d.TPV->CodTarifa.empty() &&
              d.TPV->CodBarras.empty());
  EXPECT_EQ(l.GetDocumento(), nullptr);
  EXPECT_EQ(l.GetMenu(), nullptr);
  EXPECT_EQ(l.GetKit(), nullptr);
  EXPECT_EQ(l.GetOferta(), nullptr);
  EXPECT_EQ(l.GetLineaAnulada(), nullptr);
  const TArticulo& a = l.GetArticulo();
  // Unlike the pointers above, the article's related objects exist from the start, which is why
  // the tests can fill in the VAT or the family of a new line directly.
  ASSERT_TRUE(a.GetSubFamilia() && a.GetFamilia() && a.GetIva() && a.GetMagnitud() && a.GetProveedor());
  EXPECT_TRUE(a.Datos().Articulo.empty());
  EXPECT_TRUE(a.GetFamilia()->Datos().Familia.empty());
}

TEST(LineaVentaTest, PrintingTheKitchenOrderSendsTheQuantityAndTheCommissionIsStored) {
  TLineaVenta l;
  l.Datos().Cantidad = 3;
  l.SetComandaImpresa(true);
  EXPECT_TRUE(l.Datos().TPV->ComandaImpresa);
  EXPECT_EQ(l.Datos().TPV->UdsComanda, 3);
  // 7 differs from the quantity, so the 0 below can come neither from an old value nor from
  // copying the quantity again.
  l.Datos().TPV.Cambiar().UdsComanda = 7;
  l.SetComandaImpresa(false);
  EXPECT_EQ(l.Datos().TPV->UdsComanda, 0);

  l.Datos().Base = 200;
  l.Datos().PorComision = 5;
  // 5% of 200. The getter also stores its result in Comision, so the next check depends on this
  // call having been made.
  EXPECT_EQ(l.GetComision(), 10);
  EXPECT_EQ(l.Datos().Comision, 10);
}

TEST(LineaVentaTest, AmountsFollowTheCustomerTheRegistersSeriesAndTheUnit) {
  struct Caso {
    const char* nombre;
    bool conDueno;
    bool recargoCliente, recargoSerie, exento;
    bool porCajas, desglose;
    const char* formula;
    // The first two are the rates the line ends up with, the rest are amounts. For an ordinary
    // line: 2 x 10 - 2 x 1 = 18, VAT 3.78, and a surcharge of 5.2% gives 0.936.
    double iva, recargo, base, importeDto, importeIva, importeRecargo, total;
  };
  // Quantity 2, price 10, 1 off per unit; VAT 21 %, surcharge 5.2 %; the line's
  // total was 99 before.
  const Caso casos[] = {
      {"an ordinary customer", true, false, false, false, false, false, "", 21, 0, 18, 2, 3.78, 0, 18},
      {"a customer with surcharge", true, true, false, false, false, false, "", 21, 5.2, 18, 2, 3.78, 0.936, 18},
      {"a series with surcharge", true, false, true, false, false, false, "", 21, 5.2, 18, 2, 3.78, 0.936, 18},
      {"a VAT-exempt customer", true, true, true, true, false, false, "", 0, 0, 18, 2, 0, 0, 18},
      // 24 units: 24 x 10 - 24 x 1.
      {"per box with a breakdown of factor 12", true, false, false, false, true, true, "", 21, 0, 216, 24,
       45.36, 0, 216},
      // The breakdown's value described "3" makes the stock formula 3: 3 x 2 x 10 - 2 x 1.
      {"a stock formula", true, false, false, false, false, true, "p1", 21, 0, 58, 2, 12.18, 0, 58},
      {"no owner", false, true, true, false, false, false, "", 21, 5.2, 18, 2, 0, 0, 99},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto ticket = lineas_tpv_test::Ticket();
    ticket->GetCliente().Datos().ConRecargo = c.recargoCliente;
    ticket->GetCliente().Datos().ExentoIva = c.exento;
    // The customer or the register's series is enough on its own to add the surcharge, and a
    // VAT-exempt customer overrides both, setting the two rates to 0. The line without an owner is
    // not tied to this ticket: it takes both of the article's rates, but its VAT and surcharge
    // amounts are 0.
    ticket->GetTurno().GetCaja().GetSerie().Datos().ConRecargo = c.recargoSerie;
    TLineaVenta suelta;
    TLineaVenta& l = c.conDueno ? lineas_tpv_test::Linea(*ticket, "A1", 0) : suelta;
    // The loose line has no article code yet, and without one CalcularImportes would change
    // nothing.
    l.GetArticulo().Datos().Articulo = "A1";
    l.GetArticulo().Datos().FormulaStock = c.formula;
    l.GetArticulo().GetIva()->Datos().PorIva = 21;
    l.GetArticulo().GetIva()->Datos().PorRec = 5.2;
    l.GetArticulo().GetMagnitud()->Datos().PorCajas = c.porCajas;
    // The two breakdown cases scale differently. The box factor multiplies price and discount,
    // while the stock formula multiplies the price alone: 60 - 2 = 58, not 60 - 6. The factor 12
    // plays no part in the formula case, since that unit is not priced per box.
    if (c.desglose) lineas_tpv_test::Desglose(l.GetArticulo(), 1, {{"TALLA", "3"}}).GetValorPropiedad(0).Datos().Descripcion = "3";
    l.Datos().Cantidad = 2;
    l.Datos().Precio = 10;
    l.Datos().ImpDto = 1;
    // Shows whether the total is rewritten: a line with an owner replaces it by its base, one
    // without keeps 99.
    l.Datos().ImporteTotal = 99;
    l.CalcularImportes();
    EXPECT_DOUBLE_EQ(l.Datos().Iva, c.iva);
    EXPECT_DOUBLE_EQ(l.Datos().Recargo, c.recargo);
    EXPECT_DOUBLE_EQ(l.Datos().Base, c.base);
    EXPECT_DOUBLE_EQ(l.Datos().ImporteDto, c.importeDto);
    EXPECT_DOUBLE_EQ(l.Datos().ImporteIva, c.importeIva);
    EXPECT_DOUBLE_EQ(l.Datos().ImporteRecargo, c.importeRecargo);
    EXPECT_DOUBLE_EQ(l.Datos().ImporteTotal, c.total);
  }

  // Without an article code nothing changes.
  TTicket ticket;
  TLineaVenta& l = ticket.NuevaLinea();
  l.GetArticulo().GetIva()->Datos().PorIva = 21;
  l.Datos().Cantidad = 2;
  l.Datos().Precio = 10;
  // A calculation would give a rate of 21 and a base of 20, so a 7 that survives proves the early
  // exit.
  l.Datos().Iva = l.Datos().Base = l.Datos().ImporteTotal = 7;
  l.CalcularImportes();
  EXPECT_EQ(l.Datos().Iva, 7);
  EXPECT_EQ(l.Datos().Base, 7);
  EXPECT_EQ(l.Datos().ImporteTotal, 7);
}

// A line with a set menu, a kit, a cancelled line, an offer and a rebate.
std::unique_ptr<TLineaVenta> Origen(TLineaVenta& anulada, std::unique_ptr<TKit> kit,
                                    std::unique_ptr<TOfertaLinea> oferta) {
  auto l = std::make_unique<TLineaVenta>();
  lineas_tpv_test::Articulo(l->GetArticulo(), "M1", "Menú");
  // Two courses of two dishes, whose codes and names end in the course and dish indexes: P11 is
  // the second dish of the second course.
  l->SetMenu(lineas_tpv_test::Menu(2, 2));
  l->SetKit(std::move(kit));
  l->SetOferta(std::move(oferta));
  // Kept as a plain pointer, not owned: the caller's line must outlive this one and its copies.
  l->SetLineaAnulada(&anulada);
  l->GetVendedor().DatosUsuario().Vendedor = "V1";
  l->Datos().Concepto = "Menú del día";
  l->Datos().NumLin = 4;
  // The rebate and the applied-offer mark get values other than their defaults because a copy must
  // reset them; the prices, the appointment and the line number must carry over.
  l->Datos().TPV.Cambiar().RapelGenerado = 3;
  l->Datos().TPV.Cambiar().RapelCodigo = 8;
  l->Datos().TPV.Cambiar().OfertaAplicada = true;
  l->Datos().TPV.Cambiar().PrecioTar = 12;
  l->Datos().TPV.Cambiar().PrecioGuardado = 11;
  l->Datos().TPV.Cambiar().Cita = 6;
  return l;
}

TEST(LineaVentaTest, ACopyOwnsItsOwnMenuKitAndOfferAndOutlivesItsSource) {
  struct Caso {
    const char* nombre;
    // Functions instead of objects, since the source line takes ownership of the kit and the offer
    // that each case builds.
    std::function<std::unique_ptr<TKit>()> kit;
    // A voucher also passes a cast to TPack, so the pack case has to rule out TBono as well.
    // Otherwise a copy of the wrong class would go unnoticed.
    std::function<bool(const TKit*)> mismaClase;
    std::function<std::unique_ptr<TOfertaLinea>()> oferta;
    std::function<bool(const TOfertaLinea*)> mismaOferta;
  };
  // A voucher is a pack: it is recognised first.
  const Caso casos[] = {
      {"a voucher and a discount offer", [] { return std::make_unique<TBono>(); },
       [](const TKit* k) { return dynamic_cast<const TBono*>(k) != nullptr; },
       [] { return std::make_unique<TOfertaDto>(); },
       [](const TOfertaLinea* o) { return dynamic_cast<const TOfertaDto*>(o) != nullptr; }},
      {"a pack and an X-for-Y offer", [] { return std::make_unique<TPack>(); },
       [](const TKit* k) { return dynamic_cast<const TPack*>(k) != nullptr && dynamic_cast<const TBono*>(k) == nullptr; },
       [] { return std::make_unique<TOfertaXY>(); },
       [](const TOfertaLinea* o) { return dynamic_cast<const TOfertaXY*>(o) != nullptr; }},
      {"a combined article and a volume offer", [] { return std::make_unique<TCombinado>(); },
       [](const TKit* k) { return dynamic_cast<const TCombinado*>(k) != nullptr; },
       [] { return std::make_unique<TOfertaVol>(); },
       [](const TOfertaLinea* o) { return dynamic_cast<const TOfertaVol*>(o) != nullptr; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TLineaVenta anulada;
    auto kit = c.kit();
    kit->DatosKit().Codigo = "K1";
    auto oferta = c.oferta();
    // Casting to a reference throws if the offer is not a TOferta. The data are filled in here,
    // before the offer is moved into the source line.
    auto& datosOferta = dynamic_cast<TOferta&>(*oferta).DatosOferta();
    datosOferta.Oferta = 12;
    datosOferta.CodigoPromocion = "P1";
    datosOferta.TextoMailing = "no se copia";
    auto origen = Origen(anulada, std::move(kit), std::move(oferta));
    // Kept for comparing addresses and reading the source's menu; they dangle once the source is
    // destroyed at the end of the loop.
    const TMenuTPV* menuOrigen = origen->GetMenu();
    const TKit* kitOrigen = origen->GetKit();
    const TOfertaLinea* ofertaOrigen = origen->GetOferta();

    TLineaVenta copia;
    copia.Copiar(*origen);
    ASSERT_NE(copia.GetMenu(), nullptr);
    EXPECT_NE(copia.GetMenu(), menuOrigen);
    EXPECT_TRUE(copia.Datos().TPV->EsMenu);
    // Asserted rather than expected, because course 1 is read right after it.
    ASSERT_EQ(copia.GetMenu()->GetCountGrupos(), 2);
    const TGrupo& grupo = copia.GetMenu()->GetGrupo(1);
    EXPECT_EQ(grupo.GetMenu(), copia.GetMenu()) << "the courses point to the copy";
    EXPECT_EQ(grupo.GetArticulo(1).GetGrupoMenu(), &grupo) << "the dishes point to their copied course";
    EXPECT_NE(&grupo.GetArticulo(1), &menuOrigen->GetGrupo(1).GetArticulo(1));
    EXPECT_EQ(grupo.GetArticulo(1).Datos().Articulo, "P11");
    EXPECT_EQ(grupo.GetArticulo(1).Datos().IncPrecio, 1.5);
    ASSERT_NE(copia.GetKit(), nullptr);
    EXPECT_NE(copia.GetKit(), kitOrigen);
    EXPECT_TRUE(c.mismaClase(copia.GetKit()));
    EXPECT_EQ(copia.GetKit()->DatosKit().Codigo, "K1");
    EXPECT_EQ(copia.GetLineaAnulada(), &anulada) << "the same line, not a copy";
    ASSERT_NE(copia.GetOferta(), nullptr);
    EXPECT_NE(copia.GetOferta(), ofertaOrigen);
    EXPECT_TRUE(c.mismaOferta(copia.GetOferta()));
    const auto& copiada = dynamic_cast<const TOferta&>(*copia.GetOferta()).DatosOferta();
    EXPECT_EQ(copiada.Oferta, 12);
    EXPECT_EQ(copiada.CodigoPromocion, "P1");
    EXPECT_TRUE(copiada.TextoMailing.empty()) << "only the number and the promotion code";
    // The source had 3 and 8 here. The rebate is not carried over, and neither is the mark that
    // the offer was applied, although the offer itself is copied.
    EXPECT_EQ(copia.Datos().TPV->RapelGenerado, 0);
    EXPECT_EQ(copia.Datos().TPV->RapelCodigo, 0);
    EXPECT_FALSE(copia.Datos().TPV->OfertaAplicada);
    EXPECT_EQ(copia.Datos().NumLin, 4);
    EXPECT_EQ(copia.Datos().TPV->PrecioTar, 12);
    EXPECT_EQ(copia.Datos().TPV->PrecioGuardado, 11);
    EXPECT_EQ(copia.Datos().TPV->Cita, 6);
    EXPECT_EQ(copia.GetVendedor().DatosUsuario().Vendedor, "V1");
    EXPECT_EQ(copia.GetArticulo().Datos().Articulo, "M1");

    // The source goes first; the copy's objects are its own.
    origen.reset();
    // Anything still shared with the source would be read after its destruction here, so this
    // reaches down to a dish as well as to the kit.
    EXPECT_EQ(copia.GetMenu()->GetGrupo(0).GetArticulo(0).Datos().Nombre, "Plato 00");
    EXPECT_EQ(copia.GetKit()->DatosKit().Codigo, "K1");
  }
}

}  // namespace
