// Kinds of the tests alone, declared on the stock-document bases as the sales and
// purchase documents declare theirs: the base's columns in SALIDAALMACEN or
// ENTRADAALMACEN, its lines, no numbering and no step of their own.
#pragma once

#include <cstdint>

#include "business/documents/documento_declarado.h"
#include "business/documents/entrada_almacen.h"
#include "business/documents/salida_almacen.h"

class TSalidaPrueba : public TDocumentoDeclarado<TSalidaPrueba, TDatosSalidaAlmacen, TSalidaAlmacen> {
 public:
  explicit TSalidaPrueba(std::int32_t tipo = kTipoAlbaran) { Datos().SetTipoAlmacen(tipo); }
  static const TRegistroDocumento<TSalidaPrueba>& Declaracion() {
    static const auto d =
        TRegistroDocumento<TSalidaPrueba>({.nombre = "Salida de prueba"}, "SALIDAALMACEN").Incluir(TSalidaAlmacen::Columnas());
    return d;
  }
};

class TEntradaPrueba : public TDocumentoDeclarado<TEntradaPrueba, TDatosEntradaAlmacen, TEntradaAlmacen> {
 public:
  explicit TEntradaPrueba(std::int32_t tipo = kTipoAlbaran) { Datos().SetTipoAlmacen(tipo); }
  static const TRegistroDocumento<TEntradaPrueba>& Declaracion() {
    static const auto d = TRegistroDocumento<TEntradaPrueba>({.nombre = "Entrada de prueba"}, "ENTRADAALMACEN")
                              .Incluir(TEntradaAlmacen::Columnas());
    return d;
  }
};
