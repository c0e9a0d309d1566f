#include "business/catalogue/almacen.h"
#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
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
