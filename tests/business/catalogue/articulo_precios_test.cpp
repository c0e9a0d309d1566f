/*
 * Checks an article's sales prices worked out from cost and margin, the extras and kitchen
 * monitors it carries for a sales line, and the offers in force at a given moment. The price and
 * line tests work in memory: they fill the article and read the result back. The offer tests
 * insert their own offer rows through the fixture, give the article its code, brand and subfamily,
 * and only then call CargarOfertas, which finds offers by those codes. Week days are derived from
 * the database server's date, so the expectations adapt to the day of the run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/objetos_articulo.h"
#include "business/catalogue/subfamilia.h"
#include "business/catalogue/monitor_cocina.h"
#include "business/pricing/oferta_dto.h"
#include "tests/business/catalogue/base_datos_catalogo.h"

namespace {

// An article with its classification objects attached, as every holder makes it.
struct ArticuloConObjetos {
  // Declared before the article so that it is built first and destroyed last: the attached article
  // points into these objects.
  TObjetosArticulo objetos;
  TArticulo articulo;
  ArticuloConObjetos() { objetos.Adjuntar(articulo); }
};

// Prices from margins ---------------------------------------------------------------------

struct CasoMargen {
  const char* nombre;
  // The margin is a percentage of the sales price, not of the cost: cost 100 at margin 20 gives
  // 100 / (1 - 0.20) = 125, not 120.
  double coste, margen;
  bool ivaIncPrecios, recIncPrecios, ivaIncCompras;
  // With factor 1 and factorCompra 6 the price is divided by 6; a zero in either one turns the
  // conversion off.
  double factor, factorCompra;
  bool porCajas;
  double esperado;
};

TEST(ArticuloPreciosTest, PriceFromMargin) {
  // VAT and surcharge are added to the same base, not compounded: 125 * (1 + 0.21 + 0.052) =
  // 157.75. Purchase VAT comes out of the cost before the margin applies: 121 / 1.21 = 100, then
  // 125. Margin 100 would divide by zero and yields 0, while 120 goes through the formula: 100 /
  // (1 - 1.2) = -500.
  const CasoMargen casos[] = {
      {"cost 100, margin 20", 100, 20, false, false, false, 1, 1, false, 125},
      {"with sales VAT 21%", 100, 20, true, false, false, 1, 1, false, 151.25},
      {"with VAT and surcharge 5.2%", 100, 20, true, true, false, 1, 1, false, 157.75},
      {"cost with purchase VAT 21%", 121, 20, false, false, true, 1, 1, false, 125},
      {"6 purchase units per sales unit", 100, 20, false, false, false, 1, 6, false, 125.0 / 6},
      {"priced per box: no conversion", 100, 20, false, false, false, 1, 6, true, 125},
      {"margin 100", 100, 100, false, false, false, 1, 1, false, 0},
      {"margin above 100", 100, 120, false, false, false, 1, 1, false, -500},
      {"cost 0", 0, 20, true, false, false, 1, 1, false, 0},
      {"sales factor 0: no conversion", 100, 20, false, false, false, 0, 6, false, 125},
      {"purchase factor 0: no conversion", 100, 20, false, false, false, 1, 0, false, 125},
      {"factor 0 on a box unit", 100, 20, false, false, false, 0, 0, true, 125},
  };
  for (const CasoMargen& c : casos) {
    SCOPED_TRACE(c.nombre);
    ArticuloConObjetos a;
    TDatosArticulo& d = a.articulo.Datos();
    d.PrecioCoste = c.coste;
    d.IvaIncPrecios = c.ivaIncPrecios;
    d.RecIncPrecios = c.recIncPrecios;
    d.IvaIncPreciosCompras = c.ivaIncCompras;
    d.Factor = c.factor;
    d.FactorCompra = c.factorCompra;
    // The sales VAT is the holder's object and the purchase VAT the article's own. Both rates are
    // set for each row; the row's flags decide whether they count.
    a.objetos.Iva().Datos().PorIva = 21;
    a.objetos.Iva().Datos().PorRec = 5.2;
    a.articulo.GetIvaCompra().Datos().PorIva = 21;
    a.objetos.Magnitud().Datos().PorCajas = c.porCajas;
    EXPECT_DOUBLE_EQ(a.articulo.PrecioDesdeMargen(c.margen), c.esperado);
  }
}

TEST(ArticuloPreciosTest, OnlyNonZeroPricesAreRecomputed) {
  ArticuloConObjetos a;
  TDatosArticulo& d = a.articulo.Datos();
  d.PrecioCoste = 100;
  d.Tarifa1 = 1;
  d.Tarifa3S = 5;
  // Tarifa2 has a margin but price 0, so it must stay 0. The starting values 1 and 5 only mark the
  // other two for recomputing: 100 / 0.8 = 125 and 100 / 0.5 = 200.
  d.MargenComT1 = 20;
  d.MargenComT2 = 50;
  d.MargenComT3S = 50;
  a.articulo.CalcularTarifasDesdeMargen();
  EXPECT_DOUBLE_EQ(d.Tarifa1, 125);
  EXPECT_EQ(d.Tarifa2, 0);
  EXPECT_DOUBLE_EQ(d.Tarifa3S, 200);

  d.Factor = 0;  // no conversion
  d.FactorCompra = 4;
  d.MargenComT1 = 50;
  a.articulo.CalcularTarifasDesdeMargen();
  // 100 / (1 - 0.5) = 200; had the purchase factor 4 been applied, the price would be 50.
  EXPECT_DOUBLE_EQ(d.Tarifa1, 200);
}

// Point-of-sale line data -------------------------------------------------------------------

TEST(ArticuloPreciosTest, ExtrasOfALineCopyAndKitchenMonitors) {
  TArticulo a;
  EXPECT_EQ(a.SumaIncrementosExtras(), 0);
  // Extras and comment extras share one list and one numbering, so the third entry gets number 3
  // and index 1 is the comment, which has no article.
  a.NuevoExtra().Datos().IncExtra = 0.5;
  a.NuevoComentarioExtra().Datos().IncExtra = 0.25;
  TExtraArticulo& tercero = a.NuevoExtra();
  EXPECT_EQ(tercero.Datos().Numero, 3);
  ASSERT_NE(tercero.GetArticulo(), nullptr);
  EXPECT_NE(tercero.GetArticulo()->GetSubFamilia(), nullptr) << "with classification objects of its own";
  EXPECT_NE(a.GetExtra(1).GetComentario(), nullptr);
  EXPECT_EQ(a.GetExtra(1).GetArticulo(), nullptr);
  // Both kinds count: 0.5 + 0.25, and the third entry, with no increment set, adds nothing.
  EXPECT_DOUBLE_EQ(a.SumaIncrementosExtras(), 0.75);

  EXPECT_FALSE(a.TieneMonitorCocina("COC"));
  a.MonitoresCocina().Agregar(std::make_unique<TMonitorCocina>()).DatosDispositivo().Codigo = "COC";
  EXPECT_TRUE(a.TieneMonitorCocina("COC"));
  EXPECT_FALSE(a.TieneMonitorCocina("BAR"));
}

// Offers at a moment --------------------------------------------------------------------------

class ArticuloOfertasTest : public BaseDatosCatalogo {
 protected:
  // An offer of `tabla` valid from `desde` to `hasta` (timestamps of May 2025) on
  // the given week days, with one scope row per (column, code).
  static void Oferta(int numero, const char* tabla, int tipo, const char* desde, const char* hasta,
                     const char* dias, std::vector<std::pair<const char*, const char*>> ambito) {
    const std::string n = std::to_string(numero), t = std::to_string(tipo);
    const std::string texto = tipo == 1 ? "DTO" : tipo == 2 ? "XY" : "VOL";
    // The timestamp is a two-digit day, a space and the time: "14 12:00:00" splits into
    // '2025-05-14' and '12:00:00'.
    const auto fecha = [](const char* ts) { return std::string("'2025-05-") + std::string(ts).substr(0, 2) + "'"; };
    const auto hora = [](const char* ts) { return "'" + std::string(ts).substr(3) + "'"; };
    // An offer is spread over a header in OFERTA, its validity in the table of its type and its
    // scope in OFERTADETALLE, tied together by number and type.
    Exec("INSERT INTO OFERTA (OFERTA_, TIPO_) VALUES (" + n + ", " + t + ")");
    Exec(std::string("INSERT INTO ") + tabla + " (OFERTA_, TIPO_, FECHAINI, HORAINI, FECHAFIN, HORAFIN, DIASEMANA) " +
         "VALUES (" + n + ", " + t + ", " + fecha(desde) + ", " + hora(desde) + ", " + fecha(hasta) + ", " +
         hora(hasta) + ", '" + dias + "')");
    for (const auto& [columna, codigo] : ambito)
      Exec(std::string("INSERT INTO OFERTADETALLE (OFERTA_, TIPO, TIPO_, ") + columna + ") VALUES (" + n + ", '" +
           texto + "', " + t + ", '" + codigo + "')");
  }

  // The numbers of the article's offers after CargarOfertas, in list order.
  static std::vector<int> Numeros(const TArticulo& a) {
    std::vector<int> numeros;
    // An offer reached through two scopes is in the list twice, and its number is kept twice.
    for (const auto& o : a.Ofertas()) numeros.push_back(o->DatosOferta().Oferta);
    return numeros;
  }
};

TEST_F(ArticuloOfertasTest, OffersValidAtAMomentByArticleBrandAndSubfamily) {
  // The week day is the database server's today (0 Monday … 6 Sunday), not the
  // moment's: "hoy" holds only today, "otros" every other day.
  const int hoy = Contar("SELECT MOD(EXTRACT(WEEKDAY FROM CURRENT_DATE) + 6, 7) FROM RDB$DATABASE");
  // Position 0 of the mask is Monday. On a Wednesday hoy is 2, so soloHoy becomes 0010000 and
  // otros 1101111.
  std::string soloHoy(7, '0'), otros(7, '1');
  soloHoy[hoy] = '1';
  otros[hoy] = '0';
  // Wednesday 14 May 2025 at noon is the moment; later a day of that week that is
  // not today's week day.
  Oferta(1, "OFERTA_DTO", 1, "10 09:00:00", "20 21:00:00", "1111111", {{"ARTICULO", "A1"}});
  Oferta(2, "OFERTA_XY", 2, "10 00:00:00", "20 23:59:59", otros.c_str(), {{"ARTICULO", "A1"}});  // not today
  // Start and end are the same instant, so it is found only if both bounds are inclusive.
  Oferta(3, "OFERTA_VOL", 3, "14 12:00:00", "14 12:00:00", "1111111", {{"MARCA_", "M1"}});   // ends inclusive
  Oferta(4, "OFERTA_DTO", 1, "01 00:00:00", "31 23:00:00", "1111111", {{"SUBFAMILIA", "S1"}});
  Oferta(5, "OFERTA_DTO", 1, "14 12:00:01", "20 21:00:00", "1111111", {{"ARTICULO", "A1"}});  // starts later
  Oferta(6, "OFERTA_XY", 2, "01 00:00:00", "14 11:59:59", "1111111", {{"ARTICULO", "A1"}});   // ended
  Oferta(7, "OFERTA_DTO", 1, "01 00:00:00", "31 00:00:00", soloHoy.c_str(), {{"ARTICULO", "A1"}, {"MARCA_", "M1"}});
  Oferta(8, "OFERTA_XY", 2, "01 00:00:00", "31 00:00:00", "1111111", {{"ARTICULO", "A2"}});   // another article
  Exec("UPDATE OFERTA_DTO SET DTO = 15 WHERE OFERTA_ = 1");

  ArticuloConObjetos a;
  a.articulo.Datos().Articulo = "A1";
  a.articulo.GetMarca().Datos().Marca = "M1";
  a.objetos.SubFamilia().Datos().SubFamilia = "S1";

  a.articulo.CargarOfertas(Query(), EncodeDate(2025, 5, 14) + EncodeTime(12, 0, 0, 0));
  const std::vector<int> numeros = Numeros(a.articulo);
  ASSERT_EQ(numeros.size(), 5u) << "article: 1 and 7; brand: 3 and 7; subfamily: 4";
  // The scopes come in a fixed order, but the order within one scope is left open, hence the
  // multisets.
  EXPECT_EQ(std::multiset<int>(numeros.begin(), numeros.begin() + 2), (std::multiset<int>{1, 7}));
  EXPECT_EQ(std::multiset<int>(numeros.begin() + 2, numeros.begin() + 4), (std::multiset<int>{3, 7}));
  EXPECT_EQ(numeros[4], 4);
  for (const auto& o : a.articulo.Ofertas()) {
    SCOPED_TRACE(o->DatosOferta().Oferta);
    EXPECT_TRUE(o->GetCargado()) << "each offer is loaded";
    EXPECT_EQ(o->NumeroTipo(), o->DatosOferta().Oferta == 3 ? 3 : 1);
  }
  const auto* primera = dynamic_cast<const TOfertaDto*>(&a.articulo.Ofertas().GetItem(numeros[0] == 1 ? 0 : 1));
  ASSERT_NE(primera, nullptr);
  EXPECT_FLOAT_EQ(static_cast<float>(primera->Datos().Dto), 15.0f);
  EXPECT_TRUE(primera->TieneArticulo("A1"));

  // A moment on another week day: offer 7 (today only) still on, offer 2 still off.
  const int otroDia = 12 + (hoy + 1) % 7;  // 12 May 2025 is a Monday
  // The day is the one after today within 12 to 18 May: hoy 0 gives the 13th, hoy 6 wraps to the
  // 12th. The extra second lets offer 5 start if the day is the 14th, and keeps offer 3, which
  // ended at 12:00:00, out on any day.
  a.articulo.CargarOfertas(Query(), EncodeDate(2025, 5, otroDia) + EncodeTime(12, 0, 1, 0));
  const std::vector<int> otro = Numeros(a.articulo);
  std::multiset<int> articulo = {1, 7};
  articulo.insert(otroDia >= 14 ? 5 : 6);  // 6 ends, 5 starts, on the 14th
  const std::size_t enArticulo = articulo.size();
  ASSERT_EQ(otro.size(), enArticulo + 2) << "brand: 7; subfamily: 4";
  EXPECT_EQ(std::multiset<int>(otro.begin(), otro.begin() + enArticulo), articulo);
  EXPECT_EQ(otro[enArticulo], 7);
  EXPECT_EQ(otro[enArticulo + 1], 4);

  a.articulo.CargarOfertas(Query(), EncodeDate(2025, 6, 1));
  EXPECT_TRUE(Numeros(a.articulo).empty()) << "the list is replaced";
}

// Monday to Friday: on while the server's date is a working day, whatever the moment.
TEST_F(ArticuloOfertasTest, AWorkingDaysOfferFollowsTheServersDate) {
  const bool laborable = Contar("SELECT MOD(EXTRACT(WEEKDAY FROM CURRENT_DATE) + 6, 7) FROM RDB$DATABASE") < 5;
  Oferta(9, "OFERTA_DTO", 1, "01 00:00:00", "31 23:00:00", "1111100", {{"ARTICULO", "A1"}});
  ArticuloConObjetos a;
  a.articulo.Datos().Articulo = "A1";
  for (int dia : {17, 19}) {  // a Saturday, a Monday
    // Both dates lie within offer 9's period, so only the week-day mask can exclude it. With the
    // server on a Sunday the list is empty even for Monday the 19th.
    a.articulo.CargarOfertas(Query(), EncodeDate(2025, 5, dia) + EncodeTime(12, 0, 0, 0));
    EXPECT_EQ(Numeros(a.articulo), laborable ? std::vector<int>{9} : std::vector<int>{}) << dia;
  }
}

}  // namespace
