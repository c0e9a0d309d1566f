// Child rows that name their item by a column of the item (.HijasPor) instead of
// its position: written, loaded (one owner and a page) and deleted under the
// item's own code, whatever place the item holds in its list.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/core/conjunto_detalle.h"
#include "business/core/declaracion.h"
#include "tests/support/company_database.h"

namespace {

struct TDatosHija {
  // The tests leave this at 0; the numbers stored come from the save, which counts each item's
  // children from 1, so rows "a" and "b" of item 40 get 1 and 2.
  std::int32_t Num = 0;
  std::string Valor;
};

class THija : public TPortadorDatos {
 public:
  static const TRegistro<THija>& Declaracion() {
    // Built on the first call and shared by all objects of the class, so the reference returned
    // stays valid. It declares only NUM and VALOR: the K and CODIGO that T_HIJA also requires are
    // filled in from the owner's key and the item's code.
    static const auto d = TRegistro<THija>({.nombre = "Hija"}, "T_HIJA")
                              .Entero("NUM", &TDatosHija::Num)
                              .Texto("VALOR", &TDatosHija::Valor);
    return d;
  }
  TDatosHija& Datos() { return FDatos; }
  const TDatosHija& Datos() const { return FDatos; }

 private:
  TDatosHija FDatos;
};

struct TDatosItem {
  std::int32_t Codigo = 0;
  std::string Nombre;
};

class TItem : public TPortadorDatos {
 public:
  static const TRegistro<TItem>& Declaracion() {
    // K is missing here because it belongs to the owner and arrives with the detail's key. "NUM"
    // is the child column that holds each child's number within its item.
    static const auto d = TRegistro<TItem>({.nombre = "Item"}, "T_ITEM")
                              .Entero("CODIGO", &TDatosItem::Codigo)
                              .Texto("NOMBRE", &TDatosItem::Nombre)
                              .Hijas(&TItem::Hijas, "NUM");
    return d;
  }
  TDatosItem& Datos() { return FDatos; }
  const TDatosItem& Datos() const { return FDatos; }
  TConjuntoDetalle<THija>& Hijas() { return FHijas; }

 private:
  TDatosItem FDatos;
  TConjuntoDetalle<THija> FHijas;
};

struct TDatosDueno {
  std::int32_t K = 0;
};

class TDueno : public TPortadorDatos {
 public:
  static const TRegistro<TDueno>& Declaracion() {
    // Ties the item rows to the owner by K, loads them in CODIGO order and names CODIGO as the
    // item column under which child rows are stored. With this save mode a second save replaces
    // the owner's rows instead of adding to them.
    static const auto d = TRegistro<TDueno>({.nombre = "Dueño"}, "T_DUENO")
                              .ClaveEntera("K", &TDatosDueno::K)
                              .Detalle(&TDueno::Items, {"K"}, "", TGuardadoDetalle::BorrarEInsertar)
                              .Orden("CODIGO")
                              .HijasPor("CODIGO");
    return d;
  }
  TDatosDueno& Datos() { return FDatos; }
  const TDatosDueno& Datos() const { return FDatos; }
  TConjuntoDetalle<TItem>& Items() { return FItems; }

  // front() needs a declaration with at least one detail; the only one declared is the item list.
  static const TDetalle& Detalle() { return Declaracion().Detalles().front(); }
  // One value for the one key column of the detail. It is read from FDatos at the moment of the
  // call, so K must be set before saving or loading.
  TClaveDetalle Clave() const { return {TValorSQL::Entero(FDatos.K)}; }

  // Appends item `codigo` holding `valores`.
  TItem& Agregar(std::int32_t codigo, const std::vector<std::string>& valores) {
    // The list takes ownership and hands back a reference to the stored item, which is then filled
    // in place.
    TItem& item = FItems.Agregar(std::make_unique<TItem>());
    item.Datos().Codigo = codigo;
    item.Datos().Nombre = "I" + std::to_string(codigo);
    for (const std::string& v : valores) item.Hijas().Agregar(std::make_unique<THija>()).Datos().Valor = v;
    return item;
  }
  // "code:value value|code:value…" in list order.
  std::string Texto() {
    // An item without children still shows its code and colon, so the text tells "no children"
    // from "no item": items 7, 12 and 40 may give "7:c|12:|40:a b".
    std::string t;
    for (int i = 0; i < FItems.GetCount(); ++i) {
      TItem& item = FItems.GetItem(i);
      t += (i == 0 ? "" : "|") + std::to_string(item.Datos().Codigo) + ":";
      for (int j = 0; j < item.Hijas().GetCount(); ++j) t += (j == 0 ? "" : " ") + item.Hijas().GetItem(j).Datos().Valor;
    }
    return t;
  }

 private:
  TDatosDueno FDatos;
  TConjuntoDetalle<TItem> FItems;
};

class HijasPorColumnaTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("hijas_por_columna", false);
    db_->Exec("CREATE TABLE T_ITEM (K INTEGER NOT NULL, CODIGO INTEGER NOT NULL, NOMBRE VARCHAR(20))");
    db_->Exec("CREATE TABLE T_HIJA (K INTEGER NOT NULL, CODIGO INTEGER NOT NULL, NUM INTEGER NOT NULL, "
              "VALOR VARCHAR(20))");
    // The tables must be committed here, or the rollback after the first test would take them
    // away.
    db_->Transaction().Commit();
  }
  static void TearDownTestSuite() { delete db_; }
  void SetUp() override { db_->Transaction().StartTransaction(); }
  // Discards the test's rows, which lets both tests use owners 1 and 2 from scratch.
  void TearDown() override { db_->Transaction().Rollback(); }

  // The stored child rows of owner `k`: "code/num/value" joined by ",", in code and number order.
  static std::string Hijas(int k) {
    // The inner query sorts the rows before LIST joins them. For an owner without child rows LIST
    // yields NULL, which comes back as the text "<null>".
    return db_->Valor("SELECT LIST(F, ',') FROM (SELECT CODIGO || '/' || NUM || '/' || VALOR AS F FROM T_HIJA WHERE K = " +
                      std::to_string(k) + " ORDER BY CODIGO, NUM)");
  }
  static int Guardar(TDueno& dueno) {
    // The result counts items, not child rows: the second save of the first test writes three
    // items with four children and gives 3.
    const TDetalle& d = TDueno::Detalle();
    return dueno.Items().Guardar(db_->Sql(), d, dueno.Clave(), kVariantePrincipal);
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* HijasPorColumnaTest::db_ = nullptr;

TEST_F(HijasPorColumnaTest, ChildRowsFollowTheItemsCodeNotItsPlace) {
  // Items listed against their code order: a naming by place would give item 40
  // the rows of the first place and item 7 those of the second.
  TDueno dueno;
  dueno.Datos().K = 1;
  dueno.Agregar(40, {"a", "b"});
  dueno.Agregar(7, {"c"});
  dueno.Agregar(12, {});
  EXPECT_EQ(Guardar(dueno), 3);
  EXPECT_EQ(Hijas(1), "7/1/c,40/1/a,40/2/b") << "numbered from 1 under the item's code";

  TDueno leido;
  leido.Datos().K = 1;
  leido.Items().Cargar(db_->Query(), TDueno::Detalle(), &leido, leido.Clave(), kVariantePrincipal);
  EXPECT_EQ(leido.Texto(), "7:c|12:|40:a b") << "loaded in code order, each with its own rows";

  // Saved again in another order with a child moved: the rows are rewritten
  // under the codes, none left behind.
  leido.Items().Mover(0, 2);
  leido.Items().GetItem(0).Hijas().Agregar(std::make_unique<THija>()).Datos().Valor = "d";
  EXPECT_EQ(Guardar(leido), 3);
  EXPECT_EQ(Hijas(1), "7/1/c,12/1/d,40/1/a,40/2/b");
}

TEST_F(HijasPorColumnaTest, APageLoadsEachOwnersRowsAndOneItemIsWrittenByItsCode) {
  TDueno uno, dos;
  uno.Datos().K = 1;
  uno.Agregar(5, {"u5"});
  uno.Agregar(9, {"u9a", "u9b"});
  dos.Datos().K = 2;
  dos.Agregar(9, {"d9"});
  dos.Agregar(5, {});
  // Both owners use codes 5 and 9, with different children, so rows matched by code alone would
  // end up under the wrong owner.
  Guardar(uno);
  Guardar(dos);

  TDueno a, b;
  a.Datos().K = 1;
  b.Datos().K = 2;
  // Listed against the key order on purpose: rows must reach their owner by key, not by the
  // owner's place in this vector. The entries point at a and b, which have to outlive the call.
  const std::vector<TDuenoDetalle> duenos = {{&b, b.Clave()}, {&a, a.Clave()}};
  TConjuntoDetalleBase::CargarPagina(db_->Query(), TDueno::Detalle(), duenos, kVariantePrincipal);
  EXPECT_EQ(a.Texto(), "5:u5|9:u9a u9b");
  EXPECT_EQ(b.Texto(), "5:|9:d9") << "same codes, another owner's rows";

  // One item's rows alone, by its code, wherever it stands in the list.
  TItem& nueve = a.Items().GetItem(1);
  // Deletes the two stored rows only; the item in memory keeps "u9a" and "u9b", which the insert
  // further down writes again.
  EXPECT_EQ(TConjuntoDetalleBase::EliminarHijasItem(db_->Sql(), TDueno::Detalle(), a.Clave(), 9, kVariantePrincipal), 2);
  EXPECT_EQ(Hijas(1), "5/1/u5");
  nueve.Hijas().GetItem(0).Datos().Valor = "x";
  // Position 0 is where item 5 stands, yet the rows must go under code 9, taken from the item
  // passed. Numbering starts at 1 again, giving 9/1/x and 9/2/u9b.
  EXPECT_EQ(TConjuntoDetalleBase::InsertarHijasItem(db_->Sql(), TDueno::Detalle(), a.Clave(), 0, kVariantePrincipal,
                                                    nueve),
            2)
      << "the position given is not what names it";
  EXPECT_EQ(Hijas(1), "5/1/u5,9/1/x,9/2/u9b");
  EXPECT_EQ(Hijas(2), "9/1/d9");

  // Two items are counted although three child rows go with them (5/1, 9/1 and 9/2).
  EXPECT_EQ(a.Items().Eliminar(db_->Sql(), TDueno::Detalle(), a.Clave(), kVariantePrincipal, false), 2);
  EXPECT_EQ(Hijas(1), "<null>") << "the children go with their items";
  EXPECT_EQ(Hijas(2), "9/1/d9");
}

}  // namespace
