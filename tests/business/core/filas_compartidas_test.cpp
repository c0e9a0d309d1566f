// Details whose rows share one table, each telling its own by a condition
// (.Donde on a detail, the condition of .Hijas): a load reads only its own rows
// (an own load that joins other tables names the condition's columns under its
// alias), and a rewrite, in either form, leaves the other detail's rows alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/conjunto_detalle.h"
#include "business/core/declaracion.h"
#include "tests/support/company_database.h"

namespace {

struct TDatosFila {
  std::int32_t Clase = 0;
  std::string Valor;
  std::string Nombre;  // the class's name, read by the own load's join
};

class TFila : public TPortadorDatos {
 public:
  static const TRegistro<TFila>& Declaracion() {
    static const auto d = TRegistro<TFila>({.nombre = "Fila"}, "T_FILA")
                              .Entero("CLASE", &TDatosFila::Clase)
                              .Texto("VALOR", &TDatosFila::Valor);
    return d;
  }
  TDatosFila& Datos() { return FDatos; }
  const TDatosFila& Datos() const { return FDatos; }

 private:
  TDatosFila FDatos;
};

struct TDatosPaso {
  std::int32_t Paso = 0;
};

// A step holding rows of class 0 of the shared table, numbered from 1.
class TPasoFilas : public TPortadorDatos {
 public:
  static const TRegistro<TPasoFilas>& Declaracion() {
    static const auto d = TRegistro<TPasoFilas>({.nombre = "Paso"}, "T_PASO")
                              .Entero("PASO", &TDatosPaso::Paso)
                              .Hijas(&TPasoFilas::Filas, "NUM", "CLASE = 0");
    return d;
  }
  TDatosPaso& Datos() { return FDatos; }
  const TDatosPaso& Datos() const { return FDatos; }
  TConjuntoDetalle<TFila>& Filas() { return FFilas; }

 private:
  TDatosPaso FDatos;
  TConjuntoDetalle<TFila> FFilas;
};

struct TDatosDueno {
  std::int32_t K = 0;
};

// Its products are its rows of the shared table of a class other than 0, read
// joined with their class; its steps hold those of class 0.
class TDueno : public TPortadorDatos {
 public:
  static const TRegistro<TDueno>& Declaracion() {
    static const auto d =
        TRegistro<TDueno>({.nombre = "Dueño"}, "T_DUENO")
            .ClaveEntera("K", &TDatosDueno::K)
            .Detalle(&TDueno::Productos, {"K"}, "NUM")
            .Donde("CLASE <> 0")
            .DesdePosicion(0)
            .LecturaDetalle<TFila>("SELECT F.*, C.NOMBRE FROM T_FILA F LEFT JOIN T_CLASE C ON C.CLASE = F.CLASE", "F",
                                   "", [](TDueno*, TFila& fila, TIBCustomStatement& row, bool) {
                                     TFila::Declaracion().Leer(fila, row);
                                     fila.Datos().Nombre = row.FieldByName("NOMBRE").AsString();
                                   })
            .Detalle(&TDueno::Pasos, {"K"}, "", TGuardadoDetalle::BorrarEInsertar)
            .Orden("PASO")
            .HijasPor("PASO");
    return d;
  }
  TDatosDueno& Datos() { return FDatos; }
  const TDatosDueno& Datos() const { return FDatos; }
  TConjuntoDetalle<TFila>& Productos() { return FProductos; }
  TConjuntoDetalle<TPasoFilas>& Pasos() { return FPasos; }

  static const TDetalle& DetalleProductos() { return Declaracion().Detalles()[0]; }
  static const TDetalle& DetallePasos() { return Declaracion().Detalles()[1]; }
  TClaveDetalle Clave() const { return {TValorSQL::Entero(FDatos.K)}; }

  void Producto(std::int32_t clase, const std::string& valor) {
    TFila& f = FProductos.Agregar(std::make_unique<TFila>());
    f.Datos().Clase = clase;
    f.Datos().Valor = valor;
  }
  void Paso(std::int32_t paso, const std::vector<std::string>& valores) {
    TPasoFilas& p = FPasos.Agregar(std::make_unique<TPasoFilas>());
    p.Datos().Paso = paso;
    for (const std::string& v : valores) p.Filas().Agregar(std::make_unique<TFila>()).Datos().Valor = v;
  }
  // "value(class name) …|step:value …" in list order.
  std::string Texto() {
    std::string t;
    for (int i = 0; i < FProductos.GetCount(); ++i) {
      const TDatosFila& f = FProductos.GetItem(i).Datos();
      t += (i == 0 ? "" : " ") + f.Valor + "(" + f.Nombre + ")";
    }
    for (int i = 0; i < FPasos.GetCount(); ++i) {
      TPasoFilas& p = FPasos.GetItem(i);
      t += "|" + std::to_string(p.Datos().Paso) + ":";
      for (int j = 0; j < p.Filas().GetCount(); ++j) t += (j == 0 ? "" : " ") + p.Filas().GetItem(j).Datos().Valor;
    }
    return t;
  }

 private:
  TDatosDueno FDatos;
  TConjuntoDetalle<TFila> FProductos;
  TConjuntoDetalle<TPasoFilas> FPasos;
};

class FilasCompartidasTest : public ::testing::TestWithParam<TGuardadoDetalle> {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("filas_compartidas", false);
    db_->Exec("CREATE TABLE T_CLASE (CLASE INTEGER NOT NULL, NOMBRE VARCHAR(20))");
    db_->Exec("CREATE TABLE T_PASO (K INTEGER NOT NULL, PASO INTEGER NOT NULL)");
    db_->Exec("CREATE TABLE T_FILA (K INTEGER NOT NULL, PASO INTEGER, NUM INTEGER NOT NULL, CLASE INTEGER, "
              "VALOR VARCHAR(20))");
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
    db_->Exec("INSERT INTO T_CLASE (CLASE, NOMBRE) VALUES (1, 'uno')");
    db_->Exec("INSERT INTO T_CLASE (CLASE, NOMBRE) VALUES (2, 'dos')");
    db_->Transaction().Commit();
  }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override {
    db_->Transaction().StartTransaction();
    // The products' detail saved in the form of the case.
    productos_ = TDueno::DetalleProductos();
    productos_.guardado = GetParam();
    productos_.cache = declaracion_detail::NuevaCacheDetalle();
  }
  void TearDown() override { db_->Transaction().Rollback(); }

  // Owner k's stored rows: "step/num/class/value" joined by ",", in that order.
  static std::string Filas(int k) {
    return db_->Valor("SELECT LIST(F, ',') FROM (SELECT COALESCE(PASO, 0) || '/' || NUM || '/' || CLASE || '/' || "
                      "VALOR AS F FROM T_FILA WHERE K = " +
                      std::to_string(k) + " ORDER BY PASO NULLS FIRST, NUM)");
  }
  void GuardarProductos(TDueno& d) { d.Productos().Guardar(db_->Sql(), productos_, d.Clave(), kVariantePrincipal); }
  static void GuardarPasos(TDueno& d) {
    d.Pasos().Guardar(db_->Sql(), TDueno::DetallePasos(), d.Clave(), kVariantePrincipal);
  }
  static void Cargar(TDueno& d) {
    d.Productos().Cargar(db_->Query(), TDueno::DetalleProductos(), &d, d.Clave(), kVariantePrincipal);
    d.Pasos().Cargar(db_->Query(), TDueno::DetallePasos(), &d, d.Clave(), kVariantePrincipal);
  }

  static TCompanyTestDatabase* db_;
  TDetalle productos_;
};
TCompanyTestDatabase* FilasCompartidasTest::db_ = nullptr;

TEST_P(FilasCompartidasTest, EachDetailLoadsAndRewritesOnlyItsOwnRows) {
  TDueno dueno;
  dueno.Datos().K = 1;
  dueno.Producto(1, "a");
  dueno.Producto(2, "b");
  dueno.Paso(5, {"x", "y"});
  GuardarProductos(dueno);
  GuardarPasos(dueno);
  const std::string pasos = "5/1/0/x,5/2/0/y";
  ASSERT_EQ(Filas(1), "0/0/1/a,0/1/2/b," + pasos) << "the numbers of both overlap";

  // Without the condition the products would take the steps' rows, and the
  // joined load would not tell its own CLASE from the class table's.
  TDueno leido;
  leido.Datos().K = 1;
  Cargar(leido);
  EXPECT_EQ(leido.Texto(), "a(uno) b(dos)|5:x y");

  // A product removed, the other moving to its number: the steps' rows stay.
  leido.Productos().Extraer(0);
  GuardarProductos(leido);
  EXPECT_EQ(Filas(1), "0/0/2/b," + pasos);
  // The step rewritten: the product stays.
  leido.Pasos().GetItem(0).Filas().GetItem(1).Datos().Valor = "z";
  GuardarPasos(leido);
  EXPECT_EQ(Filas(1), "0/0/2/b,5/1/0/x,5/2/0/z");

  // Each detail deleted alone.
  EXPECT_EQ(leido.Pasos().Eliminar(db_->Sql(), TDueno::DetallePasos(), leido.Clave(), kVariantePrincipal, false), 1);
  EXPECT_EQ(Filas(1), "0/0/2/b");
  GuardarPasos(dueno);
  EXPECT_EQ(leido.Productos().Eliminar(db_->Sql(), productos_, leido.Clave(), kVariantePrincipal, false), 1);
  EXPECT_EQ(Filas(1), pasos);
}

TEST_P(FilasCompartidasTest, APageLoadsEachOwnersOwnRows) {
  TDueno uno, dos;
  uno.Datos().K = 1;
  uno.Producto(1, "a");
  uno.Paso(5, {"x"});
  dos.Datos().K = 2;
  dos.Producto(2, "b");
  dos.Producto(1, "c");
  for (TDueno* d : {&uno, &dos}) {
    GuardarProductos(*d);
    GuardarPasos(*d);
  }

  TDueno a, b;
  a.Datos().K = 1;
  b.Datos().K = 2;
  const std::vector<TDuenoDetalle> duenos = {{&b, b.Clave()}, {&a, a.Clave()}};
  TConjuntoDetalleBase::CargarPagina(db_->Query(), TDueno::DetalleProductos(), duenos, kVariantePrincipal);
  TConjuntoDetalleBase::CargarPagina(db_->Query(), TDueno::DetallePasos(), duenos, kVariantePrincipal);
  EXPECT_EQ(a.Texto(), "a(uno)|5:x");
  EXPECT_EQ(b.Texto(), "b(dos) c(uno)");
}

INSTANTIATE_TEST_SUITE_P(Formas, FilasCompartidasTest,
                         ::testing::Values(TGuardadoDetalle::PorPosicion, TGuardadoDetalle::BorrarEInsertar),
                         [](const ::testing::TestParamInfo<TGuardadoDetalle>& info) {
                           return info.param == TGuardadoDetalle::PorPosicion ? std::string("PorPosicion")
                                                                               : std::string("BorrarEInsertar");
                         });

}  // namespace
