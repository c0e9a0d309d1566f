// A page of owners read by keys of several columns: the OR lists padded to a
// few lengths (one text for pages of 5 to 8 owners), each row read once and
// given to the owners of its key; a walk's runs padded alike.
#include "business/core/pagina_claves.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "business/core/recorrido_tramos.h"
#include "tests/support/company_database.h"

namespace {

// The tests only read, so one database serves the whole suite with no transaction handling or
// cleanup between tests.
class PaginaClavesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("pagina_claves", false);
    // 4 banks times 100 branches make 400 rows. Each name spells its own key, such as "2/7" for
    // bank 2, branch 7, so a row handed to the wrong owner shows up in the comparison.
    for (int entidad = 1; entidad <= 4; ++entidad)
      for (int sucursal = 1; sucursal <= 100; ++sucursal)
        db_->Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBRESUCURSAL) VALUES (" + std::to_string(entidad) + ", " +
                  std::to_string(sucursal) + ", '" + std::to_string(entidad) + "/" + std::to_string(sucursal) + "')");
  }
  static void TearDownTestSuite() { delete db_; }

  // Owner i's key: the branch i of bank 1 + i % 3.
  static std::vector<std::vector<TValorSQL>> Claves(int n) {
    // Owners count from 1 here but sit at index i - 1: the first key is bank 2, branch 1, and the
    // third is bank 1, branch 3. Above 100 the keys match no row, because the branches stop at
    // 100.
    std::vector<std::vector<TValorSQL>> claves;
    for (int i = 1; i <= n; ++i) claves.push_back({TValorSQL::Entero(1 + i % 3), TValorSQL::Entero(i)});
    return claves;
  }

  // What one reading of a page produced: the statement texts in the order they ran, and the rows
  // sorted out by owner index.
  struct TLeido {
    std::vector<std::string> textos;
    std::vector<std::vector<std::string>> porDueno;  // the branch names each owner was given
  };
  // Runs the page's statements one after another on the shared query. `duenos` must be the number
  // of keys in the page, since the indexes from Duenos go straight into a vector that is sized
  // once.
  static TLeido Leer(const TPaginaClaves& pagina, std::size_t duenos) {
    TLeido leido;
    leido.porDueno.resize(duenos);
    TIBQuery& query = db_->Query();
    // The key columns are selected along with the name because Duenos is given nothing but the
    // query's current row to find the owners by.
    for (const TConsulta& c : pagina.Consultas("SELECT ENTIDAD, SUCURSAL, NOMBRESUCURSAL FROM BANCO", "WHERE",
                                               "ORDER BY ENTIDAD, SUCURSAL")) {
      leido.textos.push_back(c.Texto());
      c.Abrir(query);
      for (; !query.Eof(); query.Next())
        for (const int i : pagina.Duenos(query))
          leido.porDueno[static_cast<std::size_t>(i)].push_back(query.FieldByName("NOMBRESUCURSAL").AsString());
      // The next statement reuses this same query object, so it is closed before the loop goes on.
      query.Close();
    }
    return leido;
  }

  static TCompanyTestDatabase* db_;
};
TCompanyTestDatabase* PaginaClavesTest::db_ = nullptr;

TEST_F(PaginaClavesTest, PagesOfAnySizeGiveAFewTextsAndEachOwnerItsRowOnce) {
  struct TCaso {
    int duenos;
    std::size_t sentencias;
    int terminos;  // the key terms of the first statement's list
  };
  // Gathers the texts of all the cases. A set keeps equal texts once, so the pages of 5, 7 and 8
  // owners add a single entry between them.
  std::set<std::string> textos;
  // The term count is the next power of two: 3 owners give 4 terms and 9 give 16. With 300 owners
  // the first statement takes 256 keys and a second one the other 44.
  for (const TCaso& c : std::vector<TCaso>{{1, 1, 1}, {3, 1, 4}, {5, 1, 8}, {7, 1, 8}, {8, 1, 8}, {9, 1, 16},
                                           {300, 2, 256}}) {
    SCOPED_TRACE(c.duenos);
    const std::vector<std::vector<TValorSQL>> claves = Claves(c.duenos);
    const TLeido leido = Leer(TPaginaClaves({"ENTIDAD", "SUCURSAL"}, claves), claves.size());
    // This has to stop the test on a mismatch, as front() below needs at least one text.
    ASSERT_EQ(leido.textos.size(), c.sentencias);
    std::size_t terminos = 0;
    // Counts the comparisons on the first key column. The select list and the ORDER BY have
    // "ENTIDAD," without the equals sign, so they add nothing to the count.
    for (std::size_t p = leido.textos.front().find("ENTIDAD ="); p != std::string::npos;
         p = leido.textos.front().find("ENTIDAD =", p + 1))
      ++terminos;
    EXPECT_EQ(terminos, static_cast<std::size_t>(c.terminos));
    for (std::size_t i = 0; i < claves.size(); ++i) {
      // Rebuilds the key made by Claves from the zero-based index: i = 0 is owner 1, so bank 2,
      // branch 1 and the name "2/1".
      const int entidad = 1 + static_cast<int>(i + 1) % 3, sucursal = static_cast<int>(i) + 1;
      const std::string esperado = sucursal <= 100 ? std::to_string(entidad) + "/" + std::to_string(sucursal) : "";
      // Comparing whole lists also catches a row delivered twice, which a repeated padding term
      // could cause. Owners 101 to 300 must get an empty list.
      EXPECT_EQ(leido.porDueno[i], esperado.empty() ? std::vector<std::string>{} : std::vector<std::string>{esperado})
          << "owner " << i;
    }
    textos.insert(leido.textos.begin(), leido.textos.end());
  }
  // 1, 4, 8, 16, 256 and 64 (the 300 owners' second slice of 44) terms.
  EXPECT_EQ(textos.size(), 6U);
}

TEST_F(PaginaClavesTest, OwnersSharingAKeyEachGetItsRow) {
  // Owners 0 and 2 ask for the same key, so the row "2/7" has to reach both of them, once each.
  std::vector<std::vector<TValorSQL>> claves{{TValorSQL::Entero(2), TValorSQL::Entero(7)},
                                            {TValorSQL::Entero(3), TValorSQL::Entero(9)},
                                            {TValorSQL::Entero(2), TValorSQL::Entero(7)}};
  const TLeido leido = Leer(TPaginaClaves({"ENTIDAD", "SUCURSAL"}, claves), claves.size());
  EXPECT_EQ(leido.porDueno, (std::vector<std::vector<std::string>>{{"2/7"}, {"3/9"}, {"2/7"}}));
}

// A walk of the branches 3 to 5 of the first `bancos` banks: one run per bank.
TEST_F(PaginaClavesTest, AWalksRunsArePaddedAndReadEachRowOnce) {
  struct TCaso {
    int bancos;
    int terminos;
  };
  std::set<std::string> textos;
  // Three banks make three runs, padded to four, which gives the same text as four banks. Four
  // cases therefore leave three texts.
  for (const TCaso& c : std::vector<TCaso>{{1, 1}, {2, 2}, {3, 4}, {4, 4}}) {
    SCOPED_TRACE(c.bancos);
    std::vector<std::vector<TValorSQL>> claves;
    // Keys are built in ascending order of bank and branch, the order the statement sorts by, so
    // the expected names can be listed straight from them.
    for (int entidad = 1; entidad <= c.bancos; ++entidad)
      for (int sucursal = 3; sucursal <= 5; ++sucursal)
        claves.push_back({TValorSQL::Entero(entidad), TValorSQL::Entero(sucursal)});
    // Crear hands back a pointer that is checked before use, because the lines below dereference
    // it.
    const auto recorrido = TRecorridoTramos::Crear(claves);
    ASSERT_NE(recorrido, nullptr);
    const TConsulta consulta = recorrido->Consulta({"ENTIDAD", "SUCURSAL"}, "SELECT NOMBRESUCURSAL FROM BANCO", "WHERE",
                                                   "ORDER BY ENTIDAD, SUCURSAL");
    std::size_t terminos = 0;
    // Each run is one BETWEEN term, so the occurrences give the number of runs after padding.
    for (std::size_t p = consulta.Texto().find("BETWEEN"); p != std::string::npos;
         p = consulta.Texto().find("BETWEEN", p + 1))
      ++terminos;
    EXPECT_EQ(terminos, static_cast<std::size_t>(c.terminos));
    textos.insert(consulta.Texto());
    std::vector<std::string> leidas, esperadas;
    TIBQuery& query = db_->Query();
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next()) leidas.push_back(query.Fields(0).AsString());
    query.Close();
    // The keys were made with Entero, and std::get would throw if they held another type. For bank
    // 1 the names are "1/3", "1/4" and "1/5"; order and repeats both count in the comparison.
    for (const std::vector<TValorSQL>& k : claves)
      esperadas.push_back(std::to_string(std::get<std::int64_t>(k[0].valor)) + "/" +
                          std::to_string(std::get<std::int64_t>(k[1].valor)));
    EXPECT_EQ(leidas, esperadas);
  }
  EXPECT_EQ(textos.size(), 3U) << "1, 2 and 4 runs";
}

}  // namespace
