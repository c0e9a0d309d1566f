#include "business/lines/linea_venta.h"

#include <gtest/gtest.h>

#include "business/catalogue/magnitud.h"
#include "business/catalogue/subfamilia.h"
#include "business/pos/ticket.h"
#include "business/pricing/oferta_xy.h"

namespace {

TEST(LineaVentaTest, AmountsFromQuantityPriceAndDiscountPerUnit) {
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
  const auto* copiada = dynamic_cast<const TOferta*>(copia.GetOferta());
  ASSERT_NE(copiada, nullptr);
  EXPECT_EQ(copiada->DatosOferta().Oferta, 12);
  EXPECT_EQ(copiada->DatosOferta().CodigoPromocion, "P1");
  EXPECT_EQ(dynamic_cast<TOfertaXY*>(copia.GetOferta())->Datos().X, 0) << "only number and promotion code";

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
  EXPECT_THROW(ticket.GetLinea(2), std::out_of_range);
  ticket.LimpiarLineas();
  EXPECT_EQ(ticket.GetCount(), 0);
  TIBSQL sql;
  EXPECT_THROW(ticket.Insertar(sql), std::logic_error) << "the service stores no ticket";
}

}  // namespace
