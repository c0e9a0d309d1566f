/*
 * Saves, loads, deletes and rewrites sets of attached files on a real company database. Two kinds
 * of set are covered: one that an object creates for itself and keys by its own code, and one that
 * asks a function for the key of a document. The usual path is to give an owner its code, add
 * files and save them through the shared statement, then load them into a second owner with the
 * same code and compare. Each test runs in one transaction that is rolled back at the end, so no
 * test sees another's rows.
 */
#include "business/core/ficheros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "business/core/objeto_declarado.h"
#include "tests/support/company_database.h"

namespace {

// A minimal owner with attachments: integer key, like the CRM action.
struct TDatosAccion {
  std::int32_t Accion = 0;
};
class TAccionPrueba : public TObjetoDeclarado<TAccionPrueba, TDatosAccion> {
 public:
  // Built at the first call and shared by all objects of the class. The key column declared here,
  // ACCION_, is also the column that tells the owner in FICHERO_ACCION.
  static const TRegistro<TAccionPrueba>& Declaracion() {
    static const auto d = TRegistro<TAccionPrueba>({.nombre = "Acción", .codigoEntidad = "ACCION"}, "CERM_ACCION")
                              .ClaveEntera("ACCION_", &TDatosAccion::Accion);
    return d;
  }
  // The set exists from construction, before the object has a code; the code must be set before
  // saving or loading, since the rows are found by it.
  TAccionPrueba() { CrearFicheros("FICHERO_ACCION"); }
};

// A text-keyed owner, like the seller.
struct TDatosVendedorPrueba {
  std::string Vendedor;
};
class TVendedorPrueba : public TObjetoDeclarado<TVendedorPrueba, TDatosVendedorPrueba> {
 public:
  static const TRegistro<TVendedorPrueba>& Declaracion() {
    static const auto d =
        TRegistro<TVendedorPrueba>({.nombre = "Vendedor", .codigoEntidad = "VEND", .longitudCodigo = 4}, "VENDEDOR")
            .Clave("VENDEDOR_", &TDatosVendedorPrueba::Vendedor);
    return d;
  }
  TVendedorPrueba() { CrearFicheros("FICHERO_VENDEDOR"); }
};

// Without contenido the content is never set, which is stored as NULL.
std::unique_ptr<TFicheroAdjunto> Fichero(const std::string& path, std::optional<std::string> contenido,
                                         TDateTime fecha = EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 5, 0)) {
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath(path);
  f->SetDescripcion("desc " + path);
  f->SetFecha(fecha);
  if (contenido) f->SetContenido(*contenido);
  return f;
}

// Sorted, so that comparisons do not depend on the order in which the rows were read.
std::vector<std::string> Paths(const TConjuntoFicherosAdjuntos& set) {
  std::vector<std::string> paths;
  for (int i = 0; i < set.GetCount(); ++i) paths.push_back(set.GetItem(i).GetPath());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The reference points into the set, so use it before the set is loaded again or emptied. A path
// that is not there throws, which fails the test with its name.
const TFicheroAdjunto& PorPath(const TConjuntoFicherosAdjuntos& set, const std::string& path) {
  for (int i = 0; i < set.GetCount(); ++i)
    if (set.GetItem(i).GetPath() == path) return set.GetItem(i);
  throw std::runtime_error("no file " + path);
}

class FicherosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { db_ = new TCompanyTestDatabase("ficheros", false); }
  static void TearDownTestSuite() { delete db_; }
  // A transaction may already be active, so one is started only when needed.
  void SetUp() override {
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  // Undoes whatever the test saved; tests that count a whole table rely on it.
  void TearDown() override { db_->Transaction().Rollback(); }

  // Despite its name, the parameter is a whole SELECT. The result is the first column of its first
  // row, so it suits COUNT and MAX.
  static int Filas(const std::string& where) {
    TIBQuery& q = db_->Query();
    q.Close();
    q.SQL().SetText(where);
    q.Open();
    const int n = q.Fields(0).AsInteger();
    q.Close();
    return n;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* FicherosTest::db_ = nullptr;

TEST_F(FicherosTest, ObjectSetSavesLoadsAndDeletesItsOwnRows) {
  std::string grande(3'000'000, '\0');
  // The bytes run 0, 31, 62 and so on, repeating every 251 positions. That period fits no power of
  // two, so a block lost, repeated or swapped in the long content would show.
  for (std::size_t i = 0; i < grande.size(); ++i) grande[i] = static_cast<char>(i * 31 % 251);
  // The length is given because the text begins with a zero byte; without it the string would be
  // empty.
  const std::string binario("\x00\xff\x01'\"\r\n", 7);

  TAccionPrueba accion;
  accion.SetCodigo(TVariant(7));
  ASSERT_NE(accion.GetFicheros(), nullptr);
  accion.GetFicheros()->Agregar(Fichero("foto.jpg", binario));
  accion.GetFicheros()->Agregar(Fichero("grande.pdf", grande));
  accion.GetFicheros()->Agregar(Fichero("vacio.txt", std::nullopt, 0));
  accion.GetFicheros()->Guardar(db_->Sql());

  TAccionPrueba otra;
  otra.SetCodigo(TVariant(8));
  otra.GetFicheros()->Agregar(Fichero("otra.png", std::string("x")));
  otra.GetFicheros()->Guardar(db_->Sql());

  TAccionPrueba leida;
  leida.SetCodigo(TVariant(7));
  EXPECT_EQ(leida.GetFicheros()->Cargar(db_->Query()), 3);
  // Cargar replaces what the set held, so the second call gives 3 and not 6.
  EXPECT_EQ(leida.GetFicheros()->Cargar(db_->Query()), 3) << "loading twice must not duplicate";
  EXPECT_EQ(Paths(*leida.GetFicheros()), (std::vector<std::string>{"foto.jpg", "grande.pdf", "vacio.txt"}));

  const TFicheroAdjunto& foto = PorPath(*leida.GetFicheros(), "foto.jpg");
  EXPECT_EQ(foto.GetDescripcion(), "desc foto.jpg");
  ASSERT_TRUE(foto.TieneContenido());
  EXPECT_EQ(*foto.GetContenido(), binario);
  EXPECT_DOUBLE_EQ(foto.GetFecha(), EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 5, 0));
  const TFicheroAdjunto& g = PorPath(*leida.GetFicheros(), "grande.pdf");
  ASSERT_TRUE(g.TieneContenido());
  // Compared inside EXPECT_TRUE so that a failure does not print three million bytes.
  EXPECT_TRUE(*g.GetContenido() == grande);
  EXPECT_FALSE(PorPath(*leida.GetFicheros(), "vacio.txt").TieneContenido());

  // Saving what was loaded writes NULL content again.
  leida.GetFicheros()->Eliminar(db_->Sql());
  // Eliminar deleted the rows but kept the files in memory, so this writes all three again,
  // vacio.txt with its NULL content.
  leida.GetFicheros()->Guardar(db_->Sql());
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_ACCION WHERE ACCION_ = 7 AND DOCUMENTO IS NULL"), 1);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_ACCION WHERE ACCION_ = 7"), 3);

  // These rows were last written by leida, yet accion deletes them: deletion goes by the owner's
  // key, not by which object saved them.
  accion.GetFicheros()->Eliminar(db_->Sql());
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_ACCION WHERE ACCION_ = 7"), 0);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_ACCION WHERE ACCION_ = 8"), 1) << "another owner's rows stay";
}

// Both the owner's code and the path contain quotes. Getting the same path back from a single row
// shows that they travelled as values and that the DELETE inside the path never ran.
TEST_F(FicherosTest, TextKeyAndHostilePathsAreBoundNotPasted) {
  TVendedorPrueba v;
  v.SetCodigo(TVariant("V'1"));
  const std::string hostil = "a'); DELETE FROM FICHERO_VENDEDOR; --";
  v.GetFicheros()->Agregar(Fichero(hostil, std::string("data")));
  v.GetFicheros()->Guardar(db_->Sql());

  TVendedorPrueba leido;
  leido.SetCodigo(TVariant("V'1"));
  ASSERT_EQ(leido.GetFicheros()->Cargar(db_->Query()), 1);
  EXPECT_EQ(leido.GetFicheros()->GetItem(0).GetPath(), hostil);
  EXPECT_EQ(leido.GetFicheros()->GetTabla(), "FICHERO_VENDEDOR");
  // The set holds one file, so the only valid index is 0.
  EXPECT_THROW(leido.GetFicheros()->GetItem(1), std::out_of_range);
  EXPECT_EQ(leido.GetFicheros()->Limpiar(), 1);
  EXPECT_EQ(leido.GetFicheros()->GetCount(), 0);
}

TEST_F(FicherosTest, DocumentSetIsKeyedByTheDocumentsCurrentKey) {
  TClaveDocumento clave{.tipo = 3, .serie = 1, .numero = 10};
  // The function captures clave by reference and is asked again at each operation, so clave must
  // outlive the set and a change to it takes effect at once.
  TConjuntoFicherosDocumento set([&clave] { return clave; }, "FICHERO_PARTEALMACEN");
  set.Agregar(Fichero("a.pdf", std::string("AAA")));
  set.Agregar(Fichero("b.pdf", std::nullopt));
  set.Guardar(db_->Sql());
  clave.numero = 11;  // the document got another number: the set follows it
  // Saves the same two files under number 11. The rows of number 10 are not moved or deleted, so
  // each number ends up with two.
  set.Guardar(db_->Sql());

  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_PARTEALMACEN WHERE TIPO_ = 3 AND SERIE_ = 1 AND NUMERO_ = 10"), 2);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_PARTEALMACEN WHERE NUMERO_ = 11"), 2);

  TClaveDocumento otra{.tipo = 3, .serie = 1, .numero = 10};
  TConjuntoFicherosDocumento leido([&otra] { return otra; }, "FICHERO_PARTEALMACEN");
  ASSERT_EQ(leido.Cargar(db_->Query()), 2);
  EXPECT_EQ(*PorPath(leido, "a.pdf").GetContenido(), "AAA");
  EXPECT_FALSE(PorPath(leido, "b.pdf").TieneContenido());
  otra.tipo = 4;
  EXPECT_EQ(leido.Cargar(db_->Query()), 0) << "another type is another document";

  otra.tipo = 3;
  // The last load, as type 4, left the set empty. Back on type 3, Eliminar still removes both rows
  // of number 10, because it goes by the current key and not by the files in memory.
  leido.Eliminar(db_->Sql());
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_PARTEALMACEN WHERE NUMERO_ = 10"), 0);
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_PARTEALMACEN WHERE NUMERO_ = 11"), 2);
}

TEST_F(FicherosTest, EmptySetSavesNothingAndMissingTableRaises) {
  TAccionPrueba a;
  a.SetCodigo(TVariant(1));
  a.GetFicheros()->Guardar(db_->Sql());
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_ACCION"), 0);

  TClaveDocumento clave{};
  TConjuntoFicherosDocumento sinTabla([&clave] { return clave; }, "FICHERO_NOEXISTE");
  // Creating the set does not touch the table, so a wrong name is noticed only when a statement
  // runs.
  EXPECT_THROW(sinTabla.Cargar(db_->Query()), EIBError);
}

}  // namespace

namespace {

// GuardarCambios writes only if the set was loaded and then changed. Otherwise a set never loaded,
// holding just b.txt, would replace the stored a.txt that it knows nothing about.
TEST_F(FicherosTest, ChangesAreSavedOnlyOverALoadedSet) {
  TAccionPrueba guardada;
  guardada.SetCodigo(TVariant(5));
  guardada.GetFicheros()->Agregar(Fichero("a.txt", std::string("a")));
  guardada.GetFicheros()->Guardar(db_->Sql());
  EXPECT_TRUE(guardada.GetFicheros()->GetCargado());
  EXPECT_FALSE(guardada.GetFicheros()->GetCambiado()) << "saved: the set is the stored rows";
  const std::string filas = "SELECT COUNT(*) FROM FICHERO_ACCION WHERE ACCION_ = 5";

  struct Caso {
    const char* que;
    bool cargar;
    std::function<void(TConjuntoFicherosAdjuntos&)> cambiar;
    int filas;
    bool reescrito;
  } casos[] = {
      {"never loaded, a file added", false, [](auto& f) { f.Agregar(Fichero("b.txt", std::nullopt)); }, 1, false},
      {"loaded, unchanged", true, [](auto&) {}, 1, false},
      {"loaded, a file added", true, [](auto& f) { f.Agregar(Fichero("b.txt", std::nullopt)); }, 2, true},
      {"loaded, emptied", true, [](auto& f) { f.Limpiar(); }, 0, true},
      {"loaded, a file edited and said so",
       true,
       [](auto& f) {
         f.GetItem(0).SetDescripcion("otra");
         // The description was changed on the file itself, so the set is told explicitly that it
         // has something to save.
         f.MarcarCambiado();
       },
       1, true},
  };
  for (const Caso& c : casos) {
    // Only one row is stored at this point, so the highest ID is that row's. It is read again for
    // each case because the row is inserted anew after each one.
    const int id = Filas("SELECT MAX(ID) FROM FICHERO_ACCION WHERE ACCION_ = 5");
    TAccionPrueba a;
    a.SetCodigo(TVariant(5));
    if (c.cargar) a.GetFicheros()->Cargar(db_->Query());
    c.cambiar(*a.GetFicheros());
    a.GetFicheros()->GuardarCambios(db_->Sql());
    EXPECT_EQ(Filas(filas), c.filas) << c.que;
    // The count alone cannot tell a rewrite from no write: the edited file gives one row either
    // way. A rewrite inserts rows with new IDs, so the old ID is gone exactly when the set was
    // rewritten.
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_ACCION WHERE ACCION_ = 5 AND ID = " + std::to_string(id)),
              c.reescrito ? 0 : 1)
        << c.que;
    // The rollback also drops the starting row, which was never committed, so guardada saves its
    // one file again for the next case.
    db_->Transaction().Rollback();
    db_->Transaction().StartTransaction();
    guardada.GetFicheros()->Guardar(db_->Sql());
  }
}

}  // namespace
