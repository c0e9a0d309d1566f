// The FACTURA row: the sales base's invoice columns and the sales invoice's
// declaration over them.
#include <cmath>

#include "business/catalogue/iva.h"
#include "business/core/pagina_objetos.h"
#include "business/documents/caja.h"
#include "business/documents/columnas_venta.h"
#include "business/documents/serie.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/parties/cliente.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/users/vendedor.h"

namespace {

using TC = TTipoColumna;
using V = TDocumentoVenta;
using F = TFacturaSalidaAlmacen;
using D = TDatosFacturaSalidaAlmacen;

// The customer's data as the invoice prints it; the reader copies it after
// loading the customer (the load would overwrite it).
template <std::string TDatosCliente::*campo>
void DatoCliente(TRegistroDocumento<V>& r, const char* columna) {
  r.Calculada(columna, TC::Texto, [](const V& v) { return v.GetCliente().Datos().*campo; });
}

// The number (`numero`) or else the series of the invoice a corrective invoice
// corrects; NULL for any other invoice.
TValorCampo Rectificada(const F& f, std::int32_t D::*numero) {
  const auto* r = dynamic_cast<const TFacturaSalidaRectificativa*>(&f);
  const TFacturaSalidaAlmacen* corregida = r == nullptr ? nullptr : r->GetRectificada();
  if (corregida == nullptr) return {};
  return std::int64_t{numero != nullptr ? corregida->Datos().*numero : corregida->GetSerie().Datos().Serie};
}

}  // namespace

const TRegistroDocumento<TDocumentoVenta>& TDocumentoVenta::ColumnasFactura() {
  using DV = TDatosDocumentoVenta;
  static const auto f = [] {
    auto r = TRegistroDocumento<V>::Fragmento();
    r.Propia("CLIENTE_", TC::Entero,
             [](V& v, const TValorCampo& c) { v.NumeroCliente() = static_cast<std::int32_t>(EnteroDeValor(c)); },
             [](const V& v) -> TValorCampo { return std::int64_t{v.NumeroCliente()}; })
        .Codigo("VENDEDOR_", [](auto& v) -> auto& { return v.GetVendedor().DatosUsuario().Vendedor; })
        .Texto("NOMVENDEDOR", [](auto& v) -> auto& { return v.GetVendedor().Datos().Nombre; })
        .FechaHora("FECHACIERRE", &DV::FechaCierre)
        .Texto("NOMCLI", &DV::NomCli)
        .Doble("PORDTO", &DV::PorDto)
        .Doble("IMPORTEDTO", &DV::ImporteDto)
        .Doble("PORRECFINANCIERO", &DV::PorRecFinanciero)
        .Doble("IMPORTERECFINANCIERO", &DV::ImporteRecFinanciero)
        .Grupo("BASE", 1, 3, &DV::Bases)
        .Doble("BASEEXENTA", &DV::BaseExenta)
        .Grupo("IMPORTEIVA", 1, 3, &DV::ImportesIva)
        .Grupo("RECARGO", 1, 3, &DV::Recargos)
        .Doble("CUANTIAIVA", &DV::CuantiaIva)
        .Doble("CUANTIARECARGO", &DV::CuantiaRecargo)
        .Doble("IMPORTETOTAL", &DV::ImporteTotal)
        .FlagSN("VALIDADO", &DV::Validado)
        .Doble("SUBTOTAL", &DV::Subtotal)
        .FlagSN("COBRADO", &DV::Cobrado)
        .Texto("OBSERVACIONES", &DV::Observaciones);
    DatoCliente<&TDatosCliente::NomComercial>(r, "NOMCOMERCIALCLI");
    DatoCliente<&TDatosCliente::Nif>(r, "NIF");
    DatoCliente<&TDatosCliente::Direccion>(r, "DIRECCIONCLI");
    DatoCliente<&TDatosCliente::CPostal>(r, "CPOSTALCLI");
    DatoCliente<&TDatosCliente::Poblacion>(r, "POBLACIONCLI");
    DatoCliente<&TDatosCliente::NombreProvincia>(r, "PROVINCIACLI");
    r.FlagSN("EFACTURADO", &DV::EFacturado)
        .FlagSN("EFAC_ENVIADA", &DV::EfacEnviada);
    columnas_venta::Contacto(r)
        .Codigo("ID_TERMINAL", &DV::IdTerminal).Opcional()
        .FlagSN("ENVIADO_EMAIL", &DV::EnviadoEmail);
    columnas_venta::Sincronizado(r)
        .Propia("CID", TC::Texto, [](V& v, const TValorCampo& c) { v.SetCID(TextoDeValor(c)); },
                [](const V&) { return TValorCampo(); })
        .Opcional().SoloLectura();
    return r;
  }();
  return f;
}

// The columns in the insert's order where the base's do not come first; the
// instalments and advance decide whether an update writes COBRADO.
const TRegistroDocumento<TFacturaSalidaAlmacen>& TFacturaSalidaAlmacen::Declaracion() {
  static const auto d = [] {
    TRegistroDocumento<F> r({.nombre = "Factura Venta", .codigoEntidad = "FACTV"}, "FACTURA");
    r.Propia("CAJA_", TC::CodigoEntero,
             [](F& f, const TValorCampo& v) { f.GetTurno().GetCaja().Datos().Caja = static_cast<std::int32_t>(EnteroDeValor(v)); },
             [](const F& f) { return declaracion_detail::EnteroAValor(f.GetTurno().GetCaja().Datos().Caja, TC::CodigoEntero); })
        .SoloInsertar()
        .ClaveEntera("SERIE_", [](auto& f) -> auto& { return f.GetSerie().Datos().Serie; })
        .ClaveEntera("FACTURA_", &D::Numero)
        .Incluir(TDocumentoVenta::ColumnasFactura())
        .Ajustar("COBRADO").ModificarSi([](const F& f) { return f.Vencimientos().GetCount() == 0 && f.Datos().AnticipoTotal == 0; })
        .Calculada("NUMLINEAS", TC::Entero, [](const F& f) { return f.Albaranes().GetCount(); })
        .Doble("BASE", &D::Base)
        .Texto("REFERENCIA", &D::Referencia)
        .Doble("PORTES", &D::Portes)
        .Entero("CODIVAPORTES", [](auto& f) -> auto& { return f.GetIvaPortes().Datos().Iva; })
        .Constante("TIPO_FACTURA", "2")
        .Constante("ALMACEN_", "'0'")
        .Constante("TURNO", "0")
        .Calculada("FECHA_APERTURA", TC::Fecha, [](const F& f) { return std::floor(f.Datos().FechaCierre); })
        // A new invoice withholds nothing; an update writes back what was read.
        .Doble("PORRETENCION", &D::PorRetencion)
        .AlInsertar([](const F&) { return TValorCampo(0.0); })
        .Doble("IMPRETENCION", &D::ImpRetencion)
        .Doble("TOTALTASAS", &D::TotalTasas)
        .Doble("ANTICIPOFAC", &D::AnticipoFac)
        .Doble("ANTICIPOTOTAL", &D::AnticipoTotal)
        .Codigo("CCARTANTICIPO", &D::CCartAnticipo)
        .Doble("TOTALIVA_TASAS", &D::TotalIvaTasas)
        .Doble("TOTALRECARGO_TASAS", &D::TotalRecargoTasas)
        .Letra("CRITERIOCAJA", &D::CriterioCaja)
        .Texto("NUM_REG_FACE", &D::NumRegFace)
        .FechaHora("FECHA_RECEP_FACE", &D::FechaRecepFace)
        .Texto("ERROR_ENVIO_FACE", &D::ErrorEnvioFace)
        // The collection account, NULL where 0.
        .CodigoEntero("ENTIDAD_COBRO", [](auto& f) -> auto& { return f.GetBanco().Datos().Entidad; }).Opcional()
        .CodigoEntero("SUCURSAL_COBRO", [](auto& f) -> auto& { return f.GetBanco().Datos().Sucursal; }).Opcional()
        .CodigoEntero("CUENTA_COBRO", [](auto& f) -> auto& { return f.GetCuentaBancaria().Datos().Cuenta; }).Opcional()
        .Firma("FV_FIRMA", "FV_FECHAFIRMA");
    columnas_venta::TipoVenta(r)
        .Entero("TICKETBAI_ID", &D::TicketBaiId).Opcional().SoloInsertar()
        .Entero("FDIRECTA", &D::FDirecta).Opcional().SoloInsertar();
    // A corrective invoice's link to the invoice it corrects: written by its
    // partial write alone; read, where the row has it, into a corrected invoice
    // of its own, which the number, read first, makes anew (NULL read as 0).
    // Any other invoice reads nothing of it.
    r.Propia("NUMFRA_RECTIFICADA_", TC::Entero,
             [](F& f, const TValorCampo& v) {
               if (auto* rectificativa = dynamic_cast<TFacturaSalidaRectificativa*>(&f))
                 rectificativa->LeerNumeroRectificada(static_cast<std::int32_t>(EnteroDeValor(v)));
             },
             [](const F& f) { return Rectificada(f, &D::Numero); })
        .SoloLectura().Opcional()
        .Propia("SERIEFRA_RECTIFICADA_", TC::Entero,
                [](F& f, const TValorCampo& v) {
                  if (auto* rectificativa = dynamic_cast<TFacturaSalidaRectificativa*>(&f))
                    rectificativa->LeerSerieRectificada(static_cast<std::int32_t>(EnteroDeValor(v)));
                },
                [](const F& f) { return Rectificada(f, nullptr); })
        .SoloLectura().Opcional()
        .Parcial("rectificada", {"NUMFRA_RECTIFICADA_", "SERIEFRA_RECTIFICADA_"})
        // A corrective invoice without instalments of its own is collected as
        // the invoice it corrects, as that row holds it.
        .Parcial("cobrada_como_rectificada", {"COBRADO"})
        .ExpresionParcial("COBRADO",
                          "(SELECT FO.COBRADO FROM FACTURA FO WHERE FO.SERIE_ = FACTURA.SERIEFRA_RECTIFICADA_ AND "
                          "FO.FACTURA_ = FACTURA.NUMFRA_RECTIFICADA_)");
    // The load reads the row with its corrected and corrective marks, its
    // e-invoicing record and its collection account.
    r.Lectura("SELECT F.*, iif(F2.SERIEFRA_RECTIFICADA_ IS NULL,0,1) AS FRARECTIFICADA, "
              "iif(F.SERIEFRA_RECTIFICADA_ is null,0,1) AS FRARECTIFICATIVA, A.*, C.* "
              "FROM FACTURA F LEFT JOIN FACTURA F2 on F2.SERIEFRA_RECTIFICADA_=F.SERIE_ and "
              "F2.NUMFRA_RECTIFICADA_=F.FACTURA_ "
              "LEFT OUTER JOIN FACE_AMP_CABE_FAC A ON A.SERIE_=F.SERIE_ AND A.FACTURA_=F.FACTURA_ "
              "LEFT OUTER JOIN CUENTABANCARIA C ON C.ENTIDAD=F.ENTIDAD_COBRO AND C.SUCURSAL=F.SUCURSAL_COBRO AND "
              "C.CUENTA_=F.CUENTA_COBRO",
              "F");
    // The validated and e-mailed marks and the TicketBAI record, each written alone.
    r.Parcial("validado", {"VALIDADO"}).Parcial("enviado_email", {"ENVIADO_EMAIL"});
    r.Parcial("ticketbai", {"TICKETBAI_ID"});
    // The collected mark its notes decide (TAlbaranVenta), whatever its instalments.
    r.Parcial("cobrado", {"COBRADO"}).ValorParcial("COBRADO", [](const F& f) {
      return declaracion_detail::LogicoAValor(f.Datos().Cobrado, TC::FlagSN);
    });
    // The objects the header names, and what its load reads beside it.
    r.Nombra([](F& f) -> TSerie& { return f.GetSerie(); })
        .Nombra([](F& f) -> TCliente& { return f.GetCliente(); })
        .Nombra([](F& f) -> TIva& { return f.GetIvaPortes(); }, [](const F& f) { return f.GetIvaPortes().Datos().Iva > 0; })
        .Extras(&F::CargarExtras);
    // A direct invoice saved again from its note is the same invoice: the
    // customer, the direct mark and the base and total computed over the note.
    return r.Gemelo("FECHACIERRE", "FACTURA_", {.columnas = {"CLIENTE_", "FDIRECTA", "BASE", "IMPORTETOTAL"}});
  }();
  return d;
}
