// The breakdown a client chose or created on a finished product it sends, on a
// demo company: an article in lots of the property LOTE whose breakdowns 1 to 7
// carry L01 … L07, a line of it in warehouse 02 where it has no row yet.
#include "json/desglose_seleccionado_json.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/propiedad.h"
#include "business/catalogue/stock.h"
#include "business/core/avisos.h"
#include "business/lines/filas_linea_almacen.h"
#include "business/production/linea_producto_terminado.h"
#include "business/production/parte_fabricacion.h"
#include "platform/rtl/log.h"
#include "tests/business/empresa_test.h"

namespace {

using json = nlohmann::ordered_json;

// The level-1 log records written while it lives.
class TLogNivel1 {
 public:
  // The sink captures this object, so the object must stay alive for as long as the sink is
  // installed. Records of other levels are dropped; a kept one becomes user, database and message
  // joined by bars, as in "-|-|" followed by the message.
  TLogNivel1() {
    SetLogSink([this](TLogKind, int nivel, const std::string& usuario, const std::string& bd, const std::string& m) {
      // Lineas() takes the same lock, so a record written on another thread cannot change the
      // vector while it is being copied.
      const std::lock_guard<std::mutex> l(mutex_);
      if (nivel == 1) lineas_.push_back(usuario + "|" + bd + "|" + m);
    });
  }
  // An empty sink replaces the one holding this pointer; otherwise the next record would be
  // written into a destroyed object. A sink installed earlier is not put back.
  ~TLogNivel1() { SetLogSink({}); }
  std::vector<std::string> Lineas() {
    const std::lock_guard<std::mutex> l(mutex_);
    return lineas_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lineas_;
};

// Gives the tests an article in lots, a line that uses it and the client's object, and reads back
// what reached the tables. The helpers are static and work on the connection shared by the suite,
// so a test that commits has to remove its article itself or use a name no other test takes.
class DesgloseSeleccionadoJSONTest : public TEmpresaTest {
 protected:
  // The base class goes first because it prepares the database used here. The property is
  // committed, so a test's rollback does not take it away and other connections can see it.
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
    Exec("UPDATE OR INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, CONTADOR_GA, MASCARA_GA) "
         "VALUES ('LOTE', 'Lote', 127, 'L<CONTADOR>') MATCHING (PROPIEDAD_)");
    db_->Transaction().Commit();
  }

  // An article in lots with breakdowns 1 … 7 (value L0n each, L23 on breakdown
  // `conL23`), and, `conCero`, value L00 held under breakdown 0.
  static void ArticuloEnLotes(const std::string& articulo, int conL23 = 0, bool conCero = false) {
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_, IVA_, IVACOMPRA_) VALUES ('" + articulo +
         "', 'Producto en lotes', 'UD', 21, 21)");
    Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('" + articulo + "', 'LOTE')");
    for (int n = 1; n <= 7; ++n) {
      // The chosen breakdown holds L23 in place of its usual value: with conL23 = 3 the values are
      // L01, L02, L23, L04 and so on, and no breakdown holds L03.
      const std::string valor = n == conL23 ? "L23" : "L0" + std::to_string(n);
      Valor("LOTE", valor);
      Exec("INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('" + articulo + "', " + std::to_string(n) + ")");
      Exec("INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('" + articulo + "', " +
           std::to_string(n) + ", 'LOTE', '" + valor + "')");
    }
    // Breakdown 0 gets a value but no row in DESGLOSE, as the loop above starts at 1.
    if (conCero) Valor("LOTE", "L00");
    if (conCero)
      Exec("INSERT INTO DESG_PROP_VAL (ARTICULO_, DESGLOSE_, PROPIEDAD_, VALOR_) VALUES ('" + articulo +
           "', 0, 'LOTE', 'L00')");
  }

  // A finished product of `articulo` (loaded whole on `query`) in warehouse 02.
  static std::unique_ptr<TLineaProductoTerminado> Linea(const std::string& articulo, TIBQuery& query = Query()) {
    auto linea = std::make_unique<TLineaProductoTerminado>();
    linea->GetArticulo().Datos().Articulo = articulo;
    // The mapper looks for values among the breakdowns loaded here, so the article must be found
    // and read whole. EXPECT is used because ASSERT cannot return from a function that has a
    // result.
    EXPECT_EQ(linea->GetArticulo().ConsultarCompleto(query, true), 1);
    linea->GetAlmacen().Datos().Almacen = "02";
    return linea;
  }

  // Updates or inserts, because the articles of several tests share values such as L01 and some
  // tests commit theirs; a plain insert could meet a row that is already there.
  static void Valor(const std::string& propiedad, const std::string& valor) {
    Exec("UPDATE OR INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('" + propiedad + "', '" +
         valor + "', '" + valor + "', 1) MATCHING (PROPIEDAD_, VALOR)");
  }

  // Builds only the two required keys; a test that needs an expiry date or a counter adds it to
  // the result.
  static json Objeto(const json& desglose, const json& valores) {
    return {{"desglose_seleccionado", {{"desglose_", desglose}, {"valores", valores}}}};
  }
  static json Lote(const std::string& valor) { return json::array({{{"propiedad_", "LOTE"}, {"valor", valor}}}); }

  static const TDesglose* Seleccionado(const TLineaAlmacen& linea) {
    return linea.GetArticulo().GetDesgloses().GetSeleccionado();
  }
  static std::string Valor(const std::string& select) {
    const TFilas f = Filas(select);
    return f.empty() ? "<none>" : f.front().front();
  }
  static int Contar(const std::string& desde) { return std::stoi(Valor("SELECT COUNT(*) " + desde)); }
};

TEST_F(DesgloseSeleccionadoJSONTest, NothingIsSelectedForTheFormsOfNone) {
  ArticuloEnLotes("JS-NADA");
  // No key, a null, zero as text, zero as a number and breakdown "0" without values all mean no
  // selection: no error is raised and the line is not marked.
  for (const json& j : {json::object(), json{{"desglose_seleccionado", nullptr}}, json{{"desglose_seleccionado", "0"}},
                        json{{"desglose_seleccionado", 0}}, Objeto("0", json::array())}) {
    auto linea = Linea("JS-NADA");
    JSONToDesgloseSeleccionado(j, *linea, Query(), Sql());
    EXPECT_EQ(Seleccionado(*linea), nullptr) << j.dump();
    EXPECT_EQ(linea->Datos().Desglosada, 0) << j.dump();
  }
}

TEST_F(DesgloseSeleccionadoJSONTest, ANewLotIsNumberedAfterTheHighestAndLeavesNothingOnceRolledBack) {
  ArticuloEnLotes("JS-NUEVO");
  // Kept to compare after the rollback, since the mapper is going to write the counter sent by the
  // client.
  const std::string contador = Valor("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_='LOTE'");
  TLogNivel1 log;
  auto linea = Linea("JS-NUEVO");
  // Two values are sent for the same property to show that the second, L99, is ignored.
  json j = Objeto("-1", json::array({{{"propiedad_", "LOTE"}, {"valor", "L23"}}, {{"propiedad_", "LOTE"}, {"valor", "L99"}}}));
  j["desglose_seleccionado"]["fechacad"] = "31/12/2027 00:00:00";
  j["desglose_seleccionado"]["contador"] = "15";
  JSONToDesgloseSeleccionado(j, *linea, Query(), Sql());

  const TDesglose* d = Seleccionado(*linea);
  ASSERT_NE(d, nullptr);
  // The article's highest breakdown is 7, so the new one is 7 + 1 = 8. It exists only in memory
  // until InsertarDesgloseSeleccionado writes it.
  EXPECT_EQ(d->Datos().Desglose, 8);
  EXPECT_TRUE(d->GetNuevo());
  EXPECT_EQ(d->Datos().FechaCad, EncodeDate(2027, 12, 31));
  EXPECT_EQ(linea->Datos().Desglosada, 1);
  EXPECT_EQ(linea->GetArticulo().GetDesgloses().GetCount(), 8) << "appended to the article's set";
  ASSERT_EQ(d->Valores().GetCount(), 1) << "only the first value counts";
  EXPECT_EQ(d->GetValorPropiedad(0).Datos().Valor, "L23");
  ASSERT_EQ(d->Stocks().GetCount(), 1);
  EXPECT_EQ(d->GetStock(0).GetCodigoAlmacen(), "02");
  EXPECT_EQ(d->GetStock(0).Datos().Stock, 0);
  EXPECT_TRUE(log.Lineas().empty());
  EXPECT_EQ(Contar("FROM VALOR_PROP WHERE PROPIEDAD_='LOTE' AND VALOR='L23'"), 1) << "the value inserted";
  // The article had no row for warehouse 02, so mapping the line added one with zero stock.
  EXPECT_EQ(Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_='JS-NUEVO' AND ALMACEN_='02'"), "0");
  // The counter sent as "15" is stored as it comes, in the caller's transaction.
  EXPECT_EQ(Valor("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_='LOTE'"), "15");

  // Saved with its line, then the save fails: nothing of the step stays.
  InsertarDesgloseSeleccionado(Sql(), linea->GetArticulo(), true);
  EXPECT_EQ(Contar("FROM DESG_PROP_VAL WHERE ARTICULO_='JS-NUEVO' AND DESGLOSE_=8 AND VALOR_='L23'"), 1);
  // The article and breakdowns 1 to 7 were inserted in this same transaction, so they go too, and
  // the counts below can ask for zero over the whole article. A commit inside the mapper would
  // leave rows behind and fail here.
  Deshacer();
  EXPECT_EQ(Contar("FROM VALOR_PROP WHERE PROPIEDAD_='LOTE' AND VALOR='L23'"), 0);
  EXPECT_EQ(Contar("FROM ARTALMACEN WHERE ARTICULO_='JS-NUEVO'"), 0);
  EXPECT_EQ(Contar("FROM DESGLOSE WHERE ARTICULO_='JS-NUEVO'"), 0);
  EXPECT_EQ(Contar("FROM DESG_ALMACEN WHERE ARTICULO_='JS-NUEVO'"), 0);
  EXPECT_EQ(Valor("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_='LOTE'"), contador);
}

TEST_F(DesgloseSeleccionadoJSONTest, ANewLotWhoseValueABreakdownHoldsTakesThatBreakdown) {
  ArticuloEnLotes("JS-EXISTE", 3);
  // Puts breakdown 3 in the line's warehouse, which is the condition for the last check of this
  // test.
  Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('02', 3, 'JS-EXISTE', 4)");
  TLogNivel1 log;
  auto linea = Linea("JS-EXISTE");
  JSONToDesgloseSeleccionado(Objeto("-1", Lote("L23")), *linea, Query(), Sql());
  const TDesglose* d = Seleccionado(*linea);
  ASSERT_NE(d, nullptr);
  // The client asked for a new lot with -1, but L23 is already held under 3, so that breakdown is
  // selected and no number 8 is created.
  EXPECT_EQ(d->Datos().Desglose, 3);
  EXPECT_FALSE(d->GetNuevo());
  EXPECT_EQ(linea->GetArticulo().GetDesgloses().GetCount(), 7) << "the article's own breakdown";
  EXPECT_EQ(linea->Datos().Desglosada, 1);
  EXPECT_EQ(log.Lineas(), std::vector<std::string>{"-|-|El valor L23 para el artículo JS-EXISTE ya existe en el "
                                                   "desglose 3 de Holvane ERP. Se asignará a ese desglose."});
  // Unlike a new lot, this one needs no row added for the warehouse.
  EXPECT_EQ(Contar("FROM ARTALMACEN WHERE ARTICULO_='JS-EXISTE'"), 0) << "the breakdown is in the warehouse";
}

TEST_F(DesgloseSeleccionadoJSONTest, ANumberSentMustBeTheOneTheValueIsHeldUnder) {
  ArticuloEnLotes("JS-NUM", 2, true);
  struct TCaso {
    json entrada;
    int seleccionado;  // -1: refused
    std::string texto;
  };
  const std::string otro = " ya existe en Holvane ERP con otro código. El documento no se actualizará";
  // The article holds L23 under 2, L05 under 5 and L00 under 0. So 2 with L23 and 0 with L00 agree
  // and are selected, while 0 with L05 and 5 with L23 name the wrong breakdown. L77 is held by
  // none and is refused with the same text. Breakdown 0 with a value is a real selection, unlike 0
  // with an empty list.
  const std::vector<TCaso> casos{
      {Objeto("2", Lote("L23")), 2, ""},
      {Objeto(0, Lote("L00")), 0, ""},
      {Objeto("0", Lote("L05")), -1, "El valor L05 del desglose 0 del artículo JS-NUM" + otro},
      {Objeto("5", Lote("L23")), -1, "El valor L23 del desglose 5 del artículo JS-NUM" + otro},
      {Objeto("5", Lote("L77")), -1, "El valor L77 del desglose 5 del artículo JS-NUM" + otro},
  };
  for (const TCaso& c : casos) {
    // A new log for each case, so the check in the handler sees only the records of that case.
    TLogNivel1 log;
    auto linea = Linea("JS-NUM");
    try {
      JSONToDesgloseSeleccionado(c.entrada, *linea, Query(), Sql());
      ASSERT_NE(Seleccionado(*linea), nullptr) << c.entrada.dump();
      // If a case meant to be refused were accepted, its expected -1 would not match the selected
      // number and the test would fail here.
      EXPECT_EQ(Seleccionado(*linea)->Datos().Desglose, c.seleccionado) << c.entrada.dump();
      // A breakdown chosen by its number leaves the mark at 0; the tests that send -1 expect 1.
      EXPECT_EQ(linea->Datos().Desglosada, 0);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(c.seleccionado, -1) << e.what();
      EXPECT_EQ(e.what(), c.texto);
      // The refusal is both thrown and logged with the same text, and the line is left without a
      // selection.
      EXPECT_EQ(log.Lineas(), std::vector<std::string>{"-|-|" + c.texto});
      EXPECT_EQ(Seleccionado(*linea), nullptr);
    }
  }
}

TEST_F(DesgloseSeleccionadoJSONTest, ACounterThatCannotBeSetIsReportedAndTheLineStillMapped) {
  ArticuloEnLotes("JS-CONT");
  const std::string antes = Valor("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_='LOTE'");
  std::vector<std::string> avisos;
  // Collects the warnings raised while this scope lives, keeping only those of exception level.
  // The list is cleared before the second half, so each half expects exactly one.
  TAmbitoAvisos ambito([&](TNivelLog nivel, const std::string& m) {
    if (nivel == TNivelLog::Excepcion) avisos.push_back(m);
  });
  json j = Objeto("-1", Lote("L31"));
  j["desglose_seleccionado"]["contador"] = "abc";
  auto linea = Linea("JS-CONT");
  JSONToDesgloseSeleccionado(j, *linea, Query(), Sql());
  ASSERT_NE(Seleccionado(*linea), nullptr);
  ASSERT_EQ(avisos.size(), 1u);
  // Searching backwards from position 0 matches only at the start. The rest of the message is the
  // cause of the error, so it is not compared.
  EXPECT_EQ(avisos[0].rfind("Error actualizando contador de la propiedad LOTE: ", 0), 0u) << avisos[0];
  EXPECT_EQ(Valor("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_='LOTE'"), antes);

  // Another transaction holds the property's row.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  auto c = db_->Connect();
  TIBTransaction otra(c.get());
  otra.StartTransaction();
  TIBSQL s(c.get(), &otra);
  // Sets the column to its own value: no data changes, but the row stays locked by this
  // transaction until it ends.
  s.SQL().SetText("UPDATE PROPIEDAD SET NOMBRE = NOMBRE WHERE PROPIEDAD_ = 'LOTE'");
  s.ExecQuery();
  j["desglose_seleccionado"]["contador"] = "40";
  avisos.clear();
  auto bloqueada = Linea("JS-CONT");
  JSONToDesgloseSeleccionado(j, *bloqueada, Query(), Sql());
  // Released only after the mapping, so the lock was held for the whole call.
  otra.Rollback();
  ASSERT_NE(Seleccionado(*bloqueada), nullptr);
  // The first half mapped its lot but never saved it, so the highest stored breakdown is still 7
  // and the number is 8 again.
  EXPECT_EQ(Seleccionado(*bloqueada)->Datos().Desglose, 8);
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].rfind("Error actualizando contador de la propiedad LOTE: ", 0), 0u) << avisos[0];
  EXPECT_EQ(Valor("SELECT CONTADOR_GA FROM PROPIEDAD WHERE PROPIEDAD_='LOTE'"), antes);
  Deshacer();
  // The commit halfway through made the article permanent, so it has to be deleted by hand, the
  // dependent tables first and the article last.
  Exec("DELETE FROM DESG_PROP_VAL WHERE ARTICULO_='JS-CONT'");
  Exec("DELETE FROM DESGLOSE WHERE ARTICULO_='JS-CONT'");
  Exec("DELETE FROM ART_PROP WHERE ARTICULO_='JS-CONT'");
  Exec("DELETE FROM ARTICULO WHERE ARTICULO_='JS-CONT'");
  db_->Transaction().Commit();
  // Leaves a transaction open again, as the test found it.
  db_->Transaction().StartTransaction();
}

TEST_F(DesgloseSeleccionadoJSONTest, MalformedBreakdownsAreRefusedWithTheirTexts) {
  ArticuloEnLotes("JS-MAL");
  // Each entry breaks one rule: the type of the object, a missing key, a number that is not whole,
  // or a list of values that is not a list or is empty. The plain number 3 is refused, although 0
  // is accepted as no selection.
  const std::vector<std::pair<json, std::string>> casos{
      {{{"desglose_seleccionado", json::array({1})}}, "Valor no válido en \"desglose_seleccionado\": [1]"},
      {{{"desglose_seleccionado", "x"}}, "Valor no válido en \"desglose_seleccionado\": \"x\""},
      {{{"desglose_seleccionado", 3}}, "Valor no válido en \"desglose_seleccionado\": 3"},
      {{{"desglose_seleccionado", {{"valores", json::array()}}}}, "Falta la clave desglose_ en el JSON"},
      {{{"desglose_seleccionado", {{"desglose_", "2.5"}, {"valores", json::array()}}}},
       "Valor no válido para la clave desglose_: '2.5'"},
      {{{"desglose_seleccionado", {{"desglose_", "1"}}}}, "Falta la clave valores en el JSON"},
      {Objeto("1", "L01"), "Valor no válido en \"valores\": \"L01\""},
      {Objeto("1", json::array()), "Valor no válido en \"valores\": []"},
      {Objeto("1", json::array({{{"valor", "L01"}}})), "Falta la clave propiedad_ en el JSON"},
  };
  for (const auto& [entrada, texto] : casos) {
    auto linea = Linea("JS-MAL");
    try {
      JSONToDesgloseSeleccionado(entrada, *linea, Query(), Sql());
      // Reaching this line means that a malformed object was accepted; without it the case would
      // pass unnoticed.
      ADD_FAILURE() << "accepted " << entrada.dump();
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), texto) << entrada.dump();
    }
  }
}

TEST_F(DesgloseSeleccionadoJSONTest, AFinishedProductsSaveGivesUpANumberAnotherSaveTook) {
  ArticuloEnLotes("JS-PARTE");
  TParteFabricacion parte;
  parte.GetSerie().Datos().Serie = 1;
  parte.Datos().Numero = 905;
  auto linea = Linea("JS-PARTE");
  linea->SetParte(&parte);
  linea->Datos().NumLin = 0;
  JSONToDesgloseSeleccionado(Objeto("-1", Lote("L51")), *linea, Query(), Sql());
  ASSERT_EQ(Seleccionado(*linea)->Datos().Desglose, 8);
  // Plays the part of another save that stored number 8 between the mapping of this line and its
  // own save.
  Exec("INSERT INTO DESGLOSE (ARTICULO_, DESGLOSE_) VALUES ('JS-PARTE', 8)");
  linea->Insertar(Sql());
  // Insertar finds 8 taken and moves to 9. The object in memory changes too, so the rows written
  // after it carry the new number.
  EXPECT_EQ(Seleccionado(*linea)->Datos().Desglose, 9);
  EXPECT_EQ(Filas("SELECT DESGLOSE_, VALOR_ FROM VAL_PROP_LIN_ENT WHERE ARTICULO_='JS-PARTE'"), (TFilas{{"9", "L51"}}));
  EXPECT_EQ(Filas("SELECT DESGLOSE_ FROM DESG_PROP_VAL WHERE ARTICULO_='JS-PARTE' AND VALOR_='L51'"), (TFilas{{"9"}}));
}

TEST_F(DesgloseSeleccionadoJSONTest, TwoSavesNumberingALotOfOneArticleAtOnceGetTwoNumbers) {
  // Two saves meet on the number: the first still uncommitted, or already committed.
  for (const bool primeroConfirmado : {false, true}) {
    // Each round commits its rows, so the second needs an article of its own to start again from 7
    // breakdowns.
    const std::string articulo = primeroConfirmado ? "JS-CONC2" : "JS-CONC1";
    ArticuloEnLotes(articulo);
    // With this row committed beforehand neither mapping has to add it, so the two transactions
    // first compete for the breakdown's number.
    Exec("INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('" + articulo + "', '02', 0)");
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
    auto c1 = db_->Connect();
    auto c2 = db_->Connect();
    // Each save has its own connection and transaction, as two clients would.
    TIBTransaction t1(c1.get()), t2(c2.get());
    t1.StartTransaction();
    t2.StartTransaction();
    TIBQuery q1(c1.get(), &t1), q2(c2.get(), &t2);
    TIBSQL s1(c1.get(), &t1), s2(c2.get(), &t2);
    auto l1 = Linea(articulo, q1);
    auto l2 = Linea(articulo, q2);
    JSONToDesgloseSeleccionado(Objeto("-1", Lote("L41")), *l1, q1, s1);
    JSONToDesgloseSeleccionado(Objeto("-1", Lote("L42")), *l2, q2, s2);
    EXPECT_EQ(Seleccionado(*l1)->Datos().Desglose, 8);
    // Both mappings see 7 as the highest number; the clash is settled only when they are saved.
    EXPECT_EQ(Seleccionado(*l2)->Datos().Desglose, 8) << "numbered without a lock";
    InsertarDesgloseSeleccionado(s1, l1->GetArticulo(), true);
    if (primeroConfirmado) t1.Commit();
    // The second save meets number 8 held by a transaction still open in the first round and by a
    // committed one in the second. Either way it must go on to 9 and not fail.
    InsertarDesgloseSeleccionado(s2, l2->GetArticulo(), true);
    EXPECT_EQ(Seleccionado(*l2)->Datos().Desglose, 9) << primeroConfirmado;
    t2.Commit();
    // In the first round the second save commits before the first, so 8 is stored after 9.
    if (!primeroConfirmado) t1.Commit();
    EXPECT_EQ(Filas("SELECT DESGLOSE_, VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_='" + articulo +
                    "' AND DESGLOSE_ > 7 ORDER BY DESGLOSE_"),
              (TFilas{{"8", "L41"}, {"9", "L42"}}))
        << primeroConfirmado;
    EXPECT_EQ(Filas("SELECT DESGLOSE_, ALMACEN_ FROM DESG_ALMACEN WHERE ARTICULO_='" + articulo +
                    "' ORDER BY DESGLOSE_"),
              (TFilas{{"8", "02"}, {"9", "02"}}));
  }
}

}  // namespace
