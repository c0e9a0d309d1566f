// The purchase proposal on a company database: numbering through its counter,
// the prospect supplier, the ordered state and the proposal state as writes
// leave them, the reception date, and a failure while writing its columns.
#include "business/documents/propuesta_compra.h"

#include <gtest/gtest.h>

#include <string>

#include "business/parties/posible_proveedor.h"
#include "tests/business/documents/albaran_compra_test.h"

using namespace albaran_compra_test;

namespace {

// Every test starts with one prospect, P0001, already in the table, so a proposal can point to it
// without creating it first.
class PropuestaCompraTest : public TAlbaranCompraBD {
 protected:
  void SetUp() override {
    // The prospect is inserted after the base set-up and inside the same work that Deshacer()
    // rolls back, so a test that rolls back midway has to insert it again.
    TAlbaranCompraBD::SetUp();
    Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('P0001', 'Posible Uno')");
  }
  // A proposal of series 1 from P001 with one SIMPLE line per ordered state.
  static std::unique_ptr<TPropuestaCompra> Propuesta(std::int32_t numero, const std::vector<int>& pedidos) {
    // A number of 0 leaves the numbering to Insertar; any other number is stored as given. The
    // supplier name is set apart from the prospect's, so NOMPROVEEDOR shows which of the two was
    // written.
    auto p = Nota<TPropuestaCompra>(numero);
    p->GetProveedor().Datos().Nombre = "Distribuciones Levante S.A.";
    for (int e : pedidos) Agregar(*p).Datos().Pedido = e;
    return p;
  }
  // The order of these columns is the order of the values in each expected row below: ordered
  // state, proposal state, reception date, prospect code, name.
  static TFilas Columnas(std::int32_t numero) {
    return Cabecera("PEDIDO, ESTADOPROPUESTA, FECHARECEPCION, POSIBLEPROVEEDOR_, NOMPROVEEDOR", numero, 1, 8);
  }
};

TEST_F(PropuestaCompraTest, NewProposalsTakeTheirNumbersFromTheCounter) {
  Exec("UPDATE SERIE SET SIGPRESUPUESTOCOMPRA = 12 WHERE SERIE_ = 1");
  // Both proposals exist before either is saved, so the numbers can only be handed out by
  // Insertar: the first takes 12, the second 13, and the counter is left at 14.
  auto primera = Propuesta(0, {0}), segunda = Propuesta(0, {0});
  primera->Insertar(Sql());
  segunda->Insertar(Sql());
  EXPECT_EQ(primera->Datos().Numero, 12);
  EXPECT_EQ(segunda->Datos().Numero, 13);
  EXPECT_EQ(Valor("SELECT SIGPRESUPUESTOCOMPRA FROM SERIE WHERE SERIE_=1"), "14");
  EXPECT_EQ(primera->GetDescripcion(), "Presupuesto de Compra : 0001/0000012");
}

TEST_F(PropuestaCompraTest, TheColumnsFollowTheLinesTheProspectAndTheDates) {
  struct Caso {
    const char* nombre;
    std::vector<int> pedidos;
    bool actualizar;
    const char* posible;
    TFilas esperado;
  };
  // The first column sums up the lines: all ordered gives 1, none gives 0, a mixture gives 2. The
  // state set to 4 survives an insert even with every line ordered, and turns to 1 only when an
  // update finds all lines ordered. With an empty prospect code the supplier's name is stored,
  // although the prospect object still carries a name.
  const Caso casos[] = {
      {"insert with its prospect", {1}, false, "P0001", {{"1", "4", "NULL", "P0001", "Posible Uno"}}},
      {"insert without", {0}, false, "", {{"0", "4", "NULL", "", "Distribuciones Levante S.A."}}},
      {"update, partly ordered", {1, 0}, true, "", {{"2", "4", "NULL", "", "Distribuciones Levante S.A."}}},
      {"update, wholly ordered", {1, 1}, true, "", {{"1", "1", "NULL", "", "Distribuciones Levante S.A."}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // An update needs a row to work on, so the number is first stored with a single unordered
    // line.
    if (c.actualizar) Propuesta(30, {0})->Insertar(Sql());
    auto p = Propuesta(30, c.pedidos);
    p->SetEstadoPropuesta(4);
    p->GetPosibleProveedor()->Datos().PosibleProveedor = c.posible;
    p->GetPosibleProveedor()->Datos().Nombre = "Posible Uno";
    if (c.actualizar) {
      p->SetNuevo(false);
      p->Modificar(Sql());
      // The object in memory has to follow the column: it reads 1 after the wholly ordered update
      // and stays 4 otherwise.
      EXPECT_EQ(p->GetEstadoPropuesta(), c.esperado[0][1] == "1" ? 1 : 4);
    } else {
      p->Insertar(Sql());
    }
    EXPECT_EQ(Columnas(30), c.esperado);
    // Rolling back frees number 30 for the next case, and takes the prospect row with it.
    Deshacer();
    Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('P0001', 'Posible Uno')");
  }
}

TEST_F(PropuestaCompraTest, ALoadReadsItsColumnsItsProspectAndItsOrderedState) {
  auto p = Propuesta(31, {1, 0});
  p->GetPosibleProveedor()->Datos().PosibleProveedor = "P0001";
  p->SetFechaRecepcion(EncodeDateTime({2026, 5, 4, 0, 0, 0, 0}));
  p->SetFechaVigencia(EncodeDateTime({2026, 6, 30, 0, 0, 0, 0}));
  p->Insertar(Sql());
  auto leida = Nota<TPropuestaCompra>(31);
  ASSERT_EQ(leida->Consultar(Query()), 1);
  EXPECT_EQ(leida->GetErrorLectura(), "");
  EXPECT_EQ(leida->GetPosibleProveedor()->Datos().Nombre, "Posible Uno");
  EXPECT_EQ(leida->GetFechaRecepcion(), EncodeDateTime({2026, 5, 4, 0, 0, 0, 0}));
  EXPECT_EQ(leida->GetFechaVigencia(), EncodeDateTime({2026, 6, 30, 0, 0, 0, 0}));
  // Nobody set this on the header; the 2 comes from one ordered and one unordered line.
  EXPECT_EQ(leida->Datos().Pedido, 2);
}

// A failure while writing the proposal's columns (a trigger of the test database
// refuses them) raises, and the caller's rollback leaves nothing.
TEST_F(PropuestaCompraTest, AFailureWritingTheProposalColumnsRaisesAndNothingStays) {
  SinFixture();
  // The division by zero strikes on UPDATE only, so the header row can be inserted and the failure
  // comes later, when its columns are updated.
  Exec("CREATE TRIGGER PRUEBA_FALLO_PROPUESTA FOR ENTRADAALMACEN BEFORE UPDATE AS BEGIN IF (NEW.TIPO_ = 8 AND "
       "NEW.NUMEROENTRADA_ = 32) THEN NEW.PEDIDO = 1 / 0; END");
  // Committed on its own, so that the later rollback undoes the proposal and not the trigger.
  Confirmar();
  auto p = Propuesta(32, {0});
  EXPECT_ANY_THROW(p->Insertar(Sql()));
  Deshacer();
  EXPECT_EQ(Contar("FROM ENTRADAALMACEN WHERE TIPO_=8 AND NUMEROENTRADA_=32"), 0);
  EXPECT_EQ(Contar("FROM LINEAENTRADA WHERE TIPO_=8 AND NUMERO_=32"), 0);
  // The trigger was committed, so no rollback removes it; it has to be dropped and that drop
  // committed too.
  Exec("DROP TRIGGER PRUEBA_FALLO_PROPUESTA");
  Confirmar();
}

}  // namespace
