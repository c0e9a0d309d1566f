// The ticket's walk of the promotions over its lines, with offers stored in the
// company database: fixed prices and discounts, X-for-Y offers splitting lines,
// volume offers, the lines that take none, and the offers taken off again.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/pricing/oferta_dto.h"
#include "business/pricing/oferta_xy.h"
#include "tests/business/pos/tickets_test.h"

namespace {

using namespace tickets_test;

// A line as "units x price", its discount when it has one and "*" when it took
// part in an offer.
std::string Resumen(const TLineaVenta& l) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%gx%.2f", l.Datos().Cantidad, l.Datos().Precio);
  std::string r = texto;
  // The cast cuts off decimals, so a discount of 12.5 would read as 12%. The cases keep to whole
  // percentages.
  if (l.Datos().Dto != 0) r += " -" + std::to_string(static_cast<int>(l.Datos().Dto)) + "%";
  if (l.Datos().TPV->OfertaAplicada) r += " *";
  return r;
}

struct TLineaCaso {
  double cantidad, precio;
  double dto = 0;
  std::int32_t puntos = 0;
};

struct TCaso {
  const char* nombre;
  // A function rather than an offer, because the test numbers, dates and stores the object and
  // needs a fresh one for each case.
  std::function<std::unique_ptr<TOferta>()> oferta;  // on CAFE, valid on the day
  std::vector<TLineaCaso> lineas;
  std::vector<std::string> resultado;
  std::vector<std::string> sinOfertas;  // after QuitarOfertas
};

std::unique_ptr<TOferta> Precio(double precio) {
  auto o = std::make_unique<TOfertaDto>();
  o->Datos().Precio = precio;
  return o;
}
std::unique_ptr<TOferta> Dto(double dto) {
  auto o = std::make_unique<TOfertaDto>();
  o->Datos().Dto = dto;
  return o;
}
// Adds CAFE here because the special price belongs to the offer's article, not to the offer. The
// test then finds an article already present and adds no second one.
std::unique_ptr<TOferta> XY(std::int32_t x, std::int32_t y, double especial = 0) {
  auto o = std::make_unique<TOfertaXY>();
  o->Datos().X = x;
  o->Datos().Y = y;
  o->Datos().AcumulaPorArt = true;
  TArticulo& cafe = o->AgregarArticulo("CAFE");
  cafe.Datos().IncPrecio = especial;
  return o;
}
// A maximum of 0 sets no upper limit: with a range of 10 to 0, a volume of 12 units still gets the
// discount.
std::unique_ptr<TOferta> Volumen(double minimo, double maximo, double dto) {
  auto o = std::make_unique<TOfertaVol>();
  o->Datos().VolVentaMin = minimo;
  o->Datos().VolVentaMax = maximo;
  o->Datos().Dto = dto;
  return o;
}

// In 3 for 2 over 7 units, two whole groups of 3 fit: 2 units go free, 4 are paid within the offer
// and 1 is left out, so one line becomes three. In 2 for 1 over 3.00, 1.00 and 2.00, the cheapest
// unit goes free, paired with the 2.00 one, and the 3.00 line stays outside.
const std::vector<TCaso>& Casos() {
  static const std::vector<TCaso> casos = {
      {"a fixed price lowers the first line and sets every other line of the article",
       [] { return Precio(2); },
       {{1, 2.5}, {1, 1.8}},
       {"1x2.00 *", "1x2.00 *"},
       {"1x2.00", "1x2.00"}},
      {"a fixed price above the first line leaves it and still sets the others",
       [] { return Precio(2); },
       {{1, 1.8}, {1, 2.5}},
       {"1x1.80", "1x2.00 *"},
       {"1x1.80", "1x2.00"}},
      {"a discount, never on a line with its own discount or loyalty points",
       [] { return Dto(10); },
       {{1, 2}, {1, 2, 5}, {1, 2, 0, 30}},
       {"1x2.00 -10% *", "1x2.00 -5%", "1x2.00"},
       {"1x2.00", "1x2.00 -5%", "1x2.00"}},
      {"3 for 2 over one line of 7 units",
       [] { return XY(3, 2); },
       {{7, 1}},
       {"2x1.00 -100% *", "4x1.00 *", "1x1.00"},
       {"2x1.00", "4x1.00", "1x1.00"}},
      {"2 for 1 over lines of 3.00, 1.00 and 2.00",
       [] { return XY(2, 1); },
       {{1, 3}, {1, 1}, {1, 2}},
       {"1x3.00", "1x1.00 -100% *", "1x2.00 *"},
       {"1x3.00", "1x1.00", "1x2.00"}},
      {"an X-for-Y special price, restored when the offers go",
       [] { return XY(2, 1, 0.5); },
       {{1, 4}, {1, 4}},
       {"1x0.50 *", "1x4.00 *"},
       {"1x4.00", "1x4.00"}},
      {"X of 0 changes nothing", [] { return XY(0, 0); }, {{3, 1}}, {"3x1.00"}, {"3x1.00"}},
      {"a volume of 12 units reaches 10",
       [] { return Volumen(10, 0, 10); },
       {{10, 1}, {2, 1}},
       {"10x1.00 -10% *", "2x1.00 -10% *"},
       {"10x1.00", "2x1.00"}},
      {"a volume of 9 units and two halves does not",
       [] { return Volumen(10, 0, 10); },
       {{9, 1}, {0.5, 1}, {0.5, 1}},
       {"9x1.00", "0.5x1.00", "0.5x1.00"},
       {"9x1.00", "0.5x1.00", "0.5x1.00"}},
      {"a volume above its maximum does not", [] { return Volumen(1, 5, 10); }, {{6, 1}}, {"6x1.00"}, {"6x1.00"}},
  };
  return casos;
}

class TicketOfertasTest : public TTicketsTest {};

TEST_F(TicketOfertasTest, TheOffersOfTheShiftsDayApplyToTheLinesAndComeOffAgain) {
  int numero = 20;
  for (const TCaso& caso : Casos()) {
    SCOPED_TRACE(caso.nombre);
    std::unique_ptr<TOferta> oferta = caso.oferta();
    TDatosOferta& o = oferta->DatosOferta();
    // A new number per case lets the check below tell that the lines took this offer.
    o.Oferta = ++numero;
    o.FechaIni = FechaCierre() - 30;
    o.FechaFin = FechaCierre() + 30;
    if (oferta->Articulos().GetCount() == 0) oferta->AgregarArticulo("CAFE");
    oferta->Insertar(Sql());

    auto t = Nuevo(1);
    t->GetTurno().Datos().FechaApertura = FechaCierre() - 0.4;
    for (const TLineaCaso& l : caso.lineas) {
      TLineaVenta& linea = Linea(*t, "CAFE", l.cantidad, l.precio);
      linea.Datos().Dto = l.dto;
      // The discount amount per unit has to agree with the percentage: a price of 2 at 5 per cent
      // gives 0.1.
      linea.Datos().ImpDto = l.precio * l.dto / 100;
      linea.Datos().TPV.Cambiar().TfidePuntosCanjeados = l.puntos;
    }
    t->AplicarOfertas(Query(), false);
    std::vector<std::string> resultado;
    // The count is read again after the offers, since an X-for-Y offer may have split lines.
    for (int i = 0; i < t->GetCount(); ++i) resultado.push_back(Resumen(t->GetLinea(i)));
    EXPECT_EQ(resultado, caso.resultado);
    for (int i = 0; i < t->GetCount(); ++i) {
      const TLineaVenta& l = t->GetLinea(i);
      // The offer pointer and the mark must go together on each line, including those made by a
      // split.
      EXPECT_EQ(l.GetOferta() != nullptr, l.Datos().TPV->OfertaAplicada) << i;
      if (l.GetOferta() != nullptr) {
        EXPECT_EQ(l.GetOferta()->NumeroOferta(), numero);
      }
      EXPECT_EQ(l.GetDocumento(), t.get());
    }

    // Removal clears discounts and restores an X-for-Y special price, but a fixed price stays
    // (2.50 remains 2.00) and split lines are not joined again.
    t->QuitarOfertas();
    std::vector<std::string> sinOfertas;
    for (int i = 0; i < t->GetCount(); ++i) {
      const TLineaVenta& l = t->GetLinea(i);
      sinOfertas.push_back(Resumen(l));
      EXPECT_EQ(l.GetOferta(), nullptr);
    }
    EXPECT_EQ(sinOfertas, caso.sinOfertas);
    // Takes back the stored offer. Otherwise it would still be valid for CAFE on the same day and
    // could reach the lines of the next case.
    Deshacer();
  }
}

TEST_F(TicketOfertasTest, ARecomputationAppliesTheOffersOnlyToANewOrModifiedTicket) {
  auto oferta = Dto(50);
  oferta->DatosOferta().Oferta = 40;
  oferta->DatosOferta().FechaIni = FechaCierre() - 30;
  oferta->DatosOferta().FechaFin = FechaCierre() + 30;
  oferta->AgregarArticulo("CAFE");
  oferta->Insertar(Sql());
  // The offer is stored once and serves both passes. The modified mark is off in each, so only
  // being new decides.
  for (bool nuevo : {true, false}) {
    SCOPED_TRACE(nuevo);
    auto t = Nuevo(1);
    t->GetTurno().Datos().FechaApertura = FechaCierre();
    Linea(*t, "CAFE", 2, 10);
    t->SetNuevo(nuevo);
    t->SetModificado(false);
    t->RecalcularTotales(false, false, true, Query());
    // Two units at 10 make 20, or 22 with 10 per cent tax. Half price gives 10, or 11 with tax.
    EXPECT_DOUBLE_EQ(t->Datos().ImporteTotal, nuevo ? 11 : 22);
  }
}

}  // namespace
