/*
 * Checks how categorias.xml is read and edited through the collection that LoadRptCategories
 * returns. Each case writes its XML to a temporary file, loads it and works on the category
 * handles in memory. Values are converted when a getter is called, so a bad field fails there and
 * not during the load.
 */
#include "desktop/categorias_informe.h"

#include <gtest/gtest.h>

#include "platform/os/small_file.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/xml_seguro.h"
#include "tests/platform/os/temp_dir.h"

namespace {

class CategoriesTest : public ::testing::Test {
 protected:
  IXMLRptCategoriesType Cargar(const std::string& xml) {
    ReplaceSmallFile(dir.Path("categorias.xml"), xml);
    return LoadRptCategories(dir.Path("categorias.xml"));
  }
  TTempDir dir;
};

TEST_F(CategoriesTest, ReadsCategoriesInDocumentOrder) {
  const IXMLRptCategoriesType vacias = Cargar("<RptCategories/>");
  EXPECT_EQ(vacias->Count(), 0);
  EXPECT_THROW(vacias->Category(0), std::out_of_range);

  const IXMLRptCategoriesType c = Cargar(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><RptCategories>"
      "<Category a=\"1\"><ID>VENTAS</ID><Description>Ventas</Description><Order>2</Order><Icon>v.png</Icon>"
      "<Color>clRed</Color><Extra>x</Extra></Category>"
      "<Other/><Category><ID>CAJA </ID><Order>uno</Order><Description></Description></Category></RptCategories>");
  // Only Category elements count: Other is skipped, and the unknown attribute and the Extra
  // element do no harm.
  ASSERT_EQ(c->Count(), 2);
  const IXMLCategoryType ventas = c->Category(0);
  EXPECT_EQ(ventas->ID(), "VENTAS");
  EXPECT_EQ(ventas->Description(), "Ventas");
  EXPECT_EQ(ventas->Order(), 2);
  EXPECT_EQ(ventas->Icon(), "v.png");
  EXPECT_EQ(ventas->Color(), "clRed");
  const IXMLCategoryType caja = c->Category(1);
  EXPECT_EQ(caja->ID(), "CAJA ");  // untrimmed
  EXPECT_THROW(caja->Order(), EConvertError);
  EXPECT_THROW(caja->Description(), EConvertError);  // empty
  EXPECT_THROW(caja->Icon(), EConvertError);         // missing
}

TEST_F(CategoriesTest, WritesCreateWhatIsMissing) {
  const IXMLRptCategoriesType c = Cargar("<RptCategories><Category><ID>B</ID></Category></RptCategories>");
  // Inserted before B, which moves to index 1, while Add below appends at index 2.
  const IXMLCategoryType nueva = c->Insert(0);
  nueva->SetID("A");
  nueva->SetDescription("Ácido & <cía>");
  nueva->SetOrder(-7);
  nueva->SetIcon("a.ico");
  nueva->SetColor("$00FF00");
  // Setting a field again replaces its text, as the later read of "A2" shows.
  nueva->SetID("A2");
  const IXMLCategoryType ultima = c->Add();
  ultima->SetOrder(9);
  ASSERT_EQ(c->Count(), 3);
  const IXMLCategoryType leida = c->Category(0);
  EXPECT_EQ(leida->ID(), "A2");
  // Markup characters are taken as plain text, so callers pass them unescaped.
  EXPECT_EQ(leida->Description(), "Ácido & <cía>");
  EXPECT_EQ(leida->Order(), -7);
  EXPECT_EQ(leida->Icon(), "a.ico");
  EXPECT_EQ(leida->Color(), "$00FF00");
  EXPECT_EQ(c->Category(1)->ID(), "B");
  EXPECT_EQ(c->Category(2)->Order(), 9);
  // A category outlives the collection it came from.
  const IXMLCategoryType sola = Cargar("<RptCategories><Category><ID>Z</ID></Category></RptCategories>")->Category(0);
  EXPECT_EQ(sola->ID(), "Z");
}

TEST_F(CategoriesTest, RefusesWhatCouldReachOtherFiles) {
  // The target really exists, so the refusal cannot be blamed on a missing file.
  ReplaceSmallFile(dir.Path("secreto.txt"), "secreto");
  EXPECT_THROW(Cargar("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + dir.Path("secreto.txt") +
                      "\">]><RptCategories><Category><ID>&s;</ID></Category></RptCategories>"),
               EXmlRechazado);
  // The elements are left unclosed; only the fact that it throws is fixed here, not the type.
  EXPECT_ANY_THROW(Cargar("<RptCategories><Category>"));
  EXPECT_ANY_THROW(LoadRptCategories(dir.Path("no-existe.xml")));
}

}  // namespace
