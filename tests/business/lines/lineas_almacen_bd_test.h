// The company database of the warehouse-line tests: two properties with fixed
// values (COLOR, TALLA) and one of free values (LOTE); article CAMISA with colour
// and size and its breakdowns 1 (ROJO, S) and 2 (AZUL, M); article CALCETIN with
// a free lot and no breakdown stored; article SIMPLE without properties. The
// business clock is pinned (kAhora).
#pragma once

#include <memory>
#include <string>

#include "platform/rtl/clock.h"
#include "tests/business/empresa_test.h"
#include "tests/business/lines/lineas_almacen_test.h"
#include "tests/support/manual_clock.h"

namespace lineas_almacen_test {

inline const TDateTime kAhora = EncodeDateTime({2026, 3, 14, 10, 20, 30, 0});

class TLineasAlmacenBD : public TEmpresaTest {
 protected:
  void SetUp() override {
    TEmpresaTest::SetUp();
    for (const char* sql : {
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('COLOR', 'Color', 'Color de la prenda')",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION) VALUES ('TALLA', 'Talla', 'Talla de la prenda')",
             "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESVARIABLES) VALUES ('LOTE', 'Lote', 'Lote', 1)",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('COLOR', 'ROJO', 'Rojo')",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('COLOR', 'AZUL', 'Azul')",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('TALLA', 'S', 'Pequeña')",
             "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION) VALUES ('TALLA', 'M', 'Mediana')",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('CAMISA', 'Camisa', 'UD')",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('CALCETIN', 'Calcetín', 'UD')",
             "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('SIMPLE', 'Simple', 'UD')",
             "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'COLOR')",
             "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'TALLA')",
             "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CALCETIN', 'LOTE')",
             "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 1)",
             "INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CAMISA', 2)",
             "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'COLOR', 'ROJO')",
             "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 1, 'TALLA', 'S')",
             "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 2, 'COLOR', 'AZUL')",
             "INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CAMISA', 2, 'TALLA', 'M')",
         })
      Exec(sql);
  }

  // The first column of the first row of `select` ("NULL" for NULL, "<none>" without a row).
  static std::string Valor(const std::string& select) {
    const TFilas f = Filas(select);
    return f.empty() ? "<none>" : f.front().front();
  }
  static int Contar(const std::string& select) { return std::stoi(Valor("SELECT COUNT(*) " + select)); }

  // For the tests of two connections: drops what SetUp wrote, so that the test
  // commits only its own rows; BorrarConfirmado removes what it committed.
  static void SinFixture() { Deshacer(); }
  static void Confirmar() {
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
  }
  static void BorrarConfirmado() {
    for (const char* tabla : {"VAL_PROP_LIN_SAL", "VAL_PROP_LIN_ENT", "FACE_AMP_LIN_FAC", "INTST_DECLARACION",
                              "REFERENCIASSALIDA", "REFERENCIASENTRADA", "LINEASALIDA", "LINEAENTRADA", "DESG_PROP_VAL",
                              "DESGLOSE", "ART_PROP", "ARTICULO", "VALOR_PROP", "PROPIEDAD"})
      Exec(std::string("DELETE FROM ") + tabla);
    Confirmar();
  }

  TManualClock reloj_{kAhora};
  TAmbitoReloj ambitoReloj_{reloj_};
};

// A line of `documento` numbered `numLin`, of article `articulo` (codes and VAT
// types of Articulo()), with quantity 2 and price 10.
template <class Documento>
std::unique_ptr<TLineaAlmacen> LineaDe(Documento& documento, std::int32_t numLin,
                                       const std::string& articulo = "SIMPLE") {
  auto l = std::make_unique<TLineaAlmacen>();
  if constexpr (std::is_base_of_v<TSalidaAlmacen, Documento>)
    l->SetSalidaAlmacen(&documento);
  else
    l->SetEntradaAlmacen(&documento);
  Articulo(l->GetArticulo(), articulo);
  l->GetAlmacen().Datos().Almacen = "01";
  l->Datos().NumLin = numLin;
  l->Datos().Concepto = "Línea " + std::to_string(numLin);
  l->Datos().Cantidad = 2;
  l->Datos().Precio = 10;
  return l;
}

// The CAMISA breakdown of `color` and `talla` selected on the line's article.
inline TDesglose& DesgloseCamisa(TLineaAlmacen& l, std::int32_t numero, const std::string& color,
                                 const std::string& talla) {
  return Desglose(l.GetArticulo(), numero, {{"COLOR", color, color}, {"TALLA", talla, talla}});
}

}  // namespace lineas_almacen_test
