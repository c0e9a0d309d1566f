// The coded masters — routes, customer groups, the CRM's and the contracts' coded
// entities, appointment states — against the demo company: one table of the
// same life for each, then what sets them apart.
#include <gtest/gtest.h>

#include <string>

#include "business/parties/estado_cita.h"
#include "business/parties/grupo_cliente.h"
#include "business/parties/maestros_codificados.h"
#include "business/parties/ruta.h"
#include "tests/business/empresa_test.h"

namespace {

// How a test names each master's code and description.
template <class T>
struct Maestro;
// The general template is only declared, so a master listed in the typed suite without a
// specialization fails to compile instead of running with the wrong fields.
template <>
struct Maestro<TRuta> {
  static void Codigo(TRuta& o, const std::string& c) { o.Datos().Ruta = c; }
  // Returned by reference, so the tests can both set and read the description through the same
  // function.
  static std::string& Descripcion(TRuta& o) { return o.Datos().DescripcionRuta; }
};
template <>
struct Maestro<TGrupoCliente> {
  static void Codigo(TGrupoCliente& o, const std::string& c) { o.Datos().GrupoCliente = c; }
  static std::string& Descripcion(TGrupoCliente& o) { return o.Datos().DescGrupoCliente; }
};
// Shared by the masters whose data calls these fields Codigo and Descripcion; their
// specializations only inherit from it.
template <class T>
struct MaestroCodificado {
  static void Codigo(T& o, const std::string& c) { o.Datos().Codigo = c; }
  static std::string& Descripcion(T& o) { return o.Datos().Descripcion; }
};
template <>
struct Maestro<TCanalCERM> : MaestroCodificado<TCanalCERM> {};
template <>
struct Maestro<TEstadoCERM> : MaestroCodificado<TEstadoCERM> {};
template <>
struct Maestro<TEstadoContrato> : MaestroCodificado<TEstadoContrato> {};
template <>
struct Maestro<TTipoContrato> : MaestroCodificado<TTipoContrato> {};
template <>
struct Maestro<TEstadoCita> {
  // This code is a number, so one is derived from the length of the text: "Z9" has two characters
  // and gives 702. Two texts of equal length would give the same code, so a test that needs
  // several codes at once can't rely on this mapping.
  static void Codigo(TEstadoCita& o, const std::string& c) { o.Datos().Estado = 700 + static_cast<int>(c.size()); }
  static std::string& Descripcion(TEstadoCita& o) { return o.Datos().Descripcion; }
};

// Typed tests need a class template as their fixture. Its base depends on T, which is why
// inherited members are reached through TestFixture.
template <class T>
class MaestrosTest : public TEmpresaTest {};
using Maestros = ::testing::Types<TRuta, TGrupoCliente, TCanalCERM, TEstadoCERM, TEstadoContrato, TTipoContrato, TEstadoCita>;
TYPED_TEST_SUITE(MaestrosTest, Maestros);

// Follows one row from insert to delete. Each stage reads through a new object, so the values
// checked come from the table and not from what an earlier object still held in memory.
TYPED_TEST(MaestrosTest, InsertLoadUpdateAndDeleteByCode) {
  using M = Maestro<TypeParam>;
  TypeParam nuevo;
  nuevo.Limpiar();
  M::Codigo(nuevo, "Z9");
  M::Descripcion(nuevo) = "uno";
  EXPECT_EQ(nuevo.Insertar(TestFixture::Sql()), 1);
  EXPECT_FALSE(nuevo.GetNuevo());
  // A duplicate is reported by an exception, not by a count of 0, and the rest of the test goes on
  // to use the row stored first.
  EXPECT_THROW(nuevo.Insertar(TestFixture::Sql()), EIBError) << "a code already stored";

  TypeParam leido;
  M::Codigo(leido, "Z9");
  EXPECT_EQ(leido.Consultar(TestFixture::Query()), 1);
  EXPECT_EQ(M::Descripcion(leido), "uno");
  EXPECT_EQ(leido.GetDescripcion(), "uno");
  EXPECT_TRUE(leido.GetCargado());
  EXPECT_FALSE(leido.GetNuevo());

  M::Descripcion(leido) = "dos";
  EXPECT_EQ(leido.Modificar(TestFixture::Sql()), 1);
  TypeParam otra;
  M::Codigo(otra, "Z9");
  otra.Consultar(TestFixture::Query());
  EXPECT_EQ(M::Descripcion(otra), "dos");

  EXPECT_EQ(otra.Eliminar(TestFixture::Sql()), 1);
  // Deleting a row that is already gone is no error: the count of 0 is the only sign of it.
  EXPECT_EQ(otra.Eliminar(TestFixture::Sql()), 0);
  M::Descripcion(otra) = "sin fila";
  // The flag is still set from the earlier load, so it is lowered by hand; the last check then
  // shows that a load without a row does not raise it.
  otra.SetCargado(false);
  EXPECT_EQ(otra.Consultar(TestFixture::Query()), 0);
  EXPECT_EQ(M::Descripcion(otra), "sin fila") << "a code not stored leaves the fields";
  EXPECT_FALSE(otra.GetCargado());
}

using MaestroTest = TEmpresaTest;

TEST_F(MaestroTest, StatesStartWhiteOnNothingAndStoreIt) {
  TEstadoCERM e;
  EXPECT_EQ(e.Datos().Color, 0);
  EXPECT_EQ(e.Datos().ColorFuente, 16777215);
  e.Datos().Codigo = "PEN";
  e.Datos().ColorFuente = 5;
  // Limpiar must bring back the default font colour, not 0 and not the 5 just set. The code is
  // assigned again afterwards so that the insert does not depend on what Limpiar leaves in it.
  e.Limpiar();
  EXPECT_EQ(e.Datos().ColorFuente, 16777215);
  e.Datos().Codigo = "PEN";
  e.Insertar(Sql());
  // Both colours differ from the defaults, and the font colour is 0, so the load is shown to keep
  // a stored 0 instead of replacing it with white.
  Exec("INSERT INTO CONTRATO_TIPO (TIPO_, COLOR, COLOR_FUENTE) VALUES ('MANT', 255, 0)");
  TTipoContrato t;
  t.Datos().Codigo = "MANT";
  t.Consultar(Query());
  EXPECT_EQ(Filas("SELECT COLOR, COLOR_FUENTE FROM CERM_ESTADO WHERE ESTADO_ = 'PEN'"), (TFilas{{"0", "16777215"}}));
  EXPECT_EQ(t.Datos().Color, 255);
  EXPECT_EQ(t.Datos().ColorFuente, 0);

  TCanalCERM canal;
  // A numeric variant is converted on the way in, and the code is then held and returned as text.
  canal.SetCodigo(TVariant(5));
  EXPECT_EQ(canal.Datos().Codigo, "5");
  EXPECT_EQ(canal.GetCodigo(), TVariant("5"));
}

TEST_F(MaestroTest, RoutesAndGroupsReadWhatTheirOwnersRowsCarry) {
  // A customer without route or group: the joined columns are NULL.
  Abrir("SELECT 7 AS CLIENTE_, RT.*, GC.* FROM RDB$DATABASE LEFT JOIN RUTA RT ON 1 = 0 "
        "LEFT JOIN GRUPO_CLIENTE GC ON 1 = 0");
  TRuta ruta;
  // Old values go in first, so that a NULL column that clears a field can be told from one that is
  // skipped.
  ruta.Datos() = {"OLD", "antes"};
  TGrupoCliente grupo;
  grupo.Datos() = {"OLD", "antes", "obs"};
  ruta.LeerDeDataSet(Query());
  grupo.LeerDeDataSet(Query());
  EXPECT_EQ(ruta.Datos().Ruta, "");
  EXPECT_EQ(ruta.Datos().DescripcionRuta, "");
  EXPECT_EQ(grupo.Datos().ObsGrupoCliente, "");

  // A row without their columns leaves them and still marks them loaded.
  Abrir("SELECT 7 AS CLIENTE_ FROM RDB$DATABASE");
  // Limpiar comes before the old values are assigned, since in the other order it would wipe the
  // values this check needs.
  ruta.Limpiar();
  ruta.Datos() = {"OLD", "antes"};
  ruta.LeerDeDataSet(Query());
  Query().Close();
  EXPECT_EQ(ruta.Datos().Ruta, "OLD");
  EXPECT_TRUE(ruta.GetCargado());

  grupo.Datos().GrupoCliente = "MAYOR";
  EXPECT_EQ(grupo.Consultar(Query()), 1);
  EXPECT_EQ(grupo.Datos().ObsGrupoCliente, "Tarifa de mayorista");
}

TEST_F(MaestroTest, AppointmentStatesTakeTheFirstFreeCode) {
  // The lowest gap wins: 1, 2, 4 gives 3, and 2, 3 gives 1. Only without a gap does the code
  // follow the highest one, as 1, 2, 3 gives 4.
  struct Caso {
    std::vector<int> codigos;
    int siguiente;
  } casos[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{1, 2, 3}, 4}};
  for (const Caso& c : casos) {
    for (int codigo : c.codigos) Exec("INSERT INTO ESTADOCITA (ESTADO_, NOMBRE) VALUES (" + std::to_string(codigo) + ", 'e')");
    TEstadoCita e;
    EXPECT_EQ(e.NuevoCodigo(Query()).AsInteger(), c.siguiente) << c.codigos.size();
    // Nothing empties the table at the start of a case, so the rows must be undone here; the codes
    // 2 and 3 would otherwise meet a 2 that is already stored.
    Deshacer();
  }
}

}  // namespace
