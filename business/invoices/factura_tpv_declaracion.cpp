// The point-of-sale invoice's FACTURA row: the sales base's invoice columns it
// shares with the sales invoice, less those only the sales invoice keeps, and
// its own point-of-sale columns. The key is (FACTURA_, SERIE_) with SERIE_, CAJA_
// and ALMACEN_ from the shift's cash register.
#include <cmath>

#include "business/documents/columnas_tpv.h"
#include "business/invoices/factura_tpv.h"
#include "business/parties/cliente.h"
#include "business/users/vendedor.h"

namespace {

using TC = TTipoColumna;
using F = TFacturaTPV;
using D = TDatosFacturaTPV;

TCaja& CajaDe(F& f) { return f.GetTurno().GetCaja(); }
const TCaja& CajaDe(const F& f) { return f.GetTurno().GetCaja(); }

}  // namespace

const TRegistroDocumento<TFacturaTPV>& TFacturaTPV::Declaracion() {
  static const auto d = [] {
    TRegistroDocumento<F> r({.nombre = "Factura TPV", .codigoEntidad = "FACTTPV"}, "FACTURA");
    r.ClaveEntera("FACTURA_", &D::Numero)
        .ClaveEntera("SERIE_", [](auto& f) -> auto& { return CajaDe(f).GetSerie().Datos().Serie; })
        // Written by the update too, never part of its condition.
        .Entero("CAJA_", [](auto& f) -> auto& { return CajaDe(f).Datos().Caja; })
        .Entero("TURNO", [](auto& f) -> auto& { return f.GetTurno().Datos().Turno; })
        .Texto("ALMACEN_", [](auto& f) -> auto& { return CajaDe(f).GetAlmacen().Datos().Almacen; })
        .FechaHora("FECHA_APERTURA", [](auto& f) -> auto& { return f.GetTurno().Datos().FechaApertura; })
        .Incluir(TDocumentoVenta::ColumnasFactura())
        // The sales invoice's own: the customer's printed address, the financial
        // surcharge, the collected mark, e-invoicing, the signing contact.
        .Sin({"NOMCLI", "PORRECFINANCIERO", "IMPORTERECFINANCIERO", "SUBTOTAL", "COBRADO", "NOMCOMERCIALCLI",
              "DIRECCIONCLI", "CPOSTALCLI", "POBLACIONCLI", "PROVINCIACLI", "EFACTURADO", "EFAC_ENVIADA",
              "NUMEROCONT_", "SINCRONIZADO"})
        .Ajustar("ID_TERMINAL").SoloInsertar()
        .Ajustar("ENVIADO_EMAIL").Opcional()
        // The customer as invoiced, written from the customer and read apart
        // (NomCli, NifCli), which the load takes over the customer's own.
        .Propia("NOMCLI", TC::Texto, [](F& f, const TValorCampo& v) { f.Datos().NomCli = TextoDeValor(v); },
                [](const F& f) { return TValorCampo(f.GetCliente().Datos().Nombre); })
        .Calculada("APELLIDOSCLI", TC::Texto,
                   [](const F& f) { return f.GetCliente().Datos().Apellido1 + " " + f.GetCliente().Datos().Apellido2; })
        .Calculada("NUMLINEAS", TC::Entero, [](const F& f) { return f.GetCount(); })
        .Doble("PORCOMI_VENDEDOR", &D::PorComiVendedor)
        .Doble("BASE", &D::Subtotal)
        .Doble("CONTADO", &D::Contado)
        .Doble("CUENTA", &D::Cuenta)
        .Doble("TARJETA", &D::Tarjeta)
        .Doble("VALE", &D::Vale)
        .Calculada("OTRASFP", TC::Doble, [](const F& f) { return f.GetFormasPago()->GetTotal(); })
        .Doble("CAMBIO", &D::Cambio)
        .Constante("TIPO_FACTURA", "1")
        .Doble("BONIFICACION", &D::Bonificacion)
        .Doble("APAGAR", &D::APagar)
        .FlagSN("SINCRONIZADO", &D::Sincronizado)
        .Entero("NUMCOMANDA", &D::NumComanda).Opcional()
        .Texto("REFERENCIA", &D::Referencia).Opcional()
        // NULL while the bill's day is 0.
        .Propia("HORAIMPCUENTA", TC::FechaHora,
                [](F& f, const TValorCampo& v) { declaracion_detail::DeValor(f.Datos().HoraImpCuenta, v, TC::FechaHora); },
                [](const F& f) {
                  const TDateTime hora = f.Datos().HoraImpCuenta;
                  return std::trunc(hora) == 0 ? TValorCampo() : declaracion_detail::AValor(hora, TC::FechaHora);
                })
        .Opcional().SoloInsertar()
        .Codigo("ID", &D::Id).Opcional().SoloInsertar()
        .Codigo("TFIDE_NUMERO_", &D::TfideNumero).Opcional()
        .Propia("TFIDE_MOV_PUNTOS", TC::Entero,
                [](F& f, const TValorCampo& v) { f.Datos().TfideMovPuntos = static_cast<std::int32_t>(EnteroDeValor(v)); },
                columnas_tpv::MovimientoPuntos<F>)
        .Opcional()
        .Texto("TPVPC_CECABANK", &D::TpvpcCecabank).Opcional()
        .Texto("TPVPC_REDSYS", &D::TpvpcRedsys).Opcional()
        .Entero("TICKETBAI_ID", &D::TicketBaiId).Opcional().SoloInsertar()
        .Texto("NIF", &D::NifCli).SoloLectura();
    columnas_tpv::Localizador(r);
    // The payments, which FACTURA_FP keeps by series and number alone.
    r.PorClave([](TIBQuery& query, F& f) { f.CargarFormasPago(query); });
    // The stored row's single-purpose writes; the validated and TicketBAI marks
    // are written on its register's row.
    r.Parcial("validado", {"VALIDADO"}, {"CAJA_"})
        .Parcial("ticketbai", {"TICKETBAI_ID"}, {"CAJA_"})
        .Parcial("contado", {"CONTADO"})
        .Parcial("cambio", {"CAMBIO", "OBSERVACIONES"})
        .Parcial("enviado_email", {"ENVIADO_EMAIL"});
    TDocumentoTPV::DeclararLineas<F>(r, TTablaTPV::Factura, {"FACTURA_", "SERIE_"});
    return r;
  }();
  return d;
}
