#include "business/catalogue/almacen.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/pedido_compra.h"
#include "business/documents/presupuesto.h"
#include "business/documents/propuesta_compra.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/users/vendedor.h"

TSalidaAlmacen::TSalidaAlmacen() : FAlmacen(std::make_unique<TAlmacen>()), FVendedor(std::make_unique<TVendedor>()) {
  SetClassName("TSalidaAlmacen");
}

TSalidaAlmacen::~TSalidaAlmacen() = default;

TEntradaAlmacen::TEntradaAlmacen()
    : FProveedor(std::make_unique<TProveedor>()),
      FAlmacen(std::make_unique<TAlmacen>()),
      FVendedor(std::make_unique<TVendedor>()) {
  SetClassName("TEntradaAlmacen");
}

TEntradaAlmacen::~TEntradaAlmacen() = default;

std::unique_ptr<TDocumentoAlmacenLinea> NuevoDocumentoAlmacen(TLado lado, std::int32_t tipo, std::int32_t serie,
                                                              std::int32_t numero) {
  std::unique_ptr<TDocumento> documento;
  const bool venta = lado == TLado::Venta;
  switch (tipo) {
    case TDocumento::kTipoPresupuesto:
      documento = venta ? std::unique_ptr<TDocumento>(std::make_unique<TPresupuesto>())
                        : std::make_unique<TPropuestaCompra>();
      break;
    case TDocumento::kTipoPedido:
      documento = venta ? std::unique_ptr<TDocumento>(std::make_unique<TPedidoCliente>())
                        : std::make_unique<TPedidoCompra>();
      break;
    case TDocumento::kTipoAlbaran:
      documento = venta ? std::unique_ptr<TDocumento>(std::make_unique<TAlbaranVenta>())
                        : std::make_unique<TAlbaranCompra>();
      break;
    default: return nullptr;
  }
  documento->GetSerie().Datos().Serie = serie;
  documento->Datos().Numero = numero;
  return documento;
}
