/*
 * Checks the warehouse configuration, which draws on an ERP settings file, the CONFIG table of the
 * company database and a system storage, where either storage may be null. Getters answer a
 * default when the storage, the row or a readable value is missing. CargarConfiguracion reads the
 * company options and keeps them in public members, some of which then serve as defaults for later
 * reads. An attached terminal configuration comes between the company row and the member for the
 * sales price options. The remaining tests cover the menu bar file, the company settings files,
 * the Google tokens and destruction without writes.
 */
#include "business/config/config_almacen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/config/config_file.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "business/config/config_storage.h"
#include "platform/db/ib_statement.h"
#include "platform/os/special_folders.h"
#include "tests/support/company_database.h"
#include "tests/support/firebird_test_env.h"
#include "tests/business/config/config_stores_fixture.h"

namespace fs = std::filesystem;

namespace {

class ConfigAlmacenTest : public TConfigStoresTest {
 protected:
  // Binary mode keeps the \r\n of the text as given. The stream is a temporary, so the file is
  // closed and complete before its path is returned.
  std::string Ini(const std::string& name, const std::string& text) const {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Builds the path without creating anything, which lets a test name a settings file that does
  // not exist.
  std::string IniPath(const std::string& name) const { return (dir_ / name).string(); }

  static void PutRow(const std::string& section, const std::string& key, const std::string& value) {
    PonerEmpresa({section, key, value});
  }
  // `where` is appended directly after the table name, so it has to begin with a space. A
  // transaction opened here is left open for the caller's later reads.
  static int Rows(TIBDatabase& db, TIBTransaction& tr, const std::string& where = "") {
    if (!tr.InTransaction()) tr.StartTransaction();
    TIBSQL sql(&db, &tr);
    sql.SetSQL("SELECT COUNT(*) AS N FROM CONFIG" + where);
    sql.ExecQuery();
    return sql.FieldByName("N").AsInteger();
  }

  // An object on a missing ERP settings file with the company storage plugged in.
  std::unique_ptr<TConfigAlmacen> ConEmpresa() const {
    // The object receives a plain pointer to the fixture's storage, so it must not outlive the
    // test. The null third argument means that it has no system storage.
    return std::make_unique<TConfigAlmacen>(IniPath("QERN.ini"), storageEmpresa_.get(), nullptr);
  }

};

// One row of a getter table: where the option is stored, how to read it and what to expect without
// it. `leer` is filled with a pointer to a member function, so g.leer(config) calls that getter on
// config. `nombre` is needed for messages because sales and purchases use the same key in
// different sections.
template <class T>
struct Getter {
  const char* nombre;
  const char* seccion;
  const char* clave;
  std::function<T(TConfigAlmacen&)> leer;
  T defecto;
};

// Each company getter: its default without a company storage and without its
// row, and the stored value once the row exists.
TEST_F(ConfigAlmacenTest, IntegerGettersOfTheCompanyStorage) {
  // IVAAltaArticulo appears under Ventas and under Compras, so a getter that looked in the wrong
  // section would still find a row. The distinct numbers written below reveal such a mix-up.
  const std::vector<Getter<std::int32_t>> getters = {
      {"CodIvaPortes", "Parametros Contables", "CodIvaPortes", &TConfigAlmacen::GetCodIvaPortes, 21},
      {"Caja", "General", "Caja", &TConfigAlmacen::GetCaja, 0},
      {"IVAAltaArticuloVentas", "Ventas", "IVAAltaArticulo", &TConfigAlmacen::GetIVAAltaArticuloVentas, 21},
      {"IVAAltaArticuloCompras", "Compras", "IVAAltaArticulo", &TConfigAlmacen::GetIVAAltaArticuloCompras, 21},
      {"LongCtaCon", "A3", "LongCtaCon", &TConfigAlmacen::GetLongCtaCon, 10},
      {"NDecimales", "General", "NDecimales", &TConfigAlmacen::GetNDecimales, 2},
      {"ClienteDefecto", "CERM", "ClienteDefecto", &TConfigAlmacen::GetClienteDefecto, 0},
  };
  // Without a storage the getters must fall back to their defaults just as they do with a storage
  // that lacks the row.
  TConfigAlmacen sinStorage(IniPath("QERN.ini"), nullptr, nullptr);
  auto config = ConEmpresa();
  for (const auto& g : getters) {
    EXPECT_EQ(g.leer(sinStorage), g.defecto) << g.nombre << " without a company storage";
    EXPECT_EQ(g.leer(*config), g.defecto) << g.nombre << " without its row";
  }
  std::int32_t valor = 100;
  // The rows get 101, 102 and so on up to 107, one number per getter. The loops that follow
  // restart at 100 and count in the same order, so they depend on the order of the table.
  for (const auto& g : getters) PutRow(g.seccion, g.clave, std::to_string(++valor));
  valor = 100;
  // No load has taken place yet, so each getter goes to the storage. The same object that answered
  // defaults a moment ago sees the new rows at once.
  for (const auto& g : getters) EXPECT_EQ(g.leer(*config), ++valor) << g.nombre;

  // A load reads every company path in one statement; the getters answer from
  // that read until the next load.
  const std::uint64_t antes = SentenciasEjecutadas();
  config->CargarConfiguracion();
  valor = 100;
  for (const auto& g : getters) EXPECT_EQ(g.leer(*config), ++valor) << g.nombre << " after a load";
  // The count is taken after the load and after the getters, so the single statement covers both.
  // A getter that went back to the database would raise it.
  EXPECT_EQ(SentenciasEjecutadas() - antes, 1u);
  // Replaces every stored value by text that is no number. The getters go on answering 101 to 107
  // from the last load, and only the next load brings the change in, upon which each falls back to
  // its default.
  empresa_->Exec("UPDATE CONFIG SET OPTIONVALUE = 'cuatro'");
  valor = 100;
  for (const auto& g : getters) EXPECT_EQ(g.leer(*config), ++valor) << g.nombre << " as loaded";
  config->CargarConfiguracion();
  for (const auto& g : getters) EXPECT_EQ(g.leer(*config), g.defecto) << g.nombre << " unreadable";
}

TEST_F(ConfigAlmacenTest, BooleanGettersOfTheCompanyStorage) {
  // Several keys occur in both Ventas and Compras, and AjustarDecimales and the stock option
  // default to true while many others default to false, so the expected default has to be listed
  // per getter.
  const std::vector<Getter<bool>> getters = {
      {"IvaIncPrecios", "General", "IvaIncPrecios", &TConfigAlmacen::GetIvaIncPrecios, true},
      {"RecIncPrecios", "General", "RecIncPrecios", &TConfigAlmacen::GetRecIncPrecios, false},
      {"IvaIncPreciosCompras", "General", "IvaIncPreciosCompras", &TConfigAlmacen::GetIvaIncPreciosCompras, false},
      {"RecIncPreciosCompras", "General", "RecIncPreciosCompras", &TConfigAlmacen::GetRecIncPreciosCompras, false},
      {"AgruparVencimientosFP", "General", "AgruparVencimientosFP", &TConfigAlmacen::GetAgruparVencimientosFP, true},
      {"ActualizarPrecioCoste", "Compras", "ActualizarPrecioCoste", &TConfigAlmacen::GetActualizarPrecioCoste, false},
      {"AjustarDecimalesVentas", "Ventas", "AjustarDecimales", &TConfigAlmacen::GetAjustarDecimalesVentas, true},
      {"RedondearTotalesVentas", "Ventas", "RedondearTotales", &TConfigAlmacen::GetRedondearTotalesVentas, false},
      {"RedondearLineasVentas", "Ventas", "RedondearLineas", &TConfigAlmacen::GetRedondearLineasVentas, false},
      {"RedondearTotalesCompras", "Compras", "RedondearTotales", &TConfigAlmacen::GetRedondearTotalesCompras, false},
      {"RedondearLineasCompras", "Compras", "RedondearLineas", &TConfigAlmacen::GetRedondearLineasCompras, false},
      {"AjustarDecimalesCompras", "Compras", "AjustarDecimales", &TConfigAlmacen::GetAjustarDecimalesCompras, true},
      {"StockNegPropDinManual", "Stock", "StockNegPropDinManual", &TConfigAlmacen::GetStockNegPropDinManual, true},
      {"ActivarOfertasAlmacen", "General", "ActivarOfertasAlmacen", &TConfigAlmacen::GetActivarOfertasAlmacen, false},
      {"TicketBaiActivado", "TicketBai", "Activado", &TConfigAlmacen::GetTicketBaiActivado, false},
  };
  TConfigAlmacen sinStorage(IniPath("QERN.ini"), nullptr, nullptr);
  auto config = ConEmpresa();
  for (const auto& g : getters) {
    EXPECT_EQ(g.leer(sinStorage), g.defecto) << g.nombre << " without a company storage";
    EXPECT_EQ(g.leer(*config), g.defecto) << g.nombre << " without its row";
  }
  // The opposite of each default, in the short words "Y" / "N".
  for (const auto& g : getters) PutRow(g.seccion, g.clave, g.defecto ? "N" : "Y");
  // Expecting the opposite of the default proves that the row was read; the default itself would
  // also come back from a getter that ignored the row.
  for (const auto& g : getters) EXPECT_EQ(g.leer(*config), !g.defecto) << g.nombre;

  empresa_->Exec("UPDATE CONFIG SET OPTIONVALUE = 'quizá'");
  // A fresh object still has its construction values in the members. Some getters use those
  // members as defaults, so an object with a history could answer differently here.
  auto nuevo = ConEmpresa();
  for (const auto& g : getters) EXPECT_EQ(g.leer(*nuevo), g.defecto) << g.nombre << " unreadable";
}

TEST_F(ConfigAlmacenTest, ArticleDocumentsFolder) {
  auto config = ConEmpresa();
  // The default is a folder below the machine's common application data, so it is computed here
  // instead of being written out as a literal.
  const std::string defecto = VistaPaths().GetCommonAppDataPath() + "/Articulos";
  EXPECT_EQ(config->GetArtDocsPath(), defecto);
  EXPECT_EQ(TConfigAlmacen(IniPath("QERN.ini"), nullptr, nullptr).GetArtDocsPath(), defecto);
  // The stored path replaces the default as a whole, with its blank and accented letter kept.
  PutRow("Almacen", "ArtDocsPath", "/srv/erp/Documentos artículos");
  EXPECT_EQ(config->GetArtDocsPath(), "/srv/erp/Documentos artículos");
}

// The getters that default to a cached member use its value at the call and
// leave it as it is.
TEST_F(ConfigAlmacenTest, CachedMembersAreDefaultsNotResults) {
  auto config = ConEmpresa();
  // These three getters answered false without a row in the table test above. Setting the members
  // to true turns the answer round, which shows that the default is the member's current value and
  // not a constant.
  config->IvaIncPreciosCompras = true;
  config->RecIncPreciosCompras = true;
  config->ActivarOfertasAlmacen = true;
  EXPECT_TRUE(config->GetIvaIncPreciosCompras());
  EXPECT_TRUE(config->GetRecIncPreciosCompras());
  EXPECT_TRUE(config->GetActivarOfertasAlmacen());

  // A stored row beats the member, in whichever of these two spellings of false it is written. The
  // members stay true, so removing the row would bring the answer true back.
  PutRow("General", "IvaIncPreciosCompras", "FALSE");
  PutRow("General", "ActivarOfertasAlmacen", "no");
  EXPECT_FALSE(config->GetIvaIncPreciosCompras());
  EXPECT_FALSE(config->GetActivarOfertasAlmacen());
  EXPECT_TRUE(config->IvaIncPreciosCompras) << "a getter does not change the member";
  EXPECT_TRUE(config->ActivarOfertasAlmacen);
}

// The order of precedence is the company row, then the attached terminal configuration, then the
// member. The steps below add and remove these sources one at a time.
TEST_F(ConfigAlmacenTest, PricesIncludeVatFromTheAttachedConfigurationFirst) {
  auto config = ConEmpresa();
  EXPECT_TRUE(config->GetIvaIncPrecios()) << "fresh object, no row, nothing attached";
  EXPECT_FALSE(config->GetRecIncPrecios());

  auto terminal = std::make_unique<TConfigFile>();
  // Both settings are the opposite of what the fresh object just answered, so the change in the
  // getters can come from nowhere else.
  terminal->IvaIncPrecios = false;
  terminal->RecIncPrecios = true;
  // Kept for the identity checks, because the move below hands ownership to the configuration and
  // leaves `terminal` empty.
  TConfigFile* adjunta = terminal.get();
  config->AdjuntarConfigFile(std::move(terminal));
  EXPECT_EQ(config->GetConfigFile(), adjunta);
  EXPECT_FALSE(config->GetIvaIncPrecios()) << "no row: the terminal's setting";
  // In contrast with the purchase options, reading a sales option while a terminal is attached and
  // no row exists also overwrites the member.
  EXPECT_FALSE(config->IvaIncPrecios) << "the member took the terminal's setting";
  EXPECT_TRUE(config->GetRecIncPrecios());
  EXPECT_TRUE(config->RecIncPrecios);

  PutRow("General", "IvaIncPrecios", "Y");
  PutRow("General", "RecIncPrecios", "N");
  EXPECT_TRUE(config->GetIvaIncPrecios()) << "the company row wins";
  EXPECT_FALSE(config->GetRecIncPrecios());

  // Ownership returns to the caller together with the object. A second call has nothing to hand
  // over and answers null, which is not an error.
  std::unique_ptr<TConfigFile> soltada = config->SoltarConfigFile();
  EXPECT_EQ(soltada.get(), adjunta);
  EXPECT_EQ(config->GetConfigFile(), nullptr);
  EXPECT_EQ(config->SoltarConfigFile(), nullptr);

  // Detached and no row: the member keeps what the terminal gave it.
  empresa_->Exec("DELETE FROM CONFIG");
  // The member started as true, took false from the terminal and kept it. The company's Y was
  // answered in between but did not reach the member, otherwise this would be true.
  EXPECT_FALSE(config->GetIvaIncPrecios());
  EXPECT_TRUE(config->GetRecIncPrecios());
}

TEST_F(ConfigAlmacenTest, LoadingCachesTheOptionsAndAnswersTheSignaturePad) {
  const std::string erp = Ini("QERN.ini", "[ePadInk]\r\nEnabled=1\r\n");
  TConfigAlmacen config(erp, storageEmpresa_.get(), nullptr);
  // The values are chosen to differ from what the object holds after construction wherever that is
  // possible, and the booleans use several spellings and letter cases, all of which must be
  // understood.
  PutRow("General", "NDecimales", "4");
  PutRow("Ventas", "AjustarDecimales", "N");
  PutRow("Compras", "AjustarDecimales", "FALSE");
  PutRow("Ventas", "RedondearLineas", "Y");
  PutRow("Compras", "RedondearLineas", "yes");
  PutRow("Ventas", "RedondearTotales", "TRUE");
  PutRow("Compras", "RedondearTotales", "true");
  PutRow("General", "IvaIncPrecios", "N");
  PutRow("General", "RecIncPrecios", "Y");
  PutRow("General", "IvaIncPreciosCompras", "Y");
  PutRow("General", "RecIncPreciosCompras", "Y");
  PutRow("Compras", "ActualizarPrecioCoste", "Y");
  PutRow("General", "ActivarOfertasAlmacen", "Y");

  // The answer is the state of the signature pad, not whether the load succeeded: it is true with
  // Enabled=1 and false in the second load below, which works just as well.
  EXPECT_TRUE(config.CargarConfiguracion());
  EXPECT_EQ(config.NDecimales, 4);
  // The calculation options have to follow the loaded members, here line rounding and the 4
  // decimals.
  EXPECT_TRUE(config.OpcionesCalculo().RedondearLineas);
  EXPECT_EQ(config.OpcionesCalculo().NDecimales, 4);
  EXPECT_FALSE(config.AjustarDecimalesVentas);
  EXPECT_FALSE(config.AjustarDecimalesCompras);
  EXPECT_TRUE(config.RedondearLineasVentas);
  EXPECT_TRUE(config.RedondearLineasCompras);
  EXPECT_TRUE(config.RedondearTotalesVentas);
  EXPECT_TRUE(config.RedondearTotalesCompras);
  EXPECT_FALSE(config.IvaIncPrecios);
  EXPECT_TRUE(config.RecIncPrecios);
  EXPECT_TRUE(config.IvaIncPreciosCompras);
  EXPECT_TRUE(config.RecIncPreciosCompras);
  EXPECT_TRUE(config.ActualizarPrecioCoste);
  EXPECT_TRUE(config.ActivarOfertasAlmacen);
  EXPECT_TRUE(config.EPadInkEnabled);

  // Rows gone: the price-inclusion and offers options keep what was loaded,
  // the others fall back to their getters' defaults.
  empresa_->Exec("DELETE FROM CONFIG");
  // The file is rewritten under the same live object, so the second load has to read the pad
  // setting from disk again and cannot rely on the text it saw first.
  std::ofstream(erp, std::ios::binary | std::ios::trunc) << "[ePadInk]\r\nEnabled=0\r\n";
  EXPECT_FALSE(config.CargarConfiguracion());
  // The getter's default of 2 replaces the loaded 4; the member does not go back to its
  // construction value of 0.
  EXPECT_EQ(config.NDecimales, 2);
  EXPECT_TRUE(config.AjustarDecimalesVentas);
  EXPECT_TRUE(config.AjustarDecimalesCompras);
  EXPECT_FALSE(config.RedondearLineasVentas);
  EXPECT_FALSE(config.RedondearTotalesCompras);
  EXPECT_FALSE(config.ActualizarPrecioCoste);
  // These options use their own member as default, so a load without rows writes back what was
  // there: false stays false and true stays true.
  EXPECT_FALSE(config.IvaIncPrecios);
  EXPECT_TRUE(config.RecIncPrecios);
  EXPECT_TRUE(config.IvaIncPreciosCompras);
  EXPECT_TRUE(config.RecIncPreciosCompras);
  EXPECT_TRUE(config.ActivarOfertasAlmacen);
  EXPECT_FALSE(config.EPadInkEnabled);
}

TEST_F(ConfigAlmacenTest, PurchaseSurchargeWithoutItsRowKeepsItsValue) {
  auto config = ConEmpresa();
  // Only the sales surcharge is stored. The purchase surcharge must stay false, so neither option
  // may serve as the other's default.
  PutRow("General", "RecIncPrecios", "Y");
  config->CargarConfiguracion();
  EXPECT_TRUE(config->RecIncPrecios);
  EXPECT_FALSE(config->RecIncPreciosCompras) << "fresh object, whatever RecIncPrecios holds";

  PutRow("General", "RecIncPreciosCompras", "Y");
  config->CargarConfiguracion();
  // Removes the one row and leaves the rest, then loads again. The option keeps its true because
  // its default is the member that the previous load filled.
  empresa_->Exec("DELETE FROM CONFIG WHERE OPTIONNAME = 'RecIncPreciosCompras'");
  config->CargarConfiguracion();
  EXPECT_TRUE(config->RecIncPreciosCompras) << "keeps the value loaded before";
}

// Records the paths a load reads, to check their order.
class TStorageAnotado final : public TAppStorage {
 public:
  std::vector<std::string> leidas;

 protected:
  // Notes the path and answers that there is no value, so the load runs through all its options on
  // defaults and no answer influences which path comes next.
  std::optional<std::string> DoReadValue(const TStoragePath& p) override {
    leidas.push_back(p.section + "\\" + p.key);
    return std::nullopt;
  }
  // Loading must leave the storage untouched, so any write, delete or erase fails the test
  // straight away.
  void DoWriteValue(const TStoragePath&, std::string_view) override { ADD_FAILURE() << "write"; }
  void DoDeleteValue(const TStoragePath&) override { ADD_FAILURE() << "delete"; }
  void DoEraseSections(std::string_view, bool) override { ADD_FAILURE() << "erase"; }
  std::vector<std::string> DoReadSection(std::string_view) override { return {}; }
  std::string BoolToText(bool v) const override { return v ? "TRUE" : "FALSE"; }
  std::optional<bool> TextToBool(std::string_view) const override { return std::nullopt; }
};

TEST_F(ConfigAlmacenTest, LoadingReadsTheCompanyOptionsInOrder) {
  // Declared before the configuration that points to it, so it is destroyed after it.
  TStorageAnotado anotado;
  TConfigAlmacen config(IniPath("QERN.ini"), &anotado, nullptr);
  // False because the settings file does not exist and the pad therefore counts as off.
  EXPECT_FALSE(config.CargarConfiguracion());
  // The whole list is compared, so a missing, additional, repeated or swapped path fails. Anyone
  // adding an option to the load has to add its path here at the matching position.
  EXPECT_EQ(anotado.leidas, (std::vector<std::string>{
                                "General\\NDecimales", "Ventas\\AjustarDecimales", "Compras\\AjustarDecimales",
                                "Ventas\\RedondearLineas", "Compras\\RedondearLineas", "Ventas\\RedondearTotales",
                                "Compras\\RedondearTotales", "General\\IvaIncPrecios", "General\\RecIncPrecios",
                                "General\\IvaIncPreciosCompras", "General\\RecIncPreciosCompras",
                                "Compras\\ActualizarPrecioCoste", "General\\ActivarOfertasAlmacen"}));
}

TEST_F(ConfigAlmacenTest, ConstructionValues) {
  TConfigAlmacen config(IniPath("QERN.ini"), nullptr, nullptr);
  // The members are not ready for use before a load. The decimals are 0 here while their getter
  // would answer 2, and both AjustarDecimales members are false while their getters would answer
  // true.
  EXPECT_EQ(config.NDecimales, 0);
  EXPECT_TRUE(config.IvaIncPrecios);
  for (bool v : {config.AjustarDecimalesVentas, config.AjustarDecimalesCompras, config.RedondearLineasVentas,
                 config.RedondearLineasCompras, config.RedondearTotalesVentas, config.RedondearTotalesCompras,
                 config.RecIncPrecios, config.IvaIncPreciosCompras, config.RecIncPreciosCompras,
                 config.ActualizarPrecioCoste, config.EPadInkEnabled, config.ActivarOfertasAlmacen}) {
    EXPECT_FALSE(v);
  }
  // Each entry holds a caption in double quotes, a comma and a three-letter code; the quotes
  // belong to the string.
  EXPECT_EQ(config.ModosBusqueda,
            (std::vector<std::string>{"\"por Código\",COD", "\"por Descripción\",DES",
                                      "\"por Código de Barras\",BAR", "\"por Referencia de Proveedor\",PRO"}));
  EXPECT_EQ(config.GetConfigFile(), nullptr);
  EXPECT_EQ(config.GetIniEmpresaComun(), nullptr);
  EXPECT_EQ(config.GetRutaIniMenuBar(), "");
}

TEST_F(ConfigAlmacenTest, ErpSettingsFile) {
  struct Caso {
    const char* nombre;
    const char* texto;  // nullptr: no file
    std::string ip;
    std::int32_t puerto;
    std::string ruta;
    bool epad;
  };
  // Server and port count only inside the Sistema section. A port that is no number gives 3050, as
  // a missing one does, and any of the other keys falls back on its own. Enabled=2 switches the
  // pad on, so the value is not limited to 0 and 1.
  const Caso casos[] = {
      {"no file", nullptr, "127.0.0.1", 3050, "", false},
      {"no Sistema section", "[General]\r\nIPServidor=10.1.1.1\r\n", "127.0.0.1", 3050, "", false},
      {"all set", "[Sistema]\r\nIPServidor=192.168.1.20\r\nPortServidor=3051\r\nRutaBD=/srv/erp/datos\r\n"
                  "[ePadInk]\r\nEnabled=2\r\n",
       "192.168.1.20", 3051, "/srv/erp/datos", true},
      {"bad port, pad off", "[Sistema]\r\nPortServidor=tres\r\n[ePadInk]\r\nEnabled=0\r\n", "127.0.0.1", 3050, "",
       false},
  };
  for (const Caso& c : casos) {
    // The case without text gets a name that no case writes, so its result does not depend on the
    // files created for the others.
    const std::string path = c.texto ? Ini("QERN.ini", c.texto) : IniPath("falta.ini");
    TConfigAlmacen config(path, nullptr, nullptr);
    EXPECT_EQ(config.GetIPServidor(), c.ip) << c.nombre;
    EXPECT_EQ(config.GetPortServidor(), c.puerto) << c.nombre;
    EXPECT_EQ(config.GetRutaBD(), c.ruta) << c.nombre;
    // The member is set to the wrong answer first; if it matches afterwards, the getter must have
    // stored its result there.
    config.EPadInkEnabled = !c.epad;
    EXPECT_EQ(config.GetEPadInkEnabled(), c.epad) << c.nombre;
    EXPECT_EQ(config.EPadInkEnabled, c.epad) << c.nombre << ": the getter stores its result";
  }
}

TEST_F(ConfigAlmacenTest, MenuBarSettings) {
  TConfigAlmacen config(IniPath("QERN.ini"), nullptr, nullptr);
  const std::string sinFichero = IniPath("MenuBar.ini");
  // Setting the path reads the file at once, without a separate call. A file that does not exist
  // is accepted and leaves the defaults checked below.
  config.SetIniMenuBar(sinFichero);
  EXPECT_EQ(config.GetRutaIniMenuBar(), sinFichero);
  EXPECT_TRUE(config.MenuBar.AlwaysVisible);
  EXPECT_EQ(config.MenuBar.DisplayMode, 0);
  EXPECT_EQ(config.MenuBar.Width, 250);
  EXPECT_EQ(config.MenuBar.AutoCloseTime, 2);
  EXPECT_EQ(config.MenuBar.CatButtonsFontSize, 9);
  EXPECT_TRUE(config.MenuBar.PaneVisibility.empty());

  // Each number differs from its default, so a key that was not read would show up as the old
  // value.
  const std::string fichero = Ini("Barra.ini",
                                  "[MenuBar]\r\nAlwaysVisible=0\r\nDisplayMode=1\r\nWidth=320\r\n"
                                  "AutoCloseTime=5\r\nCatButtonsFontSize=12\r\n"
                                  "[MenuBarPaneVisibility]\r\nVentas=1\r\nCompras=0\r\n");
  config.SetIniMenuBar(fichero);
  EXPECT_EQ(config.GetRutaIniMenuBar(), fichero);
  EXPECT_FALSE(config.MenuBar.AlwaysVisible);
  EXPECT_EQ(config.MenuBar.DisplayMode, 1);
  EXPECT_EQ(config.MenuBar.Width, 320);
  EXPECT_EQ(config.MenuBar.AutoCloseTime, 5);
  EXPECT_EQ(config.MenuBar.CatButtonsFontSize, 12);
  // The panes are kept as whole "name=value" lines in the order of the file, not as parsed flags.
  EXPECT_EQ(config.MenuBar.PaneVisibility, (std::vector<std::string>{"Ventas=1", "Compras=0"}));

  // The new text has no MenuBar section. LeerMenuBar reads the remembered file again and starts
  // from the defaults, so the width returns to 250 instead of keeping 320.
  std::ofstream(fichero, std::ios::binary | std::ios::trunc) << "[MenuBarPaneVisibility]\r\nStock=1\r\n";
  config.LeerMenuBar();
  EXPECT_EQ(config.MenuBar.PaneVisibility, std::vector<std::string>{"Stock=1"}) << "replaced, not appended";
  EXPECT_EQ(config.MenuBar.Width, 250);
}

TEST_F(ConfigAlmacenTest, CompanySettingsFilesAreKeptAndReplaced) {
  TConfigAlmacen config(IniPath("QERN.ini"), nullptr, nullptr);
  config.SetIniEmpresaComun(IniPath("EMP01.ini"));
  config.SetIniEmpresaUsuario(IniPath("EMP01_ADMIN.ini"));
  // Replaces the common file only. The user's file, set between the two, has to stay as it was, so
  // the two are held independently. Neither path needs an existing file.
  config.SetIniEmpresaComun(IniPath("EMP02.ini"));
  ASSERT_NE(config.GetIniEmpresaComun(), nullptr);
  ASSERT_NE(config.GetIniEmpresaUsuario(), nullptr);
  EXPECT_EQ(config.GetIniEmpresaComun()->FileName(), IniPath("EMP02.ini"));
  EXPECT_EQ(config.GetIniEmpresaUsuario()->FileName(), IniPath("EMP01_ADMIN.ini"));
}

TEST_F(ConfigAlmacenTest, GoogleTokensLiveInTheSystemStorage) {
  TConfigAlmacen config(IniPath("QERN.ini"), nullptr, storageSistema_.get());
  EXPECT_EQ(config.GetGoogleAuthCode(), "");
  EXPECT_EQ(config.GetGoogleTokenRefresh(), "");

  // Contains a slash, both kinds of quote and an equals sign, which must all come back unchanged
  // from the storage.
  const std::string codigo = "4/0AeaYSH'\"x=1";
  config.SetGoogleAuthCode(codigo);
  config.SetGoogleTokenRefresh("1//09abc");
  // Writing the same key again replaces its row. Three writes therefore leave two rows, one for
  // the code and one for the refresh token.
  config.SetGoogleTokenRefresh("1//09def");
  EXPECT_EQ(config.GetGoogleAuthCode(), codigo);
  EXPECT_EQ(config.GetGoogleTokenRefresh(), "1//09def");
  EXPECT_EQ(Rows(sistema_->Database(), *trSistema_, " WHERE SECTION = 'Google'"), 2);
  // The total equals the count for the Google section, so nothing was written under another
  // section.
  EXPECT_EQ(Rows(sistema_->Database(), *trSistema_), 2);
  EXPECT_EQ(Rows(empresa_->Database(), empresa_->Transaction()), 0) << "never the company storage";

  // The storage that holds the tokens is passed here in the company's place. The empty answer
  // shows that the getters look at the third argument and do not try the second.
  TConfigAlmacen otra(IniPath("QERN.ini"), storageSistema_.get(), nullptr);
  EXPECT_EQ(otra.GetGoogleAuthCode(), "") << "no system storage";
  // A missing system storage is treated differently by direction: reading answers an empty text,
  // but writing throws, so a token cannot be lost unnoticed.
  EXPECT_THROW(otra.SetGoogleAuthCode("x"), std::logic_error);
  EXPECT_THROW(otra.SetGoogleTokenRefresh("x"), std::logic_error);
}

TEST_F(ConfigAlmacenTest, DestroyingWithAnAttachedConfigurationWritesNothing) {
  const std::string menu = Ini("Barra.ini", "[MenuBar]\r\nWidth=300\r\n");
  const std::string erp = Ini("QERN.ini", "[Sistema]\r\nRutaBD=/srv\r\n");
  PutRow("General", "IvaIncPrecios", "Y");
  {
    // Everything that could be saved is attached inside this block: both storages, a menu bar
    // file, two company settings files and a terminal configuration. The checks after it run once
    // the destructor has finished.
    TConfigAlmacen config(erp, storageEmpresa_.get(), storageSistema_.get());
    config.SetIniMenuBar(menu);
    config.SetIniEmpresaComun(IniPath("EMP01.ini"));
    config.SetIniEmpresaUsuario(IniPath("EMP01_ADMIN.ini"));
    auto terminal = std::make_unique<TConfigFile>();
    // Changed from its initial value, so this terminal configuration has something that a save on
    // replacement or destruction would write out.
    terminal->IvaIncPrecios = false;
    config.AdjuntarConfigFile(std::move(terminal));
    config.AdjuntarConfigFile(std::make_unique<TConfigFile>());  // the first is freed, not saved
    config.CargarConfiguracion();
  }
  // The one row is the one stored before the block; neither the load nor the destructor may add to
  // it.
  EXPECT_EQ(Rows(empresa_->Database(), empresa_->Transaction()), 1);
  EXPECT_EQ(Rows(sistema_->Database(), *trSistema_), 0);
  EXPECT_FALSE(fs::exists(IniPath("EMP01.ini")));
  EXPECT_FALSE(fs::exists(IniPath("EMP01_ADMIN.ini")));
  // Read in binary so that the line ends are compared too, and a file rewritten with the same
  // settings in another layout would be noticed.
  std::ifstream in(menu, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "[MenuBar]\r\nWidth=300\r\n");
  std::vector<std::string> ficheros;
  for (const auto& e : fs::directory_iterator(dir_)) ficheros.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before the comparison.
  // The full list also catches a file written under an unexpected name.
  std::sort(ficheros.begin(), ficheros.end());
  EXPECT_EQ(ficheros, (std::vector<std::string>{"Barra.ini", "QERN.ini"}));
}

}  // namespace
