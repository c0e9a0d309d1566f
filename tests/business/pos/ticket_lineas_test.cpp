// A ticket's lines loaded back from stored rows, by the closed and the parked
// loader alike: set menus with their courses, dishes and extras, kits, breakdowns
// from property values, offers, cancelled lines, the rows counted and the
// statements each load runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/grupo.h"
#include "business/catalogue/menu_tpv.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/propiedad.h"
#include "business/pricing/oferta.h"
#include "tests/business/pos/tickets_test.h"
#include "tests/support/sentencias_vistas.h"

namespace {

using namespace tickets_test;

// Each case runs twice, once through each loader, over the same rows. The place passed to
// comprobar lets it expect different values where the two loaders differ.
struct TCaso {
  const char* nombre;
  // A row gives its line number, a column list and the matching SQL values, so the two texts must
  // keep the same order and count. A column left out of the list is not set by the case.
  std::vector<TFila> filas;
  std::vector<TValor> valores;
  // Rows read, not lines built. A line with two property values counts twice, so the breakdown
  // case expects 2 + 1 = 3 from two stored lines, and the set menu case reads 7 rows for 2 lines.
  int filasLeidas;
  std::array<std::uint64_t, 2> sentencias;  // the statements of the closed and of the parked load
  std::function<void(const TTicket&, TLugarTicket)> comprobar;
};

// Writes each value as code, value and property name, as in "TALLA=M (Talla)". The name comes from
// the property object the value points to, so the text also shows that the link was made.
std::vector<std::string> ValoresDe(const TDesglose& d) {
  std::vector<std::string> v;
  for (int i = 0; i < d.Valores().GetCount(); ++i) {
    const TValorPropiedad& valor = d.GetValorPropiedad(i);
    v.push_back(valor.GetPropiedad()->Datos().Propiedad + "=" + valor.Datos().Valor + " (" +
                valor.GetPropiedad()->Datos().Nombre + ")");
  }
  // Sorting frees the comparison from the order in which the values were read: TALLA is stored
  // before COLOR, yet COLOR is expected first.
  std::sort(v.begin(), v.end());
  return v;
}

// Keeps the order of the group, unlike ValoresDe, so a comparison with "SOPA,ENSALADA" also fails
// when the dishes come out swapped.
std::string ArticulosDe(const TGrupo& g) {
  std::string s;
  for (int i = 0; i < g.GetCount(); ++i) s += (i ? "," : "") + g.GetArticulo(i).Datos().Articulo;
  return s;
}

// Gives 0 both for a line without an offer and for an offer that is not a TOferta, since
// dynamic_cast yields null in either case. A test that must tell them apart has to look at
// GetOferta itself.
std::int32_t TipoOferta(const TLineaVenta& l) {
  const auto* oferta = dynamic_cast<const TOferta*>(l.GetOferta());
  return oferta ? oferta->NumeroTipo() : 0;
}

const std::vector<TCaso>& Casos() {
  // Built on the first call and kept for the whole run, so both loader passes walk the same cases
  // and the returned reference stays valid.
  static const std::vector<TCaso> casos = {
      {"a ticket without lines", {}, {}, 0, {1, 1},
       [](const TTicket& t, TLugarTicket) { EXPECT_EQ(t.GetCount(), 0); }},
      {"two property values of a stored breakdown, then a plain line",
       {{0, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO, FACTORV", "'CAMISETA', 'Camiseta', 1, 12, 1"},
        {1, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO", "'CAFE', 'Café', 2, 1.3"}},
       {{0, "TALLA", "M"}, {0, "COLOR", "ROJO"}},
       3,
       {11, 11},
       [](const TTicket& t, TLugarTicket) {
         // A failed ASSERT leaves only this lambda, before the indexed reads below. The loop in
         // the test then goes on with the next case.
         ASSERT_EQ(t.GetCount(), 2);
         const TArticulo& camiseta = t.GetLinea(0).GetArticulo();
         ASSERT_EQ(camiseta.GetDesgloses().GetCount(), 1);
         const TDesglose& d = camiseta.GetDesgloses().GetItem(0);
         EXPECT_EQ(d.Datos().Desglose, 1);
         EXPECT_TRUE(d.Datos().Seleccionado);
         EXPECT_EQ(ValoresDe(d), (std::vector<std::string>{"COLOR=ROJO (Color)", "TALLA=M (Talla)"}));
         // The values of CAMISETA end only where a row of another line turns up, and that row is
         // already CAFE's. It has to be kept for the next line, or CAFE would be lost.
         EXPECT_EQ(t.GetLinea(1).GetArticulo().Datos().Articulo, "CAFE") << "the step back keeps the next line";
         EXPECT_EQ(t.GetLinea(1).Datos().NumLin, 1);
         EXPECT_EQ(t.GetLinea(1).GetArticulo().GetDesgloses().GetCount(), 0);
       }},
      {"a set menu of two courses of two dishes with an extra, its dishes' VAT from IVA",
       {{0, "ARTICULO_, CODIGOMENU, CONCEPTO, CANTIDAD, PRECIO", "'MENU1', 'MENU1', 'Menú del día', 1, 12"},
        {1, "ARTICULO_, CODIGOMENU, GRUPO, CONCEPTO, IVA_, IVA, CANTIDAD", "'SOPA', 'MENU1', 'Primeros', 'Sopa', NULL, 10, 0"},
        {2, "ARTICULO_, CODIGOMENU, GRUPO, CONCEPTO, IVA_, IVA, CANTIDAD", "'ENSALADA', 'MENU1', 'Primeros', 'Ensalada', 0, 10, -2"},
        {3, "ARTICULO_, CODIGOMENU, GRUPO, CONCEPTO, ESEXTRA, NUM_LIN_REF, INCEXTRA",
         "'QUESO', 'MENU1', 'Primeros', 'Extra de queso', 1, 2, 1"},
        {4, "ARTICULO_, CODIGOMENU, GRUPO, CONCEPTO, IVA_, IVA", "'FILETE', 'MENU1', 'Segundos', 'Filete', 0, 10"},
        {5, "ARTICULO_, CODIGOMENU, GRUPO, CONCEPTO, IVA_, IVA", "'MERLUZA', 'MENU1', 'Segundos', 'Merluza', 0, 10"},
        {6, "ARTICULO_, CONCEPTO, CANTIDAD, PRECIO", "'CAFE', 'Café', 1, 1.3"}},
       {},
       7,
       {12, 16},
       [](const TTicket& t, TLugarTicket lugar) {
         // Rows 0 to 5 share the code MENU1 and fold into one line. Row 6 has no menu code and
         // becomes the second.
         ASSERT_EQ(t.GetCount(), 2);
         const TLineaVenta& linea = t.GetLinea(0);
         ASSERT_NE(linea.GetMenu(), nullptr);
         EXPECT_TRUE(linea.Datos().TPV->EsMenu);
         const TMenuTPV& menu = *linea.GetMenu();
         EXPECT_EQ(menu.DatosKit().Nombre, "Menú del día");
         EXPECT_EQ(menu.GetPrecio(), 12);
         EXPECT_EQ(menu.Datos().Fijo, lugar == TLugarTicket::Aparcado) << "MENUFIJO in the parked loader only";
         ASSERT_EQ(menu.GetCountGrupos(), 2);
         EXPECT_EQ(menu.GetGrupo(0).Datos().Grupo, "Primeros");
         // The rows store no order for the courses. The numbers 0 and 1 follow the order in which
         // Primeros and Segundos first appear.
         EXPECT_EQ(menu.GetGrupo(0).Datos().OrdGrupo, 0);
         EXPECT_EQ(menu.GetGrupo(1).Datos().OrdGrupo, 1);
         EXPECT_EQ(ArticulosDe(menu.GetGrupo(0)), "SOPA,ENSALADA");
         EXPECT_EQ(ArticulosDe(menu.GetGrupo(1)), "FILETE,MERLUZA");
         const TArticulo& sopa = menu.GetGrupo(0).GetArticulo(0);
         const TArticulo& ensalada = menu.GetGrupo(0).GetArticulo(1);
         EXPECT_EQ(sopa.Datos().Cantidad, 1) << "0 counts as 1";
         // The stored quantity is -2. The parked loader drops the sign and the closed one keeps
         // it, so code shared by both must not count on a positive quantity here.
         EXPECT_EQ(ensalada.Datos().Cantidad, lugar == TLugarTicket::Aparcado ? 2 : -2);
         // SOPA stores NULL in IVA_ and ENSALADA stores 0. Both must end with the 10 per cent of
         // the IVA column.
         EXPECT_EQ(sopa.GetIva()->Datos().Iva, 0) << "NULL iva_";
         EXPECT_EQ(sopa.GetIva()->Datos().PorIva, 10);
         EXPECT_EQ(ensalada.GetIva()->Datos().PorIva, 10);
         // The extra's NUM_LIN_REF is 2, the number of ENSALADA's row, so QUESO belongs to that
         // dish and SOPA stays without extras.
         EXPECT_EQ(sopa.Extras().GetCount(), 0);
         ASSERT_EQ(ensalada.Extras().GetCount(), 1);
         EXPECT_EQ(ensalada.GetExtra(0).GetArticulo()->Datos().Articulo, "QUESO");
         EXPECT_EQ(t.GetLinea(1).GetArticulo().Datos().Articulo, "CAFE") << "the row after the menu";
       }},
      {"an extra before any dish of a set menu is skipped",
       {{0, "ARTICULO_, CODIGOMENU, CONCEPTO", "'MENU1', 'MENU1', 'Menú del día'"},
        {1, "ARTICULO_, CODIGOMENU, GRUPO, ESEXTRA, NUM_LIN_REF", "'QUESO', 'MENU1', 'Primeros', 1, 0"},
        {2, "ARTICULO_, CODIGOMENU, GRUPO", "'SOPA', 'MENU1', 'Primeros'"}},
       {},
       3,
       {4, 5},
       [](const TTicket& t, TLugarTicket) {
         // QUESO's row counts among the 3 rows read but leaves nothing behind: it is neither a
         // dish of the course nor an extra of SOPA, the dish that follows it.
         ASSERT_EQ(t.GetCount(), 1);
         const TGrupo& primeros = t.GetLinea(0).GetMenu()->GetGrupo(0);
         EXPECT_EQ(ArticulosDe(primeros), "SOPA");
         EXPECT_EQ(primeros.GetArticulo(0).Extras().GetCount(), 0);
       }},
      {"CODIGOMENU '0', empty and NULL try the combination, the pack and the voucher",
       {{0, "ARTICULO_, CODIGOMENU, COMBINADO_", "'COMBI', '0', 'COMBI'"},
        {1, "ARTICULO_, CODIGOMENU", "'PACK3', ''"},
        {2, "ARTICULO_", "'BONO10'"},
        {3, "ARTICULO_, COMBINADO_", "'CAFE', 'NOEXISTE'"}},
       {},
       4,
       {32, 32},
       [](const TTicket& t, TLugarTicket) {
         ASSERT_EQ(t.GetCount(), 4);
         for (int i = 0; i < 4; ++i) EXPECT_EQ(t.GetLinea(i).GetMenu(), nullptr) << i;
         // The class of the kit shows which search found the article: COMBI is a combination,
         // PACK3 a pack and BONO10 a voucher.
         EXPECT_NE(dynamic_cast<TCombinado*>(t.GetLinea(0).GetKit()), nullptr);
         EXPECT_NE(dynamic_cast<TPack*>(t.GetLinea(1).GetKit()), nullptr);
         EXPECT_NE(dynamic_cast<TBono*>(t.GetLinea(2).GetKit()), nullptr);
         // This row names the combination NOEXISTE and still loads, as a plain line with no kit,
         // so GetKit has to be tested for null.
         EXPECT_EQ(t.GetLinea(3).GetKit(), nullptr);
       }},
      {"two extras of a line and their total",
       {{0, "ARTICULO_, CANTIDAD, PRECIO", "'HAMBURG', 1, 8"},
        {1, "ARTICULO_, ESEXTRA, NUM_LIN_REF, INCEXTRA", "'QUESO', 1, 0, 1"},
        {2, "ARTICULO_, ESEXTRA, NUM_LIN_REF, INCEXTRA", "'BACON', 1, 0, 1.5"},
        {3, "ARTICULO_", "'HAMBURG'"}},
       {},
       4,
       {8, 8},
       [](const TTicket& t, TLugarTicket) {
         ASSERT_EQ(t.GetCount(), 2);
         const TArticulo& a = t.GetLinea(0).GetArticulo();
         ASSERT_EQ(a.Extras().GetCount(), 2);
         EXPECT_EQ(a.GetExtra(0).GetArticulo()->Datos().Articulo, "QUESO");
         EXPECT_EQ(a.GetExtra(1).GetArticulo()->Datos().Articulo, "BACON");
         // The total adds the INCEXTRA of both extras: 1 + 1.5 = 2.5.
         EXPECT_DOUBLE_EQ(a.Datos().ImporteExtras, 2.5);
         EXPECT_EQ(a.GruposExtra().GetCount(), 0) << "the row after the line is an extra's";
         EXPECT_EQ(t.GetLinea(1).GetArticulo().Extras().GetCount(), 0);
         // Both lines hold HAMBURG, so the article is not what makes the difference. The first is
         // followed by the rows of its chosen extras and gets no extra groups; the second has
         // nothing after it and gets one.
         EXPECT_EQ(t.GetLinea(1).GetArticulo().GruposExtra().GetCount(), 1) << "the last row's article offers them";
       }},
      {"the surcharge percentage of bases of 100, -100 and 0",
       {{0, "ARTICULO_, BASE, RECARGO, CANTIDAD, PRECIO, CUANTIADTO", "'CAFE', 100, 5.2, 2, 51, 2"},
        {1, "ARTICULO_, BASE, RECARGO", "'CAFE', -100, -5.2"},
        {2, "ARTICULO_, BASE, RECARGO", "'CAFE', 0, 3"}},
       {},
       3,
       {8, 8},
       [](const TTicket& t, TLugarTicket lugar) {
         ASSERT_EQ(t.GetCount(), 3);
         // The default is read from a fresh line, so the expectations below hold whatever value a
         // new line starts with.
         const double nuevo = TLineaVenta().Datos().Recargo;
         const bool cerrado = lugar == TLugarTicket::Cerrado;
         // The closed loader works the percentage out as RECARGO over BASE: 5.2 / 100 gives 5.2
         // per cent, and -5.2 / -100 gives the same positive rate for a refund. A base of 0 allows
         // no division, so that line keeps the default, as all three do in the parked load.
         EXPECT_DOUBLE_EQ(t.GetLinea(0).Datos().Recargo, cerrado ? 5.2 : nuevo);
         EXPECT_DOUBLE_EQ(t.GetLinea(1).Datos().Recargo, cerrado ? 5.2 : nuevo);
         EXPECT_DOUBLE_EQ(t.GetLinea(2).Datos().Recargo, nuevo) << "base 0";
         EXPECT_DOUBLE_EQ(t.GetLinea(0).Datos().ImporteRecargo, 5.2);
         if (cerrado) {
           EXPECT_DOUBLE_EQ(t.GetLinea(0).Datos().ImporteTotal, 100);
         } else {
           // CUANTIADTO holds 2 for the whole line of 2 units, so each unit takes 1.
           EXPECT_DOUBLE_EQ(t.GetLinea(0).Datos().ImpDto, 1) << "the amount per unit";
         }
       }},
      {"offers of kinds 1, 2, 3 and 7",
       {{0, "ARTICULO_, OFERTA_", "'CAFE', 1"},
        {1, "ARTICULO_, OFERTA_", "'CAFE', 2"},
        {2, "ARTICULO_, OFERTA_", "'CAFE', 3"},
        {3, "ARTICULO_, OFERTA_", "'CAFE', 7"},
        {4, "ARTICULO_, OFERTA_", "'CAFE', 55"}},
       {},
       5,
       {16, 16},
       [](const TTicket& t, TLugarTicket) {
         ASSERT_EQ(t.GetCount(), 5);
         // Line tipo - 1 stores the offer number tipo, and in these three offers the kind equals
         // the number, so one loop variable checks both.
         for (int tipo : {1, 2, 3}) {
           EXPECT_EQ(TipoOferta(t.GetLinea(tipo - 1)), tipo);
           EXPECT_EQ(t.GetLinea(tipo - 1).GetOferta()->NumeroOferta(), tipo);
         }
         // Offers 7 and 55 fail for different reasons but end alike: the line is loaded and its
         // offer is null.
         EXPECT_EQ(t.GetLinea(3).GetOferta(), nullptr) << "no offer object of kind 7";
         EXPECT_EQ(t.GetLinea(4).GetOferta(), nullptr) << "an offer without its row";
       }},
      {"cancelled lines inside and outside the list",
       {{0, "ARTICULO_", "'CAFE'"},
        {1, "ARTICULO_, LIN_ANULADA, NUM_LIN_ANULADA", "'CAFE', 1, 0"},
        {2, "ARTICULO_, LIN_ANULADA, NUM_LIN_ANULADA", "'CAFE', 1, 5"},
        {3, "ARTICULO_, LIN_ANULADA, NUM_LIN_ANULADA", "'CAFE', 1, -1"}},
       {},
       4,
       {9, 9},
       [](const TTicket& t, TLugarTicket) {
         ASSERT_EQ(t.GetCount(), 4);
         // Compares addresses: the cancelling line must point at the very line held by this
         // ticket, not at an equal copy.
         EXPECT_EQ(t.GetLinea(1).GetLineaAnulada(), &t.GetLinea(0));
         EXPECT_TRUE(t.GetLinea(1).Datos().TPV->LinAnulada);
         // Rows 2 and 3 are marked LIN_ANULADA too, but their positions 5 and -1 fall outside 0 to
         // 3. The pointer stays null, so the mark alone does not promise a cancelled line.
         EXPECT_EQ(t.GetLinea(2).GetLineaAnulada(), nullptr) << "past the list";
         EXPECT_EQ(t.GetLinea(3).GetLineaAnulada(), nullptr) << "a negative position";
       }},
  };
  return casos;
}

using TicketLineasTest = TTicketsTest;

TEST_F(TicketLineasTest, TheClosedAndTheParkedLoaderBuildTheSameLinesFromTheirRows) {
  for (TLugarTicket lugar : {TLugarTicket::Cerrado, TLugarTicket::Aparcado}) {
    const bool cerrado = lugar == TLugarTicket::Cerrado;
    // Raised before each use, so closed cases take the tickets from 301 and parked ones from 401.
    // No case then reads the rows of another.
    int ticket = cerrado ? 300 : 400;
    for (const TCaso& caso : Casos()) {
      SCOPED_TRACE(std::string(cerrado ? "closed: " : "parked: ") + caso.nombre);
      GuardarFilas(lugar, ++ticket, caso.filas, caso.valores);
      auto t = Nuevo(ticket);
      int filas = 0;
      // Only the load runs inside the counted lambda, which leaves the statements that store the
      // rows out of the figure. The row count comes out through the captured variable.
      const TSentenciasVistas vistas =
          SentenciasDe([&] { filas = cerrado ? t->CargarLineasCerrado(Query()) : t->CargarLineasAparcado(Query()); });
      EXPECT_EQ(filas, caso.filasLeidas);
      // The count is exact, so one more query per line, dish or extra makes the case fail even
      // when the lines come out right.
      EXPECT_EQ(vistas, caso.sentencias[cerrado ? 0 : 1]);
      EXPECT_FALSE(Query().Active()) << "the caller's query is left closed";
      for (int i = 0; i < t->GetCount(); ++i) {
        EXPECT_EQ(t->GetLinea(i).Datos().NumLin, i);
        EXPECT_EQ(t->GetLinea(i).GetDocumento(), t.get());
      }
      caso.comprobar(*t, lugar);
    }
  }
}

}  // namespace
