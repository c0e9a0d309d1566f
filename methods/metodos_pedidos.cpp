// Sales orders on the handheld clients: the days with orders, the orders of a day,
// and the save of an order taken on the device.
#include <memory>

#include <nlohmann/json.hpp>

#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/documents/serie.h"
#include "business/lines/linea_almacen.h"
#include "business/users/vendedor.h"
#include "json/pedido_json.h"
#include "methods/documentos_dia.h"
#include "methods/filtro_datos.h"
#include "methods/guardado_venta.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "service/session_data.h"

namespace {

// Both reads below pass this to ConsultaDia, so the days offered and the orders listed for a day
// are picked by the same type; change it for one and the two lists stop matching.
constexpr std::int32_t kTipoPedido = 9;

// Shares its filter layout with GetPedidosVentaDatosJSON and asks ConsultaDia for
// TLecturaDia::Fechas instead of documents. The client's own condition comes from
// datos.Condicion(), so both calls must send the same filter for a listed day to have its orders.
void GetFechasPedidosVentaDatosJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                                    TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada desde,
                                    TTextoPlano series, TTextoPlano almacenes, TDatos<TFiltroServidos> datos) {
  // Filled by position: rutas, vendedores, series and almacenes share one type, so swapping two of
  // them still compiles and filters the wrong column. The texts are moved because they are not
  // read again.
  const TFiltroDia filtro{cliIni, cliFin, std::move(rutas), std::move(vendedores), desde.valor, std::move(series),
                          std::move(almacenes)};
  FechasDia(c, lista, ConsultaDia(c, TLecturaDia::Fechas, kTipoPedido, datos.Condicion(), filtro));
}

void GetPedidosVentaDatosJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                              TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada dia, TTextoPlano series,
                              TTextoPlano almacenes, TDatos<TFiltroServidos> datos) {
  const TFiltroDia filtro{cliIni, cliFin, std::move(rutas), std::move(vendedores), dia.valor, std::move(series),
                          std::move(almacenes)};
  // DocumentosDia reads the orders and hands them to the lambda, which writes into the given
  // object. The writer gets ConsultaAux(), not the main query, and the registration asks for
  // transaccionAux. Reading dia.valor again is fine, since only the texts were moved.
  DocumentosDia<TPedidoCliente>(
      c, lista, ConsultaDia(c, TLecturaDia::Documentos, kTipoPedido, datos.Condicion(), filtro), "pedidos",
      [&](TPedidoCliente& pedido, JsonObjectWriter& objeto) { EscribirPedido(pedido, c.ConsultaAux(), objeto); },
      dia.valor);
}

// Filled by position in the field order of TTextosGuardado, the same order as kTextosPresupuesto.
// The texts end in a blank so that what is appended does not run into them.
const TTextosGuardado kTextosPedido{"No se puede importar el pedido. ", "Pedido no guardado: ", "Pedido del cliente ",
                                    "Guardado nuevo pedido del cliente ", "Pedido ya existente con número "};

// Each order line made from a quote line raises that line's ordered quantity and
// is linked with it both ways; a quote that does not exist is skipped, a line
// position the quote lacks fails the save.
void EnlazarPresupuestos(TLlamada& c, TAlbaranVenta& pedido) {
  // Needs the order's lines and their references already filled from the JSON; an order with no
  // lines, or lines with no references, writes nothing here.
  for (int i = 0; i < pedido.Lineas().GetCount(); ++i) {
    TLineaAlmacen& linea = pedido.Lineas().GetItem(i);
    for (int r = 0; r < linea.Referencias().GetCount(); ++r) {
      const TLineaAlmacen& origen = linea.Referencias().GetItem(r);
      const TDocumentoAlmacenLinea* documento = origen.Documento();
      // A reference may carry no document, or point to one that is not a quote; neither has a
      // quantity to raise here.
      if (documento == nullptr || !documento->EsPresupuesto()) continue;
      // A fresh quote is loaded for each reference, by series and number alone. Two order lines
      // taken from the same quote load it twice, so the second load comes after the first line's
      // writes.
      TPresupuesto presupuesto;
      presupuesto.GetSerie().Datos().Serie = documento->ClaveSerie();
      presupuesto.Datos().Numero = documento->ClaveNumero();
      if (presupuesto.Consultar(c.Consulta()) == 0) continue;
      // NumLin serves as a zero-based index, as in the loops above: 0 takes the quote's first
      // line, 2 its third.
      TLineaAlmacen& dePresupuesto = presupuesto.Lineas().GetItem(origen.Datos().NumLin);
      // The whole quantity of the order line goes to each quote line it refers to, without sharing
      // it out: 5 units with references to two quote lines add 5 to both.
      dePresupuesto.SumarCantPedida(c.Sentencia(), linea.Datos().Cantidad);
      dePresupuesto.InsertarReferencia(c.Sentencia(), &dePresupuesto, &linea);
      linea.InsertarReferencia(c.Sentencia(), &linea, &dePresupuesto);
    }
  }
}

// GuardarDocumentoVenta works on a TAlbaranVenta and calls back for what is particular to orders:
// rellenar maps the JSON, seguimiento links the quotes. The static_cast holds because the document
// is the TPedidoCliente created in this call.
void SavePedidoJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto) {
  GuardarDocumentoVenta(c, numero, std::make_shared<TPedidoCliente>(), *objeto,
                        {.textos = kTextosPedido,
                         .rellenar =
                             [&](TAlbaranVenta& d) {
                               JSONToPedido(*objeto, static_cast<TPedidoCliente&>(d), c.Consulta(), c.SentenciaAux(),
                                            objeto.Consumible());
                             },
                         .seguimiento = [&](TAlbaranVenta& d) { EnlazarPresupuestos(c, d); }});
}

}  // namespace

// The parameter names follow the order of the handler's arguments after the result: "fecha_desde"
// feeds desde and "docs_del_dia" feeds dia. Adding or moving an argument means changing its list
// too.
void RegistrarMetodosPedidos(TRegistroMetodos& r) {
  r.Registrar<GetFechasPedidosVentaDatosJSON>(
      "GetFechasPedidosVentaDatosJSON",
      {"cli_ini", "cli_fin", "rutas", "vendedores", "fecha_desde", "series", "almacenes", "JSONDatos"},
      {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
       .errorLog = "Error exportando fechas de pedidos de venta: "});
  r.Registrar<GetPedidosVentaDatosJSON>(
      "GetPedidosVentaDatosJSON",
      {"cli_ini", "cli_fin", "rutas", "vendedores", "docs_del_dia", "series", "almacenes", "JSONDatos"},
      {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
       .errorLog = "Error exportando pedidos de venta: "});
  r.Registrar<SavePedidoJSON>("SavePedidoJSON", {"JSONPedido"},
                              {.acceso = TAcceso::Escritura, .configAlmacen = true, .errorVar = true,
                               .errorLog = "Error guardando pedido: ",
                               .errorSinMensaje = "Error no capturado guardando pedido"});
}
