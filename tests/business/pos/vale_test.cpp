// Credit vouchers against a company database: numbering up to its last number, the
// row written and read back, the dates an update leaves alone, two writers of one
// number.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/pos/vale.h"
#include "platform/rtl/datetime.h"
#include "platform/db/ib_error.h"
#include "tests/business/empresa_test.h"

namespace {

// A whole number of days, so an added fraction is a time of that same day: kDia + 0.75 is 18:00.
constexpr TDateTime kDia = 45361;  // 10/03/2024

class ValeTest : public TEmpresaTest {
 protected:
  // Vouchers numbered `desde` to `hasta`, in one statement.
  static void Numerados(int desde, int hasta) {
    // The loop runs inside the server, so the thousands of rows that the numbering test needs cost
    // one call. A `hasta` below `desde` inserts nothing.
    Exec("EXECUTE BLOCK AS DECLARE N INTEGER = " + std::to_string(desde) + "; BEGIN WHILE (N <= " +
         std::to_string(hasta) + ") DO BEGIN INSERT INTO VALE (VALE_) VALUES (:N); N = N + 1; END END");
  }
  // The two dates that an insert leaves out are filled in as well, so that a NULL in the stored
  // row shows they were skipped. A voucher to be numbered later starts with 0.
  static std::unique_ptr<TVale> Nuevo(std::int32_t numero) {
    auto v = std::make_unique<TVale>();
    v->Datos().Vale = numero;
    v->Datos().Cliente = 1;
    v->Datos().Importe = 15.5;
    v->Datos().FechaExped = kDia + 0.75;
    v->Datos().Caducidad = kDia + 90;
    v->Datos().FechaCancelacion = kDia + 1;
    v->GetCaja().Datos().Caja = 9;
    v->Datos().Sincronizado = true;
    v->Datos().TimeUpdate = kDia + 0.5;
    v->Datos().Delegacion = 3;
    // Quotes, a comment mark, a line break and an accented letter have to come back unchanged, as
    // plain data of the column.
    v->Datos().Observaciones = "x') OR 1=1 --\n'devolución'";
    return v;
  }
};

TEST_F(ValeTest, NewNumbersAreTheFirstGapUpToTheLastNumber) {
  struct TCaso {
    const char* nombre;
    std::vector<int> guardados;
    std::int32_t nuevo;
  };
  const TCaso casos[] = {
      {"none", {}, 1}, {"1, 2 and 3", {1, 2, 3}, 4}, {"1 and 3", {1, 3}, 2}, {"0 and -4 ignored", {0, -4, 1}, 2},
  };
  for (const TCaso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    for (int numero : caso.guardados) Exec("INSERT INTO VALE (VALE_) VALUES (" + std::to_string(numero) + ")");
    TVale v;
    EXPECT_EQ(v.NuevoCodigo(Query()).AsInt64(), caso.nuevo);
    // Every case counts on an empty table: rows left from "1, 2 and 3" would fill the gap that "1
    // and 3" expects at 2.
    Deshacer();
  }
  Numerados(1, 9998);
  TVale v;
  EXPECT_EQ(v.NuevoCodigo(Query()).AsInt64(), 9999);
  Numerados(9999, 9999);
  // Caught by hand because the message matters as well as the type. ADD_FAILURE does not throw, so
  // it cannot end up in the catch below.
  try {
    v.NuevoCodigo(Query());
    ADD_FAILURE() << "a number past the last was handed out";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "No quedan números de vale libres");
  }
  Exec("DELETE FROM VALE WHERE VALE_ = 4321");
  EXPECT_EQ(v.NuevoCodigo(Query()).AsInt64(), 4321) << "a gap below the last number is still handed out";
}

TEST_F(ValeTest, AVoucherIsWrittenWithoutItsDatesAndAnUpdateLeavesThemAlone) {
  auto v = Nuevo(7);
  EXPECT_EQ(v->Insertar(Sql()), 1);
  // An insert leaves all three flags clear, whereas the update further down leaves the voucher
  // marked as loaded.
  EXPECT_FALSE(v->GetNuevo() || v->GetModificado() || v->GetCargado());
  EXPECT_EQ(Filas("SELECT CLIENTE_, IMPORTE, FECHAEXPED, CADUCIDAD, FECHACANCELACION, CAJA_, SINCRONIZADO, "
                  "DELEGACION, OBSERVACIONES FROM VALE WHERE VALE_ = 7"),
            (TFilas{{"1", "15.5", "10/03/2024", "NULL", "NULL", "9", "S", "3", "x') OR 1=1 --\n'devolución'"}}));

  // The insert left both dates NULL, so they are set here by SQL. The zeros put in the object
  // below would reach these columns if the update wrote them.
  Exec("UPDATE VALE SET CADUCIDAD = '2024-06-08 23:59:59', FECHACANCELACION = '2024-03-12 10:00:00' WHERE VALE_ = 7");
  v->Datos().Importe = 20;
  v->Datos().Caducidad = 0;
  v->Datos().FechaCancelacion = 0;
  EXPECT_EQ(v->Modificar(Sql()), 1);
  EXPECT_TRUE(v->GetCargado());
  EXPECT_EQ(Filas("SELECT IMPORTE, CADUCIDAD = '2024-06-08 23:59:59', FECHACANCELACION = '2024-03-12 10:00:00' "
                  "FROM VALE WHERE VALE_ = 7"),
            (TFilas{{"20", "True", "True"}}));

  TVale leido;
  leido.Datos().Vale = 7;
  ASSERT_EQ(leido.Consultar(Query()), 1);
  EXPECT_TRUE(leido.GetCargado());
  EXPECT_EQ(leido.Datos().FechaExped, kDia) << "stored without its time";
  // kDia + 2 is 12/03/2024 and 10.0 / 24 is 10:00. That fraction has no exact double, hence the
  // tolerance, about a tenth of a second.
  EXPECT_NEAR(leido.Datos().FechaCancelacion, kDia + 2 + 10.0 / 24, 1e-6);
  EXPECT_EQ(leido.GetCaja().Datos().Caja, 9);
  EXPECT_TRUE(leido.Datos().Sincronizado);
  EXPECT_EQ(leido.Datos().Delegacion, 3);
  EXPECT_EQ(leido.Datos().Observaciones, "x') OR 1=1 --\n'devolución'");

  TVale falta;
  falta.Datos().Vale = 8;
  falta.Datos().Importe = 4;
  EXPECT_EQ(falta.Consultar(Query()), 0);
  EXPECT_EQ(falta.Datos().Importe, 4) << "left as it was";

  EXPECT_EQ(leido.Eliminar(Sql()), 1);
  EXPECT_FALSE(leido.GetNuevo() || leido.GetModificado() || leido.GetCargado());
  EXPECT_EQ(db_->Valor("SELECT COUNT(*) FROM VALE WHERE VALE_ = 7"), "0");
}

TEST_F(ValeTest, ClearingKeepsTheBranchAndStampsTheMoment) {
  auto v = Nuevo(5);
  // Taken before the call and compared with >=, since both readings of the clock may be equal.
  const TDateTime antes = Now();
  v->Limpiar();
  EXPECT_EQ(v->Datos().Vale, 0);
  EXPECT_EQ(v->Datos().Importe, 0);
  EXPECT_EQ(v->Datos().Observaciones, "");
  EXPECT_EQ(v->GetCaja().Datos().Caja, 0);
  EXPECT_FALSE(v->Datos().Sincronizado);
  EXPECT_EQ(v->Datos().Delegacion, 3);
  EXPECT_GE(v->Datos().TimeUpdate, antes);
  EXPECT_TRUE(v->GetNuevo());
  // A new voucher has branch 0, so the 3 above was kept by Limpiar and is no default.
  EXPECT_EQ(TVale().Datos().Delegacion, 0);
}

TEST_F(ValeTest, TwoVouchersGivenOneNumberAtOnceEndInOneCleanKeyError) {
  // The fixture's connection begins a fresh transaction, so both writers start from the same
  // committed rows.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  auto otraBase = db_->Connect();
  TIBTransaction otra(otraBase.get());
  otra.StartTransaction();
  TIBQuery otraQuery(otraBase.get(), &otra);
  TIBSQL otraSql(otraBase.get(), &otra);
  auto uno = Nuevo(0);
  auto dos = Nuevo(0);
  // Both ask before either inserts. Neither sees a number in use by the other, so they get the
  // same gap.
  uno->SetCodigo(uno->NuevoCodigo(Query()));
  dos->SetCodigo(dos->NuevoCodigo(otraQuery));
  ASSERT_EQ(uno->Datos().Vale, dos->Datos().Vale);
  uno->Insertar(Sql());
  // The first row is not committed yet, and the clash with it must still surface as a database
  // error.
  EXPECT_THROW(dos->Insertar(otraSql), EIBError);
  otra.Rollback();
}

}  // namespace
