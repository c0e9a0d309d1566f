// Machines and other cost items against the demo company: ELEVADOR (unit HR) and
// COMPRESOR (no unit, empty remarks), GRUA (unit UD) and RESIDUOS (no unit).
#include "business/production/item_proceso.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "business/production/item_maquinaria.h"
#include "business/production/item_proceso_varios.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

using ItemProcesoTest = TProduccionBD;

// One row describes a kind of item together with the table behind it, so each test runs unchanged
// on both classes through `TItemProceso`. `tipo` is more than an expected value: the tests read 1
// as the kind that has a remarks column.
struct TTipoItem {
  const char* tabla;
  const char* clave;
  std::int16_t tipo;
  std::function<std::unique_ptr<TItemProceso>()> nuevo;
  const char* conUnidad;  // a demo row with a unit
  const char* sinUnidad;  // one with a NULL MAGNITUD_
};

const TTipoItem kTipos[] = {
    {"MAQUINA", "MAQUINA_", 1, [] { return std::make_unique<TItemMaquinaria>(); }, "ELEVADOR", "COMPRESOR"},
    {"ITEMPROCESOVARIOS", "ITEMPROCESOVARIOS_", 2, [] { return std::make_unique<TItemProcesoVarios>(); }, "GRUA",
     "RESIDUOS"},
};

// The item and its unit as one line of text.
std::string Texto(const TItemProceso& i) {
  // The costs pass through `std::to_string`, which writes six decimals, so 12.5 appears as
  // 12.500000. The key is part of the text, and a comparison needs the same key set on the item.
  const TDatosItemProceso& d = i.DatosItem();
  return d.Clave + "|" + d.Descripcion + "|" + std::to_string(d.Coste) + "|" + std::to_string(d.Tarifa) + "|" +
         i.GetMagnitud().Datos().Magnitud + "|" + i.GetMagnitud().Datos().Descripcion;
}

TEST_F(ItemProcesoTest, ReadingTakesTheUnitOnlyFromARowThatNamesOne) {
  // ZZ is a unit code without a row in the unit table. The load must still find the item and keep
  // the code, so a missing unit may not drop the row from the result.
  Exec("INSERT INTO MAQUINA (MAQUINA_, DESCRIPCION, COSTE, MAGNITUD_, TARIFA) VALUES ('SINUD', 'Torno', 1, 'ZZ', 2)");
  Exec("INSERT INTO ITEMPROCESOVARIOS (ITEMPROCESOVARIOS_, DESCRIPCION, COSTE, MAGNITUD_, TARIFA) "
       "VALUES ('SINUD', 'Varios', 1, 'ZZ', 2)");
  for (const TTipoItem& t : kTipos) {
    SCOPED_TRACE(t.tabla);
    auto item = t.nuevo();
    EXPECT_EQ(item->GetTipoItem(), t.tipo);
    item->SetClave(t.conUnidad);
    ASSERT_EQ(item->Consultar(Query()), 1);
    EXPECT_EQ(item->GetMagnitud().Datos().Magnitud, t.tipo == 1 ? "HR" : "UD");
    EXPECT_EQ(item->GetMagnitud().Datos().Descripcion, t.tipo == 1 ? "Horas" : "Unidades") << "the unit's own";
    EXPECT_FALSE(item->GetNuevo());
    EXPECT_TRUE(item->GetCargado());

    // A NULL unit clears the one read before.
    item->SetClave(t.sinUnidad);
    ASSERT_EQ(item->Consultar(Query()), 1);
    EXPECT_EQ(item->GetMagnitud().Datos().Magnitud, "");
    EXPECT_EQ(item->GetMagnitud().Datos().Descripcion, "");

    // A code that names no unit is kept, with no description.
    item->SetClave("SINUD");
    ASSERT_EQ(item->Consultar(Query()), 1);
    EXPECT_EQ(item->GetMagnitud().Datos().Magnitud, "ZZ");
    EXPECT_EQ(item->GetMagnitud().Datos().Descripcion, "");
    EXPECT_EQ(item->GetTipoItem(), t.tipo) << "whatever the row";

    // A bare row without the unit table's columns still loads.
    auto bare = t.nuevo();
    // The plain SELECT * has a DESCRIPCION of the item but none of the unit, which is where the
    // two could be mixed up. `LeerDeDataSet` reads the current row of a query that the caller
    // opens and closes.
    Abrir(std::string("SELECT * FROM ") + t.tabla + " WHERE " + t.clave + " = '" + t.conUnidad + "'");
    bare->LeerDeDataSet(Query());
    Query().Close();
    EXPECT_EQ(bare->GetClave(), t.conUnidad);
    EXPECT_GT(bare->DatosItem().Coste, 0);
    EXPECT_GT(bare->DatosItem().Tarifa, 0);
    EXPECT_EQ(bare->GetMagnitud().Datos().Magnitud, t.tipo == 1 ? "HR" : "UD");
    EXPECT_EQ(bare->GetMagnitud().Datos().Descripcion, "") << "not the item's own description";
    EXPECT_TRUE(bare->GetCargado());
    // And one without MAGNITUD_ at all leaves no unit.
    Abrir(std::string("SELECT ") + t.clave + ", DESCRIPCION, COSTE, TARIFA" + (t.tipo == 1 ? ", OBSERVACIONES" : "") +
          " FROM " + t.tabla + " WHERE " + t.clave + " = '" + t.conUnidad + "'");
    // Reuses the object that has just read HR, so the empty unit shows that the missing column
    // cleared the old value.
    bare->LeerDeDataSet(Query());
    Query().Close();
    EXPECT_EQ(bare->GetMagnitud().Datos().Magnitud, "");
  }
  TItemMaquinaria elevador;
  elevador.SetClave("ELEVADOR");
  elevador.Consultar(Query());
  // The remarks exist only on the machine class, hence the concrete type here in place of the base
  // pointer used in the loop.
  EXPECT_EQ(elevador.Datos().Observaciones, "Revisión anual en marzo");
  EXPECT_EQ(Texto(elevador), "ELEVADOR|Elevador de dos columnas|12.500000|30.000000|HR|Horas");
}

TEST_F(ItemProcesoTest, WritingStoresAnEmptyUnitAsNullAndEmptyRemarksAsText) {
  for (const TTipoItem& t : kTipos) {
    SCOPED_TRACE(t.tabla);
    auto item = t.nuevo();
    // The four values are the key, the description, the cost and the tariff. The unit is left
    // empty, which the row must hold as NULL, whereas a machine's empty remarks must be stored as
    // an empty text.
    item->DatosItem() = {"NUEVO", "Nuevo", 3.5, 7};
    EXPECT_EQ(item->Insertar(Sql()), 1);
    EXPECT_FALSE(item->GetNuevo() || item->GetModificado() || item->GetCargado());
    const std::string fila = std::string("SELECT DESCRIPCION, COSTE, MAGNITUD_, TARIFA") +
                             (t.tipo == 1 ? ", OBSERVACIONES" : "") + " FROM " + t.tabla + " WHERE " + t.clave +
                             " = 'NUEVO'";
    TFilas esperado = {{"Nuevo", "3.5", "NULL", "7"}};
    if (t.tipo == 1) esperado[0].push_back("");
    EXPECT_EQ(Filas(fila), esperado);

    item->GetMagnitud().Datos().Magnitud = "HR";
    item->DatosItem().Coste = 4;
    EXPECT_EQ(item->Modificar(Sql()), 1);
    // The two writes leave different states: after an insert the item is not marked as loaded,
    // after an update it is.
    EXPECT_TRUE(item->GetCargado());
    esperado[0][1] = "4";
    esperado[0][2] = "HR";
    EXPECT_EQ(Filas(fila), esperado);
    item->GetMagnitud().Datos().Magnitud = " ";
    item->Modificar(Sql());
    EXPECT_EQ(Filas(fila)[0][2], "NULL") << "a blank unit code";
  }
}

TEST_F(ItemProcesoTest, AnAbsentKeyIsNoError) {
  for (const TTipoItem& t : kTipos) {
    SCOPED_TRACE(t.tabla);
    auto item = t.nuevo();
    item->SetClave(t.conUnidad);
    ASSERT_EQ(item->Consultar(Query()), 1);
    const std::string antes = Texto(*item);
    // The second key holds a quote and a whole DELETE, so it must reach the database as a value
    // and not as part of the statement. It then matches no row, and the count after the loop still
    // finds both rows of the table.
    for (const char* clave : {"NO-EXISTE", "'; DELETE FROM MAQUINA; --", "ELEVADOR-DEMASIADO-LARGO"}) {
      item->SetClave(clave);
      EXPECT_EQ(item->Consultar(Query()), 0) << clave;
      EXPECT_FALSE(item->Existe(Query())) << clave;
      // The good key is put back only for the comparison, since the text begins with the key; the
      // remaining fields must still be those of the earlier load.
      item->SetClave(t.conUnidad);
      EXPECT_EQ(Texto(*item), antes) << "a failed load changes nothing";
      item->SetClave(clave);
      // The three flags are raised first so that the check below means something: a delete that
      // finds no row returns 0 and still clears them.
      item->SetNuevo(true);
      item->SetModificado(true);
      item->SetCargado(true);
      EXPECT_EQ(item->Eliminar(Sql()), 0) << clave;
      EXPECT_FALSE(item->GetNuevo() || item->GetModificado() || item->GetCargado()) << clave;
    }
    EXPECT_EQ(Contar(std::string("FROM ") + t.tabla), 2);
    item->SetClave(t.sinUnidad);
    EXPECT_TRUE(item->Existe(Query()));
    EXPECT_EQ(item->Eliminar(Sql()), 1);
    EXPECT_EQ(Contar(std::string("FROM ") + t.tabla), 1);
  }
}

}  // namespace
