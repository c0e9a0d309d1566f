// Offers applied to a point-of-sale ticket: no database is involved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/catalogue/subfamilia.h"
#include "business/lines/linea_venta.h"
#include "business/pos/ticket.h"
#include "business/pricing/oferta_dto.h"
#include "business/pricing/oferta_xy.h"

namespace {

// A line of the ticket: article, subfamily, quantity, price and text.
TLineaVenta& Linea(TTicket& ticket, const std::string& articulo, double cantidad, double precio = 10,
                   const std::string& concepto = "", const std::string& subfamilia = "") {
  TLineaVenta& l = ticket.NuevaLinea();
  l.GetArticulo().Datos().Articulo = articulo;
  l.GetArticulo().GetSubFamilia()->Datos().SubFamilia = subfamilia;
  // Without a text of its own the line shows its article code, which is why the expected lines
  // below read like "B 1@4 B".
  l.Datos().Concepto = concepto.empty() ? articulo : concepto;
  l.Datos().Cantidad = cantidad;
  l.Datos().Precio = precio;
  // Must come before the subtotal is raised: it works out the Base that is added there.
  l.CalcularImportes();
  // The subtotal is kept by hand because an offer corrects it by the difference it makes and does
  // not add the lines up again.
  ticket.Datos().Subtotal = ticket.Datos().Subtotal + l.Datos().Base;
  return l;
}

// "article quantity@price concept" for every line, in order.
std::vector<std::string> Lineas(const TTicket& ticket) {
  std::vector<std::string> lineas;
  for (int i = 0; i < ticket.GetCount(); ++i) {
    const TLineaVenta& l = ticket.GetLinea(i);
    char texto[160];
    // A longer text would be cut at 159 characters, not overrun the buffer. %g drops trailing
    // zeros, so 3.0 units read as 3.
    std::snprintf(texto, sizeof texto, "%s %g@%g %s", l.GetArticulo().Datos().Articulo.c_str(), l.Datos().Cantidad,
                  l.Datos().Precio, l.Datos().Concepto.c_str());
    lineas.emplace_back(texto);
  }
  return lineas;
}

// Discount and fixed price ------------------------------------------------------------------

struct CasoImporte {
  const char* nombre;
  double dto, precio;
  double cantidad;
  // Expected line and subtotal (from 20 + the line's base).
  const char* concepto;
  // impDto is the discount of one unit and importeDto that of the whole line: 12.5% of 10 is 1.25,
  // and 2 units make 2.5, leaving a base of 17.5.
  double precioLinea, dtoLinea, impDto, importeDto, base;
  bool enOferta;
  double subtotal;
};

TEST(AplicarOfertaTest, DiscountOrPriceOnTheLastLine) {
  // An offer price replaces the line's price and leaves the discount fields at 0, even when a
  // percentage is set too. A percentage keeps the price and is added to the text with two
  // decimals, so 12.5 becomes "Camisa 12.50%".
  const CasoImporte casos[] = {
      {"12.5% on 2 x 10", 12.5, 0, 2, "Camisa 12.50%", 10, 12.5, 1.25, 2.5, 17.5, true, 20 + 20 - 2.5},
      // The subtotal moves by the whole line's difference, not one unit's.
      {"price 8 on 3 units", 0, 8, 3, "Camisa", 8, 0, 0, 0, 24, true, 20 + 30 - 6},
      {"the price wins over the discount", 50, 8, 1, "Camisa", 8, 0, 0, 0, 8, true, 20 + 10 - 2},
      {"neither", 0, 0, 2, "Camisa", 10, 0, 0, 0, 20, false, 20 + 20},
      {"100%", 100, 0, 1, "Camisa 100.00%", 10, 100, 10, 10, 0, true, 20 + 10 - 10},
      {"0.5%", 0.5, 0, 2, "Camisa 0.50%", 10, 0.5, 0.05, 0.1, 19.9, true, 20 + 20 - 0.1},
      {"a line of quantity 0 takes no discount", 10, 0, 0, "Camisa", 10, 0, 0, 0, 0, false, 20},
  };
  for (const CasoImporte& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    TTicket ticket;
    Linea(ticket, "B", 2);  // 20, untouched
    TLineaVenta& ultima = Linea(ticket, "A", caso.cantidad, 10, "Camisa");
    TOfertaDto oferta;
    oferta.Datos().Dto = caso.dto;
    oferta.Datos().Precio = caso.precio;
    oferta.Aplicar(ticket);
    const TDatosLineaVenta& l = ultima.Datos();
    EXPECT_EQ(l.Concepto, caso.concepto);
    // Amounts such as 19.9 have no exact double, so these checks accept a difference in the last
    // digits.
    EXPECT_DOUBLE_EQ(l.Precio, caso.precioLinea);
    EXPECT_DOUBLE_EQ(l.Dto, caso.dtoLinea);
    EXPECT_DOUBLE_EQ(l.ImpDto, caso.impDto);
    EXPECT_DOUBLE_EQ(l.ImporteDto, caso.importeDto);
    EXPECT_DOUBLE_EQ(l.Base, caso.base);
    EXPECT_EQ(l.EnOferta, caso.enOferta);
    EXPECT_DOUBLE_EQ(ticket.Datos().Subtotal, caso.subtotal);
    EXPECT_EQ(ticket.GetLinea(0).Datos().Base, 20);
    EXPECT_FALSE(ticket.GetLinea(0).Datos().EnOferta);
  }
}

TEST(AplicarOfertaTest, AVolumeOfferAppliesLikeADiscountAndAnEmptyTicketStaysEmpty) {
  // Aplicar works on the last line, and an empty ticket has none to work on.
  TTicket vacio;
  TOfertaVol volumen;
  volumen.Datos().Dto = 10;
  volumen.Aplicar(vacio);
  EXPECT_EQ(vacio.GetCount(), 0);
  EXPECT_EQ(vacio.Datos().Subtotal, 0);

  TTicket ticket;
  Linea(ticket, "A", 4, 5);
  // The line is worth 4 x 5 = 20, below this minimum, and still gets its 10%: 2 off, which leaves
  // 18.
  volumen.Datos().VolVentaMin = 100;  // weighed by the ticket, not by the offer
  volumen.Aplicar(ticket);
  EXPECT_DOUBLE_EQ(ticket.GetLinea(0).Datos().ImporteDto, 2);
  EXPECT_DOUBLE_EQ(ticket.Datos().Subtotal, 18);
}

// X for Y -------------------------------------------------------------------------------------

TEST(AplicarOfertaTest, FreeUnitsAreClampedToTheTotal) {
  struct Caso {
    int x, y;
    double total, gratis;
  };
  // Each whole group of X units gives X - Y free ones: 7 units in 3x2 hold two groups, so 2 are
  // free, and 7.9 units give no more. The result stays between 0 and the total: 2 for -1 on 5
  // units would give 2 x 3 = 6 and is cut to 5. An X of 0 or less, or a Y not below X, gives
  // nothing.
  const Caso casos[] = {
      {3, 2, 7, 2},  {3, 2, 2, 0},  {3, 2, 3, 1},   {2, 1, 5, 2},    {3, 2, 7.9, 2},
      {0, 0, 5, 0},  {0, 1, 5, 0},  {-2, 1, 5, 0},  {2, 2, 5, 0},    {2, 3, 5, 0},
      {2, -1, 5, 5}, {3, 2, -7, 0}, {4, 1, 0, 0},
  };
  for (const Caso& c : casos) {
    TOfertaXY oferta;
    oferta.Datos().X = c.x;
    oferta.Datos().Y = c.y;
    EXPECT_EQ(oferta.UnidadesGratis(c.total), c.gratis) << c.x << "x" << c.y << " of " << c.total;
  }
}

TEST(AplicarOfertaTest, XForYMergesTheArticlesLinesIntoAPayingAndAFreeLine) {
  TSubFamilia subfamilia;
  subfamilia.Datos().SubFamilia = "S1";
  struct Caso {
    const char* nombre;
    int x, y;
    bool porSubFamilia;
    std::vector<std::tuple<const char*, double, double, const char*>> lineas;  // article, units, price, subfamily
    std::vector<std::string> esperadas;
  };
  // By article, both merged lines take the price of the article's last line: 2 at 10 and 2 at 9
  // become 3 at 9 plus 1 free. By subfamily, they take the article's first price: A has 3 at 10
  // and 1 at 11, so 2x1 leaves 2 at 10 and 2 free. Merged lines go to the end of the ticket.
  const Caso casos[] = {
      {"3x2 on the article: the last line is copied",
       3, 2, false,
       {{"A", 2, 10, ""}, {"B", 1, 4, ""}, {"A", 2, 9, ""}},
       {"B 1@4 B", "A 3@9 A", "A 1@0 A 3x2"}},
      {"3x2 with 2 units: no free line", 3, 2, false, {{"B", 1, 4, ""}, {"A", 2, 10, ""}}, {"B 1@4 B", "A 2@10 A"}},
      {"no line of the article", 3, 2, false, {{"B", 1, 4, ""}}, {"B 1@4 B"}},
      {"2x1 by subfamily: each article on its own, after the other lines",
       2, 1, true,
       {{"A", 3, 10, "S1"}, {"C", 1, 4, "S2"}, {"B", 2, 6, "S1"}, {"A", 1, 11, "S1"}},
       {"C 1@4 C", "A 2@10 A", "A 2@0 A 2x1", "B 1@6 B", "B 1@0 B 2x1"}},
      {"X 0 gives nothing and leaves the lines", 0, 0, false,
       {{"A", 2, 10, ""}, {"A", 2, 10, ""}},
       {"A 2@10 A", "A 2@10 A"}},
      {"Y not below X leaves the lines", 2, 2, false, {{"A", 2, 10, ""}, {"A", 1, 10, ""}}, {"A 2@10 A", "A 1@10 A"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    TTicket ticket;
    for (const auto& [articulo, cantidad, precio, sub] : caso.lineas) Linea(ticket, articulo, cantidad, precio, "", sub);
    // Article A is set in every case. With a subfamily set as well, the subfamily decides, since
    // B's units are then merged too. The offer receives addresses, so both targets are declared
    // before it and outlive it.
    TArticulo objetivo;
    objetivo.Datos().Articulo = "A";
    TOfertaXY oferta;
    oferta.Datos().X = caso.x;
    oferta.Datos().Y = caso.y;
    oferta.SetArticuloAplicar(&objetivo);
    if (caso.porSubFamilia) oferta.SetSubFamiliaAplicar(&subfamilia);
    oferta.Aplicar(ticket);
    EXPECT_EQ(Lineas(ticket), caso.esperadas);
    // The lines that the merge creates must belong to this ticket just like those that were left
    // alone.
    for (int i = 0; i < ticket.GetCount(); ++i) EXPECT_EQ(ticket.GetLinea(i).GetDocumento(), &ticket);
  }
}

TEST(AplicarOfertaTest, XForYWithoutTargetChangesNothing) {
  TTicket ticket;
  Linea(ticket, "A", 4);
  // The address tells an untouched line from one replaced by an equal copy.
  const TLineaVenta* antes = &ticket.GetLinea(0);
  TOfertaXY oferta;
  oferta.Datos().X = 2;
  oferta.Datos().Y = 1;
  oferta.Aplicar(ticket);
  ASSERT_EQ(ticket.GetCount(), 1);
  EXPECT_EQ(&ticket.GetLinea(0), antes);
}

}  // namespace
