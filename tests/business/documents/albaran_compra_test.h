// The purchase delivery note's tests: the warehouse-line company (CAMISA with
// its breakdowns 1 and 2, CALCETIN, SIMPLE), the demo's supplier P001
// (domestic), P002 (inside the EU) and series 1, and notes built on them.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/core/ficheros.h"
#include "business/documents/albaran_compra.h"
#include "business/parties/proveedor.h"
#include "tests/business/lines/lineas_almacen_bd_test.h"

namespace albaran_compra_test {

using namespace lineas_almacen_test;

class TAlbaranCompraBD : public TLineasAlmacenBD {
 protected:
  // The warehouses of the notes, committed for the suite.
  static void SetUpTestSuite() {
    TLineasAlmacenBD::SetUpTestSuite();
    for (const char* almacen : {"01", "02", "03"})
      db_->Exec(std::string("UPDATE OR INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('") + almacen + "', 'Almacén " +
                almacen + "') MATCHING (ALMACEN_)");
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
  }
  // A note of series 1 and `numero` from `proveedor` into warehouse 01.
  template <class Documento = TAlbaranCompra>
  static std::unique_ptr<Documento> Nota(std::int32_t numero, const std::string& proveedor = "P001") {
    auto n = std::make_unique<Documento>();
    n->GetSerie().Datos().Serie = 1;
    n->Datos().Numero = numero;
    n->GetProveedor().Datos().Proveedor = proveedor;
    n->GetAlmacen().Datos().Almacen = "01";
    return n;
  }
  // A line of `articulo` appended to `n`: `cantidad` units at `precio`.
  static TLineaAlmacen& Agregar(TAlbaranCompra& n, const std::string& articulo = "SIMPLE", double cantidad = 2,
                                double precio = 10) {
    auto l = LineaDe(n, n.Lineas().GetCount(), articulo);
    l->Datos().Cantidad = cantidad;
    l->Datos().Precio = precio;
    return n.Lineas().Agregar(std::move(l));
  }
  // A note stored with `lineas` lines of SIMPLE.
  static std::unique_ptr<TAlbaranCompra> Guardada(std::int32_t numero, int lineas = 1) {
    auto n = Nota(numero);
    for (int i = 0; i < lineas; ++i) Agregar(*n).Datos().Concepto = "L" + std::to_string(i);
    n->Guardar(Sql());
    return n;
  }
  // A note stored from P002 (inside the EU) with a CAMISA line in breakdown 1 (two
  // property values and an intrastat row) and an attachment.
  static std::unique_ptr<TAlbaranCompra> ConSatelites(std::int32_t numero) {
    auto n = Nota(numero, "P002");
    n->GetProveedor().Datos().Cee = 'S';
    TLineaAlmacen& l = Agregar(*n, "CAMISA");
    DesgloseCamisa(l, 1, "ROJO", "S");
    l.GetArticulo().Datos().IntstCn8 = 6109;
    auto fichero = std::make_unique<TFicheroAdjunto>();
    fichero->SetDescripcion("a.pdf");
    n->GetFicheros()->Agregar(std::move(fichero));
    n->Guardar(Sql());
    return n;
  }
  // The columns `columnas` of note (tipo, serie, numero).
  static TFilas Cabecera(const std::string& columnas, std::int32_t numero, std::int32_t serie = 1,
                         std::int32_t tipo = 10) {
    return Filas("SELECT " + columnas + " FROM ENTRADAALMACEN WHERE TIPO_=" + std::to_string(tipo) +
                 " AND SERIE_=" + std::to_string(serie) + " AND NUMEROENTRADA_=" + std::to_string(numero));
  }
  static std::string DeNota(std::int32_t numero, std::int32_t serie = 1) {
    return " WHERE TIPO_=10 AND SERIE_=" + std::to_string(serie) + " AND NUMERO_=" + std::to_string(numero);
  }
  // The rows of a line: its own, then its property values (PROPIEDAD_, VALOR_, DESGLOSE_).
  static void LineaGuardada(std::int32_t numero, int numLin, const std::string& articulo, const std::string& almacen,
                     double cantidad, double servida, int servido,
                     const std::vector<std::tuple<std::string, std::string, int>>& valores = {}) {
    const std::string clave = "10, 1, " + std::to_string(numero) + ", " + std::to_string(numLin);
    Exec("INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, ALMACEN_, CONCEPTO, "
                           "CANTIDAD, CANT_SERVIDA, SERVIDO, PRECIO, IVA_, IVA) VALUES (" + clave + ", '" + articulo +
                           "', '" + almacen + "', 'C" + std::to_string(numLin) + "', " + std::to_string(cantidad) +
                           ", " + std::to_string(servida) + ", " + std::to_string(servido) + ", 10, 21, 21)");
    for (const auto& [propiedad, valor, desglose] : valores)
      Exec("INSERT INTO VAL_PROP_LIN_ENT (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, "
                             "ARTICULO_, VALOR_, VALOR_LIN) VALUES (" + clave + ", '" + propiedad + "', " +
                             std::to_string(desglose) + ", '" + articulo + "', '" + valor + "', '" + valor + "')");
  }
  static double Stock(const std::string& articulo, const std::string& almacen = "01") {
    return std::stod(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_='" + articulo + "' AND ALMACEN_='" +
                           almacen + "'"));
  }
};

}  // namespace albaran_compra_test
