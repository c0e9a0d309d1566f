// The company database of the stock count and transfer tests, and the documents
// they build. Warehouses 01 and 02 (shops) and D1 (a device's); properties COLOR
// and TALLA (fixed values), MANGA (fixed) and LOTE (typed freely); articles:
//   SIMPLE     no properties, moves stock
//   NOSTOCK    does not move stock
//   CAJA12     sales factor 12
//   CAMISA     COLOR and TALLA, breakdowns 1 (ROJO, S) and 2 (AZUL, M)
//   CHAQUETA   COLOR, TALLA and MANGA, breakdown 1 (ROJO, S, C)
//   TELA       LOTE, stock formula "p1 * 2"
//   PACK1      a pack of COMP2 (2 per pack) and COMP5 (5 per pack)
// Series 1 (the demo's) numbers the documents; seller 01 (the demo's) takes them.
// The business clock is pinned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/desglose.h"
#include "business/documents/parte_transferencia.h"
#include "business/users/vendedor.h"
#include "platform/rtl/clock.h"
#include "tests/business/empresa_test.h"
#include "tests/business/lines/lineas_almacen_test.h"
#include "tests/support/manual_clock.h"

namespace partes_almacen_test {

inline const TDateTime kAhora = EncodeDateTime({2026, 4, 20, 11, 15, 30, 250});

// The fixture rows, in order.
inline const std::vector<std::string>& FilasFixture() {
  static const std::vector<std::string> filas = {
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR) VALUES ('01', 'Tienda centro', 'N')",
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR) VALUES ('02', 'Tienda norte', 'N')",
      "INSERT INTO ALMACEN (ALMACEN_, NOMBRE, TAVENOR, IDDISPOSITIVO) VALUES ('D1', 'Furgoneta', 'S', 'TAB-9')",
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('COLOR', 'Color', 'Color de la prenda')",
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('TALLA', 'Talla', 'Talla de la prenda')",
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('MANGA', 'Manga', 'Largo de manga')",
      "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESVARIABLES) VALUES ('LOTE', 'Lote', 'Metros', 1)",
      "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('COLOR', 'ROJO', 'Rojo')",
      "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('COLOR', 'AZUL', 'Azul')",
      "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('TALLA', 'S', 'Pequeña')",
      "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('TALLA', 'M', 'Mediana')",
      "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('MANGA', 'C', 'Corta')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, AFECTA_STOCK) VALUES ('SIMPLE', 'Simple', 'UD', 'S')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, AFECTA_STOCK) VALUES ('NOSTOCK', 'Servicio', 'UD', 'N')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, FACTOR) VALUES ('CAJA12', 'Caja de doce', 'UD', 12)",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('CAMISA', 'Camisa', 'UD')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('CHAQUETA', 'Chaqueta', 'UD')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, FORMULASTOCK) VALUES ('TELA', 'Tela', 'UD', 'p1 * 2')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('PACK1', 'Pack de dos', 'UD')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('COMP2', 'Componente dos', 'UD')",
      "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('COMP5', 'Componente cinco', 'UD')",
      "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PACK1', 'Pack de dos')",
      "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PACK1', 'COMP2', 2)",
      "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PACK1', 'COMP5', 5)",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'COLOR')",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'TALLA')",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CHAQUETA', 'COLOR')",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CHAQUETA', 'TALLA')",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CHAQUETA', 'MANGA')",
      "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('TELA', 'LOTE')",
      "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 1)",
      "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 2)",
      "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CHAQUETA', 1)",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'COLOR', 'ROJO')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'TALLA', 'S')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 2, 'COLOR', 'AZUL')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 2, 'TALLA', 'M')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CHAQUETA', 1, 'COLOR', 'ROJO')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CHAQUETA', 1, 'TALLA', 'S')",
      "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CHAQUETA', 1, 'MANGA', 'C')",
  };
  return filas;
}

using lineas_almacen_test::Desglose;
using lineas_almacen_test::TValor;

// What a client sends for a line: the article's codes (and its stock flag,
// factor and formula as stored), the quantities, price 2.5 and cost 1.5.
struct TLineaCliente {
  TLineaCliente(std::string articulo, double inicial = 0, double cantidad = 0, std::vector<TValor> valores = {},
                std::int32_t desglose = 0, bool afectaStock = true, double factor = 1, std::string formula = {})
      : articulo(std::move(articulo)), inicial(inicial), cantidad(cantidad), valores(std::move(valores)),
        desglose(desglose), afectaStock(afectaStock), factor(factor), formula(std::move(formula)) {}

  std::string articulo;
  double inicial = 0;   // the stock before the count (counts)
  double cantidad = 0;  // counted or moved
  std::vector<TValor> valores;  // the breakdown; none when empty
  std::int32_t desglose = 0;
  bool afectaStock = true;
  double factor = 1;
  std::string formula;
};

// Appends the line to `parte`, its warehouses by code (origin, destination).
inline TLineaTransferencia& AgregarLinea(TParteInventario& parte, const TLineaCliente& c,
                                         const std::string& origen = "", const std::string& destino = "") {
  TLineaTransferencia& l = parte.Lineas().Agregar(std::make_unique<TLineaTransferencia>());
  parte.EnlazarLinea(l);
  TArticulo& a = l.GetArticulo();
  a.Datos().Articulo = c.articulo;
  a.Datos().Nombre = c.articulo;
  a.Datos().AfectaStock = c.afectaStock;
  a.Datos().Factor = c.factor;
  a.Datos().FormulaStock = c.formula;
  a.GetMagnitud()->Datos().Magnitud = "UD";
  l.Datos().Concepto = "Línea de " + c.articulo;
  l.Datos().StockInicial = c.inicial;
  l.Datos().Cantidad = c.cantidad;
  l.Datos().Precio = 2.5;
  l.Datos().Coste = 1.5;
  if (!c.valores.empty()) Desglose(a, c.desglose, c.valores);
  l.GetAlmacenOrigen().Datos().Almacen = origen.empty() ? parte.GetAlmacen().Datos().Almacen : origen;
  const TParteTransferencia* t = dynamic_cast<const TParteTransferencia*>(&parte);
  l.GetAlmacenDestino().Datos().Almacen =
      !destino.empty() ? destino : t != nullptr ? t->GetAlmacenDestino().Datos().Almacen : l.GetAlmacenOrigen().Datos().Almacen;
  return l;
}

// A document of kind P in series 1 with number `numero` (0: the series gives it),
// warehouse 01 (and 02 as a transfer's destination), seller 01.
template <class P>
std::unique_ptr<P> Parte(std::int32_t numero = 0, std::int32_t serie = 1) {
  auto p = std::make_unique<P>();
  p->GetSerie().Datos().Serie = serie;
  p->Datos().Numero = numero;
  p->GetAlmacen().Datos().Almacen = "01";
  if constexpr (std::is_same_v<P, TParteTransferencia>) p->GetAlmacenDestino().Datos().Almacen = "02";
  p->GetVendedor().DatosUsuario().Vendedor = "01";
  p->Datos().Referencia = "REF-" + std::to_string(numero);
  return p;
}

class TPartesAlmacenBD : public TEmpresaTest {
 protected:
  void SetUp() override {
    TEmpresaTest::SetUp();
    for (const std::string& sql : FilasFixture()) Exec(sql);
  }

  static std::string Valor(const std::string& select) {
    const TFilas f = Filas(select);
    return f.empty() ? "<none>" : f.front().front();
  }
  static int Contar(const std::string& select) { return std::stoi(Valor("SELECT COUNT(*) " + select)); }

  // The stored stock of the articles, "A" rows of ARTALMACEN (breakdown 0) and "D"
  // rows of DESG_ALMACEN, each as article/warehouse/breakdown/stock.
  static TFilas StockGuardado() {
    return Filas(
        "SELECT ARTICULO_, ALMACEN_, 0 AS DESGLOSE_, STOCK FROM ARTALMACEN UNION ALL "
        "SELECT ARTICULO_, ALMACEN_, DESGLOSE_, STOCK FROM DESG_ALMACEN ORDER BY 1, 3, 2");
  }

  TManualClock reloj_{kAhora};
  TAmbitoReloj ambitoReloj_{reloj_};
};

}  // namespace partes_almacen_test
