// A sales document's line from the client's object and back, on a company with the
// catalogue: the refusals, the texts cut, the breakdown selected, registered in an
// order's warehouse (committed apart) or refused for a delivery note, offers and
// the quote a line comes from.
#include "json/linea_venta_json.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "business/catalogue/articulo.h"
#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/iva.h"
#include "business/core/avisos.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/pedido_cliente.h"
#include "business/lines/linea_almacen.h"
#include "business/lines/oferta_linea.h"
#include "erp/catalogue.h"
#include "json/claves_json.h"
#include "platform/db/ibx.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

// A line as the clients send it, for article `articulo`.
json Linea(const std::string& articulo) {
  // Every value travels as text, numbers included. The amounts fit together: 3 at 12.5 less 10% is
  // the base 33.75, and adding imp_iva 7.88 gives the total 41.63. Tests change, add or erase
  // single keys of this object.
  return {{"articulo_", articulo}, {"concepto", "Camiseta"}, {"cantidad", "3"},   {"precio", "12.5"},
          {"iva_", "21"},          {"por_iva", "21"},        {"por_rec", "5.2"}, {"imp_iva", "7.88"},
          {"por_dto", "10"},       {"imp_dto", "1.25"},      {"imp_rec", "0"},   {"imp_tasas", "0"},
          {"base", "33.75"},       {"total", "41.63"},       {"observaciones", "Obs"}, {"tipo_", "0"}};
}

// One database serves the whole suite. What a test writes through its own transaction is rolled
// back in TearDown, but rows committed through registro_, or by a test itself, stay for the tests
// that follow.
class LineaVentaJSONTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new TCompanyTestDatabase("linea_venta_json");
    // FillCatalogue gets the database and not this transaction, so the transaction is closed first
    // and started again afterwards, once the catalogue's rows are in.
    db_->Transaction().Commit();
    FillCatalogue(db_->Database(), kDemoCatalogue);
    db_->Transaction().StartTransaction();
    // A00005 comes in sizes and colours; warehouse 03 holds neither it nor its
    // breakdowns. FS is a subfamily with a stock formula.
    db_->Exec("DELETE FROM DESG_ALMACEN WHERE ARTICULO_ = 'A00005' AND ALMACEN_ = '03'");
    db_->Exec("DELETE FROM ARTALMACEN WHERE ARTICULO_ = 'A00005' AND ALMACEN_ = '03'");
    db_->Exec("INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE, FORMULASTOCK) VALUES ('FS', 'F01', 'Formula', "
              "'CANTIDAD * 2')");
    // FORM1 has a subfamily with a stock formula, which is the ground the first test expects it to
    // be refused on.
    db_->Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FAMILIA_, SUBFAMILIA_, IVA_, IVACOMPRA_, FORMULASTOCK) "
              "VALUES ('FORM1', 'Con fórmula', 'F01', 'FS', 21, 21, 'CANTIDAD * 2')");
    // Committed so that the prepared rows outlive each test's rollback and can be seen from the
    // auxiliary transaction too.
    db_->Transaction().Commit();
    // A second transaction on the same connection. What registro_ commits in it does not depend on
    // how the document's own transaction ends.
    auxiliar_ = new TIBTransaction(&db_->Database());
    registro_ = new TIBSQL(&db_->Database(), auxiliar_);
  }
  static void TearDownTestSuite() {
    // The statement goes before its transaction, and both before the database they point to.
    delete registro_;
    delete auxiliar_;
    delete db_;
  }
  void SetUp() override {
    // The transaction is only started when none is open, since a test may have left one running or
    // closed it itself.
    if (!db_->Transaction().InTransaction()) db_->Transaction().StartTransaction();
  }
  void TearDown() override {
    if (db_->Transaction().InTransaction()) db_->Transaction().Rollback();
  }

  // The line of a new document of `tipo` in warehouse 03, series 1, filled from `j`.
  template <class Documento = TPedidoCliente>
  static std::unique_ptr<TLineaAlmacen> Mapear(const json& j, Documento& documento) {
    // Set before the mapping, because a selected breakdown is checked against the document's
    // warehouse, and 03 is the one stripped of A00005.
    documento.GetAlmacen().Datos().Almacen = "03";
    documento.GetSerie().Datos().Serie = 1;
    auto linea = std::make_unique<TLineaAlmacen>();
    linea->SetSalidaAlmacen(&documento);
    JSONToLineaVenta(j, *linea, documento, db_->Query(), *registro_);
    return linea;
  }
  // Maps against an order, the document kind that registers a missing breakdown instead of
  // refusing it.
  static std::unique_ptr<TLineaAlmacen> Mapear(const json& j) {
    TPedidoCliente pedido;
    return Mapear(j, pedido);
  }
  // An accepted line gives an empty text, so a refusal that fails to happen shows up as a mismatch
  // with the expected message.
  static std::string Error(const json& j) {
    try {
      Mapear(j);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  static TCompanyTestDatabase* db_;
  static TIBTransaction* auxiliar_;
  static TIBSQL* registro_;
};
TCompanyTestDatabase* LineaVentaJSONTest::db_ = nullptr;
TIBTransaction* LineaVentaJSONTest::auxiliar_ = nullptr;
TIBSQL* LineaVentaJSONTest::registro_ = nullptr;

TEST_F(LineaVentaJSONTest, RefusedArticlesAndMissingKeysFailTheLine) {
  json sinCantidad = Linea("A00001");
  sinCantidad.erase("cantidad");
  // Only a point is taken as the decimal separator. The refusal quotes the value but not its key,
  // unlike the text for a missing key.
  json coma = Linea("A00001");
  coma["precio"] = "1,5";
  struct Caso {
    json linea;
    std::string error;
  } casos[] = {
      {Linea(""), "El artículo es NULL. No se puede guardar el documento"},
      {Linea("NOEXISTE"), "El artículo NOEXISTE no existe en la BBDD. No se puede guardar el documento"},
      {Linea("FORM1"),
       "El artículo FORM1 pertenece a una subfamilia con fórmula de stock. Las fórmulas de stock no están soportadas "
       "para Tavenor."},
      {sinCantidad, "Falta la clave cantidad en el JSON"},
      {coma, "'1,5' is not a valid floating point value"},
  };
  for (const Caso& c : casos) EXPECT_EQ(Error(c.linea), c.error) << c.linea.dump();
}

TEST_F(LineaVentaJSONTest, ValuesAreTakenAsSentAndTextsCutAt99Characters) {
  std::string largo;
  for (int i = 0; i < 50; ++i) largo += "áé";  // 100 characters, 200 bytes
  // Makes 150 characters in 250 bytes, so cutting by bytes and cutting by characters give
  // different results.
  largo += std::string(50, 'x');
  json j = Linea("A00001");
  j["concepto"] = largo;
  j["observaciones"] = largo;
  // A VAT type with decimals loses them: 21.9 becomes 21 and not 22, both in the article's VAT and
  // when read back.
  j["iva_"] = "21.9";
  j["texto_ampliado"] = "uno\ndos";
  j["bultos"] = "4";
  j["tarifa_"] = "2";
  j["articulo_factorventa"] = "6";
  const auto linea = Mapear(j);
  const TDatosLineaAlmacen& d = linea->Datos();
  // 98 characters of two bytes each are 196 bytes. The 99th character is an "á", as the pairs
  // start again at every even position, and it must come out whole.
  EXPECT_EQ(d.Concepto, largo.substr(0, 98 * 2) + "á");
  EXPECT_EQ(d.Comentario, d.Concepto);
  EXPECT_EQ(linea->GetArticulo().GetIva()->Datos().Iva, 21);
  // The surcharge rate on the article's VAT is the one the line sent in por_rec.
  EXPECT_DOUBLE_EQ(linea->GetArticulo().GetIva()->Datos().PorRec, 5.2);
  EXPECT_DOUBLE_EQ(d.Cantidad, 3);
  EXPECT_DOUBLE_EQ(d.Precio, 12.5);
  EXPECT_DOUBLE_EQ(d.Iva, 21);
  EXPECT_DOUBLE_EQ(d.ImpDto, 1.25);
  EXPECT_DOUBLE_EQ(d.ImporteTotal, 41.63);
  EXPECT_EQ(d.BultosLin, 4);
  EXPECT_EQ(d.Comercial->Tarifa, "2");
  // articulo_factorventa changes the factor of the line's article, not a value of the line itself.
  EXPECT_DOUBLE_EQ(linea->GetArticulo().Datos().Factor, 6);
  EXPECT_EQ(linea->TextoAmpliado(), (std::vector<std::string>{"uno", "dos"}));

  // Read back: the texts joined, no offer and no breakdown keys.
  const json salida = LineaVentaToJSON(*linea);
  // The split at line breaks is undone on the way out, so the client gets back the text it sent.
  EXPECT_EQ(salida["texto_ampliado"], "uno\ndos");
  EXPECT_EQ(salida["iva_"], "21");
  EXPECT_EQ(salida["cantidad"], "3");
  EXPECT_EQ(salida["total"], "41.63");
  EXPECT_FALSE(salida.contains("oferta_"));
  EXPECT_FALSE(salida.contains("desglose_seleccionado"));
}

TEST_F(LineaVentaJSONTest, BreakdownsAreSelectedRegisteredForOrdersAndRefusedForDeliveryNotes) {
  // Builds a line with the breakdown code and values given. A null `valores` leaves the key out
  // altogether, while an empty array sends an empty list, and the two checks below use one form
  // each.
  const auto desglose = [](int codigo, json valores) {
    json j = Linea("A00005");
    j["desglose_seleccionado"] = {{"desglose_", std::to_string(codigo)}};
    if (!valores.is_null()) j["desglose_seleccionado"]["valores"] = std::move(valores);
    return j;
  };
  // Counts through the suite's own transaction, so rows committed elsewhere appear only when that
  // transaction can see them.
  const auto filas = [](const char* tabla) {
    return db_->Valor(std::string("SELECT COUNT(*) FROM ") + tabla + " WHERE ARTICULO_ = 'A00005' AND ALMACEN_ = '03'");
  };
  // -1 and 0 without values select nothing.
  EXPECT_EQ(Mapear(desglose(-1, nullptr))->GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(Mapear(desglose(0, json::array()))->GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);

  // A free-value breakdown (a lot) is selected without any warehouse row.
  const auto lote = Mapear(desglose(0, json::array({{{"propiedad_", "LOTE"}, {"valor", "L23"}}})));
  // Code 0 with a value does select a breakdown, while code 0 with an empty list did not: the
  // values make the difference.
  ASSERT_NE(lote->GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(filas("DESG_ALMACEN"), "0");

  // A delivery note refuses a breakdown its warehouse lacks.
  const json talla = desglose(2, json::array({{{"propiedad_", "TALLA"}, {"valor", "S"}},
                                              {{"propiedad_", "COLOR"}, {"valor", "AZUL"}}}));
  TAlbaranVenta albaran;
  // The same class is told explicitly to act as a delivery note before the line is mapped.
  albaran.SetTipoAlbaran();
  try {
    Mapear(talla, albaran);
    ADD_FAILURE() << "a delivery note took a breakdown its warehouse lacks";
  } catch (const std::runtime_error& e) {
    // The message names the breakdown by its values joined with a bar, S then AZUL, and gives the
    // warehouse code taken from the document.
    EXPECT_EQ(std::string(e.what()), "El desglose S|AZUL del artículo A00005 no está dado de alta en el almacén 03.  "
                                     "No se puede guardar el documento.");
  }
  // The refusal must come before anything is written, so the count is still 0 when the order is
  // tried next.
  EXPECT_EQ(filas("DESG_ALMACEN"), "0");

  // An order registers it, and the rows stay when the document is rolled back.
  const auto linea = Mapear(talla);
  const TDesglose* elegido = linea->GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(elegido, nullptr);
  EXPECT_EQ(elegido->Datos().Desglose, 2);
  // Rolling back discards all that the document's transaction did. Rows still found from the new
  // one can only have been committed through the auxiliary transaction.
  db_->Transaction().Rollback();
  db_->Transaction().StartTransaction();
  EXPECT_EQ(filas("DESG_ALMACEN"), "1");
  // The article had no row in warehouse 03 either, so registering the breakdown also creates the
  // article's row, with stock and limits at 0.
  EXPECT_EQ(filas("ARTALMACEN"), "1");
  EXPECT_EQ(db_->Fila("SELECT STOCK, EXMIN, EXMAX FROM ARTALMACEN WHERE ARTICULO_ = 'A00005' AND ALMACEN_ = '03'"),
            "0/0/0");
  // Registered by another call after this document's transaction began: the
  // refused duplicate counts as registered.
  {
    // A separate connection commits breakdown 3 while the suite's transaction, started just above,
    // stays open with its earlier view of the data.
    const std::unique_ptr<TIBDatabase> otra = db_->Connect();
    TIBTransaction t(otra.get());
    t.StartTransaction();
    TIBSQL sql(otra.get(), &t);
    sql.SQL().SetText("INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('A00005', 3, '03', 0)");
    sql.ExecQuery();
    t.Commit();
  }
  json otraTalla = talla;
  // Only the code changes, to 3. The mapping must get past the duplicate key without failing the
  // line.
  otraTalla["desglose_seleccionado"]["desglose_"] = "3";
  EXPECT_NO_THROW(Mapear(otraTalla));
  // A fresh transaction is needed to see the other connection's row. The count of 2 is breakdown 2
  // from the order and breakdown 3 from that connection.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  EXPECT_EQ(filas("DESG_ALMACEN"), "2");

  // Read back with its values.
  const json salida = LineaVentaToJSON(*linea)["desglose_seleccionado"];
  EXPECT_EQ(salida["articulo_"], "A00005");
  EXPECT_EQ(salida["desglose_"], "2");
  ASSERT_EQ(salida["valores"].size(), 2u);
  // COLOR comes out first although TALLA was sent first. The description and the order were not in
  // the client's object, so they come from the look-up of the property's value.
  EXPECT_EQ(salida["valores"][0],
            (json{{"propiedad_", "COLOR"}, {"valor", "AZUL"}, {"descripcion", "Azul"}, {"orden", "2"}}));
}

TEST_F(LineaVentaJSONTest, OffersByTheirStoredKindAndTheQuoteALineComesFrom) {
  for (int tipo : {1, 2, 3}) {
    // Takes the lowest offer number of each kind, so the test depends on the catalogue having at
    // least one offer of kinds 1, 2 and 3.
    const std::string oferta =
        db_->Valor("SELECT FIRST 1 OFERTA_ FROM OFERTA WHERE TIPO_ = " + std::to_string(tipo) + " ORDER BY OFERTA_");
    json j = Linea("A00001");
    j["oferta_"] = oferta;
    const auto linea = Mapear(j);
    ASSERT_NE(linea->GetOferta(), nullptr) << tipo;
    EXPECT_EQ(std::to_string(linea->GetOferta()->NumeroOferta()), oferta);
    EXPECT_EQ(LineaVentaToJSON(*linea)["oferta_"], oferta);
  }
  // An unknown number, zero and a negative one all leave the line without an offer and raise
  // nothing, unlike an unknown article, which refuses the line.
  for (const char* sinOferta : {"99999", "0", "-3"}) {
    json j = Linea("A00001");
    j["oferta_"] = sinOferta;
    EXPECT_EQ(Mapear(j)->GetOferta(), nullptr) << sinOferta;
  }

  json desdePresupuesto = Linea("A00001");
  desdePresupuesto["tipo_"] = "80";
  desdePresupuesto["serie_ref"] = "1";
  desdePresupuesto["documento_ref"] = "77";
  // Series and document alone are not enough: without num_lin_ref no reference is made and the
  // line is still accepted.
  const auto sinLinea = Mapear(desdePresupuesto);
  EXPECT_EQ(sinLinea->Referencias().GetCount(), 0);
  desdePresupuesto["num_lin_ref"] = "2";
  const auto linea = Mapear(desdePresupuesto);
  ASSERT_EQ(linea->Referencias().GetCount(), 1);
  const TLineaAlmacen& origen = linea->Referencias().GetItem(0);
  // The linked line is the very object held in the references, not a copy, so it lives only as
  // long as they keep it.
  EXPECT_EQ(linea->GetLineaEnlazada(), &origen);
  // The line's tipo_ 80 leads to a source document of type 8, numbered by documento_ref, with
  // num_lin_ref as the source line.
  EXPECT_EQ(origen.Documento()->ClaveTipo(), 8);
  EXPECT_EQ(origen.Documento()->ClaveNumero(), 77);
  EXPECT_EQ(origen.Datos().NumLin, 2);
  // No quantity is sent for the source line, so it takes the line's own cantidad, 3.
  EXPECT_DOUBLE_EQ(origen.Datos().CantPedida, 3);
}

TEST_F(LineaVentaJSONTest, APropertyLookUpThatFailsIsLoggedAndTheLineStillMapped) {
  // Last of the suite: a value row whose order no longer reads as a number makes
  // the look-up of its property fail.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  // This change is committed and outlives the rollback in TearDown, which is why the test has to
  // stay last.
  db_->Exec("ALTER TABLE VALOR_PROP ALTER COLUMN ORDEN TYPE VARCHAR(10)");
  // The new column type must be committed before a row with the text 'x' as its order can be
  // inserted.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  db_->Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('MALA', 'Mala')");
  db_->Exec("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('MALA', 'V', 'x')");
  std::vector<std::string> avisos;
  // Collects the messages logged while `ambito` is in scope, keeping just those of exception
  // level.
  TAmbitoAvisos ambito([&](TNivelLog nivel, const std::string& m) {
    if (nivel == TNivelLog::Excepcion) avisos.push_back(m);
  });
  // The property that fails goes first and a good one follows, to show that the failure does not
  // stop the values after it.
  json j = Linea("A00001");
  j["desglose_seleccionado"] = {{"desglose_", "0"},
                                {"valores", json::array({{{"propiedad_", "MALA"}, {"valor", "V"}},
                                                         {{"propiedad_", "LOTE"}, {"valor", "L1"}}})}};
  const auto linea = Mapear(j);
  ASSERT_EQ(avisos.size(), 1u);
  // Finding the text at position 0 checks the prefix only, as what follows is the database's own
  // error message.
  EXPECT_EQ(avisos[0].rfind("Error consultando propiedad MALA: ", 0), 0u) << avisos[0];
  EXPECT_NE(linea->GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
}

}  // namespace
