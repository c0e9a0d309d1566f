// A ticket's totals in memory: the lines' own amounts summed and rounded, the
// customer's discount, the recomputation with VAT and surcharge included or not,
// an exempt customer, the zeroed header and the notifications.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/documents/localizador.h"
#include "business/documents/serie.h"
#include "business/documents/turno.h"
#include "business/ledger/vencimiento_tpv.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket.h"
#include "platform/rtl/rounding.h"

namespace {

// A ticket whose lines are (units, price) of an article at 21 % VAT and 5.2 %
// surcharge.
struct TTicketPrueba {
  // Sets the rates and amounts of the lines directly, so the totals can be computed without
  // loading any article.
  explicit TTicketPrueba(const std::vector<std::pair<double, double>>& lineas) {
    for (const auto& [cantidad, precio] : lineas) {
      TLineaVenta& l = ticket.NuevaLinea();
      l.GetArticulo().Datos().Articulo = "CAMISETA";
      l.GetArticulo().GetIva()->Datos().PorIva = 21;
      l.GetArticulo().GetIva()->Datos().PorRec = 5.2;
      l.Datos().Cantidad = cantidad;
      l.Datos().Precio = precio;
    }
    // Both handlers hold a pointer to this object, so a copied or moved one would go on writing to
    // the text of the first. The two words record the order of the notifications as well as their
    // number.
    ticket.SetOnCalcularTotales([this](TDocumento*) { avisos += "inicio "; });
    ticket.SetOnCambio([this](TDocumento*) { avisos += "fin"; });
  }
  TTicket ticket;
  std::string avisos;
};

TEST(TicketTotalesTest, TheLinesAmountsAreSummedDiscountedAndRounded) {
  struct TCaso {
    const char* nombre;
    std::vector<std::pair<double, double>> lineas;
    double dto, bonificacion;
    double base, iva, total, importeDto, aPagar;
  };
  // The sum is rounded, not the lines: 10.004 + 10.004 = 20.008 gives 20.01, where rounding first
  // would give 20.00. The 10 % takes 10 off 100, and VAT is charged on the 90 left, 18.90. The
  // bonus leaves the total at 12.10 and lowers only the amount to pay, 12.10 - 3 = 9.10.
  const TCaso casos[] = {
      {"two bases of 10.004", {{1, 10.004}, {1, 10.004}}, 0, 0, 20.01, 4.20, 24.21, 0, 24.21},
      {"the customer's 10 %", {{2, 50}}, 10, 0, 90, 18.90, 108.90, 10, 108.90},
      {"a bonus of 3", {{1, 10}}, 0, 3, 10, 2.10, 12.10, 0, 9.10},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    TTicketPrueba p(caso.lineas);
    p.ticket.GetCliente().Datos().Dto = caso.dto;
    p.ticket.Datos().Bonificacion = caso.bonificacion;
    // Nothing connects this query; the figures have to come from the lines in memory.
    TIBQuery sinBase;
    p.ticket.CalcularTotales(sinBase);
    const TDatosTicket& d = p.ticket.Datos();
    EXPECT_NEAR(d.Subtotal, caso.base, 1e-9);
    EXPECT_DOUBLE_EQ(d.CuantiaIva, caso.iva);
    EXPECT_DOUBLE_EQ(d.ImporteTotal, caso.total);
    EXPECT_DOUBLE_EQ(d.PorDto, caso.dto);
    EXPECT_DOUBLE_EQ(d.ImporteDto, caso.importeDto);
    EXPECT_NEAR(d.APagar, caso.aPagar, 1e-9);
    // One notification goes out before the computation and one after it, in that order.
    EXPECT_EQ(p.avisos, "inicio fin");
  }
}

TEST(TicketTotalesTest, ARecomputationTakesVatAndTheSurchargeOutOfThePricesWhenAsked) {
  struct TCaso {
    const char* nombre;
    double cantidad, precio;
    bool conIva, recargoIncluido, exento, conRecargo;
    double base, iva, importeIva, recargo, importeRecargo;
  };
  // VAT inside the price is divided out: 2 x 12.10 = 24.20, and 24.20 / 1.21 = 20.00. An exempt
  // customer keeps the 24.20 as base. With VAT and surcharge both inside, the divisor is 1 + 0.21
  // + 0.052 = 1.262, so 126.2 gives 100. With the surcharge alone inside, 100 / 1.052 splits the
  // price into about 95.06 of base and 4.94 of surcharge.
  const TCaso casos[] = {
      {"prices with VAT", 2, 12.10, true, false, false, false, 20.00, 21, 4.20, 0, 0},
      {"prices with VAT, an exempt customer", 2, 12.10, true, false, true, false, 24.20, 0, 0, 0, 0},
      {"prices without VAT", 2, 50, false, false, false, false, 100, 21, 21, 0, 0},
      {"the surcharge added", 1, 100, false, false, false, true, 100, 21, 21, 5.2, 5.2},
      {"the surcharge included", 1, 100, false, true, false, true, 100 / 1.052, 21, 21, 5.2, 100 - 100 / 1.052},
      {"an exempt customer with the surcharge", 1, 100, false, false, true, true, 100, 0, 0, 0, 0},
      {"prices with VAT, the surcharge added", 1, 121, true, false, false, true, 100, 21, 21, 5.2, 5.2},
      {"prices with VAT and the surcharge", 1, 126.2, true, true, false, true, 100, 21, 21, 5.2, 5.2},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    TTicketPrueba p({{caso.cantidad, caso.precio}});
    p.ticket.GetCliente().Datos().ExentoIva = caso.exento;
    p.ticket.GetCliente().Datos().ConRecargo = caso.conRecargo;
    // These three start with values so that the reset done by the recomputation can be seen.
    p.ticket.Datos().Ravelmo = 5;
    p.ticket.Datos().HabitacionRavelmo = "204";
    p.ticket.Datos().Bonificacion = 1;
    TLineaVenta& l = p.ticket.GetLinea(0);
    // Leftovers of an earlier computation. They must be overwritten with 0 when no surcharge
    // applies, and not just skipped.
    l.Datos().Recargo = 9;
    l.Datos().ImporteRecargo = 9;
    TIBQuery sinBase;
    p.ticket.RecalcularTotales(caso.conIva, caso.recargoIncluido, false, sinBase);
    EXPECT_NEAR(l.Datos().Base, caso.base, 1e-9);
    EXPECT_DOUBLE_EQ(l.Datos().Iva, caso.iva);
    EXPECT_NEAR(l.Datos().ImporteIva, caso.importeIva, 1e-9);
    EXPECT_DOUBLE_EQ(l.Datos().Recargo, caso.recargo);
    EXPECT_NEAR(l.Datos().ImporteRecargo, caso.importeRecargo, 1e-9);
    // The line total is units by price on whichever basis the price is given. For 2 x 50 without
    // VAT the line says 100, while the header, which adds the VAT, says 121.
    EXPECT_DOUBLE_EQ(l.Datos().ImporteTotal, caso.cantidad * caso.precio);
    const TDatosTicket& d = p.ticket.Datos();
    EXPECT_DOUBLE_EQ(d.ImporteTotal, Redondear(caso.base + caso.importeIva + caso.importeRecargo, 2));
    EXPECT_DOUBLE_EQ(d.APagar, d.ImporteTotal) << "the bonus is dropped";
    EXPECT_EQ(d.Bonificacion, 0);
    EXPECT_EQ(d.Ravelmo, 0);
    EXPECT_EQ(d.HabitacionRavelmo, "");
    // Neither handler runs, unlike in CalcularTotales, so code that shows the totals has to
    // refresh itself after this call.
    EXPECT_EQ(p.avisos, "") << "no notification";
  }

  // The series' surcharge applies as the customer's does.
  TTicketPrueba p({{1, 100}});
  // The customer's own flag is not set here, so the 5.2 below can only come from the series.
  p.ticket.GetTurno().GetCaja().GetSerie().Datos().ConRecargo = true;
  TIBQuery sinBase;
  p.ticket.RecalcularTotales(false, false, false, sinBase);
  EXPECT_DOUBLE_EQ(p.ticket.Datos().CuantiaRecargo, 5.2);
  // A discount on the line is taken off the price first.
  p.ticket.GetLinea(0).Datos().Dto = 10;
  // Recomputing starts again from the unit price, which is still 100: 10 % takes off 10 and leaves
  // 90.
  p.ticket.RecalcularTotales(false, false, false, sinBase);
  EXPECT_DOUBLE_EQ(p.ticket.GetLinea(0).Datos().ImpDto, 10);
  EXPECT_DOUBLE_EQ(p.ticket.GetLinea(0).Datos().Base, 90);
  EXPECT_DOUBLE_EQ(p.ticket.GetLinea(0).Datos().ImporteTotal, 90);
}

TEST(TicketTotalesTest, CancellingTheTotalsLeavesMinusTheBonus) {
  TTicketPrueba p({{1, 10}});
  TDatosTicket& d = p.ticket.Datos();
  d.Subtotal = d.CuantiaIva = d.ImporteTotal = 7;
  d.Bonificacion = 3;
  p.ticket.GetCliente().Datos().Dto = 10;
  p.ticket.AnularTotales();
  EXPECT_EQ(d.Subtotal + d.CuantiaIva + d.CuantiaRecargo + d.ImporteTotal + d.ImporteDto, 0);
  // PorDto was not set on the ticket; cancelling copies it from the customer.
  EXPECT_EQ(d.PorDto, 10) << "the customer's discount";
  // The bonus is not cleared with the amounts, so 0 - 3 remains to be paid.
  EXPECT_EQ(d.APagar, -3);
  // Only the closing notification goes out, without the one CalcularTotales sends first.
  EXPECT_EQ(p.avisos, "fin");
}

TEST(TicketTotalesTest, ClearingEmptiesTheTicketAndKeepsWhatItShould) {
  TTicketPrueba p({{1, 10}, {2, 5}});
  TTicket& t = p.ticket;
  TDatosTicket& d = t.Datos();
  t.CrearVencimientoTPV(4);
  // In order: the shift's number, its opening, four amounts and two marks. Limpiar treats these
  // differently, so all of them start with a value.
  t.GetTurno().Datos() = {7, 45361.5, {1, 2, 3, 4}, {true, true}};
  t.GetTurno().GetCaja().Datos().Caja = 2;
  TDatosLocalizador& l = t.GetLocalizador().Datos();
  l.Localizador = "M03";
  l.Tipo = "MESA";
  l.Tarifa = "3";
  l.NComensales = 4;
  l.PixelsWidth = 80;
  l.LocAngle = 45;
  t.GetVendedor().DatosUsuario().Vendedor = "01";
  t.GetCliente().Datos().Cliente = 701;
  t.SetNumeroTemporal(9);
  t.SetAparcado(true);
  t.SetBorrarComandas(true);
  t.SetClaveAparcado({5, 1, 2});
  d.Numero = 12;
  d.FechaCierre = d.FechaApertura = 45361;
  d.ImporteTotal = d.Subtotal = d.Contado = d.Cuenta = d.Cambio = d.Bonificacion = d.APagar = 3;
  d.Bases = {1, 2, 3};
  d.Ravelmo = 2;
  d.Impreso = false;
  d.Validado = d.ImpresoBorrador = d.Sincronizado = d.ValidadoAparcado = true;
  d.Observaciones = "nota";
  d.TicketDef = d.SerieDef = d.MaxOrdenViado = 4;
  d.HoraImpCuenta = 45361.5;
  d.EstadoPrep = "3";
  d.NumComanda = 8;
  d.Referencia = "R";
  d.Id = "{guid}";
  d.TpvpcRedsys = "AUT";
  d.SerieTicketRect = d.NumeroTicketRect = 6;
  d.TfideNumero = "TF";
  d.IdTerminal = "T1";
  d.EnviadoEmail = true;
  t.SetModificado(true);
  t.GetFormasPago()->SetTotal(5);

  // The fields set above hold values that a reset would change, so the checks below can tell what
  // was cleared from what was kept.
  t.Limpiar();
  EXPECT_EQ(t.GetCount(), 0);
  // The due date is dropped and not just zeroed, so code that runs after Limpiar must expect a
  // null pointer.
  EXPECT_EQ(t.GetVencimientoTPV(), nullptr);
  const TDatosTurno& turno = t.GetTurno().Datos();
  EXPECT_EQ(turno.Turno, 0);
  EXPECT_EQ(turno.FechaApertura, 45361.5) << "the shift's opening stays";
  // The first amount survives and the other three go to 0.
  EXPECT_EQ(turno.Importes, (std::array<double, 4>{1, 0, 0, 0}));
  EXPECT_EQ(turno.Marcas, (std::array<bool, 2>{false, false}));
  EXPECT_EQ(t.GetTurno().GetCaja().Datos().Caja, 0);
  // Within the locator the code and the angle stay, the kind is blanked, and the tariff goes back
  // to "1" and not to an empty text.
  EXPECT_EQ(l.Localizador, "M03");
  EXPECT_EQ(l.Tipo, "");
  EXPECT_EQ(l.Tarifa, "1");
  EXPECT_EQ(l.NComensales + l.PixelsWidth, 0);
  EXPECT_EQ(l.LocAngle, 45);
  EXPECT_EQ(t.GetVendedor().DatosUsuario().Vendedor, "");
  EXPECT_EQ(t.GetCliente().Datos().Cliente, 0);
  EXPECT_EQ(d.Numero + t.GetNumeroTemporal(), 0);
  // The payments object outlives the clearing with its total at 0, so it can still be asked for
  // here.
  EXPECT_EQ(d.FechaCierre + d.FechaApertura + d.ImporteTotal + d.Subtotal + d.Contado + d.Cuenta + d.Cambio +
                d.Bonificacion + d.APagar + d.Bases[2] + d.Ravelmo + t.GetFormasPago()->GetTotal(),
            0);
  // Returns to true, against the other flags, which return to false.
  EXPECT_TRUE(d.Impreso);
  EXPECT_FALSE(d.Validado || d.ImpresoBorrador || d.Sincronizado || d.ValidadoAparcado || t.GetAparcado());
  EXPECT_EQ(d.Observaciones, "");
  EXPECT_EQ(d.TicketDef + d.SerieDef + d.MaxOrdenViado, 0);
  EXPECT_EQ(d.HoraImpCuenta, 0);
  // A text with a zero in it, not an empty one.
  EXPECT_EQ(d.EstadoPrep, "0");
  EXPECT_EQ(t.GetClaveAparcado().Ticket + t.GetClaveAparcado().Serie, 0);
  // What stays.
  EXPECT_EQ(t.GetClaveAparcado().Caja, 2);
  // From here on the values belong to the previous ticket and are still in place. Code that reuses
  // the object for another ticket has to set them itself.
  EXPECT_EQ(d.NumComanda, 8);
  EXPECT_EQ(d.Referencia, "R");
  EXPECT_EQ(d.Id, "{guid}");
  EXPECT_EQ(d.TpvpcRedsys, "AUT");
  EXPECT_EQ(d.SerieTicketRect + d.NumeroTicketRect, 12);
  EXPECT_EQ(d.TfideNumero, "TF");
  EXPECT_EQ(d.IdTerminal, "T1");
  EXPECT_TRUE(d.EnviadoEmail);
  EXPECT_TRUE(t.GetBorrarComandas());
  // Clearing does not touch the modified mark, so a caller that wants it off has to call
  // SetModificado.
  EXPECT_TRUE(t.GetModificado());
}

}  // namespace
