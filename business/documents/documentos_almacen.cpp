#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"

TSalidaAlmacen::TSalidaAlmacen() { SetClassName("TSalidaAlmacen"); }

TSalidaAlmacen::~TSalidaAlmacen() = default;

TEntradaAlmacen::TEntradaAlmacen() : FProveedor(std::make_unique<TProveedor>()) { SetClassName("TEntradaAlmacen"); }

TEntradaAlmacen::~TEntradaAlmacen() = default;
