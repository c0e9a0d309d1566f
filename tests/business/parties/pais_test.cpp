// Countries and provinces against the demo company: the country's walk over its
// provinces, the province's lookup through its community, and the defaults that
// unknown codes leave.
#include "business/places/pais.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "business/core/consultar_distintos.h"
#include "business/places/provincia.h"
#include "platform/db/ib_statement.h"
#include "tests/business/empresa_test.h"

namespace {

using PaisTest = TEmpresaTest;

// Lists the codes in the order the country holds them, so one comparison covers the number of
// provinces, their identity and their order.
std::vector<int> Codigos(const TPais& p) {
  std::vector<int> codigos;
  for (int i = 0; i < p.GetCountProvincias(); ++i) codigos.push_back(p.GetProvincia(i).Datos().Provincia);
  return codigos;
}

TEST_F(PaisTest, NewObjectsAreSpainAndNoProvince) {
  TPais p;
  EXPECT_EQ(p.Datos().Pais, 724);
  EXPECT_EQ(p.Datos().Nombre, "España");
  EXPECT_EQ(p.Datos().Iso2, "ES");
  EXPECT_EQ(p.Datos().Iso3, "ESP");
  EXPECT_EQ(p.GetCountProvincias(), 0);
  // An index outside the list throws, so callers have to stay below GetCountProvincias.
  EXPECT_THROW(p.GetProvincia(0), std::out_of_range);

  TProvincia r;
  EXPECT_EQ(r.Datos().Provincia, 0);
  EXPECT_EQ(r.Datos().Nombre, "");
  EXPECT_EQ(r.GetPais().Datos().Pais, 724);
}

TEST_F(PaisTest, ACountryLoadsItsProvincesInOrderAndASecondLoadReplacesThem) {
  TPais p;
  // The result counts the rows read, one for each province here, and not the countries found.
  EXPECT_EQ(p.Consultar(Query()), 7);
  EXPECT_EQ(Codigos(p), (std::vector<int>{8, 15, 28, 29, 41, 46, 48}));
  // The reference points into the country's own list, so it is used only before the next load,
  // which rebuilds that list.
  const TProvincia& malaga = p.GetProvincia(3);
  EXPECT_EQ(malaga.Datos().Nombre, "Málaga");
  EXPECT_EQ(malaga.Datos().Autonomia, 1);
  EXPECT_EQ(malaga.Datos().NombreAutonomia, "Andalucía");
  EXPECT_EQ(malaga.Datos().NutIII, "ES617");
  EXPECT_EQ(malaga.GetPais().Datos().Pais, 724);
  EXPECT_EQ(malaga.GetPais().Datos().Nombre, "España");

  EXPECT_EQ(p.Consultar(Query()), 7);
  EXPECT_EQ(p.GetCountProvincias(), 7) << "loading again does not append";

  // Only the key is changed before loading again: the other fields and the whole list have to
  // follow it, with no Spanish province left behind.
  p.Datos().Pais = 620;
  EXPECT_EQ(p.Consultar(Query()), 2);
  EXPECT_EQ(p.Datos().Nombre, "Portugal");
  EXPECT_EQ(p.Datos().Iso3, "PRT");
  EXPECT_EQ(Codigos(p), (std::vector<int>{11, 13}));

  // A country without provinces comes as one row with no province in it.
  p.Datos().Pais = 250;
  // One row is read although the list stays empty, so a result above 0 means that the country
  // exists, not that it has provinces.
  EXPECT_EQ(p.Consultar(Query()), 1);
  EXPECT_EQ(p.Datos().Nombre, "Francia");
  EXPECT_EQ(p.GetCountProvincias(), 0);
}

TEST_F(PaisTest, AnUnknownCountryBecomesSpainAndKeepsItsList) {
  TPais p;
  p.Consultar(Query());
  p.Datos().Pais = 999;
  // The name and the short code are spoiled beforehand, so the check can tell a real return to the
  // defaults from fields that were left alone.
  p.Datos().Nombre = "Nada";
  p.Datos().Iso2 = "NN";
  // After a miss the object looks just like a loaded Spain. Only the result of 0 tells the two
  // apart, so a caller that cares must check it.
  EXPECT_EQ(p.Consultar(Query()), 0);
  EXPECT_EQ(p.Datos().Pais, 724);
  EXPECT_EQ(p.Datos().Nombre, "España");
  EXPECT_EQ(p.Datos().Iso2, "ES");
  EXPECT_EQ(p.Datos().Iso3, "ESP");
  EXPECT_EQ(p.GetCountProvincias(), 7) << "the province list is not touched";
}

TEST_F(PaisTest, TheWalkStopsOnTheFirstRowOfTheNextCountry) {
  Query().Close();
  // The order by country is what the walk rests on: the rows of one country must be adjacent for
  // the change of code to mark its end. The ten rows come as one for 250, two for 620 and seven
  // for 724.
  Query().SQL().SetText(
      "SELECT P.PAIS_, P.ISO3166_3, P.ISO3166_2, PAIS, R.PROVINCIA_, R.PROVINCIA, R.AUTONOMIA_, R.NUT_III, "
      "A.AUTONOMIA FROM PAIS P LEFT JOIN PROVINCIA R ON P.PAIS_ = R.PAIS_ "
      "LEFT JOIN AUTONOMIA A ON A.AUTONOMIA_ = R.AUTONOMIA_ WHERE P.PAIS_ IN (620, 724, 250) "
      "ORDER BY P.PAIS_, R.PROVINCIA_");
  Query().Open();
  TPais francia, portugal, espana;
  // The objects are read in ascending order of code, as the rows come. Each call takes its
  // country's rows and leaves the cursor on the first row of the next, which must not be skipped
  // or the following object would lose a province.
  francia.LeerDeDataSet(Query());
  portugal.LeerDeDataSet(Query());
  EXPECT_EQ(Query().FieldByName("PAIS_").AsInteger(), 724);
  espana.LeerDeDataSet(Query());
  // The last country has no following row to stop at, so its walk has to end with the data.
  EXPECT_TRUE(Query().Eof());
  Query().Close();
  EXPECT_EQ(francia.Datos().Nombre, "Francia");
  EXPECT_EQ(francia.GetCountProvincias(), 0);
  EXPECT_EQ(Codigos(portugal), (std::vector<int>{11, 13}));
  EXPECT_EQ(espana.GetCountProvincias(), 7);
}

TEST_F(PaisTest, AProvinceIsFoundByItsCodeAndItsCountrysAndGetsTheCountryOfItsCommunity) {
  // A province stored without community, and one whose community is another country's.
  Exec("INSERT INTO PROVINCIA (PAIS_, PROVINCIA_, PROVINCIA, AUTONOMIA_, NUT_III) VALUES (724, 99, 'Suelta', NULL, 'ES999')");
  // Community 101 belongs to Portugal while the province is stored under Spain. The search uses
  // the province's own country, 724, but the country loaded comes through the community, so the
  // object ends up with 620.
  Exec("INSERT INTO PROVINCIA (PAIS_, PROVINCIA_, PROVINCIA, AUTONOMIA_, NUT_III) VALUES (724, 98, 'Rara', 101, 'ES998')");
  // The first two fields are the key to search for; the rest is what the object must hold
  // afterwards. A province without a community is still found, but its country reads as 0 with an
  // empty name.
  struct Caso {
    int provincia, pais;
    int filas;
    const char* nombre;
    int paisLeido;
    const char* nombrePais;
  } casos[] = {
      {29, 724, 1, "Málaga", 724, "España"},
      {13, 620, 1, "Porto", 620, "Portugal"},
      {13, 724, 0, "", 724, "Sur"},  // not in that country: own fields cleared, country kept
      {99, 724, 1, "Suelta", 0, ""},
      {98, 724, 1, "Rara", 620, "Portugal"},
  };
  for (const Caso& c : casos) {
    TProvincia r;
    r.Datos().Provincia = c.provincia;
    // Each field starts with a value that no expected result contains, so a field that was
    // cleared, loaded or left alone can be recognised. "Sur" survives only in the case that finds
    // no row.
    r.Datos().Nombre = "Antes";
    r.Datos().NutIII = "X";
    r.Datos().Autonomia = 5;
    r.GetPais().Datos().Pais = c.pais;
    r.GetPais().Datos().Nombre = "Sur";
    EXPECT_EQ(r.Consultar(Query()), c.filas) << c.provincia;
    EXPECT_EQ(r.Datos().Provincia, c.filas ? c.provincia : 0) << c.provincia;
    EXPECT_EQ(r.Datos().Nombre, c.nombre) << c.provincia;
    // Compares two conditions in one line: the code must be empty exactly when no row was found.
    EXPECT_EQ(r.Datos().NutIII.empty(), c.filas == 0) << c.provincia;
    EXPECT_EQ(r.GetPais().Datos().Pais, c.paisLeido) << c.provincia;
    EXPECT_EQ(r.GetPais().Datos().Nombre, c.nombrePais) << c.provincia;
  }
}

TEST_F(PaisTest, CopiesLeaveOwnedObjectsAlone) {
  TPais espana;
  espana.Consultar(Query());
  TPais copia;
  // Starts as another country, because a new object is already Spain and would pass the checks
  // even if nothing had been copied.
  copia.Datos().Pais = 250;
  copia.Copiar(espana);
  EXPECT_EQ(copia.Datos().Pais, 724);
  EXPECT_EQ(copia.Datos().Nombre, "España");
  EXPECT_EQ(copia.GetCountProvincias(), 0) << "provinces are not copied";

  TProvincia origen;
  origen.Datos() = {8, "Barcelona", 9, "Cataluña", "ES511"};
  // Differs from the default 724 of the target, so a copied country would show up as 250.
  origen.GetPais().Datos().Pais = 250;
  TProvincia destino;
  destino.Copiar(origen);
  EXPECT_EQ(destino.Datos().Provincia, 8);
  EXPECT_EQ(destino.Datos().NombreAutonomia, "Cataluña");
  EXPECT_EQ(destino.GetPais().Datos().Pais, 724) << "the province's country is not copied";

  destino.GetPais().Datos().Pais = 620;
  // Clearing reaches further than copying: it sets the province's country back to Spain, whereas
  // Copiar leaves the target's country as it was.
  destino.Limpiar();
  EXPECT_EQ(destino.Datos().Provincia, 0);
  EXPECT_EQ(destino.Datos().Nombre, "");
  EXPECT_EQ(destino.GetPais().Datos().Pais, 724);
}

// No load fills a province's municipalities; the list is its own.
TEST_F(PaisTest, AProvincesMunicipalitiesStayItsOwn) {
  TProvincia malaga;
  malaga.Datos().Provincia = 29;
  EXPECT_EQ(malaga.Consultar(Query()), 1);
  EXPECT_TRUE(malaga.Municipios().empty());
  // Filled by hand, as the load just checked leaves the list empty. The two entries then show
  // which calls touch it.
  malaga.Municipios() = {{29067, "Málaga"}, {29069, "Marbella"}};
  malaga.Limpiar();
  EXPECT_EQ(malaga.Municipios().size(), 2u) << "Limpiar leaves the list";
  TProvincia copia;
  copia.Copiar(malaga);
  EXPECT_TRUE(copia.Municipios().empty()) << "not copied";
  // Returns how many entries it removed, so a second call on the empty list gives 0.
  EXPECT_EQ(malaga.LimpiarMunicipios(), 2);
  EXPECT_TRUE(malaga.Municipios().empty());
  EXPECT_EQ(malaga.LimpiarMunicipios(), 0);
}

// What a page of records names: each distinct country or province read once,
// the page's keys in one statement per kind, each object as its own load
// leaves it (an unknown code included); repeated keys are copies (Copiar).
TEST_F(PaisTest, APageReadsEachKindInOneStatementAsTheirOwnLoads) {
  // Holds a repeated key, 724 at index 3, and a key that is not stored, 999, next to the ordinary
  // ones.
  const std::vector<int> paises{724, 620, 250, 724, 999};
  std::vector<std::unique_ptr<TPais>> pagina;
  std::vector<TPais*> punteros;
  for (const int codigo : paises) {
    // The page owns the objects and the second vector only points at them. Each object has its own
    // allocation, so these pointers stay valid while the page's vector grows.
    punteros.push_back(pagina.emplace_back(std::make_unique<TPais>()).get());
    pagina.back()->Datos().Pais = codigo;
  }
  // The counter is read right before the call and compared right after it, so the single loads in
  // the loop below don't enter the difference.
  std::uint64_t antes = SentenciasEjecutadas();
  ConsultarDistintos(Query(), punteros);
  EXPECT_EQ(SentenciasEjecutadas() - antes, 1u) << "three distinct countries, one statement";
  for (std::size_t i = 0; i < paises.size(); ++i) {
    TPais solo;
    solo.Datos().Pais = paises[i];
    solo.Consultar(Query());
    SCOPED_TRACE(paises[i]);
    EXPECT_EQ(pagina[i]->Datos().Pais, solo.Datos().Pais);
    EXPECT_EQ(pagina[i]->Datos().Nombre, solo.Datos().Nombre);
    EXPECT_EQ(pagina[i]->Datos().Iso3, solo.Datos().Iso3);
    // A repeated key is a copy, which holds no provinces (Copiar).
    EXPECT_EQ(Codigos(*pagina[i]), i == 3 ? std::vector<int>{} : Codigos(solo));
  }
  EXPECT_EQ(Codigos(*pagina[0]), (std::vector<int>{8, 15, 28, 29, 41, 46, 48}));
  EXPECT_EQ(pagina[4]->Datos().Nombre, "España") << "an unknown country reads as Spain";

  // A key here is the pair of province and country: 8 of 724 appears twice and is one key, while 8
  // of 620 is another. Six entries therefore make five distinct keys, among them province 0.
  const std::vector<std::pair<int, int>> provincias{{8, 724}, {11, 620}, {28, 724}, {8, 724}, {8, 620}, {0, 724}};
  std::vector<std::unique_ptr<TProvincia>> leidas;
  std::vector<TProvincia*> punterosProvincias;
  for (const auto& [provincia, pais] : provincias) {
    punterosProvincias.push_back(leidas.emplace_back(std::make_unique<TProvincia>()).get());
    leidas.back()->Datos().Provincia = provincia;
    // Marks the object as not yet read. The object loaded alone gets the same mark, so both start
    // equal and any difference comes from the way they were loaded.
    leidas.back()->Datos().Nombre = "sin leer";
    leidas.back()->GetPais().Datos().Pais = pais;
  }
  antes = SentenciasEjecutadas();
  ConsultarDistintos(Query(), punterosProvincias);
  EXPECT_EQ(SentenciasEjecutadas() - antes, 1u) << "five distinct provinces, one statement";
  for (std::size_t i = 0; i < provincias.size(); ++i) {
    TProvincia sola;
    sola.Datos().Provincia = provincias[i].first;
    sola.Datos().Nombre = "sin leer";
    sola.GetPais().Datos().Pais = provincias[i].second;
    sola.Consultar(Query());
    // The checks in this loop are the same for each entry, so the trace adds the province and
    // country to a failure message.
    SCOPED_TRACE(std::to_string(provincias[i].first) + "/" + std::to_string(provincias[i].second));
    const TProvincia& p = *leidas[i];
    EXPECT_EQ(p.Datos().Provincia, sola.Datos().Provincia);
    EXPECT_EQ(p.Datos().Nombre, sola.Datos().Nombre);
    EXPECT_EQ(p.Datos().NombreAutonomia, sola.Datos().NombreAutonomia);
    EXPECT_EQ(p.Datos().NutIII, sola.Datos().NutIII);
    EXPECT_EQ(p.GetPais().Datos().Pais, sola.GetPais().Datos().Pais);
    EXPECT_EQ(p.GetPais().Datos().Nombre, sola.GetPais().Datos().Nombre);
  }
  EXPECT_EQ(leidas[1]->Datos().Nombre, "Lisboa") << "a Portuguese province";
  EXPECT_EQ(leidas[4]->Datos().Nombre, "") << "province 8 of Portugal is not stored: it reads empty";
}

}  // namespace
