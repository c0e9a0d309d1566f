// An advance received on a sales order, a delivery note or a repair order: the
// new advance is inserted with its charge and receipt, and the document's header
// takes the amount (its own advances and all those applied to it grow by it);
// the stored advances, lines and other rows of the document stay as they are.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "business/documents/albaran_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/movimiento_cartera.h"
#include "business/production/orden_reparacion.h"
#include "json/cartera_json.h"
#include "json/claves_json.h"
#include "methods/cartera_comun.h"
#include "methods/llamada.h"
#include "methods/entradas.h"
#include "platform/db/ambito_transaccion.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/number_text.h"
#include "platform/rtl/rounding.h"
#include "service/session_data.h"

namespace {

using Json = nlohmann::ordered_json;
using claves_json::Requerida;

// How each kind of document names itself in the texts of an advance.
struct TClaseAnticipo {
  std::int32_t tipo;
  const char* nombre;      // "El pedido "
  const char* duplicado;   // opens the duplicate report
  const char* existe;      // its second line
  const char* mayor;       // opens the refusal of a total above the document's
  const char* exportando;  // opens the log of an answer that failed
  const char* subtipo;     // of the answer
  bool cobradoAlCompletar;  // the document is marked collected when the advances reach its total
};

constexpr TClaseAnticipo kPedido{9,
                                 "El pedido ",
                                 "Posible cobro duplicado del pedido ",
                                 "Existe un anticipo para este pedido con la misma fecha e importe.",
                                 "Se está intentando guardar el pedido ",
                                 "El cobro del pedido ",
                                 "ANTICIPO_PEDIDO_ERP",
                                 false};
constexpr TClaseAnticipo kAlbaran{10,
                                  "El albarán ",
                                  "Posible cobro duplicado del albarán ",
                                  "Existe un anticipo para este albarán con la misma fecha e importe.",
                                  "Se está intentando guardar el albarán ",
                                  "El cobro del albaran ",
                                  "ANTICIPO_ALBARAN_ERP",
                                  true};
constexpr TClaseAnticipo kOrden{24,
                                "La orden de reparación ",
                                "Posible cobro duplicado de la orden de reparación ",
                                "Existe un anticipo para esta orden con la misma fecha e importe.",
                                "Se está intentando guardar la orden ",
                                "El cobro de la orden ",
                                "ANTICIPO_ORDEN_ERP",
                                false};

// Why the document may take no more advances; empty when it may.
std::string Rechazo(const TPedidoCliente& d, const std::string& ref) {
  if (d.Datos().Cobrado) return kPedido.nombre + ref + " ya está marcado como cobrado.";
  if (d.CalcularServido() != 0)
    return kPedido.nombre + ref + " ya se ha servido, total o parcialmente, no se puede guardar el anticipo.";
  return {};
}
std::string Rechazo(const TAlbaranVenta& d, const std::string& ref) {
  if (d.Datos().Cobrado) return kAlbaran.nombre + ref + " ya está marcado como cobrado.";
  if (d.Datos().Facturado) return kAlbaran.nombre + ref + " ya está facturado en Holvane ERP. No se puede añadir anticipo.";
  return {};
}
std::string Rechazo(const TOrdenReparacion& d, const std::string& ref) {
  if (d.Datos().Facturado || d.Datos().Finalizada)
    return kOrden.nombre + ref + " ya está facturada o finalizada en Holvane ERP. No se puede añadir anticipo.";
  return {};
}

double Total(const TSalidaAlmacen& d) { return d.Datos().ImporteTotal; }
double Total(const TOrdenReparacion& d) { return d.Datos().VentaTotal; }

TVtoAnticipoCobro& Agregar(TSalidaAlmacen& d, std::unique_ptr<TVtoAnticipoCobro> anticipo) {
  TVtoAnticipoCobro& nuevo = d.Anticipos().Agregar(std::move(anticipo));
  nuevo.SetDocumento(&d);
  return nuevo;
}
TVtoAnticipoCobro& Agregar(TOrdenReparacion& d, std::unique_ptr<TVtoAnticipoCobro> anticipo) {
  TVtoAnticipoCobro& nuevo = d.Anticipos().Agregar(std::move(anticipo));
  nuevo.SetOrdenReparacion(&d);
  return nuevo;
}

// After the commit: the receipt of the new advance as the answer. A failure here
// keeps the save and is only logged.
template <class TDoc>
void ResponderAnticipo(TLlamada& c, TListaJSON& lista, const TClaseAnticipo& clase, TDoc& documento,
                       TVtoAnticipoCobro& anticipo, const std::string& ref) {
  try {
    TAmbitoTransaccion transaccion(c.Transaccion());
    anticipo.CargarMovimientos(c.Consulta());
    TMovimientoCartera& recibo = anticipo.Movimientos().GetItem(1);
    recibo.Datos().SubTipo = 'A';
    Json registro = VencimientoToJSON(recibo);
    transaccion.Confirmar();
    if (registro.empty()) return;
    registro["cliente_"] = documento.NumeroCliente();
    registro["subtipo"] = clase.subtipo;
    registro["tipo_doc"] = clase.tipo;
    registro["serie_"] = documento.ClaveSerie();
    registro["documento_"] = documento.ClaveNumero();
    registro["factura"] = ReferenciaFactura(documento.ClaveSerie(), documento.ClaveNumero());
    lista.push_back(std::move(registro));
  } catch (const std::exception& e) {
    c.Log(TNivelLog::Excepcion, std::string(clase.exportando) + ref +
                                    " se ha guardado pero ha habido un error exportandolo a Didovu");
    c.Log(TNivelLog::Excepcion, e.what());
  }
}

// In the call's transaction: the document's row locked and the document loaded,
// the refusals and the duplicate check before any write, then the new advance
// and the header's amounts.
template <class TDoc>
void Guardar(TLlamada& c, TListaJSON& lista, const Json& json, const TClaseAnticipo& clase, std::int32_t serie,
             std::int32_t numero) {
  auto documento = std::make_shared<TDoc>();
  documento->GetSerie().Datos().Serie = serie;
  documento->Datos().Numero = numero;
  const std::string ref = std::to_string(serie) + "/" + std::to_string(numero);
  if (documento->Bloquear(c.Consulta()) == 0)
    throw std::runtime_error(clase.nombre + ref + " no existe en Holvane ERP. No se puede añadir anticipo.");
  documento->ExigirLecturaCompleta();
  if (const std::string rechazo = Rechazo(*documento, ref); !rechazo.empty()) throw std::runtime_error(rechazo);

  auto anticipo = std::make_unique<TVtoAnticipoCobro>();
  JSONToVtoAnticipoCobro(json, *anticipo, c.Consulta());
  const std::string fecha = FormatDateTime("dd/mm/yyyy", anticipo->Datos().Fecha);
  for (const auto& previo : documento->Anticipos()) {
    if (FormatDateTime("dd/mm/yyyy", previo->Datos().Fecha) == fecha &&
        previo->Datos().Importe == anticipo->Datos().Importe) {
      InformarDuplicado(c, clase.duplicado + ref + ". No se ha guardado.", clase.existe,
                        "Si el cobro es correcto debe cambiarle el concepto o importe y volver a enviarlo desde "
                        "Tavenor.");
      return;
    }
  }
  auto& d = documento->Datos();
  d.Anticipo += anticipo->Datos().Importe;
  d.AnticipoTotal += anticipo->Datos().Importe;
  TVtoAnticipoCobro& nuevo = Agregar(*documento, std::move(anticipo));
  const double anticipado = Redondear(d.AnticipoTotal, 2), total = Redondear(Total(*documento), 2);
  if (anticipado > total)
    throw std::runtime_error(clase.mayor + ref + " con un anticipo mayor que el importe del documento.");
  if (clase.cobradoAlCompletar && anticipado == total) d.Cobrado = true;
  documento->InsertarAnticipo(c.Sentencia(), nuevo);
  documento->ModificarParcial(c.Sentencia(), TEscrituraParcial::Anticipo);
  c.TrasConfirmar([&c, &lista, &clase, documento, &nuevo, ref] {
    ResponderAnticipo(c, lista, clase, *documento, nuevo, ref);
  });
}

}  // namespace

void GuardarAnticipoDocumento(TLlamada& c, TListaJSON& lista, const Json& json) {
  const std::int32_t tipo = StrToInt(Requerida(json, "tipo_doc"));
  const std::int32_t serie = StrToInt(Requerida(json, "serie_"));
  const std::int32_t numero = StrToInt(Requerida(json, "documento_"));
  switch (tipo) {
    case 9: return Guardar<TPedidoCliente>(c, lista, json, kPedido, serie, numero);
    case 10: return Guardar<TAlbaranVenta>(c, lista, json, kAlbaran, serie, numero);
    case 24: return Guardar<TOrdenReparacion>(c, lista, json, kOrden, serie, numero);
    default: return;  // no advance for other kinds
  }
}
