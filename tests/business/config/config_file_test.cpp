/*
 * Loads and saves a TConfigFile against four stores: a common and a per-user ini file, and the
 * CONFIG tables of a company and a system database. The load tests seed files and rows, build the
 * object (through Cargar in most of them) and check its members. The save tests take a snapshot
 * after loading, change members, save, and compare a second snapshot with the first, so a write to
 * an unexpected key shows up too. The tests drive the transactions of both databases themselves,
 * and several depend on when these are committed or rolled back. One further test checks the key
 * tables with no store at all.
 */
#include "business/config/config_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "business/config/config_storage.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/uue.h"
#include "platform/rtl/win1252.h"
#include "tests/support/company_database.h"
#include "tests/support/firebird_test_env.h"
#include "tests/business/config/config_stores_fixture.h"

namespace fs = std::filesystem;

namespace {

// What the stores hold: "comun|[Sec]Key", "usuario|[Sec]Key", "empresa|SEC\KEY",
// "sistema|SEC\KEY" to value.
using Estado = std::map<std::string, std::string>;

// Ticket columns expected when no list is stored, and also when one is stored under a profile
// while profile paths are off. The vectors are compared element by element, so the order counts.
const std::vector<std::string> kColumnasDefecto = {"Empleado", "Referencia", "Concepto", "Uds",
                                                   "Precio",   "%Dto",       "Total"};

// Adds to the stores' fixture what both the load and the save tests need: a count of registered
// profiles, snapshots of the four stores with their differences, and the construction of a
// configuration.
class ConfigFileTest : public TConfigStoresTest {
 protected:
  // Returns how many PERFIL_TERM rows carry the code, and leaves the description of the last one
  // read in descripcion, which stays untouched when there is none. The transaction is left active
  // on return, so a check that none is open has to come before this call.
  static int Perfiles(const std::string& codigo, std::string* descripcion = nullptr) {
    TIBTransaction& tr = empresa_->Transaction();
    // Joins a transaction that is already active, so rows the test wrote there without committing
    // are counted as well.
    if (!tr.InTransaction()) tr.StartTransaction();
    TIBSQL sql(&empresa_->Database(), &tr);
    sql.SetSQL("SELECT PERFIL_, DESCPERFIL FROM PERFIL_TERM WHERE PERFIL_ = :P");
    sql.ParamByName("P").SetAsString(codigo);
    sql.ExecQuery();
    int n = 0;
    for (; !sql.Eof(); sql.Next(), ++n) {
      if (descripcion) *descripcion = sql.FieldByName("DESCPERFIL").AsString();
    }
    return n;
  }

  // Flattens the four stores into one map. The store's name goes in front, so the same key in two
  // stores gives two entries: Codigo=3 under [Caja] of the per-user file becomes
  // "usuario|[Caja]Codigo" with value "3".
  Estado Fotografia() const {
    Estado e;
    for (const auto& [nombre, ruta] : {std::pair{"comun", Comun()}, std::pair{"usuario", Usuario()}}) {
      TIniFile ini(ruta);
      for (const std::string& seccion : ini.ReadSections()) {
        for (const std::string& linea : ini.ReadSectionValues(seccion)) {
          const auto igual = linea.find('=');
          // The cut is at the first '=', so a value may contain others. For a line without one,
          // find gives npos and npos + 1 wraps to 0, which makes the whole line both key and
          // value.
          e[std::string(nombre) + "|[" + seccion + "]" + linea.substr(0, igual)] = linea.substr(igual + 1);
        }
      }
    }
    for (const auto& [k, v] : TablaEmpresa()) e["empresa|" + k] = v;
    for (const auto& [k, v] : TablaSistema()) e["sistema|" + k] = v;
    return e;
  }
  // The entries that differ (new or changed value; a removed one as "<borrada>").
  static Estado Diferencias(const Estado& antes, const Estado& despues) {
    Estado d;
    // This pass finds new and changed entries. A key that is gone from despues can't show up here,
    // which is why a second pass goes over antes.
    for (const auto& [k, v] : despues) {
      auto it = antes.find(k);
      if (it == antes.end() || it->second != v) d[k] = v;
    }
    for (const auto& [k, v] : antes) {
      if (!despues.count(k)) d[k] = "<borrada>";
    }
    return d;
  }

  // Fixes what would otherwise depend on the machine: the computer name, which becomes the
  // terminal identifier when no ini gives one, and the application folder, from which the report
  // paths are built. A nullopt stands for a computer name that can't be had.
  static TEntornoConfigFile Entorno(std::optional<std::string> equipo = "PC-CAJA") {
    TEntornoConfigFile e;
    // Captured by copy, because the function is called after this parameter has gone out of scope.
    e.nombreEquipo = [equipo] { return equipo; };
    e.carpetaAplicacion = "/datos/Holvane ERP";
    return e;
  }

  // As a session does: construct on the common file, set the per-user file, load.
  std::unique_ptr<TConfigFile> Cargar(bool conEmpresa = true, bool conSistema = true,
                                      std::optional<std::string> equipo = "PC-CAJA") {
    // A storage left out is passed as null. The storages still belong to the fixture and the
    // configuration gets plain pointers, so it has to be gone before the fixture is torn down.
    auto c = std::make_unique<TConfigFile>(Comun(), conSistema ? storageSistema_.get() : nullptr,
                                           conEmpresa ? storageEmpresa_.get() : nullptr, Entorno(equipo));
    // Has to come before Load: until the per-user file is set, slot 2 reads the common file, and a
    // key such as ConexionDefecto would come from there.
    c->SetIniUsuario(Usuario());
    c->Load();
    return c;
  }

};

// One row of the load table: what the four stores hold, how the configuration is built and what
// its members must be afterwards. The last three fields have defaults, so a case names them only
// when it leaves out a storage or changes the computer name.
struct CasoCarga {
  const char* nombre;
  std::string comun, usuario;
  // Rows for the two CONFIG tables, each given as section, key and value. They are seeded even
  // when the case leaves that storage out, which shows that the rows are then not read.
  std::vector<Fila> empresa, sistema;
  std::function<void(const TConfigFile&)> comprobar;
  bool conEmpresa = true, conSistema = true;
  std::optional<std::string> equipo = "PC-CAJA";
};

// Each case runs against stores set up anew. To add one, give the stored values and a check;
// values left unset in the stores should be expected at their defaults.
TEST_F(ConfigFileTest, LoadReadsChainsProfilesRangesAndDefaults) {
  const std::vector<CasoCarga> casos = {
      {"nothing stored: every default",
       "", "", {}, {},
       [](const TConfigFile& c) {
         EXPECT_EQ(c.IPServidor, "127.0.0.1");
         EXPECT_EQ(c.PortServidor, 3050);
         EXPECT_EQ(c.IdTerminal, "PC-CAJA");
         EXPECT_EQ(c.PerfilTerminal.Datos().Perfil, "PC-CAJA");
         EXPECT_EQ(c.Codigo, 1);
         EXPECT_EQ(c.UltimaCaja, 1);
         EXPECT_EQ(c.UltimoTurno, 1);
         const TDateTime hoy = Today();
         // The day is taken after the load, so if midnight falls between the two the loaded date
         // is yesterday's. Both are accepted.
         EXPECT_TRUE(c.UltimaFecha == hoy || c.UltimaFecha == hoy - 1);
         EXPECT_EQ(c.ReportsPath, "/datos/Holvane ERP/Informes");
         EXPECT_EQ(c.CustomReportsPath, "/datos/Holvane ERP/Informes/Personalizados");
         EXPECT_EQ(c.FuenteTPV.Name, "MS Sans Serif");
         EXPECT_EQ(c.FuenteTPV.Color, clWindowText);
         EXPECT_EQ(c.FuenteTPV.Size, 8);
         EXPECT_EQ(c.FuenteTPV.Style, 0);
         EXPECT_EQ(c.FuenteLocalizadores.Name, "FrnkGothITC HvIt BT");
         EXPECT_EQ(c.FuenteLocalizadores.Style, TFuente::fsBold);
         EXPECT_TRUE(c.ImprimirCambioLocalizador);
         EXPECT_TRUE(c.AbrirCajonSoloContado);
         EXPECT_TRUE(c.NuevaComandaArtAutoPedirCom);
         EXPECT_EQ(c.MaximoOrden, 3);
         EXPECT_EQ(c.LVTicketFontSize, 10);
         EXPECT_EQ(c.ColumnasLVTicket, kColumnasDefecto);
         EXPECT_EQ(c.NumColBotonesArticulo, 8);
         EXPECT_EQ(c.NumRowBotonesGrupo, 4);
         EXPECT_EQ(c.ButtonCtrlSideFontSize, 7);
         EXPECT_EQ(c.ButtonArtFontSize, 7);
         EXPECT_TRUE(c.PedirCamareroCierreTicket);
         EXPECT_TRUE(c.PunteroRaton);
       }},
      {"common file wins over the per-user file in slot 4",
       "[Caja]\r\nCodigo=5\r\n", "[Caja]\r\nCodigo=3\r\nCajaPrincipal=1\r\n[Sistema]\r\nConexionDefecto=2\r\n",
       {}, {},
       [](const TConfigFile& c) {
         // Both files hold a code, 5 in the common one and 3 in the per-user one. CajaPrincipal is
         // in the per-user file alone and is still found, so the files are chained key by key and
         // not section by section.
         EXPECT_EQ(c.Codigo, 5);
         EXPECT_EQ(c.UltimaCaja, 5);  // defaults to the cash desk just read
         EXPECT_TRUE(c.CajaPrincipal);
         EXPECT_EQ(c.ConexionDefecto, 2);
       }},
      {"key only in the per-user file",
       "[Sistema]\r\nConexionDefecto=4\r\n", "[Caja]\r\nCodigo=3\r\n[Operativa]\r\nUltimaFecha=05/03/2024\r\n",
       {}, {},
       [](const TConfigFile& c) {
         EXPECT_EQ(c.Codigo, 3);
         // The last cash desk has no key of its own here, so it follows Codigo, which came from
         // the per-user file.
         EXPECT_EQ(c.UltimaCaja, 3);
         // Ini dates are day first: 05/03/2024 is the fifth of March.
         EXPECT_EQ(c.UltimaFecha, EncodeDate(2024, 3, 5));
         EXPECT_EQ(c.ConexionDefecto, 0);  // slot 2 reads the per-user file only
       }},
      {"terminal identifier starting with ? becomes X; profile defaults to it",
       "[General]\r\nIDTerminal=?PC\r\n", "", {}, {},
       [](const TConfigFile& c) {
         // The identifier is replaced before the profile takes its default from it, so the profile
         // is X too and not "?PC".
         EXPECT_EQ(c.IdTerminal, "X");
         EXPECT_EQ(c.PerfilTerminal.Datos().Perfil, "X");
       }},
      {"blank identifier becomes X, profile read from the common file",
       "[General]\r\nIDTerminal=   \r\nIDPerfilTerminal=BARRA\r\n", "", {}, {},
       [](const TConfigFile& c) {
         EXPECT_EQ(c.IdTerminal, "X");
         EXPECT_EQ(c.PerfilTerminal.Datos().Perfil, "BARRA");
       }},
      {"computer name starting with ?", "", "", {}, {},
       [](const TConfigFile& c) { EXPECT_EQ(c.IdTerminal, "X"); }, true, true, "?ESCRITORIO"},
      {"no computer name: the ini key is not read", "[General]\r\nIDTerminal=CAJA7\r\n", "", {}, {},
       [](const TConfigFile& c) { EXPECT_EQ(c.IdTerminal, "X"); }, true, true, std::nullopt},
      {"fonts: per-user then common, style bits kept to four",
       "[TPVFont]\r\nSize=12\r\n[Varios]\r\nLocalizadoresFont_Style=6\r\n",
       "[TPVFont]\r\nName=Arial\r\nSize=10\r\nStyle=255\r\n", {}, {},
       [](const TConfigFile& c) {
         // The chain works per property: Name is only in the per-user file, while Size is in both
         // and the common 12 beats 10. Style 255 has all its bits set and is cut to the low four,
         // which gives 15.
         EXPECT_EQ(c.FuenteTPV.Name, "Arial");
         EXPECT_EQ(c.FuenteTPV.Size, 12);
         EXPECT_EQ(c.FuenteTPV.Style, 15);
         // The stored 6 is the italic and underline bits together. It replaces the bold default
         // and is not added to it.
         EXPECT_EQ(c.FuenteLocalizadores.Style, TFuente::fsItalic | TFuente::fsUnderline);
       }},
      {"profile paths on: rows of the profile's section",
       "[General]\r\nIDPerfilTerminal=CAJA1\r\n[Varios]\r\nNumColBotonesArticulo=6\r\n", "",
       {{"General", "ConfVisualTerminal", "TRUE"},
        {"Botonera", "NumColBotonesArticulo", "5"},
        {"Botonera\\CAJA1", "NumColBotonesArticulo", "12"},
        {"FInicial\\CAJA1", "ButtonCtrlTicketWidth", "30"},
        {"FInicial\\CAJA1", "ButtonCtrlSideHeight", "100"},
        {"CAJA1", "Count", "2"},
        {"CAJA1", "ColumnasVisiblesLVTicket0", "Concepto"},
        {"CAJA1", "ColumnasVisiblesLVTicket1", "Total"},
        {"Varios\\CAJA1", "ButtonArtFontSize", "11"}},
       {{"Varios", "ButtonArtFontSize", "9"}},
       [](const TConfigFile& c) {
         EXPECT_TRUE(c.ConfVisualTerminal);
         // Three values compete: 12 in the profile's section, 5 in the plain Botonera section and
         // 6 in the ini. With profile paths on, the profile's row wins.
         EXPECT_EQ(c.NumColBotonesArticulo, 12);
         EXPECT_EQ(c.ButtonCtrlTicketWidth, 55);  // 30 is out of range
         EXPECT_EQ(c.ButtonCtrlSideHeight, 100);
         // Count gives the length of the list, and the items are numbered from 0: Count=2 reads
         // ColumnasVisiblesLVTicket0 and ColumnasVisiblesLVTicket1. This list sits directly under
         // the profile code, with no section before it.
         EXPECT_EQ(c.ColumnasLVTicket, (std::vector<std::string>{"Concepto", "Total"}));
         // The profile's company row (11) goes before the system row (9).
         EXPECT_EQ(c.ButtonArtFontSize, 11);
       }},
      {"profile paths off: rows of the profile's section are ignored",
       "[General]\r\nIDPerfilTerminal=CAJA1\r\n[Varios]\r\nNumColBotonesArticulo=6\r\n", "",
       {{"Botonera", "NumColBotonesArticulo", "25"},
        {"Botonera\\CAJA1", "NumColBotonesArticulo", "12"},
        {"Botonera", "NumRowBotonesGrupo", "0"},
        {"Varios", "NumArtGAMV", "100"},
        {"CAJA1", "Count", "1"},
        {"CAJA1", "ColumnasVisiblesLVTicket0", "Concepto"}},
       {{"Varios", "ButtonArtFontSize", "9"}},
       [](const TConfigFile& c) {
         EXPECT_FALSE(c.ConfVisualTerminal);
         EXPECT_EQ(c.NumColBotonesArticulo, 8);  // 25 is out of range; not the ini's 6
         // An out-of-range number is replaced by the default, not by the nearest limit: 0 rows
         // becomes 4 here, and 100 for NumArtGAMV becomes 10 below.
         EXPECT_EQ(c.NumRowBotonesGrupo, 4);
         EXPECT_EQ(c.NumArtGAMV, 10);
         // The list under CAJA1 is stored with its Count, but that section is not looked at while
         // profile paths are off.
         EXPECT_EQ(c.ColumnasLVTicket, kColumnasDefecto);
         EXPECT_EQ(c.ButtonArtFontSize, 9);  // the system value is the company read's default
       }},
      {"old ini grid size when the company has none",
       "[Varios]\r\nNumColBotonesArticulo=6\r\nNumRowBotonesArticulo=7\r\n", "", {}, {},
       [](const TConfigFile& c) {
         // These ini keys serve as a fallback for the company's grid size. A company row, even one
         // out of range as in the case above, keeps them from being used.
         EXPECT_EQ(c.NumColBotonesArticulo, 6);
         EXPECT_EQ(c.NumRowBotonesArticulo, 7);
       }},
      {"express-payment printing falls back on the older single key", "", "",
       {{"General", "ImprimirTicketCobroExpress", "Y"}, {"General", "ImpTicketCobroExpressEfectivo", "FALSE"}},
       {},
       [](const TConfigFile& c) {
         // Card payment has no key of its own in this case, so it takes the older shared key's Y.
         // Cash has its own FALSE, which wins over the shared key.
         EXPECT_TRUE(c.ImpTicketCobroExpressTarjeta);
         EXPECT_FALSE(c.ImpTicketCobroExpressEfectivo);
       }},
      {"default locator: the common file first, the company key when it is empty",
       "[Localizadores]\r\nLocalizadorPorDefecto=MESA1\r\n", "",
       {{"Localizadores", "LocalizadorPorDefecto", "MESA9"}}, {},
       [](const TConfigFile& c) { EXPECT_EQ(c.LocalizadorPorDefecto, "MESA1"); }},
      {"default locator from the company", "", "", {{"Localizadores", "LocalizadorPorDefecto", "MESA9"}}, {},
       [](const TConfigFile& c) { EXPECT_EQ(c.LocalizadorPorDefecto, "MESA9"); }},
      {"keys of both storages: company first, system wins", "", "",
       {{"Varios", "CamareroPorDefecto", "TRUE"}, {"Varios", "PedirCamareroCierreTicket", "FALSE"}},
       {{"Varios", "PedirCamareroCierreTicket", "YES"}, {"General", "MostrarEtiquetas", "Y"}},
       [](const TConfigFile& c) {
         // The system table has no row for this key, so the company's TRUE stands.
         // PedirCamareroCierreTicket is in both, and the system's YES beats the company's FALSE.
         // Y, YES and TRUE are all read as true.
         EXPECT_TRUE(c.CamareroPorDefecto);
         EXPECT_TRUE(c.PedirCamareroCierreTicket);
         EXPECT_TRUE(c.MostrarEtiquetas);
       }},
      {"without a system storage: keys of both storages keep their defaults", "", "",
       {{"Varios", "CamareroPorDefecto", "TRUE"}, {"Varios", "PedirCamareroCierreTicket", "FALSE"},
        {"Seguridad", "UsarIdPIN", "TRUE"}},
       {{"General", "MostrarEtiquetas", "TRUE"}},
       [](const TConfigFile& c) {
         // The company row says TRUE, yet the flag stays false: a key that belongs to both
         // storages is skipped altogether when one is absent. UsarIdPIN, a key of the company
         // alone, is still read.
         EXPECT_FALSE(c.CamareroPorDefecto);
         EXPECT_TRUE(c.PedirCamareroCierreTicket);
         EXPECT_FALSE(c.MostrarEtiquetas);
         EXPECT_TRUE(c.UsarIdPIN);
       },
       true, false},
      {"without a company storage: its phase is skipped", "[Localizadores]\r\nLocalizadorPorDefecto=MESA1\r\n",
       "", {{"Seguridad", "UsarIdPIN", "TRUE"}, {"General", "MaximoOrden", "9"}},
       {{"Varios", "PunteroRaton", "FALSE"}, {"Varios", "CamareroPorDefecto", "TRUE"}},
       [](const TConfigFile& c) {
         EXPECT_FALSE(c.UsarIdPIN);
         EXPECT_EQ(c.MaximoOrden, 3);
         EXPECT_EQ(c.LocalizadorPorDefecto, "");  // read in the company phase
         // A key of the system alone is read as usual. CamareroPorDefecto below needs both
         // storages, so its system row has no effect.
         EXPECT_FALSE(c.PunteroRaton);
         EXPECT_FALSE(c.CamareroPorDefecto);
       },
       false, true},
      // Rows of the other tables, read by the same generic load.
      {"company key overrides the system's older one", "", "",
       {{"General", "RecIncPrecios", "TRUE"}},
       {{"General", "IvaIncluido", "FALSE"}, {"General", "RecargoIncluido", "FALSE"}},
       [](const TConfigFile& c) {
         // No company row exists for this one, so the system's older IvaIncluido=FALSE replaces
         // the default, which is true. For the surcharge the company's TRUE beats the system's
         // older FALSE.
         EXPECT_FALSE(c.IvaIncPrecios);
         EXPECT_TRUE(c.RecIncPrecios);
       }},
      {"accounts and their computed rounding defaults", "", "",
       {{"A3", "CtaComprasArt", "6210000000"}}, {{"A3", "CCArtVentaDefecto", "7050000000"}},
       [](const TConfigFile& c) {
         EXPECT_EQ(c.CtaVentasArt, "7050000000");
         // No rounding account is stored. Its default is the sales account just read, and the
         // purchase side works alike, so the accounts have to be read before their rounding
         // defaults are worked out.
         EXPECT_EQ(c.CtaRedondeoVentas, "7050000000");
         EXPECT_EQ(c.CtaComprasArt, "6210000000");
         EXPECT_EQ(c.CtaRedondeoCompras, "6210000000");
         EXPECT_EQ(c.LongCtaCon, 10);
       }},
      {"comma-text lists", "", "", {},
       {{"IB", "DefaultTransactionParams", "read_committed,nowait"}, {"Balanza", "Prefijos", "21,22"}},
       [](const TConfigFile& c) {
         EXPECT_EQ(c.ParametrosTransaccion, (std::vector<std::string>{"read_committed", "nowait"}));
         // The till's list has no row and keeps its own default; it does not follow the general
         // list, which says nowait.
         EXPECT_EQ(c.ParametrosTransaccionTPV, (std::vector<std::string>{"read_committed", "wait"}));
         EXPECT_EQ(c.PrefijosBalanza, (std::vector<std::string>{"21", "22"}));
       }},
      {"UUE passwords: decoded, and text that is not UUE loads empty", "", "",
       {{"EMAIL", "SMTPPassword", EncodeUUE("secreto")}, {"TicketBai", "CertPass", "clave\x7f"},
        {"CERM", "SMTPContentType", "text/html"}},
       {},
       [](const TConfigFile& c) {
         EXPECT_EQ(c.EMAIL.SMTPPassword, "secreto");
         // The stored text is not valid UUE. The load gives an empty password and goes on without
         // raising an error.
         EXPECT_EQ(c.TicketBai.CertPass, "");
         // Read from the CERM section, although the member belongs to EMAIL. The save puts it
         // under EMAIL, as the save tests show.
         EXPECT_EQ(c.EMAIL.SMTPContentType, "text/html");
         EXPECT_EQ(c.EMAIL.SMTPPort, 587);
       }},
      {"hotel path trimmed and charges active by default", "", "",
       {{"Ravelmo", "RutaBD", "  /hotel/HOTEL.FDB  "}}, {{"Ravelmo", "PortServidorBD", "3051"}},
       [](const TConfigFile& c) {
         EXPECT_EQ(c.Ravelmo.RutaBD, "/hotel/HOTEL.FDB");
         // No row switches the charges on. Their default depends on whether the path has anything
         // left after trimming, so a path of blanks, as in the next case, turns them off.
         EXPECT_TRUE(c.Ravelmo.CargosHotel_Activos);
         EXPECT_EQ(c.Ravelmo.PortServidorBD, 3051);
         EXPECT_EQ(c.Ravelmo.Mascara_Cargo, "Cafetería T <CAJA>/<TICKET>");
       }},
      {"hotel path of blanks: charges off", "", "", {{"Ravelmo", "RutaBD", "   "}}, {},
       [](const TConfigFile& c) { EXPECT_FALSE(c.Ravelmo.CargosHotel_Activos); }},
      {"device keys of the ini files",
       "[CashDroWS]\r\nConceptoEntrada=4\r\n[ATCashOne]\r\nPort=8080\r\n"
       "[BalanzaComSettings]\r\nBaud=19200\r\n",
       "", {}, {},
       [](const TConfigFile& c) {
         EXPECT_EQ(c.CajonesPortamonedas.ConceptoEntrada, 4);
         EXPECT_EQ(c.ATCashOne.Port, "8080");
         // Only Baud is stored for the scale. The port number, send character and trigger
         // character around it show that the remaining settings keep their own defaults.
         EXPECT_EQ(c.ComBalanza.ComNumber, 1);
         EXPECT_EQ(c.ComBalanza.Baud, 19200u);
         EXPECT_EQ(c.ComBalanza.SendChar, "$");
         EXPECT_EQ(c.ComBalanza.TriggerChar, 13u);
         // The order card reader has defaults of its own: 115200 baud and no send character, where
         // the scale has "$".
         EXPECT_EQ(c.ComOrderCard.Baud, 115200u);
         EXPECT_EQ(c.ComOrderCard.SendChar, "");
         EXPECT_EQ(c.Impresoras.AperturaCajon, "27,112,48,25,255");
         EXPECT_EQ(c.Impresoras2.SecuenciaCortePapel, "29,86,48");
       }},
      {"offers switch accumulating quantities off", "", "",
       {{"Varios", "ActivarOfertas", "TRUE"}, {"Visor", "VisorLinea1Total", "EMPRESA"},
        {"Visor", "VisorLinea2Total", "EMPRESA"}},
       {{"Varios", "AcumulaCantidadesLineaTicket", "TRUE"}, {"Visor", "VisorLinea2Total", "SISTEMA"}},
       [](const TConfigFile& c) {
         EXPECT_TRUE(c.ActivarOfertas);
         // The system row says TRUE, but active offers force the flag off after reading. Whoever
         // sets both will see only the offers take effect.
         EXPECT_FALSE(c.AcumulaCantidadesLineaTicket);
         EXPECT_EQ(c.Visor.VisorLinea1Total, "EMPRESA");
         EXPECT_EQ(c.Visor.VisorLinea2Total, "SISTEMA");
         EXPECT_EQ(c.ReservasOnline.HoraInicio, EncodeTime(9, 0, 0, 0));
       }},
  };
  // GoogleTest has already called SetUp before the body and will call TearDown after it. Tearing
  // down first in each round keeps the calls paired, and rows seeded by one case don't reach the
  // next.
  for (const CasoCarga& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    TearDown();
    SetUp();
    // Files and rows go in before Cargar, because the constructor already loads.
    Escribir(Comun(), caso.comun);
    Escribir(Usuario(), caso.usuario);
    for (const Fila& f : caso.empresa) PonerEmpresa(f);
    for (const Fila& f : caso.sistema) PonerSistema(f);
    auto c = Cargar(caso.conEmpresa, caso.conSistema, caso.equipo);
    caso.comprobar(*c);
  }
}

// The constructor loads before a per-user file can be known, so slot 2 points at the common file
// until SetIniUsuario is given a name. Setting the name alone is not what the test relies on: each
// change is followed by a Load.
TEST_F(ConfigFileTest, ConstructorLoadReadsSlotTwoFromTheCommonFile) {
  Escribir(Comun(), "[Sistema]\r\nConexionDefecto=4\r\n");
  Escribir(Usuario(), "[Sistema]\r\nConexionDefecto=2\r\n");
  TConfigFile c(Comun(), storageSistema_.get(), storageEmpresa_.get(), Entorno());
  EXPECT_EQ(c.ConexionDefecto, 4);
  c.SetIniUsuario("");
  c.Load();
  EXPECT_EQ(c.ConexionDefecto, 4);  // an empty name leaves slot 2 where it was
  c.SetIniUsuario(Usuario());
  c.Load();
  EXPECT_EQ(c.ConexionDefecto, 2);
  EXPECT_EQ(c.GetIniUsuario(), Usuario());
}

// The identifier has 14 characters: TERMINALCAJA01 is registered as TERMINALCA, while the paths of
// the per-terminal rows keep all 14. Cutting the code before the rows are read would make the
// value 12 unreachable.
TEST_F(ConfigFileTest, RegistersTheTerminalProfileWithItsFirstTenCharacters) {
  Escribir(Comun(), "[General]\r\nIDTerminal=TERMINALCAJA01\r\n");
  PonerEmpresa({"General", "ConfVisualTerminal", "TRUE"});
  PonerEmpresa({"Botonera\\TERMINALCAJA01", "NumColBotonesArticulo", "12"});
  // Ends the seeding transaction, so that the check after the load is about what the load itself
  // did.
  empresa_->Transaction().Commit();

  auto c = Cargar();  // loads twice: the profile is registered once
  EXPECT_EQ(c->PerfilTerminal.Datos().Perfil, "TERMINALCA");
  EXPECT_EQ(c->NumColBotonesArticulo, 12);  // read with the code as the ini gave it
  EXPECT_FALSE(empresa_->Transaction().InTransaction());  // the registration was committed
  std::string descripcion;
  // Called after the transaction check above, since it starts a transaction and leaves it active.
  EXPECT_EQ(Perfiles("TERMINALCA", &descripcion), 1);
  EXPECT_EQ(descripcion, "TERMINALCA");
}

TEST_F(ConfigFileTest, AnExistingProfileIsNotRegisteredAgainAndProfilesOffRegisterNone) {
  Escribir(Comun(), "[General]\r\nIDPerfilTerminal=BARRA\r\n");
  // With the flag off the profile code is still read from the ini, but no row is added to
  // PERFIL_TERM.
  Poner(empresa_->Database(), empresa_->Transaction(), {"General", "ConfVisualTerminal", "FALSE"});
  Cargar();
  EXPECT_EQ(Perfiles("BARRA"), 0);

  // The transaction is active here because Perfiles left it so; the two statements below run in it
  // without starting one.
  TIBSQL sql(&empresa_->Database(), &empresa_->Transaction());
  sql.SetSQL("INSERT INTO PERFIL_TERM (PERFIL_, DESCPERFIL) VALUES ('BARRA', 'Barra del bar')");
  sql.ExecQuery();
  sql.SetSQL("UPDATE CONFIG SET OPTIONVALUE = 'TRUE' WHERE OPTIONNAME = 'ConfVisualTerminal'");
  sql.ExecQuery();
  auto c = Cargar();
  std::string descripcion;
  // The load now runs with profiles on and finds the row. The description shows that it was
  // neither doubled nor overwritten with the code.
  EXPECT_EQ(Perfiles("BARRA", &descripcion), 1);
  EXPECT_EQ(descripcion, "Barra del bar");
  EXPECT_EQ(c->PerfilTerminal.Datos().Perfil, "BARRA");
}

// The rows of BalanzaEnabledMagnitudes become one list under Balanza\Magnitudes, and both old
// sections are deleted, the disabled magnitudes without being carried over. BalanzaVieja checks
// that sections are matched by their exact names and not by a shared beginning.
TEST_F(ConfigFileTest, MigratesTheScaleMagnitudesOnce) {
  PonerSistema({"BalanzaEnabledMagnitudes", "Peso", "1"});
  PonerSistema({"BalanzaEnabledMagnitudes", "Volumen neto", "2"});
  PonerSistema({"BalanzaDisabledMagnitudes", "Longitud", "0"});
  PonerSistema({"BalanzaVieja", "Peso", "1"});
  // The seeds must be committed: the rollback after the load would otherwise take them away
  // together with anything the migration had left uncommitted.
  trSistema_->Commit();

  auto c = Cargar();
  const std::vector<std::string> esperadas = {"Peso=1", "Volumen neto=2"};
  EXPECT_EQ(c->Magnitudes, esperadas);
  trSistema_->Rollback();  // the migration was committed
  auto filas = TablaSistema();
  // Stored as comma text, in which an item containing a blank is put in quotes: Peso=1 stays bare
  // and "Volumen neto=2" is quoted.
  EXPECT_EQ(filas["Balanza\\Magnitudes"], "Peso=1,\"Volumen neto=2\"");
  EXPECT_EQ(filas.count("BalanzaEnabledMagnitudes\\Peso"), 0u);
  EXPECT_EQ(filas.count("BalanzaDisabledMagnitudes\\Longitud"), 0u);
  EXPECT_EQ(filas.count("BalanzaVieja\\Peso"), 1u);

  // With Balanza\Magnitudes stored, the old sections are left alone.
  PonerSistema({"BalanzaEnabledMagnitudes", "Tara", "1"});
  c->Load();
  // Unchanged by the new Tara row, because the stored key alone decides that no migration is due.
  EXPECT_EQ(c->Magnitudes, esperadas);
  EXPECT_EQ(TablaSistema().count("BalanzaEnabledMagnitudes\\Tara"), 1u);
}

// The migration's new key and the removal of the old sections go together: a
// removal the database refuses leaves neither, and the error reaches the caller.
TEST_F(ConfigFileTest, AMigrationThatFailsWritesNothing) {
  // Runs a schema statement in a transaction of its own and commits it at once, so the trigger is
  // in force before the storage's transaction begins its work.
  const auto ddl = [](const std::string& sentencia) {
    TIBTransaction tr(&sistema_->Database());
    tr.StartTransaction();
    TIBSQL sql(&sistema_->Database(), &tr);
    sql.SetSQL(sentencia);
    sql.ExecQuery();
    tr.Commit();
  };
  // The exception has to exist before the trigger that names it. At the end they are dropped in
  // the opposite order, as Firebird refuses to drop an object that another one depends on.
  ddl("CREATE EXCEPTION E_BORRADO 'borrado rechazado'");
  ddl("CREATE TRIGGER RECHAZA_BORRADO FOR CONFIG BEFORE DELETE AS BEGIN EXCEPTION E_BORRADO; END");
  PonerSistema({"BalanzaEnabledMagnitudes", "Peso", "1"});
  trSistema_->Commit();
  // The error leaves Cargar, so there is no configuration to look at and the checks go by the
  // transaction and the table.
  EXPECT_THROW(Cargar(), EIBError);
  // The failed migration must not leave its transaction open. Otherwise a later commit on the same
  // transaction could store half of it.
  EXPECT_FALSE(trSistema_->InTransaction());
  const auto filas = TablaSistema();
  EXPECT_EQ(filas.count("Balanza\\Magnitudes"), 0u);
  EXPECT_EQ(filas.count("BalanzaEnabledMagnitudes\\Peso"), 1u);
  // Ends any transaction the table reading left open, so that it doesn't stand in the way of the
  // DROP statements.
  trSistema_->Rollback();
  ddl("DROP TRIGGER RECHAZA_BORRADO");
  ddl("DROP EXCEPTION E_BORRADO");
}

TEST_F(ConfigFileTest, NoMigrationWithoutOldMagnitudes) {
  PonerSistema({"Balanza", "Magnitudes", ""});
  auto c = Cargar();
  EXPECT_TRUE(c->Magnitudes.empty());
  // The whole table is compared, so an extra row written by the load would fail the test just as a
  // changed value would.
  EXPECT_EQ(TablaSistema(), (std::map<std::string, std::string>{{"Balanza\\Magnitudes", ""}}));
}

// RutaPerfilTerminal puts the profile code after the first part of a path: A\B\C becomes
// A\CAJA1\B\C. A path of a single part is replaced by the code itself, which is how the column
// list comes to lie directly under CAJA1.
TEST_F(ConfigFileTest, PathHelpers) {
  Escribir(Comun(), "[General]\r\nIDPerfilTerminal=CAJA1\r\n");
  PonerEmpresa({"General", "ConfVisualTerminal", "TRUE"});
  PonerSistema({"Seccion", "Uno", "1"});
  PonerSistema({"Seccion", "Dos", "dos"});
  PonerSistema({"Seccion\\Sub", "Tres", "3"});
  auto c = Cargar();
  EXPECT_EQ(c->RutaPerfilTerminal("Botonera\\NumColBotonesArticulo"), "Botonera\\CAJA1\\NumColBotonesArticulo");
  EXPECT_EQ(c->RutaPerfilTerminal("A\\B\\C"), "A\\CAJA1\\B\\C");
  EXPECT_EQ(c->RutaPerfilTerminal("General"), "CAJA1");
  // The flag is looked at on each call, so the change works at once, with no new load.
  c->ConfVisualTerminal = false;
  EXPECT_EQ(c->RutaPerfilTerminal("Botonera\\NumColBotonesArticulo"), "Botonera\\NumColBotonesArticulo");
  EXPECT_EQ(c->RutaSistema("General", "IvaIncluido"), "General\\IvaIncluido");

  // Appended after what the list held, in the table's physical order (no key
  // orders the rows): compared sorted.
  std::vector<std::string> lineas = {"previa=0"};
  c->LeerSeccionSistema("Seccion", lineas);
  // One earlier line plus Uno and Dos. Tres lies in the subsection Seccion\Sub and is not part of
  // the section.
  ASSERT_EQ(lineas.size(), 3u);
  EXPECT_EQ(lineas[0], "previa=0");
  std::sort(lineas.begin() + 1, lineas.end());
  EXPECT_EQ(lineas, (std::vector<std::string>{"previa=0", "Dos=dos", "Uno=1"}));

  TConfigFile sinSistema(Comun(), nullptr, storageEmpresa_.get(), Entorno());
  // Without a system storage there is no path to give, and the result is an empty string instead
  // of the joined names.
  EXPECT_EQ(sinSistema.RutaSistema("General", "IvaIncluido"), "");
}

// Each row of the section gives a customer number (the key) and a code (the value).
// Ravelmo_CliGastoViejo begins with the same name and must be left out, hence two entries and not
// three.
TEST_F(ConfigFileTest, HotelChargesPerCustomer) {
  PonerEmpresa({"Ravelmo_CliGasto", "1200", "HAB"});
  PonerEmpresa({"Ravelmo_CliGasto", "1300", "BAR"});
  PonerEmpresa({"Ravelmo_CliGastoViejo", "1400", "NO"});
  auto c = Cargar();
  ASSERT_EQ(c->ClientesGasto.size(), 2u);
  // No key orders the rows, so either customer may come first. The two checks below pick their
  // index accordingly.
  const bool enOrden = c->ClientesGasto[0].Cliente == 1200;  // the rows' physical order
  EXPECT_EQ(c->ClientesGasto[enOrden ? 0 : 1], (TClienteGastoRavelmo{1200, "HAB"}));
  EXPECT_EQ(c->ClientesGasto[enOrden ? 1 : 0], (TClienteGastoRavelmo{1300, "BAR"}));

  PonerEmpresa({"Ravelmo_CliGasto", "ABC", "X"});
  // Customer numbers are converted from the key's text, and "ABC" is not a number. The error
  // reaches the caller and the row is not skipped.
  EXPECT_THROW(c->LeerClientesGasto(), EConvertError);
  // Those before the bad row (in the rows' physical order) stay.
  const std::size_t antes = c->ClientesGasto.size();
  // Zero, one or two good rows may lie before the bad one, so no exact count can be expected.
  EXPECT_LE(antes, 2u);
  for (const TClienteGastoRavelmo& g : c->ClientesGasto) EXPECT_TRUE(g.Cliente == 1200 || g.Cliente == 1300);
  // The return value is the number of entries taken off the list, compared here with the size
  // noted before.
  EXPECT_EQ(c->LimpiarClientesGasto(), static_cast<int>(antes));
  EXPECT_TRUE(c->ClientesGasto.empty());
}

TEST_F(ConfigFileTest, DefaultsWithoutAnyStore) {
  TConfigFile c;
  EXPECT_EQ(c.IPServidor, "127.0.0.1");
  EXPECT_TRUE(c.IvaIncPrecios);
  EXPECT_FALSE(c.RecIncPrecios);
  EXPECT_EQ(c.ColumnasLVTicket, kColumnasDefecto);
  // No environment is passed to this constructor, so the exact name isn't known here; it must just
  // not be empty.
  EXPECT_FALSE(c.IdTerminal.empty());
  c.Save();  // nothing loaded, nothing changed, no store touched
}

// Every key row says where the load reads it and whether the save writes it; no
// two rows write the same key; the keys kept only for reading are never written.
TEST(ClavesConfig, TablesAreConsistent) {
  // Paths that may be loaded but must not appear among the save targets. A path is compared
  // without its store, so listing one here bars it from all four. CERM\SMTPContentType is an
  // example: its value is saved under EMAIL.
  const std::set<std::string> nuncaGuardadas = {
      "Impresoras\\FormatoResumenCierre", "Impresoras\\FormatoCecabank", "Impresoras\\FormatoCita",
      "Impresoras\\FormatoComanda", "Impresoras\\FormatoComandaEnvioOrden",
      "Impresoras\\FormatoComandaCambioLoc", "CashDroWS\\ConceptoEntrada", "CashDroWS\\ConceptoSalida",
      "Varios\\NumColBotonesArticulo", "Varios\\NumRowBotonesArticulo", "Varios\\NumColBotonesGrupo",
      "Varios\\NumRowBotonesGrupo", "General\\ImprimirTicketCobroExpress", "General\\IvaIncluido",
      "General\\RecargoIncluido", "General\\IvaIncPreciosCompras", "General\\RecIncPreciosCompras",
      "CERM\\SMTPContentType", "Pelvadur\\SerieAlm", "Pelvadur\\SeriesDelegaciones",
      "Pelvadur\\SeriesDelegacionesAlm", "A3\\DigitosCC", "A3\\CCArtVentaDefecto", "A3\\CCArtCompraDefecto",
      "General\\IPServidorBD", "General\\RutaBD", "IB\\DefaultTransactionParams",
      "IB\\TPVTransactionParams"};
  std::set<std::string> destinos;
  for (const TTablaClaves* tabla : TablasClaves()) {
    EXPECT_FALSE(tabla->Filas().empty());
    for (const TClaveConfig& fila : tabla->Filas()) {
      // Rows that are steps carry no key, so the demands below don't apply to them.
      if (fila.EsPaso()) continue;
      SCOPED_TRACE(fila.Nombre());
      EXPECT_FALSE(fila.fuentes.empty());
      EXPECT_TRUE(fila.guardadoDecidido);
      // Both accessors are demanded of every key row, including those whose list of save targets
      // is empty.
      EXPECT_TRUE(fila.miembro.leer && fila.miembro.escribir);
      for (const TDestinoGuardado& d : fila.guardado) {
        const bool ini = d.destino == TDestinoClave::Comun || d.destino == TDestinoClave::Usuario;
        // Profile paths exist in the database storages alone; a target in either ini file must not
        // ask for one.
        EXPECT_FALSE(ini && d.perfil);
        EXPECT_EQ(nuncaGuardadas.count(d.ruta), 0u);
        // The store's number is part of the entry, so one path may be saved to two stores, as
        // LocalizadorPorDefecto is to the company and the common file. The same path twice in one
        // store is the error looked for, and insert then returns false.
        const std::string clave = std::to_string(static_cast<int>(d.destino)) + "|" + d.ruta;
        EXPECT_TRUE(destinos.insert(clave).second) << "saved twice: " << clave;
      }
    }
  }
}

// ---- Save ----

class ConfigFileSaveTest : public ConfigFileTest {
 protected:
  // A configuration with values in every kind of store, among them per-user
  // values whose home is the common file.
  void Preparar() {
    Escribir(Comun(), "[General]\r\nIDPerfilTerminal=CAJA1\r\n[Localizadores]\r\nSalon=2\r\n");
    Escribir(Usuario(),
             "[Caja]\r\nCodigo=3\r\n[TPVFont]\r\nName=Arial\r\n[Sistema]\r\nConexionDefecto=2\r\n"
             "[Varios]\r\nFacturaDefecto=1\r\n");
    PonerEmpresa({"General", "ConfVisualTerminal", "TRUE"});
    PonerEmpresa({"Botonera\\CAJA1", "NumColBotonesArticulo", "12"});
    PonerEmpresa({"Ravelmo_CliGasto", "1200", "HAB"});
    PonerEmpresa({"CERM", "SMTPContentType", "text/html"});
    PonerEmpresa({"Ravelmo", "RutaBD", "/hotel/HOTEL.FDB"});
    PonerSistema({"Varios", "ButtonArtFontSize", "9"});
    PonerSistema({"General", "MostrarEtiquetas", "TRUE"});
    // Committed because the save tests roll both transactions back to see what a save really
    // stored; uncommitted seeds would vanish with it.
    empresa_->Transaction().Commit();
    trSistema_->Commit();
  }
};

TEST_F(ConfigFileSaveTest, SaveAfterLoadWithoutChangesWritesNothing) {
  Preparar();
  auto c = Cargar();
  // Taken after the load, since a load may write by itself, as the migration of the magnitudes
  // does. What is compared is the save's work alone.
  const Estado antes = Fotografia();
  c->Save();
  EXPECT_EQ(Diferencias(antes, Fotografia()), Estado{});
  // Codigo and the font's Name were read from the per-user file, but their saves go to the common
  // one. Unchanged values must not be copied there, or they would override the per-user file from
  // then on.
  EXPECT_FALSE(TIniFile(Comun()).SectionExists("Caja"));
  EXPECT_FALSE(TIniFile(Comun()).SectionExists("TPVFont"));
}

// One row of the save table: a change to a loaded configuration and the full set of entries that
// may differ afterwards. Anything written beyond esperado fails the case.
struct CasoGuardado {
  const char* nombre;
  std::function<void(TConfigFile&)> cambiar;
  Estado esperado;
};

// The save goes by comparison with the loaded values, so one changed member leads to its own key
// and leaves the others alone. The stores are prepared anew for each case, since a saved value
// would otherwise be the starting point of the next.
TEST_F(ConfigFileSaveTest, OneChangeWritesThatKeyInItsHomeAndForm) {
  // A value's home need not be where it was read: Codigo comes from the per-user file as 3 and is
  // saved to the common file as 7, and ButtonArtFontSize comes from the system row and is saved to
  // the company under Varios\CAJA1. Changing the profile code writes that key alone; per-terminal
  // values are not copied to the new profile. An empty hotel path is stored as one blank, and a
  // time loses its date, so 10:30 on any day becomes 30/12/1899 10:30:00.
  const std::vector<CasoGuardado> casos = {
      {"cash desk read from the per-user file goes to the common file",
       [](TConfigFile& c) { c.Codigo = 7; }, {{"comun|[Caja]Codigo", "7"}}},
      {"invoice by default as 0/1", [](TConfigFile& c) { c.FacturaDefecto = false; },
       {{"comun|[Varios]FacturaDefecto", "0"}}},
      {"per-user key stays in the per-user file", [](TConfigFile& c) { c.ConexionDefecto = 5; },
       {{"usuario|[Sistema]ConexionDefecto", "5"}}},
      {"profile code", [](TConfigFile& c) { c.PerfilTerminal.Datos().Perfil = "CAJA2"; },
       {{"comun|[General]IDPerfilTerminal", "CAJA2"}}},
      {"per-terminal key", [](TConfigFile& c) { c.NumColBotonesArticulo = 10; },
       {{"empresa|Botonera\\CAJA1\\NumColBotonesArticulo", "10"}}},
      {"per-terminal key read from the system storage",
       [](TConfigFile& c) { c.ButtonArtFontSize = 8; },
       {{"empresa|Varios\\CAJA1\\ButtonArtFontSize", "8"}}},
      {"per-terminal list under the profile code",
       [](TConfigFile& c) { c.ColumnasLVTicket = {"Concepto", "Total"}; },
       {{"empresa|CAJA1\\Count", "2"},
        {"empresa|CAJA1\\ColumnasVisiblesLVTicket0", "Concepto"},
        {"empresa|CAJA1\\ColumnasVisiblesLVTicket1", "Total"}}},
      {"default locator: company storage and common file",
       [](TConfigFile& c) { c.LocalizadorPorDefecto = "MESA2"; },
       {{"empresa|Localizadores\\LocalizadorPorDefecto", "MESA2"},
        {"comun|[Localizadores]LocalizadorPorDefecto", "MESA2"}}},
      {"system flag", [](TConfigFile& c) { c.MostrarEtiquetas = false; },
       {{"sistema|General\\MostrarEtiquetas", "FALSE"}}},
      {"company flag", [](TConfigFile& c) { c.UsarIdPIN = true; }, {{"empresa|Seguridad\\UsarIdPIN", "TRUE"}}},
      {"date in the common file", [](TConfigFile& c) { c.UltimaFecha = EncodeDate(2024, 2, 29); },
       {{"comun|[Operativa]UltimaFecha", "29/02/2024"}}},
      {"font of the per-user file", [](TConfigFile& c) { c.FuenteTPV.Size = 14; },
       {{"comun|[TPVFont]Size", "14"}}},
      {"hotel charges rewritten",
       [](TConfigFile& c) { c.ClientesGasto.push_back({1300, "BAR"}); },
       {{"empresa|Ravelmo_CliGasto\\1300", "BAR"}}},
      {"key saved under another section",
       [](TConfigFile& c) { c.EMAIL.SMTPContentType = "text/plain"; },
       {{"empresa|EMAIL\\SMTPContentType", "text/plain"}}},
      {"UUE password", [](TConfigFile& c) { c.EMAIL.SMTPPassword = "contraseña"; },
       {{"empresa|EMAIL\\SMTPPassword", EncodeUUE(Utf8ToWin1252("contraseña"))}}},
      {"empty hotel path as one blank", [](TConfigFile& c) { c.Ravelmo.RutaBD.clear(); },
       {{"empresa|Ravelmo\\RutaBD", " "}}},
      {"time of day on day zero",
       [](TConfigFile& c) { c.ReservasOnline.HoraInicio = EncodeDate(2024, 5, 6) + EncodeTime(10, 30, 0, 0); },
       {{"empresa|ReservasOnline\\HoraInicio", "30/12/1899 10:30:00"}}},
  };
  for (const CasoGuardado& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    TearDown();
    SetUp();
    Preparar();
    auto c = Cargar();
    const Estado antes = Fotografia();
    // The change comes after both the load and the first snapshot, so it is the sole difference
    // the save can find.
    caso.cambiar(*c);
    c->Save();
    EXPECT_EQ(Diferencias(antes, Fotografia()), caso.esperado);
    // Committed, and the saved state is the new baseline.
    empresa_->Transaction().Rollback();
    // Undoes whatever the save left uncommitted. If the same differences are still there in the
    // next snapshot, they were really committed.
    trSistema_->Rollback();
    const Estado guardado = Fotografia();
    EXPECT_EQ(Diferencias(antes, guardado), caso.esperado);
    // A second save with no change in between. If the first had not taken over the saved values as
    // its new basis, it would go on treating the member as changed.
    c->Save();
    EXPECT_EQ(Diferencias(guardado, Fotografia()), Estado{});
  }
}

TEST_F(ConfigFileSaveTest, PasswordsRoundTripThroughUUE) {
  Preparar();
  auto c = Cargar();
  // Longer than the 45 bytes one uuencoded line holds, so the encoded value takes more than one
  // line and has to survive storage as such. The accented letters also exercise the conversion to
  // Windows-1252.
  c->EMAIL.SMTPPassword = "contraseña de 50 caracteres, más de una línea de UUE!";
  c->TicketBai.CertPass = "pase";
  c->ReservasOnline.HoraFinal = EncodeDate(2024, 5, 6) + EncodeTime(22, 15, 0, 0);
  c->Save();
  // The save also drops the date from the member in memory, so the object agrees with what a new
  // load would give.
  EXPECT_EQ(c->ReservasOnline.HoraFinal, EncodeTime(22, 15, 0, 0));
  // A second object, so the values checked come from the stores and not from the memory of the
  // first.
  auto otra = Cargar();
  EXPECT_EQ(otra->EMAIL.SMTPPassword, "contraseña de 50 caracteres, más de una línea de UUE!");
  EXPECT_EQ(otra->TicketBai.CertPass, "pase");
  EXPECT_EQ(otra->ReservasOnline.HoraFinal, EncodeTime(22, 15, 0, 0));
  EXPECT_EQ(otra->EMAIL.SMTPContentType, "text/html");  // the old section is still the one read
}

// What decides whether a key is saved is its phase and not its store. Codigo and IPServidor both
// go to the common file, yet with no system storage IPServidor is written and Codigo is not.
TEST_F(ConfigFileSaveTest, WithoutASystemStorageItsPhaseIsSkippedFileKeysIncluded) {
  Preparar();
  auto c = Cargar(true, false);
  const Estado antes = Fotografia();
  c->Codigo = 9;          // common file, system phase
  c->IPServidor = "srv";  // common file, first phase
  c->UsarIdPIN = true;    // company phase
  c->Save();
  EXPECT_EQ(Diferencias(antes, Fotografia()),
            (Estado{{"comun|[Sistema]IPServidor", "srv"}, {"empresa|Seguridad\\UsarIdPIN", "TRUE"}}));
}

TEST_F(ConfigFileSaveTest, KeysOfBothStoragesAreSavedOnlyWithBoth) {
  Preparar();
  // No company storage this time. CamareroPorDefecto needs both and is left out of the expected
  // differences, although the system storage is there; MostrarEtiquetas needs the system's alone.
  auto c = Cargar(false, true);
  const Estado antes = Fotografia();
  c->CamareroPorDefecto = true;
  c->MostrarEtiquetas = false;
  c->Save();
  EXPECT_EQ(Diferencias(antes, Fotografia()), (Estado{{"sistema|General\\MostrarEtiquetas", "FALSE"}}));
}

TEST_F(ConfigFileSaveTest, AFailedWriteRaisesAndCommitsNothingOfItsPhaseThenOrLater) {
  Preparar();
  // The folder is not created, so the constructor finds no file to read and the first write to it
  // fails.
  const std::string sinCarpeta = (dir_ / "no_existe" / "EMP01.ini").string();
  // Built directly and not through Cargar, which would use the fixture's own common file.
  TConfigFile c(sinCarpeta, storageSistema_.get(), storageEmpresa_.get(), Entorno());
  c.UsarIdPIN = true;          // company phase: committed before the failure
  c.Codigo = 9;                // common file, system phase: fails
  c.PunteroRaton = false;      // system storage, after it in the same phase
  EXPECT_THROW(c.Save(), EIniFileException);
  // Both transactions must be closed when the error comes out; one left open would carry its
  // pending writes into the next commit.
  EXPECT_FALSE(empresa_->Transaction().InTransaction());
  EXPECT_FALSE(trSistema_->InTransaction());
  // The phases commit separately, the company's before the system's, so a failure in the later one
  // doesn't undo the earlier. A caller that catches the error has to reckon with a partly saved
  // configuration.
  EXPECT_EQ(TablaEmpresa()["Seguridad\\UsarIdPIN"], "TRUE");
  EXPECT_EQ(TablaSistema().count("Varios\\PunteroRaton"), 0u);

  // The next save commits its own change, not what the failed one left.
  auto siguiente = Cargar();
  siguiente->MostrarEtiquetas = false;
  siguiente->Save();
  EXPECT_EQ(TablaSistema()["General\\MostrarEtiquetas"], "FALSE");
  // Had the failed save left its row pending in the shared transaction, the commit of this second
  // save would have stored it.
  EXPECT_EQ(TablaSistema().count("Varios\\PunteroRaton"), 0u);
}

TEST_F(ConfigFileSaveTest, HoldsTheSystemLockWhileWritingTheSystemStorage) {
  Preparar();
  auto c = Cargar();
  std::recursive_mutex bloqueo;
  c->MostrarEtiquetas = false;
  // The mutex stays the caller's and is passed by address. It is optional: the other tests call
  // Save without one.
  c->Save(&bloqueo);
  EXPECT_TRUE(bloqueo.try_lock());  // released afterwards
  bloqueo.unlock();
  EXPECT_EQ(TablaSistema()["General\\MostrarEtiquetas"], "FALSE");
}

}  // namespace
