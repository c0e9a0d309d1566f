#include "business/documents/pedido_compra.h"

#include "business/parties/proveedor.h"
#include "platform/rtl/text_helpers.h"

namespace {

using P = TPedidoCompra;
using T = TTipoColumna;

bool EnServicio(std::int32_t servido) { return servido == 1 || servido == 2; }

}  // namespace

const TRegistroDocumento<TPedidoCompra>& TPedidoCompra::Declaracion() {
  static const auto d =
      TRegistroDocumento<P>({.nombre = "Pedido Compra", .codigoEntidad = "PEDC"}, "ENTRADAALMACEN")
          .Incluir(TAlbaranCompra::Declaracion())
          .Incluir(TCompraPosibleProveedor::Columnas())
          .Propia("FECHAPREVRECEPCION", T::FechaHora, [](P& p, const TValorCampo& v) { p.FFechaPrevRecepcion = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaPrevRecepcion; })
          .Propia("FECHAREALRECEPCION", T::FechaHora,
                  [](P& p, const TValorCampo& v) { p.FFechaRealRecepcion = DobleDeValor(v); },
                  [](const P& p) -> TValorCampo { return p.FFechaRealRecepcion; })
          .SoloLectura()
          // An update of an order in service writes 1; an insert the state held.
          .Propia("ESTADOPEDIDO", T::Entero,
                  [](P& p, const TValorCampo& v) { p.FEstadoPedido = static_cast<std::int16_t>(EnteroDeValor(v)); },
                  [](const P& p) -> TValorCampo {
                    return std::int64_t{EnServicio(p.Datos().Servido) ? 1 : p.FEstadoPedido};
                  })
          .AlInsertar([](const P& p) -> TValorCampo { return std::int64_t{p.FEstadoPedido}; });
  return d;
}

TPedidoCompra::TPedidoCompra() {
  Datos().SetTipoAlmacen(kTipoPedido);
  SetClassName("TPedidoCompra");
  SetNombre("Pedido Compra");
  SetCodigoEntidad("PEDC");
}

TPedidoCompra::~TPedidoCompra() = default;

void TPedidoCompra::PrepararEscritura() {
  TAlbaranCompra::PrepararEscritura();
  Datos().Servido = CalcularServido();
}

void TPedidoCompra::LeerCabeceraPropia(TIBCustomStatement& fila, TIBQuery& aux) {
  TCompraPosibleProveedor::LeerCabeceraPropia(fila, aux);
  CargarAnticipos(aux);
}

void TPedidoCompra::GuardarSatelites(TIBSQL& sql) {
  TAlbaranCompra::GuardarSatelites(sql);
  const std::int32_t servido = Datos().Servido;
  std::vector<TValorCabecera> valores{{"SERVIDO", std::int64_t{servido}}};
  if (EnServicio(servido))
    valores.push_back({"FECHAREALRECEPCION", declaracion_detail::DobleAValor(FFechaRealRecepcion, TTipoColumna::FechaHora),
                       TTipoColumna::FechaHora});
  ActualizarCabecera(sql, valores);
  if (!GetNuevo() && servido == 1) FEstadoPedido = 1;
}

double TPedidoCompra::GetImportePendiente(TIBQuery& query) {
  const TDatosEntradaAlmacen& d = Datos();
  if (d.Servido == 0) return d.ImporteTotal;
  if (d.Servido == 1) return 0;
  query.Close();
  query.SQL().SetText(
      "SELECT L.CANTIDAD, L.CANT_SERVIDA, L.IMPORTETOTAL, L.IMPORTEIVA, L.IMPORTERECARGO FROM LINEAENTRADA L\n"
      "WHERE L.TIPO_=:TIPO_ AND L.SERIE_=:SERIE_ AND L.NUMERO_=:NUMERO_");
  query.ParamByName("TIPO_").SetAsInteger(d.Tipo);
  query.ParamByName("SERIE_").SetAsInteger(GetSerie().Datos().Serie);
  query.ParamByName("NUMERO_").SetAsInteger(d.Numero);
  query.Open();
  double pendiente = 0;
  for (; !query.Eof(); query.Next()) {
    const double cantidad = query.FieldByName("CANTIDAD").AsDouble();
    const double porRecibir = cantidad - query.FieldByName("CANT_SERVIDA").AsDouble();
    if (porRecibir <= 0 || cantidad == 0) continue;
    pendiente += porRecibir *
                 (query.FieldByName("IMPORTETOTAL").AsDouble() + query.FieldByName("IMPORTEIVA").AsDouble() +
                  query.FieldByName("IMPORTERECARGO").AsDouble()) /
                 cantidad;
  }
  return pendiente;
}
