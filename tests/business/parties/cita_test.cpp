// Appointments against the demo company: the next free key, the row's forms,
// the services stored in list order and loaded back by ORDEN, and the selected
// breakdown kept by its key when the article's keys have gaps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/parties/cita.h"
#include "business/parties/cliente.h"
#include "business/parties/estado_cita.h"
#include "business/users/vendedor.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

class CitaTest : public TEmpresaTest {
 protected:
  // Article CORTE with the sizes S and M stored as breakdowns 1 and 3 (a gap at
  // 2), and article TINTE without breakdowns.
  static void Articulos() {
    Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla')");
    Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'Pequeña', 1)");
    Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'Mediana', 2)");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, FACTORCOMPRA) VALUES ('CORTE', 'Corte', 1, 1)");
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, FACTORCOMPRA) VALUES ('TINTE', 'Tinte', 1, 1)");
    Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CORTE', 'TALLA')");
    for (const auto& [numero, talla] : {std::pair{1, "S"}, std::pair{3, "M"}}) {
      Exec("INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('CORTE', " + std::to_string(numero) + ")");
      Exec("INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('CORTE', " +
           std::to_string(numero) + ", 'TALLA', '" + talla + "')");
    }
  }

  static TArticulo& Servicio(TCita& c, const std::string& articulo, const std::string& concepto, double minutos) {
    TArticulo& a = c.Servicios().Agregar(std::make_unique<TArticuloPropio>(articulo)).Articulo();
    a.Datos().Nombre = concepto;
    a.Datos().Factor = minutos;
    return a;
  }
};

TEST_F(CitaTest, NextKeyIsTheFirstGapFromOne) {
  struct Caso {
    const char* que;
    std::vector<int> claves;
    int libre;
  } casos[] = {
      {"empty", {}, 1}, {"1, 2, 3", {1, 2, 3}, 4}, {"1, 3", {1, 3}, 2}, {"2, 3", {2, 3}, 1}, {"0 first", {0, 1}, 1},
  };
  for (const Caso& caso : casos) {
    for (int k : caso.claves) Exec("INSERT INTO CITA (CITA_) VALUES (" + std::to_string(k) + ")");
    TCita c;
    EXPECT_EQ(c.NuevoCodigo(Query()).AsInt64(), caso.libre) << caso.que;
    Deshacer();
  }
}

TEST_F(CitaTest, ServicesKeepTheirOrderMinutesAndBreakdownKey) {
  Articulos();
  TCita c;
  c.Limpiar();
  c.Datos().Cita = 5;
  c.Datos().FechaIni = EncodeDate(2024, 5, 3) + 0.375;
  c.Datos().MotivoCancelacion = "Lluvia";
  c.GetVendedor().DatosUsuario().Vendedor = "01";
  Servicio(c, "TINTE", "Tinte rubio", 30.9);
  Servicio(c, "CORTE", "Corte de pelo", 15);
  Servicio(c, "TINTE", "Otro tinte", 10);
  ASSERT_EQ(c.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT VENDEDOR_, CLIENTE_, ESTADO_, ENVIADA FROM CITA WHERE CITA_ = 5"),
            (TFilas{{"01", "0", "NULL", "N"}}));
  EXPECT_EQ(Filas("SELECT ORDEN, ARTICULO_, CONCEPTO, TIEMPO_MM, DESGLOSE_ FROM ARTCITA WHERE CITA_ = 5 ORDER BY 1"),
            (TFilas{{"0", "TINTE", "Tinte rubio", "30", "NULL"},
                    {"1", "CORTE", "Corte de pelo", "15", "NULL"},
                    {"2", "TINTE", "Otro tinte", "10", "NULL"}}));

  // The size M is breakdown 3, the second of the article's: stored by its key.
  Exec("UPDATE ARTCITA SET DESGLOSE_ = 3 WHERE CITA_ = 5 AND ORDEN = 1");
  Exec("UPDATE CITA SET ENVIADA = 's' WHERE CITA_ = 5");
  TCita leida;
  leida.Datos().Cita = 5;
  ASSERT_EQ(leida.Consultar(Query()), 1);
  EXPECT_FALSE(leida.Datos().Enviada) << "only 'S' is sent";
  EXPECT_EQ(leida.Datos().MotivoCancelacion, "Lluvia");
  ASSERT_EQ(leida.Servicios().GetCount(), 3);
  const TArticulo& corte = leida.Servicios().GetItem(1).Articulo();
  EXPECT_EQ(corte.Datos().Nombre, "Corte de pelo") << "the concept replaces the article's name";
  EXPECT_DOUBLE_EQ(leida.Servicios().GetItem(0).Articulo().Datos().Factor, 30);
  ASSERT_NE(corte.GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(corte.GetDesgloses().GetCodigoSeleccionado(), 3);

  // A key no breakdown has selects none, and the load still succeeds.
  Exec("UPDATE ARTCITA SET DESGLOSE_ = 2 WHERE CITA_ = 5 AND ORDEN = 1");
  TCita hueco;
  hueco.Datos().Cita = 5;
  ASSERT_EQ(hueco.Consultar(Query()), 1);
  EXPECT_EQ(hueco.Servicios().GetItem(1).Articulo().GetDesgloses().GetSeleccionado(), nullptr);

  // Written back, the selected breakdown keeps its key; an empty list removes every service.
  EXPECT_EQ(leida.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT DESGLOSE_, MOTIVO_CANCELACION FROM ARTCITA JOIN CITA USING (CITA_) WHERE ORDEN = 1"),
            (TFilas{{"3", "Lluvia"}}));
  leida.LimpiarServicios();
  EXPECT_EQ(leida.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM ARTCITA WHERE CITA_ = 5"), (TFilas{{"0"}}));
  EXPECT_EQ(leida.ActualizarEnviada(Sql(), true), 1);
  EXPECT_FALSE(leida.Datos().Enviada);
  EXPECT_EQ(leida.Eliminar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CITA WHERE CITA_ = 5"), (TFilas{{"0"}}));
}

}  // namespace
