// A ticket's amounts from its lines: the lines' own computation (CalcularTotales),
// a recomputation with prices that may include VAT and the surcharge
// (RecalcularTotales), the zeroed header (AnularTotales) and the cleared ticket
// (Limpiar). Nothing is written.
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/documents/localizador.h"
#include "business/documents/turno.h"
#include "business/parties/cliente.h"
#include "business/pos/ticket.h"
#include "platform/rtl/rounding.h"

namespace {
double Redondeado(double importe) { return Redondear(importe, 2); }
}  // namespace

// Expects Subtotal, CuantiaIva and CuantiaRecargo to hold the unrounded sums of the lines, and
// turns them into the header's amounts after the customer's discount. Sums of 100 and 21 with a 10
// % discount give ImporteDto 10, VAT 18.90, total 108.90 and Subtotal 90.
void TTicket::CabeceraDeSumas() {
  TDatosTicket& d = Datos();
  const double dto = GetCliente().Datos().Dto;
  d.PorDto = dto;
  d.ImporteDto = d.Subtotal * dto / 100;
  // The discount lowers base, VAT and surcharge alike. ImporteDto has to be taken before this
  // loop, while Subtotal is still undiscounted.
  for (double* importe : {&d.Subtotal, &d.CuantiaIva, &d.CuantiaRecargo}) *importe -= *importe * dto / 100;
  // The total is rounded from the unrounded parts, before they are rounded themselves. With 10.004
  // and 2.104 the total is 12.11 and the VAT 2.10, so Subtotal becomes 10.01.
  d.ImporteTotal = Redondeado(d.Subtotal + d.CuantiaIva + d.CuantiaRecargo);
  d.CuantiaIva = Redondeado(d.CuantiaIva);
  d.CuantiaRecargo = Redondeado(d.CuantiaRecargo);
  // The three always add up to the rounded total.
  d.Subtotal = d.ImporteTotal - (d.CuantiaIva + d.CuantiaRecargo);
}

// Each line computes its own amounts and the header only adds them up. The query is not used.
// Unlike RecalcularTotales, this keeps Bonificacion, takes it off APagar and notifies the change.
void TTicket::CalcularTotales(TIBQuery&) {
  NotificarCalcularTotales();
  TDatosTicket& d = Datos();
  d.Subtotal = d.CuantiaIva = d.CuantiaRecargo = d.ImporteTotal = 0;
  for (int i = 0; i < GetCount(); ++i) {
    TLineaVenta& linea = GetLinea(i);
    linea.CalcularImportes();
    d.Subtotal += linea.Datos().Base;
    d.CuantiaIva += linea.Datos().ImporteIva;
    d.CuantiaRecargo += linea.Datos().ImporteRecargo;
  }
  CabeceraDeSumas();
  d.APagar = d.ImporteTotal - d.Bonificacion;
  NotificarCambio();
}

// Works out each line here instead of calling CalcularImportes, because the price may already
// contain VAT and surcharge. It overwrites the lines' base, VAT and surcharge, and ends with
// Bonificacion at 0 and APagar equal to the total.
void TTicket::RecalcularTotales(bool preciosConIva, bool recargoIncluido, bool aplicarOfertas, TIBQuery& query) {
  TDatosTicket& d = Datos();
  d.Ravelmo = 0;
  d.HabitacionRavelmo.clear();
  // Offers are taken off and applied again only on a new or modified ticket; any other ticket
  // keeps the offers its lines carry.
  if (aplicarOfertas && (GetNuevo() || GetModificado())) {
    QuitarOfertas();
    AplicarOfertas(query, preciosConIva);
  }
  const bool exento = GetCliente().Datos().ExentoIva;
  const bool conRecargo = GetCliente().Datos().ConRecargo || SerieConRecargo();
  double bases = 0, ivas = 0, recargos = 0;
  for (int i = 0; i < GetCount(); ++i) {
    TLineaVenta& linea = GetLinea(i);
    TDatosLineaVenta& l = linea.Datos();
    const TIva* tipo = linea.GetArticulo().GetIva();
    const double porIva = tipo != nullptr ? tipo->Datos().PorIva : 0;
    const double porRec = tipo != nullptr ? tipo->Datos().PorRec : 0;
    // Cleared first because the surcharge is written only under conRecargo without exemption; a
    // value from an earlier computation would otherwise stay in the line.
    l.Recargo = l.ImporteRecargo = 0;
    const TDesglose* desglose = linea.GetArticulo().GetDesgloses().GetSeleccionado();
    const double factor = desglose != nullptr ? desglose->EvaluarFormulaStock() : 1;
    l.ImpDto = l.Precio * l.Dto / 100;
    const double bruto = (l.Precio - l.ImpDto) * factor * l.Cantidad;
    // A price with VAT that also includes the surcharge is divided once by both
    // rates; VAT and surcharge are then each their own rate of that base.
    const bool recargoEnPrecioConIva = preciosConIva && recargoIncluido && conRecargo && !exento;
    // An exempt line comes here with divisor 0, so its base is the whole amount and its VAT 0.
    // With rates 21 and 5.2 both in the price, 126.20 / 1.262 gives base 100, surcharge 5.20 and
    // VAT 21 as the remainder.
    if (preciosConIva || exento) {
      const double divisor = exento ? 0 : (porIva + (recargoEnPrecioConIva ? porRec : 0)) / 100;
      l.Base = bruto / (1 + divisor);
      l.Iva = exento ? 0 : porIva;
      l.ImporteIva = exento ? 0 : bruto - l.Base - (recargoEnPrecioConIva ? l.Base * porRec / 100 : 0);
    } else {
      l.Iva = porIva;
      l.ImporteIva = bruto * porIva / 100;
      l.Base = bruto;
    }
    if (!exento && conRecargo) {
      l.Recargo = porRec;
      // The price holds the surcharge but no VAT, so the surcharge is taken out of the base:
      // 105.20 at 5.2 % leaves 100 and 5.20.
      if (recargoIncluido && !preciosConIva) {
        const double antes = l.Base;
        l.Base /= 1 + porRec / 100;
        l.ImporteRecargo = antes - l.Base;
      } else {
        l.ImporteRecargo = porRec * l.Base / 100;
      }
    }
    l.ImporteTotal = l.Cantidad * l.Precio - l.Cantidad * l.ImpDto;
    bases += l.Base;
    ivas += l.ImporteIva;
    recargos += l.ImporteRecargo;
  }
  d.Subtotal = bases;
  d.CuantiaIva = exento ? 0 : ivas;
  d.CuantiaRecargo = conRecargo ? recargos : 0;
  CabeceraDeSumas();
  d.APagar = d.ImporteTotal;
  d.Bonificacion = 0;
}

// The discount percentage is still refreshed from the customer, while every amount comes out as 0.
// APagar follows the same rule as in CalcularTotales, total less Bonificacion, so a Bonificacion
// of 5 leaves -5.
void TTicket::AnularTotales() {
  TDatosTicket& d = Datos();
  d.Subtotal = d.CuantiaIva = d.CuantiaRecargo = d.ImporteTotal = 0;
  CabeceraDeSumas();
  d.APagar = -d.Bonificacion;
  NotificarCambio();
}

// Resets the ticket in place, field by field, so that the shift and locator objects survive with
// the values named below. No change is notified. A field added to TDatosTicket must be reset here
// as well, or it passes on to the next ticket.
void TTicket::Limpiar() {
  LimpiarLineas();
  QuitarVencimientoTPV();
  TDatosTicket& d = Datos();
  d.FechaCierre = 0;
  // The shift keeps its opening and its first further value.
  TDatosTurno& turno = GetTurno().Datos();
  turno.Turno = 0;
  turno.Importes[1] = turno.Importes[2] = turno.Importes[3] = 0;
  turno.Marcas = {};
  GetTurno().GetCaja().Limpiar();
  // The locator keeps its code, picture code, visibility and angle.
  TLocalizador& localizador = GetLocalizador();
  TDatosLocalizador& l = localizador.Datos();
  const TDatosLocalizador nuevo;
  l.Tipo.clear();
  l.DescLoc.clear();
  l.Tarifa = nuevo.Tarifa;
  l.NComensales = 0;
  l.PixelsLeft = l.PixelsTop = l.PixelsWidth = l.PixelsHeight = 0;
  l.Fuente = nuevo.Fuente;
  localizador.SetSalon(nullptr);
  localizador.GetDocumentos().Limpiar();
  localizador.GetImagen() = TPicture();
  GetVendedor().Limpiar();
  GetCliente().Limpiar();
  d.Numero = 0;
  FNumeroTemporal = 0;
  SetContadorLineas(0);
  d.PorDto = d.ImporteDto = d.PorComiVendedor = d.Subtotal = d.CuantiaIva = d.CuantiaRecargo = d.ImporteTotal = 0;
  d.Contado = d.Cuenta = d.Tarjeta = d.Vale = 0;
  GetFormasPago()->SetTotal(0);
  d.Ravelmo = 0;
  d.HabitacionRavelmo.clear();
  d.Bases = {};
  d.BaseExenta = 0;
  d.ImportesIva = {};
  d.Recargos = {};
  d.Validado = false;
  d.FechaApertura = 0;
  d.Cambio = 0;
  d.Impreso = true;
  d.ImpresoBorrador = false;
  FAparcado = false;
  d.Bonificacion = d.APagar = 0;
  d.Sincronizado = false;
  d.Observaciones.clear();
  d.TicketDef = d.SerieDef = 0;
  FClaveAparcado.Ticket = FClaveAparcado.Serie = 0;
  d.ValidadoAparcado = false;
  d.MaxOrdenViado = 0;
  d.HoraImpCuenta = d.HoraEnvOrden = 0;
  d.EstadoPrep = TDatosTicket().EstadoPrep;
}
