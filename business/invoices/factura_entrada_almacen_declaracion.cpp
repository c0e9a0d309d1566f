// The FACTURACOMPRA row, declared in the insert's order.
#include <cmath>

#include "business/catalogue/iva.h"
#include "business/core/pagina_objetos.h"
#include "business/documents/serie.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/parties/proveedor.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/users/vendedor.h"

namespace {

using TC = TTipoColumna;
using F = TFacturaEntradaAlmacen;
using D = TDatosFacturaEntradaAlmacen;

}  // namespace

// The instalments and advance decide whether an update writes PAGADO; the
// accounting date keeps its time on insert only.
const TRegistroDocumento<TFacturaEntradaAlmacen>& TFacturaEntradaAlmacen::Declaracion() {
  // Built by the lambda on the first call and shared by all invoices, so nothing in it may depend
  // on one invoice: each accessor receives its invoice as an argument and captures nothing. A
  // modifier such as ModificarSi, AlInsertar or SoloInsertar qualifies the column declared just
  // before it, so a column slipped in between would take the modifier over. FECHA_CONTABLE shows
  // the pair at work: 45000.75 is inserted as it is, while an update writes floor(45000.75) =
  // 45000. NOMPROVEEDOR is read into NomProveedor but written from the supplier object, so a
  // change to NomProveedor alone does not reach the row.
  static const auto d = [] {
    TRegistroDocumento<F> r({.nombre = "Factura Compra", .codigoEntidad = "FACTC"}, "FACTURACOMPRA");
    r.ClaveEntera("SERIEFAC_", [](auto& f) -> auto& { return f.GetSerie().Datos().Serie; })
        .ClaveEntera("FACTURA_", &D::Numero)
        .Codigo("PROVEEDOR_", [](auto& f) -> auto& { return f.GetProveedor().Datos().Proveedor; })
        .Codigo("VENDEDOR_", [](auto& f) -> auto& { return f.GetVendedor().DatosUsuario().Vendedor; })
        .Texto("NOMVENDEDOR", [](auto& f) -> auto& { return f.GetVendedor().Datos().Nombre; })
        .FechaHora("FECHA", &D::Fecha)
        .Calculada("NUMLINEAS", TC::Entero, [](const F& f) { return f.Albaranes().GetCount(); })
        // Read as printed; written as the supplier's own name.
        .Propia("NOMPROVEEDOR", TC::Texto, [](F& f, const TValorCampo& v) { f.Datos().NomProveedor = TextoDeValor(v); },
                [](const F& f) -> TValorCampo { return f.GetProveedor().Datos().Nombre; })
        .Doble("PORDTO", &D::PorDto)
        .Doble("IMPORTEDTO", &D::ImporteDto)
        .Doble("PORRECFINANCIERO", &D::PorRecFinanciero)
        .Doble("IMPORTERECFINANCIERO", &D::ImporteRecFinanciero)
        .Grupo("BASE", 1, 3, &D::Bases)
        .Doble("BASEEXENTA", &D::BaseExenta)
        .Grupo("IVA", 1, 3, &D::Ivas)
        .Grupo("RECARGO", 1, 3, &D::Recargos)
        .Doble("TOTALBASE", &D::TotalBase)
        .Doble("TOTALIVA", &D::TotalIva)
        .Doble("TOTALRECARGO", &D::TotalRecargo)
        .Doble("TOTAL", &D::ImporteTotal)
        .Texto("REFERENCIA", &D::Referencia)
        .FlagSN("VALIDADO", &D::Validado)
        .Doble("SUBTOTAL", &D::Subtotal)
        .Doble("PORTES", &D::Portes)
        .Entero("CODIVAPORTES", [](auto& f) -> auto& { return f.GetIvaPortes().Datos().Iva; })
        .FlagSN("PAGADO", &D::Cobrado)
        .ModificarSi([](const F& f) { return f.Vencimientos().GetCount() == 0 && f.Datos().AnticipoTotal == 0; })
        // The payment account, NULL where 0.
        .CodigoEntero("ENTIDAD_PAGO", [](auto& f) -> auto& { return f.GetBanco().Datos().Entidad; })
        .CodigoEntero("SUCURSAL_PAGO", [](auto& f) -> auto& { return f.GetBanco().Datos().Sucursal; })
        .CodigoEntero("CUENTA_PAGO", [](auto& f) -> auto& { return f.GetCuentaBancaria().Datos().Cuenta; })
        .Entero("PORIVAIMPESPECIAL", [](auto& f) -> auto& { return f.GetIvaImpEspecial().Datos().Iva; })
        .Doble("IMPIVAIMPESPECIAL", &D::ImpIvaImpEspecial)
        .Doble("RECIMPESPECIAL", &D::RecImpEspecial)
        .Doble("TOTALIMPESPECIAL", &D::TotalImpEspecial)
        .Texto("OBSERVACIONES", &D::Observaciones)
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
        // The insert keeps the time of day, an update the day only.
        .Propia("FECHA_CONTABLE", TC::FechaHora,
                [](F& f, const TValorCampo& v) { f.Datos().FechaContable = DobleDeValor(v); },
                [](const F& f) { return declaracion_detail::DobleAValor(std::floor(f.Datos().FechaContable), TC::FechaHora); })
        .AlInsertar([](const F& f) { return declaracion_detail::DobleAValor(f.Datos().FechaContable, TC::FechaHora); })
        .Firma("FC_FIRMA", "FC_FECHAFIRMA")
        .Entero("FDIRECTA", &D::FDirecta).Opcional().SoloInsertar()
        // A NULL leaves the lines held.
        .Propia("XMLEFACTURA", TC::Texto,
                [](F& f, const TValorCampo& v) {
                  // The monostate alternative stands for NULL, and testing it first keeps
                  // TextoDeValor from replacing the held text with whatever it makes of a NULL. A
                  // text that is present but empty is no NULL and does overwrite. The member can
                  // therefore still hold what it had before the read, and having a value in it
                  // does not prove that the row has one. The column is written by the insert
                  // alone, so a later change to XmlEFactura is not stored by an ordinary update.
                  if (!std::holds_alternative<std::monostate>(v)) f.Datos().XmlEFactura = TextoDeValor(v);
                },
                [](const F& f) -> TValorCampo { return f.Datos().XmlEFactura; })
        .Opcional().SoloInsertar()
        .Entero("TICKETBAI_ID", &D::TicketBaiId).Opcional().SoloInsertar()
        .Propia("CID", TC::Texto, [](F& f, const TValorCampo& v) { f.SetCID(TextoDeValor(v)); },
                [](const F&) { return TValorCampo(); })
        .Opcional().SoloLectura()
        // The validated mark and the TicketBAI record, each written alone.
        .Parcial("validado", {"VALIDADO"})
        .Parcial("ticketbai", {"TICKETBAI_ID"})
        // The objects the header names, and what its load reads beside it.
        .Nombra([](F& f) -> TSerie& { return f.GetSerie(); })
        .Nombra([](F& f) -> TProveedor& { return f.GetProveedor(); })
        .Nombra([](F& f) -> TIva& { return f.GetIvaPortes(); }, [](const F& f) { return f.GetIvaPortes().Datos().Iva > 0; })
        .Nombra([](F& f) -> TIva& { return f.GetIvaImpEspecial(); },
                [](const F& f) { return f.GetIvaImpEspecial().Datos().Iva > 0; })
        .Extras(&F::CargarExtras);
    // The chain above changed r in place, so r now holds the columns, the partial writes and the
    // named objects together. ActualizarValidado asks for its partial write by the text
    // "validado", which must match the name declared here. Series and supplier are named without a
    // condition, but the two VAT types only when their code is above 0: a code of 4 names the
    // object, while 0 or -1 leaves it out.
    return r;
  }();
  // The reference stays valid until the program ends, so callers may hold it without owning
  // anything. Initialising a local static is thread-safe in C++, and the object is const
  // afterwards, so the first callers may arrive together.
  return d;
}
