// The shop's repair-order states against the demo company: PTE (255 on white), REP
// (white on black) and FIN (a colour with its highest byte set).
#include "business/production/estado_orden_rep.h"

#include <gtest/gtest.h>

#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

using EstadoOrdenRepTest = TProduccionBD;

TEST_F(EstadoOrdenRepTest, ColoursOfABuiltAClearedAndALoadedState) {
  TEstadoOrdenRep estado;
  EXPECT_EQ(estado.Datos().Color, 0);
  EXPECT_EQ(estado.Datos().ColorFuente, 16777215);
  // One object is loaded three times, so each load must overwrite the last: FIN has to empty the
  // remark left by REP. Its colour is 0xFF0000FF, which as a signed 32-bit number is -16776961, so
  // colours may be negative.
  for (const auto& [codigo, color, fuente, observaciones] :
       {std::tuple{"PTE", 255, 16777215, ""}, std::tuple{"REP", 16777215, 0, "Esperando piezas"},
        std::tuple{"FIN", -16776961, 255, ""}}) {
    estado.SetEstado(codigo);
    ASSERT_EQ(estado.Consultar(Query()), 1) << codigo;
    EXPECT_EQ(estado.Datos().Color, color) << codigo;
    EXPECT_EQ(estado.Datos().ColorFuente, fuente) << codigo;
    EXPECT_EQ(estado.Datos().Observaciones, observaciones) << codigo;
    EXPECT_TRUE(estado.GetCargado());
  }
  // FIN was the last state loaded, so its description is the one left.
  EXPECT_EQ(estado.GetDescripcion(), "Terminada");
  estado.Limpiar();
  EXPECT_EQ(estado.Datos().Estado, "");
  EXPECT_EQ(estado.Datos().Color, 0);
  // Clearing restores the colours of a new object, black with a white font, instead of setting
  // both to 0, which would make the text unreadable.
  EXPECT_EQ(estado.Datos().ColorFuente, 16777215);
  EXPECT_TRUE(estado.GetNuevo());
  EXPECT_FALSE(estado.GetCargado());
}

TEST_F(EstadoOrdenRepTest, InsertUpdateAndDeleteByTheBoundCode) {
  // In SQL the doubled quote stands for one, so the code is X'1. Pasted into a statement it would
  // end the literal early; it only works as a bound parameter.
  const char* fila = "SELECT DESCRIPCION, COLOR, COLOR_FUENTE, OBSERVACIONES FROM ORDEN_REPARACION_ESTADO WHERE "
                     "ESTADO_ = 'X''1'";
  TEstadoOrdenRep estado;
  // The order is code, description, colour, remarks and font colour; the query above lists the
  // font before the remarks.
  estado.Datos() = {"X'1", "Presupuestado", 65280, "Llamar al cliente", -1};
  EXPECT_EQ(estado.Insertar(Sql()), 1);
  EXPECT_FALSE(estado.GetNuevo() || estado.GetModificado() || estado.GetCargado());
  EXPECT_EQ(Filas(fila), (TFilas{{"Presupuestado", "65280", "-1", "Llamar al cliente"}}));
  EXPECT_THROW(estado.Insertar(Sql()), EIBError) << "a taken code reaches the caller";

  estado.Datos().Color = 0;
  estado.Datos().Observaciones = "";
  EXPECT_EQ(estado.Modificar(Sql()), 1);
  // An update marks the object as loaded, whereas the insert left all three flags off.
  EXPECT_TRUE(estado.GetCargado());
  // Colour 0 and the empty remark are real values and must replace the earlier ones.
  EXPECT_EQ(Filas(fila), (TFilas{{"Presupuestado", "0", "-1", ""}}));

  TEstadoOrdenRep copia;
  copia.SetEstado("X'1");
  ASSERT_EQ(copia.Consultar(Query()), 1);
  EXPECT_EQ(copia.Datos().Descripcion, "Presupuestado");
  EXPECT_EQ(copia.Datos().ColorFuente, -1);

  EXPECT_EQ(estado.Eliminar(Sql()), 1);
  EXPECT_FALSE(estado.GetNuevo() || estado.GetModificado() || estado.GetCargado());
  EXPECT_EQ(Filas(fila), TFilas{});
  // The three demo states remain, so the delete touched only its own code.
  EXPECT_EQ(Contar("FROM ORDEN_REPARACION_ESTADO"), 3);
}

TEST_F(EstadoOrdenRepTest, ReadingNeedsAllFiveColumns) {
  TEstadoOrdenRep estado;
  // COLOR_FUENTE is left out: a missing column raises an error instead of keeping the old value.
  Abrir("SELECT ESTADO_, DESCRIPCION, COLOR, OBSERVACIONES FROM ORDEN_REPARACION_ESTADO WHERE ESTADO_ = 'PTE'");
  EXPECT_THROW(estado.LeerDeDataSet(Query()), EIBError);
  Query().Close();
}

}  // namespace
