// The company database of the delivery-note tests: the warehouse-line fixture
// (articles CAMISA with fixed breakdowns, CALCETIN with a free lot, SIMPLE without
// properties) plus customer 900 with contacts 1 and 2, series 90 (delivery notes
// from counter 5, start number 3; orders from 1), stock rows of the articles in
// warehouse 01 and a pack PK1 of SIMPLE (1) and CALCETIN (3).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/documents/albaran_venta.h"
#include "business/parties/cliente.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "tests/business/lines/lineas_almacen_bd_test.h"

namespace albaran_venta_test {

using namespace lineas_almacen_test;

constexpr std::int32_t kSerie = 90;
constexpr std::int32_t kCliente = 900;

// The message `f` raises, "<ninguno>" when it raises nothing.
inline std::string Mensaje(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<ninguno>";
}

class TAlbaranVentaBD : public TLineasAlmacenBD {
 protected:
  void SetUp() override {
    TLineasAlmacenBD::SetUp();
    for (const char* sql : {
             "UPDATE OR INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('01', 'Central') MATCHING (ALMACEN_)",
             "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NIF, DIRECCION, POBLACION, CPOSTAL, CEE) "
             "VALUES (900, 'Cliente Actual', 'B900', 'Calle Nueva 1', 'Villa', '28001', 'N')",
             "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (900, 1, 'Ana')",
             "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (900, 2, 'Luis')",
             "INSERT INTO SERIE (SERIE_, DESCRIPCION, SIGALBARANVENTA, INIALBARANVENTA, SIGPEDIDOVENTA) "
             "VALUES (90, 'Pruebas', 5, 3, 1)",
             "UPDATE ARTICULO SET AFECTA_STOCK = 'S', FACTOR = 1 WHERE ARTICULO_ IN ('CAMISA', 'CALCETIN', 'SIMPLE')",
             "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('SIMPLE', '01', 100)",
             "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAMISA', '01', 100)",
             "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CALCETIN', '01', 100)",
             "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('01', 1, 'CAMISA', 50)",
         })
      Exec(sql);
  }

  // A new document of kind D (a note, order or quote) of customer 900 in series
  // 90 and warehouse 01, number `numero`.
  template <class D>
  static std::unique_ptr<D> Nuevo(std::int32_t numero = 0) {
    auto a = std::make_unique<D>();
    a->GetSerie().Datos().Serie = kSerie;
    a->Datos().Numero = numero;
    a->NumeroCliente() = kCliente;
    a->GetAlmacen().Datos().Almacen = "01";
    a->GetFormaPago().Datos().FormaPago = 0;
    a->Datos().NomCli = "Cliente Impreso";
    return a;
  }
  // A new note (or a note's record of another kind, `tipo`).
  static std::unique_ptr<TAlbaranVenta> Nota(std::int32_t numero = 0, std::int32_t tipo = TDocumento::kTipoAlbaran) {
    auto a = Nuevo<TAlbaranVenta>(numero);
    a->Datos().SetTipoAlmacen(tipo);
    return a;
  }
  // The document of kind D stored as number `numero` of series 90, loaded anew.
  template <class D>
  static std::unique_ptr<D> Cargado(std::int32_t numero) {
    auto a = std::make_unique<D>();
    a->GetSerie().Datos().Serie = kSerie;
    a->Datos().Numero = numero;
    a->Consultar(Query());
    return a;
  }
  // Appends a line of `articulo` with quantity `cantidad` and price 10.
  static TLineaAlmacen& Linea(TAlbaranVenta& a, const std::string& articulo, double cantidad = 2) {
    auto l = LineaDe(a, a.Lineas().GetCount(), articulo);
    l->Datos().Cantidad = cantidad;
    return a.Lineas().Agregar(std::move(l));
  }
  // The note stored as (tipo, 90, numero), loaded anew.
  static std::unique_ptr<TAlbaranVenta> Cargada(std::int32_t numero, std::int32_t tipo = TDocumento::kTipoAlbaran,
                                               int* filas = nullptr) {
    auto a = std::make_unique<TAlbaranVenta>();
    a->Datos().SetTipoAlmacen(tipo);
    a->GetSerie().Datos().Serie = kSerie;
    a->Datos().Numero = numero;
    const int n = a->Consultar(Query());
    if (filas != nullptr) *filas = n;
    return a;
  }
  static double Stock(const std::string& articulo) {
    return std::stod(Valor("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_ = '01' AND ARTICULO_ = '" + articulo + "'"));
  }
};

}  // namespace albaran_venta_test
