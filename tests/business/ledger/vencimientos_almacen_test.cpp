// The instalments an invoice draws from a delivery note of either side
// (GenerarVencimientos): one table of cases, with the thread's rounding left as it
// was after every row.
#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "business/documents/documento_clave.h"
#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/treasury/forma_pago.h"
#include "platform/db/ibx.h"

namespace {

// Checks the dates, amounts and numbers of generated instalments against a table of cases covering
// both sides. Each row of Casos is handed to Generar, which builds a note, an invoice and a party
// in memory, runs GenerarVencimientos and returns the list as text for comparison. The template
// picks the sales or purchase classes, so equal rules are tested on both and differing ones are
// pinned separately. Around the cases the test watches the floating-point rounding mode, which the
// calculation must hand back unchanged.
struct TFormaCaso {
  int n;
  // 'I' splits equally, 'D' uses the percentages and 'M' creates nothing. The table also tries a
  // letter outside these, 'X'.
  char importes;
  // 'A' counts from the note's date and 'F' from the invoice's; 'B' in the table stands for
  // neither.
  char desde;  // VTOS_AL_FRA
  // Days for the first six instalments. Unset places are 0, and the cases with a lone 30 show
  // later instalments falling at 60, 90 and so on.
  std::array<std::int16_t, 6> dias{};
  // Percentages matching `dias`, read for 'D'. Unset places are 0, as is the share of a seventh
  // instalment.
  std::array<std::int16_t, 6> por{};
};

struct TCasoVencimientos {
  const char* nombre;
  TLado lado;
  TFormaCaso forma;
  double total;
  TDateTime fecha;         // the note's FECHA
  // Zero in the rows that do not count from the invoice.
  TDateTime fechaFactura;  // the invoice's closing date (sales) or date (purchases)
  std::array<std::int16_t, 3> diasPago{};
  // The new instalments are numbered after these, and `esperados` must list these first.
  int previos = 0;              // instalments already in the invoice's list, numbered 1…
  bool rectificativa = false;   // the note's series is a corrective one
  // Skips SetFactura, which makes the generation raise the error given in `error`.
  bool sinFactura = false;
  // "dd/mm/yyyy importe numero" of each instalment the list holds afterwards,
  // the earlier ones first; or the error raised.
  std::vector<std::string> esperados;
  // Null means that the row must finish without an exception.
  const char* error = nullptr;
};

// Takes day, month, year, the order in which the expected texts are written, and turns it round
// for EncodeDate.
TDateTime F(int d, int m, int a) { return EncodeDate(a, m, d); }

// Amounts are compared as text with two decimals, for example "04/04/2025 33.33 1", which avoids
// exact comparison of doubles.
std::string Texto(const TVencimiento& v) {
  const TDateTimeParts p = DecodeDateTime(v.Datos().Fecha);
  char t[64];
  std::snprintf(t, sizeof t, "%02d/%02d/%04d %.2f %d", p.day, p.month, p.year, v.Datos().Importe, v.Datos().Numero);
  return t;
}

// "1/1/x" for each of `n` instalments from `desde`, every `paso` days, all of
// `importe`.
std::vector<std::string> Cada(TDateTime desde, int paso, int n, const char* importe) {
  // The first date is `desde` itself, because i starts at 0, while the instalment numbers start at
  // 1.
  std::vector<std::string> r;
  for (int i = 0; i < n; ++i) {
    const TDateTimeParts p = DecodeDateTime(desde + paso * i);
    char t[64];
    std::snprintf(t, sizeof t, "%02d/%02d/%04d %s %d", p.day, p.month, p.year, importe, i + 1);
    r.push_back(t);
  }
  return r;
}

// Copies the representation so that two doubles can be compared bit by bit, which a printed value
// would not show.
std::uint64_t Bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The volatile operands force the division to happen at run time, under the rounding mode then in
// force. Constants could be folded beforehand and would hide a change. One third rounds down to
// nearest, so a mode left at upward rounding changes its last bit.
double UnTercio() {
  volatile double uno = 1.0, tres = 3.0;
  return uno / tres;
}

// Returns the whole list as text, earlier instalments included, and gives the number created and
// the concept of the first new one through the pointers. If the generation throws, neither pointer
// has been written.
template <class Documento, class Factura>
std::vector<std::string> Generar(const TCasoVencimientos& c, std::string* concepto, int* creados) {
  TDocumentoClave<Documento> nota;
  Factura factura;
  factura.GetSerie().Datos().Serie = 1;
  factura.Datos().Numero = 123;
  // The payment method is filled in directly, so nothing has to be read from a database.
  TDatosFormaPago& fp = nota.GetFormaPago().Datos();
  fp.NVencimientos = static_cast<std::int16_t>(c.forma.n);
  fp.TipoImportes = c.forma.importes;
  fp.VtosAlFra = c.forma.desde;
  fp.Dia = c.forma.dias;
  fp.Por = c.forma.por;
  fp.TipoPago = "TR";
  fp.EstadoRecibos = 'P';
  nota.Datos().ImporteTotal = c.total;
  nota.Datos().Fecha = c.fecha;
  nota.GetSerie().Datos().Rectificativa = c.rectificativa;
  // The two sides have different members, GetCliente against GetProveedor. In a template, if
  // constexpr leaves the branch not taken uncompiled for that type; a plain if would not build.
  if constexpr (std::is_same_v<Documento, TSalidaAlmacen>) {
    TDatosCliente& cliente = nota.GetCliente().Datos();
    cliente.DiaPago1 = c.diasPago[0];
    cliente.DiaPago2 = c.diasPago[1];
    cliente.DiaPago3 = c.diasPago[2];
    // Sales invoices give their closing date as the base for 'F', purchase invoices their plain
    // date, set in the other branch.
    factura.Datos().FechaCierre = c.fechaFactura;
    factura.GetCliente().Datos().Cliente = 9001;
    // The name is set on the invoice's customer and not on the note's, so finding it on an
    // instalment proves that the party came from the invoice.
    factura.GetCliente().Datos().Nombre = "Cliente de la factura";
  } else {
    TDatosProveedor& proveedor = nota.GetProveedor().Datos();
    proveedor.DiaPago1 = c.diasPago[0];
    proveedor.DiaPago2 = c.diasPago[1];
    proveedor.DiaPago3 = c.diasPago[2];
    factura.Datos().Fecha = c.fechaFactura;
    factura.GetProveedor().Datos().Proveedor = "P901";
  }
  if (!c.sinFactura) nota.SetFactura(&factura);
  typename Documento::TVencimientos lista;
  // The earlier instalments get a date and amount of their own, 01/01/2025 and 7.77, so any
  // adjustment that touched them would show in the text.
  for (int i = 1; i <= c.previos; ++i) {
    auto v = std::make_unique<typename Documento::TVencimientoLado>();
    v->Datos().Numero = static_cast<std::int16_t>(i);
    v->Datos().Fecha = F(1, 1, 2025);
    v->Datos().Importe = 7.77;
    lista.Agregar(std::move(v));
  }
  typename Documento::TVencimientosPropios propios;
  // Gives the note a list in which to record the instalments it creates. These are pointers to
  // objects that `lista` owns, so `lista` is declared first and outlives them.
  nota.SetVencimientosPropios(&propios);
  // Built from null pointers, as the values the calculation needs were set above; a case that
  // needed to read rows could not run this way.
  TIBQuery sinUso(nullptr, nullptr);
  *creados = nota.GenerarVencimientos(&lista, sinUso, 0);

  std::vector<std::string> r;
  for (const auto& v : lista) r.push_back(Texto(*v));
  // The own list must hold the new instalments and not the earlier ones.
  EXPECT_EQ(static_cast<int>(propios.size()), *creados);
  for (int i = 0; i < static_cast<int>(propios.size()); ++i) {
    // New instalments follow the earlier ones, so with 3 earlier the first new one is at index 3.
    auto& v = lista.GetItem(c.previos + i);
    EXPECT_EQ(propios[static_cast<std::size_t>(i)], &v) << "the own list refers to the invoice's instalments";
    EXPECT_EQ(v.GetFactura(), &factura);
    EXPECT_EQ(v.Datos().TipoPago, "TR");
    EXPECT_EQ(v.Datos().Estado, 'P');
    if constexpr (std::is_same_v<Documento, TSalidaAlmacen>)
      EXPECT_EQ(v.GetCliente().Datos().Nombre, "Cliente de la factura");
    else
      EXPECT_EQ(v.GetProveedor().Datos().Proveedor, "P901");
  }
  // With nothing created, this index would lie past the end of the list, so the concept is left
  // untouched.
  if (*creados > 0) *concepto = lista.GetItem(c.previos).Datos().Concepto;
  return r;
}

// Short names for the sides keep the rows of the table readable.
constexpr TLado V = TLado::Venta;
constexpr TLado C = TLado::Compra;

const std::vector<TCasoVencimientos>& Casos() {
  // A plain date is base plus days: 5 March + 30 is 4 April. From January the first date is pulled
  // back: 20 January + 30 is 19 February and becomes the 17th. A payment day moves the date
  // forward: with days 5 and 20, 12 May becomes 20 May, but 25 May becomes 5 June. A day the month
  // lacks falls on its last one, so 30 in February gives the 28th, or the 29th in a leap year. Two
  // instalments landing on one date are separated by a month: 25 March, then 25 April.
  static const std::vector<TCasoVencimientos> casos = {
      // Both sides.
      {"three equal parts", V, {3, 'I', 'A', {30, 60, 90}}, 100, F(5, 3, 2025), 0, {}, 0, false, false,
       {"04/04/2025 33.33 1", "04/05/2025 33.33 2", "03/06/2025 33.34 3"}},
      {"three equal parts", C, {3, 'I', 'A', {30, 60, 90}}, 100, F(10, 3, 2025), 0, {}, 0, false, false,
       {"09/04/2025 33.33 1", "09/05/2025 33.33 2", "08/06/2025 33.34 3"}},
      {"50/50 of 100.01", V, {2, 'D', 'A', {30, 60}, {50, 50}}, 100.01, F(5, 3, 2025), 0, {}, 0, false, false,
       {"04/04/2025 50.01 1", "04/05/2025 50.00 2"}},
      {"50/50 of 100.01", C, {2, 'D', 'A', {30, 60}, {50, 50}}, 100.01, F(10, 3, 2025), 0, {}, 0, false, false,
       {"09/04/2025 50.01 1", "09/05/2025 50.00 2"}},
      {"50/50 of a negative total", V, {2, 'D', 'A', {30, 60}, {50, 50}}, -100.01, F(5, 3, 2025), 0, {}, 0, false,
       false, {"04/04/2025 -50.01 1", "04/05/2025 -50.00 2"}},
      {"'M' creates nothing", V, {3, 'M', 'A', {30, 60, 90}}, 100, F(5, 3, 2025), 0, {}, 2, false, false,
       {"01/01/2025 7.77 1", "01/01/2025 7.77 2"}},
      {"'M' creates nothing", C, {3, 'M', 'A', {30, 60, 90}}, 100, F(10, 3, 2025), 0, {}, 0, false, false, {}},
      {"numbered on after 3, adjusting only the new ones", V, {2, 'I', 'A', {30, 60}}, 100.01, F(5, 3, 2025), 0, {},
       3, false, false,
       {"01/01/2025 7.77 1", "01/01/2025 7.77 2", "01/01/2025 7.77 3", "04/04/2025 50.01 4", "04/05/2025 50.00 5"}},
      {"numbered on after 2", C, {3, 'I', 'A', {30, 60, 90}}, 100, F(10, 3, 2025), 0, {}, 2, false, false,
       {"01/01/2025 7.77 1", "01/01/2025 7.77 2", "09/04/2025 33.33 3", "09/05/2025 33.33 4", "08/06/2025 33.34 5"}},
      {"no instalment after two earlier ones", V, {0, 'I', 'A', {}}, 100, F(5, 3, 2025), 0, {}, 2, false, false,
       {"01/01/2025 7.77 1", "01/01/2025 7.77 2"}},
      {"no instalment after two earlier ones", C, {0, 'I', 'A', {}}, 100, F(10, 3, 2025), 0, {}, 2, false, false,
       {"01/01/2025 7.77 1", "01/01/2025 7.77 2"}},
      {"'X' gives the whole total to the last", C, {3, 'X', 'A', {30, 60, 90}}, 100, F(10, 3, 2025), 0, {}, 0, false,
       false, {"09/04/2025 0.00 1", "09/05/2025 0.00 2", "08/06/2025 100.00 3"}},
      {"one 'D' instalment of 50% is not adjusted", C, {1, 'D', 'A', {30}, {50}}, 100, F(10, 3, 2025), 0, {}, 0,
       false, false, {"09/04/2025 50.00 1"}},
      // The January rule.
      {"'A' from 31 January 2024", V, {1, 'I', 'A', {30}}, 10, F(31, 1, 2024), 0, {}, 0, false, false,
       {"28/02/2024 10.00 1"}},
      {"'A' from 20 January", C, {1, 'I', 'A', {30}}, 10, F(20, 1, 2025), 0, {}, 0, false, false,
       {"17/02/2025 10.00 1"}},
      {"'F' from a closing date of 30 January: end of February", V, {1, 'I', 'F', {30}}, 10, F(1, 1, 2025),
       F(30, 1, 2025), {}, 0, false, false, {"28/02/2025 10.00 1"}},
      {"'F' from an invoice of 30 January: two days earlier", C, {1, 'I', 'F', {30}}, 10, F(1, 1, 2025),
       F(30, 1, 2025), {}, 0, false, false, {"27/02/2025 10.00 1"}},
      // Payment days.
      {"payment days 10 and 25", V, {1, 'I', 'A', {30}}, 10, F(5, 3, 2025), 0, {10, 25, 0}, 0, false, false,
       {"10/04/2025 10.00 1"}},
      {"payment day 5: too early, a month later", V, {1, 'I', 'A', {30}}, 10, F(1, 3, 2025), 0, {5, 0, 0}, 0, false,
       false, {"05/04/2025 10.00 1"}},
      {"payment days 5 and 20, candidate 12 May", C, {1, 'I', 'A', {30}}, 10, F(12, 4, 2025), 0, {5, 20, 0}, 0, false,
       false, {"20/05/2025 10.00 1"}},
      {"payment days 5 and 20, candidate 25 May from 25 April", C, {1, 'I', 'A', {30}}, 10, F(25, 4, 2025), 0,
       {5, 20, 0}, 0, false, false, {"05/06/2025 10.00 1"}},
      {"candidate 28 December, payment day 10", C, {1, 'I', 'A', {23}}, 10, F(5, 12, 2025), 0, {10, 0, 0}, 0, false,
       false, {"10/01/2026 10.00 1"}},
      {"payment day 30 in February", C, {1, 'I', 'A', {10}}, 10, F(1, 2, 2025), 0, {30, 0, 0}, 0, false, false,
       {"28/02/2025 10.00 1"}},
      {"two instalments in one month: the second a month later", C, {2, 'I', 'A', {10, 20}}, 10, F(1, 3, 2025), 0,
       {25, 0, 0}, 0, false, false, {"25/03/2025 5.00 1", "25/04/2025 5.00 2"}},
      {"payment day 31 in a month of 30 days", V, {1, 'I', 'A', {30}}, 10, F(5, 3, 2025), 0, {31, 0, 0}, 0, false,
       false, {"30/04/2025 10.00 1"}},
      {"payment day 31 in a month of 30 days", C, {1, 'I', 'A', {30}}, 10, F(5, 3, 2025), 0, {31, 0, 0}, 0, false,
       false, {"30/04/2025 10.00 1"}},
      {"a January candidate moved into February, payment day 30", V, {1, 'I', 'A', {31}}, 10, F(31, 12, 2024), 0,
       {30, 0, 0}, 0, false, false, {"28/02/2025 10.00 1"}},
      {"a January candidate moved into a leap February", C, {1, 'I', 'A', {31}}, 10, F(31, 12, 2023), 0, {30, 0, 0},
       0, false, false, {"29/02/2024 10.00 1"}},
      // Other bases, splits and series.
      {"neither 'A' nor 'F': day 0", C, {1, 'I', 'B', {30}}, 10, F(5, 3, 2025), 0, {}, 0, false, false,
       {"30/12/1899 10.00 1"}},
      {"neither 'A' nor 'F' with a payment day", V, {1, 'I', 'B', {30}}, 10, F(5, 3, 2025), 0, {10, 0, 0}, 0, false,
       false, {"10/02/1900 10.00 1"}},
      {"'D' with 8 instalments: the last takes the rest", V, {8, 'D', 'A', {30}, {10, 10, 10, 10, 10, 10}}, 100,
       F(5, 3, 2025), 0, {}, 0, false, false,
       {"04/04/2025 10.00 1", "04/05/2025 10.00 2", "03/06/2025 10.00 3", "03/07/2025 10.00 4", "02/08/2025 10.00 5",
        "01/09/2025 10.00 6", "01/10/2025 0.00 7", "31/10/2025 40.00 8"}},
      {"12 instalments every 30 days", V, {12, 'I', 'A', {30}}, 1200, F(15, 1, 2025), 0, {}, 0, false, false,
       {"12/02/2025 100.00 1", "16/03/2025 100.00 2", "15/04/2025 100.00 3", "15/05/2025 100.00 4",
        "14/06/2025 100.00 5", "14/07/2025 100.00 6", "13/08/2025 100.00 7", "12/09/2025 100.00 8",
        "12/10/2025 100.00 9", "11/11/2025 100.00 10", "11/12/2025 100.00 11", "10/01/2026 100.00 12"}},
      {"corrective series", V, {1, 'I', 'A', {30}}, 10, F(5, 3, 2025), 0, {}, 0, true, false, {"04/04/2025 10.00 1"}},
      {"no owning invoice", V, {2, 'I', 'A', {30, 60}}, 10, F(5, 3, 2025), 0, {}, 1, false, true,
       {"01/01/2025 7.77 1"}, "El documento no pertenece a ninguna factura"},
      {"no owning invoice", C, {2, 'I', 'A', {30, 60}}, 10, F(5, 3, 2025), 0, {}, 0, false, true, {},
       "El documento no pertenece a ninguna factura"},
  };
  return casos;
}

// The rows run in one test so that they share a thread, and a rounding mode changed by one row
// would still be in force for the next.
TEST(VencimientosAlmacenTest, EveryCaseOfBothSidesAndTheThreadsRoundingStaysAsItWas) {
  // Taken before any case runs, as the reference for the comparison after each row.
  const std::uint64_t tercio = Bits(UnTercio());
  // The reference is meaningful only if the thread starts in the default mode, so the test stops
  // here otherwise.
  ASSERT_EQ(std::fegetround(), FE_TONEAREST);
  for (const TCasoVencimientos& c : Casos()) {
    SCOPED_TRACE(std::string(c.lado == V ? "sales: " : "purchases: ") + c.nombre);
    std::string concepto;
    // Starts at -1, which no successful run returns; after an exception it is still -1 and the
    // concept check is skipped.
    int creados = -1;
    std::vector<std::string> obtenidos;
    // The try is inside the loop, so a row that expects an error does not end the run and the
    // later rows still execute.
    try {
      obtenidos = c.lado == V ? Generar<TSalidaAlmacen, TFacturaSalidaAlmacen>(c, &concepto, &creados)
                              : Generar<TEntradaAlmacen, TFacturaEntradaAlmacen>(c, &concepto, &creados);
      EXPECT_EQ(c.error, nullptr) << "no error";
      EXPECT_EQ(obtenidos, c.esperados);
      // `esperados` includes the earlier instalments, so they are subtracted: 5 texts with 3
      // earlier mean 2 created.
      EXPECT_EQ(creados, static_cast<int>(c.esperados.size()) - c.previos);
    } catch (const std::runtime_error& e) {
      // An exception in a row that expects none ends the test with its message, before the null
      // pointer could reach the string comparison.
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.error);
    }
    if (creados > 0) {
      // The first new instalment is numbered after the earlier ones, padded to two digits: with 3
      // earlier the concept ends in 0001/0000123-04. A corrective series changes the prefix and
      // nothing else.
      const std::string numero = std::to_string(c.previos + 1);
      const std::string esperado = std::string(c.rectificativa ? "Vto. Fra/Rect. " : "Vto. Fra. ") + "0001/0000123-" +
                                   (numero.size() < 2 ? "0" : "") + numero;
      EXPECT_EQ(concepto, esperado);
    }
    // Checked inside the loop, so that SCOPED_TRACE names the row that left the mode changed. The
    // next line confirms it on a real division.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(Bits(UnTercio()), tercio);
  }
}

// A payment method of 120 instalments: each DIA1 days on, the amounts equal.
TEST(VencimientosAlmacenTest, OneHundredAndTwentyInstalments) {
  // Only the first of the six days is given, so 119 of the dates must be derived from it. The
  // amount is 1200 / 120 = 10.00, with no remainder to adjust.
  TCasoVencimientos c{"120", V, {120, 'I', 'A', {30}}, 1200, F(15, 1, 2025), 0, {}, 0, false, false, {}};
  std::string concepto;
  int creados = 0;
  const std::vector<std::string> r = Generar<TSalidaAlmacen, TFacturaSalidaAlmacen>(c, &concepto, &creados);
  ASSERT_EQ(creados, 120);
  // 15 January + 30 days is 14 February, and the January rule brings it to the 12th. The second,
  // at 60 days, is 16 March without any shift.
  EXPECT_EQ(r.front(), "12/02/2025 10.00 1");
  EXPECT_EQ(r[1], "16/03/2025 10.00 2");
  // 120 times 30 is 3600 days after 15 January 2025, which shows that the steps add up over leap
  // years without drifting.
  EXPECT_EQ(r.back(), "24/11/2034 10.00 120");
  // Cada yields the plain series, starting at 14 February. Its first element differs from the
  // shifted one, so both ranges below skip it and compare the remaining 119.
  const std::vector<std::string> cada = Cada(F(15, 1, 2025) + 30, 30, 120, "10.00");
  EXPECT_EQ(std::vector<std::string>(r.begin() + 1, r.end()), std::vector<std::string>(cada.begin() + 1, cada.end()));
}

}  // namespace
