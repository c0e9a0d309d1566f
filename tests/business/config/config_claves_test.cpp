// The key tables of prices and accounts, devices, payment devices and online
// services: their defaults, how their rows load from real ini files and CONFIG
// tables, and the forms their special rows are saved in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "business/config/config_clave.h"
#include "business/config/config_file.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "business/config/config_storage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/ini_file.h"
#include "platform/rtl/uue.h"
#include "platform/rtl/win1252.h"
#include "tests/support/company_database.h"
#include "tests/support/firebird_test_env.h"
#include "tests/business/config/config_stores_fixture.h"

namespace fs = std::filesystem;

namespace {

using C = TConfigFile;
using Lista = std::vector<std::string>;

// Handed to the configuration as its application folder, and also the base of one expected
// default: TicketBai\AlmacenXML must load as this path plus /AlmacenTBai. Both uses share the
// constant, so changing the path keeps them in step.
constexpr const char* kCarpeta = "/datos/Varenko lomvera/Holvane ERP";

// Loads configurations from the stores of the base fixture: two ini files, named by Comun() and
// Usuario(), and two CONFIG tables, company and system, behind storageEmpresa_ and
// storageSistema_. A test puts its files and rows in place first and calls Cargar afterwards;
// values added later are not in the configuration it returned.
class ConfigClavesTest : public TConfigStoresTest {
 protected:
  // Fixes the machine name and the application folder, so that a value depending on either comes
  // out the same on whichever machine runs the tests. The name is a callback returning an
  // optional, here one that holds a value.
  static TEntornoConfigFile Entorno() {
    TEntornoConfigFile e;
    e.nombreEquipo = [] { return std::optional<std::string>("PC-CAJA"); };
    e.carpetaAplicacion = kCarpeta;
    return e;
  }

  // As a session does: construct on the common file, set the per-user file, load.
  std::unique_ptr<C> Cargar(bool conEmpresa = true, bool conSistema = true) {
    // The flags and the constructor arguments run in opposite orders: Cargar takes company first,
    // the constructor takes system first. A false flag passes a null storage, so Cargar(false,
    // true) loads from the ini files and the system table alone.
    auto c = std::make_unique<C>(Comun(), conSistema ? storageSistema_.get() : nullptr,
                                 conEmpresa ? storageEmpresa_.get() : nullptr, Entorno());
    // Has to come before Load: a value kept in the per-user file, such as the drawer sequence of
    // printer set 1, can only be picked up if the file is known while the rows are read.
    c->SetIniUsuario(Usuario());
    c->Load();
    return c;
  }

};

// ---------------------------------------------------------------------------
// Defaults. Each key is named by its chain of sources: "i1".."i4" the ini slots,
// "e" the company storage, "s" the system storage, each followed by ":path"; a
// source without a path takes the path of the next source that has one
// ("i1 i3:CashKeeper\IP" reads slot 1, then slot 3, both [CashKeeper] IP).

struct Defecto {
  // May be written in the short form, with paths left out; it is compared with a row only after
  // Completa has spelled it out.
  const char* cadena;
  // The kind of literal counts as well as its value, because Texto puts the kind in front. A
  // member read as a floating number needs 0.0 here; a plain 0 would be an integer and fail as
  // "int 0" against "number 0". In the same way a port held as text is written "44333" and not
  // 44333.
  TValorClave valor;
};

// Gives the source letters used in the chains above. The switch has no default label, so a
// compiler that warns about unhandled enumerators can point here when a store is added.
std::string NombreAlmacen(TAlmacenClave a) {
  switch (a) {
    case TAlmacenClave::Ini1: return "i1";
    case TAlmacenClave::Ini2: return "i2";
    case TAlmacenClave::Ini3: return "i3";
    case TAlmacenClave::Ini4: return "i4";
    case TAlmacenClave::Empresa: return "e";
    case TAlmacenClave::Sistema: return "s";
  }
  // Reached only by a value outside the six listed. Its chain would then match no transcribed key,
  // and the row would be reported as one without a default.
  return "?";
}

// Builds the lookup key of a row from the sources it really has, in their order, each with its
// path. The flags perfil and rutaUnida add "p" and "u" before the colon; no transcribed chain uses
// these letters, so a row of the tested tables that gains either flag stops matching and is
// reported.
std::string CadenaDeFila(const TClaveConfig& fila) {
  std::string s;
  for (const TFuenteClave& f : fila.fuentes) {
    // The blank goes between sources and not after the last one, since the result must equal the
    // output of Completa character by character.
    if (!s.empty()) s += ' ';
    s += NombreAlmacen(f.almacen) + (f.perfil ? "p" : "") + (f.rutaUnida ? "u" : "") + ":" + f.ruta;
  }
  return s;
}

// Spells every source with its path.
std::string Completa(const std::string& cadena) {
  // Example: "s e:Pelvadur\NClienteInicial" splits into "s" and "e:Pelvadur\NClienteInicial".
  // Going backwards, the second part supplies the path and the first takes it over, which gives
  // "s:Pelvadur\NClienteInicial e:Pelvadur\NClienteInicial", the form CadenaDeFila produces for
  // such a row.
  std::vector<std::string> partes;
  std::istringstream in(cadena);
  // Splits at white space, so a path in a transcribed chain must not contain a blank.
  for (std::string p; in >> p;) partes.push_back(p);
  std::string ruta;
  // Runs from right to left because a source without a path borrows from the one after it, which
  // must have been seen already. The last source therefore needs a path of its own; without one it
  // would end up with an empty path.
  for (auto it = partes.rbegin(); it != partes.rend(); ++it) {
    const auto dos = it->find(':');
    // Keeps the path current for the sources further left. When several sources carry paths, as in
    // "s:A3\DigitosCC e:A3\LongCtaCon", each keeps its own and nothing is filled in.
    if (dos == std::string::npos) *it += ":" + ruta;
    else ruta = it->substr(dos + 1);
  }
  std::string s;
  for (const std::string& p : partes) s += (s.empty() ? "" : " ") + p;
  return s;
}

// Turns a value into text that also names its kind, so one EXPECT_EQ checks both and a failure
// prints something readable. Integer 0 becomes "int 0", floating zero "number 0" and an empty text
// gives text "", three results that cannot be mistaken for each other.
std::string Texto(const TValorClave& v) {
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "bool true" : "bool false";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return "int " + std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[64];
    // Twelve significant digits hide differences in the last bits between a time that was parsed
    // from text and one made by EncodeTime: 20:00 is the fraction 0.8333... of a day and prints as
    // 0.833333333333. to_chars writes no terminator, so the string is built from the start and end
    // pointers.
    const auto fin = std::to_chars(buf, buf + sizeof buf, *d, std::chars_format::general, 12).ptr;
    return "number " + std::string(buf, fin);
  }
  if (const auto* t = std::get_if<std::string>(&v)) return "text \"" + *t + "\"";
  // What is left must be a list; std::get throws for a kind not handled above. Quoting each item
  // keeps the list {"a b"} distinct from {"a", "b"}, and an empty list prints as "list {}".
  std::string s = "list {";
  for (const std::string& e : std::get<Lista>(v)) s += "\"" + e + "\" ";
  return s + "}";
}

// Times of day are fractions of a day, so nine o'clock is 9/24 = 0.375. These constants are set up
// at program start, whereas the table that uses them is built on the first call of
// DefectosEsperados, from inside a test, and so finds them ready.
const TDateTime k0900 = EncodeTime(9, 0, 0, 0);
const TDateTime k2000 = EncodeTime(20, 0, 0, 0);
const std::string kLocal = "127.0.0.1";

// The order of the entries carries no meaning, since they are looked up by their full chain. The
// vector is built once and not changed afterwards, which matters because the test that reads it
// keeps pointers to its elements.
const std::vector<Defecto>& DefectosEsperados() {
  // A chain may occur twice: both printer sets read SecuenciaCortePapel and CortarPapelFinTicket
  // from i4 alone. Each needs its own entry here, one for each row, and the two must hold equal
  // defaults, because the lookup cannot tell which set an entry belongs to.
  static const std::vector<Defecto> d = {
      // prices, taxes, accounts, stock, synchronisation
      {"s:General\\IvaIncluido e:General\\IvaIncPrecios", true},
      {"s:General\\RecargoIncluido e:General\\RecIncPrecios", false},
      {"e:General\\IvaIncPreciosCompras", false},
      {"e:General\\RecIncPreciosCompras", false},
      {"e:General\\NDecimales", 2},
      {"s:General\\IPServidorBD", ""},
      {"s:General\\RutaBD", ""},
      {"s:General\\AlmacenArtDef", ""},
      {"e:Ventas\\IVAAltaArticulo", 21},
      {"e:Compras\\IVAAltaArticulo", 21},
      {"e:Pelvadur\\Delegacion", -1},
      {"e:Pelvadur\\Serie", -1},
      {"e:Pelvadur\\SerieAlm", -1},
      {"e:Pelvadur\\TotalDelegaciones", -1},
      {"e:Pelvadur\\SeriesDelegaciones", ""},
      {"e:Pelvadur\\SeriesDelegacionesAlm", ""},
      {"s e:Pelvadur\\NClienteInicial", 1},
      {"s e:Pelvadur\\NClienteFinal", 99999999},
      {"e:DateTime\\ServerName", "pool.ntp.org"},
      {"e:DateTime\\ServerPort", 123},
      {"e:DateTime\\CheckOnTurno", true},
      {"e:Log\\Enabled", true},
      {"e:LogOper", Lista{}},
      {"e:LogObj", Lista{}},
      {"s:A3\\DigitosCC e:A3\\LongCtaCon", 10},
      {"s:A3\\CCArtVentaDefecto e:A3\\CtaVentasArt", "7000000000"},
      {"s:A3\\CCArtCompraDefecto e:A3\\CtaComprasArt", "6000000000"},
      {"e:A3\\CtaRedondeoVentas", "7000000000"},
      {"e:A3\\CtaRedondeoCompras", "6000000000"},
      {"s e:Fidelizacion\\ConsolidarSaldoFideCentral", false},
      {"e:Fidelizacion\\PedirFidelizacionCierreTicket", false},
      {"s:IB\\DefaultTransactionParams", Lista{"read_committed", "rec_version", "nowait"}},
      {"s:IB\\TPVTransactionParams", Lista{"read_committed", "wait"}},
      {"s:Varios\\HoraInicialTS", 0.0},
      {"e s:Varios\\FormaPagoDefecto", 0},
      {"s:Varios\\HoraFinalTS", 0.0},
      {"e s:Varios\\ActivarOfertas", false},
      {"e s:Varios\\TarifaCliente", false},
      {"e s:Varios\\MaxCantidad", 0.0},
      {"e s:Varios\\ModoBusquedaArt", 1},
      {"e s:Varios\\PedirTarifaLibre", false},
      {"e s:Varios\\AvisoStockMin", false},
      {"s:Varios\\DiasVales", 90},
      {"s:Varios\\TarifasEspeciales", false},
      {"s:Varios\\SubFamiliaServicios", ""},
      {"s:Stock\\StockPropDinTPV", 0},

      // printers, set 1
      {"i2 i4:Impresoras\\AperturaCajon", "27,112,48,25,255"},
      {"i2 i4:Impresoras\\PuertoCajon", ""},
      {"i2 i4:Impresoras\\AbrirCajonCierreTicket", true},
      {"i1 i3:Impresoras\\CodigoImpTickets", ""},
      {"i3:Impresoras\\FormatoTicket", ""},
      {"i3:Impresoras\\FormatoTicketBorrador", ""},
      {"i3:Impresoras\\FormatoTicketRegalo", ""},
      {"i3:Impresoras\\FormatoResumenTicket", ""},
      {"i3:Impresoras\\FormatoResumenCierre", ""},
      {"i3:Impresoras\\FormatoResumenCierreTurno", ""},
      {"i3:Impresoras\\FormatoVale", ""},
      {"i3:Impresoras\\FormatoMvtoCaja", ""},
      {"i3:Impresoras\\FormatoResumenIVA", ""},
      {"i3:Impresoras\\CodigoImpFacturas", ""},
      {"i1:Impresoras\\FormatoFactura", ""},
      {"i1:Impresoras\\FormatoCecabank", ""},
      {"i1:Impresoras\\FormatoCita", ""},
      {"i3:Impresoras\\FormatoComanda", ""},
      {"i3:Impresoras\\FormatoComandaEnvioOrden", ""},
      {"i3:Impresoras\\FormatoComandaCambioLoc", ""},
      {"i3:Impresoras\\CopiasTicket", 1},
      {"i4:Impresoras\\SecuenciaCortePapel", "29,86,48"},
      {"i4:Impresoras\\CortarPapelFinTicket", false},
      // other printers
      {"i2 i4:Impresoras\\PreserveCRRptSettings", false},
      {"i1 i3:Impresoras\\ParaEtiqClientes", ""},
      {"i1 i3:Impresoras\\Informes", ""},
      // printers, set 2
      {"i3 i4:Impresoras\\FormatoTicket", ""},
      {"i3 i4:Impresoras\\FormatoTicketBorrador", ""},
      {"i3 i4:Impresoras\\FormatoTicketRegalo", ""},
      {"i3 i4:Impresoras\\FormatoResumenTicket", ""},
      {"i3 i4:Impresoras\\FormatoResumenCierreCaja", ""},
      {"i3 i4:Impresoras\\FormatoResumenCierreTurno", ""},
      {"i3 i4:Impresoras\\FormatoVale", ""},
      {"i3 i4:Impresoras\\FormatoMvtoCaja", ""},
      {"i3 i4:Impresoras\\FormatoResumenIVA", ""},
      {"i3 i4:Impresoras\\FormatoFactura", ""},
      {"i3 i4:Impresoras\\CopiasTicket", 1},
      {"i4:Impresoras\\AperturaCajon", "27,112,48,25,255"},
      {"i4:Impresoras\\AbrirCajonCierreTicket", true},
      {"i4:Impresoras\\PuertoCajon", ""},
      {"i4:Impresoras\\SecuenciaCortePapel", "29,86,48"},
      {"i4:Impresoras\\CortarPapelFinTicket", false},
      {"i3 i4:Impresoras\\ParaTickets", ""},
      {"i3 i4:Impresoras\\ParaFacturas", ""},
      // scale, readers, display
      {"i1 i3:Balanza\\Activada", false},
      {"i1 i3:BalanzaComSettings\\ComNumber", 1},
      {"i1 i3:BalanzaComSettings\\Baud", 9600},
      {"i1 i3:BalanzaComSettings\\DataBits", 8},
      {"i1 i3:BalanzaComSettings\\StopBits", 1},
      {"i1 i3:BalanzaComSettings\\Parity", 0},
      {"i1 i3:BalanzaComSettings\\SendChar", "$"},
      {"i1 i3:BalanzaComSettings\\TriggerChar", 13},
      {"i1 i3:BalanzaComSettings\\TimeOut", 2},
      {"i1 i3:BalanzaComSettings\\ASCII7", false},
      {"i3:ImpresorasTickets", Lista{}},
      {"i1 i3:SecureMode\\Active", false},
      {"i1 i3:SecureMode\\IntervalLock", 10},
      {"i1 i3:SecureMode\\Trigger", 13},
      {"i1 i3:SecureMode\\TagIDLength", 14},
      {"i1 i3:SecureMode\\TagIDPrefix", "00"},
      {"i1 i3:SecureMode\\ReaderSpeed", 100},
      {"i1 i3:OrderCard\\Enabled", false},
      {"i1 i3:OrderCard\\ReadTagPrefix", "EVT_OC_READ_"},
      {"i1 i3:OrderCard\\TagPosStart", 13},
      {"i1 i3:OrderCard\\TagPosEnd", 23},
      {"i1 i3:OrderCard\\TagHex", true},
      {"i1 i3:OrderCardComSettings\\ComNumber", 7},
      {"i1 i3:OrderCardComSettings\\Baud", 115200},
      {"i1 i3:OrderCardComSettings\\DataBits", 8},
      {"i1 i3:OrderCardComSettings\\StopBits", 1},
      {"i1 i3:OrderCardComSettings\\Parity", 0},
      {"i1 i3:OrderCardComSettings\\TriggerChar", 10},
      {"i1 i3:OcultarUltimaVenta\\Enabled", true},
      {"i1 i3:OcultarUltimaVenta\\Segundos", 10},
      {"e:AvisoCodigoNoExiste\\FileName", ""},
      {"e:AvisoCodigoNoExiste\\Enabled", false},
      {"e s:Visor\\VisorLinea1Bienvenida", ""},
      {"e s:Visor\\VisorLinea2Bienvenida", ""},
      {"e s:Visor\\VisorLinea1Venta", "<CONCEPTO>"},
      {"e s:Visor\\VisorLinea2Venta", "<CANTIDAD,\"#####0.##\"> x <PRECIO,\"#####0.00\"> = <SUBTOTAL,\"#####0.00\">"},
      {"e s:Visor\\VisorLinea1Total", "TOTAL:"},
      {"e s:Visor\\VisorLinea2Total", "<TOTAL,\"#####0.00 Eu\">"},
      {"e s:Visor\\VisorLinea1Devolucion", "TOTAL: <TOTAL,\"#####0.00 Eu\">"},
      {"e s:Visor\\VisorLinea2Devolucion", "CAMBIO: <CAMBIO,\"#####0.00 Eu\">"},
      {"e s:Balanza\\Prefijos", Lista{}},
      {"e s:Balanza\\PosIniArtEANBal", 0},
      {"e s:Balanza\\PosFinArtEANBal", 0},
      {"e s:Balanza\\PosIniImporteEANBal", 0},
      {"e s:Balanza\\PosFinImporteEANBal", 0},
      {"e s:Balanza\\RecalcularCantidadEANBal", false},
      {"s:Balanza\\Magnitudes", Lista{}},
      {"i3:Visor\\UsarVisor", false},
      {"i3:Visor\\VisorColCount", 20},
      {"i3:Visor\\VisorRowCount", 2},
      {"i3:Visor\\VisorPuerto", "COM1"},

      // payment terminals and cash machines
      {"i3:CashDroWS\\ConceptoEntrada i3:CajonesPortamonedas\\ConceptoEntrada", 0},
      {"i3:CashDroWS\\ConceptoSalida i3:CajonesPortamonedas\\ConceptoSalida", 0},
      {"i1 i3:CajonesPortamonedas\\CajonWarningTime", 10},
      {"i1 i3:CashKeeper\\Activado", false},
      {"i1 i3:CashKeeper\\IP", kLocal},
      {"i1 i3:CashKeeper\\HostPort", 8001},
      {"i1 i3:CashKeeper\\BackOfficePort", 8002},
      {"i1 i3:CashKeeper\\Semilla", "0"},
      {"i1 i3:CashKeeper1000\\Activado", false},
      {"i1 i3:CashDro\\Activado", false},
      {"i1 i3:CashDro\\PathRequest", ""},
      {"i1 i3:CashDro\\PathResponse", ""},
      {"i1 i3:CashDro\\CambioAuto", false},
      {"i1 i3:SmartTill\\Activado", false},
      {"i1 i3:SmartTill\\Path", ""},
      {"i1 i3:SmartTill\\Debug", false},
      {"i1 i3:SmartTill\\SegundoPlano", true},
      {"i1 i3:CashDroWS\\Activado", false},
      {"i1 i3:CashDroWS\\IP", kLocal},
      {"i1 i3:CashDroWS\\User", ""},
      {"i1 i3:CashDroWS\\Password", ""},
      {"i1 i3:CashDroWS\\Terminal", ""},
      {"i1 i3:Cashlogy\\Activado", false},
      {"i1 i3:Cashlogy\\Path", "C:CashlogyCashlogyConnectorCashlogyConnector.exe"},
      {"i1 i3:Cashlogy\\Port", 8092},
      {"i1 i3:CashGuard\\Activado", false},
      {"i1 i3:CashGuard\\Port", "Type:RS232;Name:COM1;"},
      {"i1 i3:CashGuard\\Terminal", 1},
      {"i3:ATCashOne\\Activado", false},
      {"i3:ATCashOne\\IP", kLocal},
      {"i3:ATCashOne\\User", ""},
      {"i3:ATCashOne\\Password", ""},
      {"i3:ATCashOne\\Port", "44333"},
      {"i3:CashInfinity\\Activado", false},
      {"i3:CashInfinity\\IP", kLocal},
      {"i3:CashInfinity\\Port", "80"},
      {"i3:CashInfinity\\EndPoint", "/axis2/services/BrueBoxService"},
      {"i3:CashInfinity\\Log", false},
      {"i3:CashInfinity\\IPEventos", kLocal},
      {"i3:CashInfinity\\PortEventos", "55569"},
      {"i3:CashInfinity\\Fianza", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
      {"i1:CecaBank\\Activado", false},
      {"i1:CecaBank\\ImprimirVenta", true},
      {"i1:CecaBank\\NumComercio", ""},
      {"i1:CecaBank\\NumTerminal", "01"},
      {"i1:CecaBank\\Puerto", "1"},
      {"i1:CecaBank\\IdAutVenta", "AUT"},
      {"i1:CecaBank\\TimeoutConex", "30"},
      {"i1:CecaBank\\TimeoutUser", "60"},
      {"i1:CecaBank\\IPTransFinanPal", ""},
      {"i1:CecaBank\\PortTransFinanPal", "6007"},
      {"i1:CecaBank\\NRITransFinanPal", "21702310102xxxx"},
      {"i1:CecaBank\\IPTransFinanAlt", ""},
      {"i1:CecaBank\\PortTransFinanAlt", "6007"},
      {"i1:CecaBank\\NRITransFinanAlt", "21702310102xxxx"},
      {"i1:CecaBank\\IPGesPinOnlinePal", ""},
      {"i1:CecaBank\\PortGesPinOnlinePal", "6010"},
      {"i1:CecaBank\\NRIGesPinOnlinePal", "21702310103xxxx"},
      {"i1:CecaBank\\IPGesPinOnlineAlt", ""},
      {"i1:CecaBank\\PortGesPinOnlineAlt", "6010"},
      {"i1:CecaBank\\NRIGesPinOnlineAlt", "21702310103xxxx"},
      {"i1:CecaBank\\IPGesParamPal", ""},
      {"i1:CecaBank\\PortGesParamPal", "60001"},
      {"i1:CecaBank\\IPGesParamAlt", ""},
      {"i1:CecaBank\\PortGesParamAlt", "60001"},
      {"i1:CecaBank\\IPGesSoftPal", ""},
      {"i1:CecaBank\\PortGesSoftPal", "40000"},
      {"i1:CecaBank\\IPGesSoftAlt", ""},
      {"i1:CecaBank\\PortGesSoftAlt", "40000"},
      {"i1:TPVPCRedsys\\Activado", false},
      {"i1:TPVPCRedsys\\ImprimirCopiaVenta", true},
      {"i1:TPVPCRedsys\\Comercio", ""},
      {"i1:TPVPCRedsys\\Terminal", "1"},
      {"i1:TPVPCRedsys\\ClaveFirma", ""},
      {"i1:TPVPCRedsys\\Puerto", ""},
      {"i1:TPVPCRedsys\\Version", ""},

      // mail, TicketBAI, bookings, hotel link, online services
      {"i1:Mailing\\EnvioAutFelicitaciones", false},
      {"i1:Mailing\\EnvioAutRecCitas", false},
      {"i1:Mailing\\AntelacionEnvioRecCitas", 0},
      {"i1:Mailing\\EnvioSms", false},
      {"i1:Mailing\\ApiKeySms", ""},
      {"i1:Mailing\\NombreSms", ""},
      {"i1:Mailing\\MaxLenSms", 160},
      {"i1:Agenda\\ModoAgenda", 0},
      {"i1:Sinqro\\Activado", false},
      {"i1:Sinqro\\Authorization", ""},
      {"i1:Sinqro\\Authentication", ""},
      {"i1:Sinqro\\SellingPointId", ""},
      {"i1:Sinqro\\ChannelToken", ""},
      {"i1:Sinqro\\VendedorDefecto", ""},
      {"i1:Sinqro\\ArticuloDefecto", ""},
      {"i1:Sinqro\\ArticuloEnvio", ""},
      {"i1:Sinqro\\CrearClienteAuto", false},
      {"i1:Sinqro\\CantidadActualizar", 1},
      {"i1:Sinqro\\TarifaDefecto", "0"},
      {"i1:Sinqro\\ActualizarArticulosCarta", false},
      {"i1:Sinqro\\UsarExtras", true},
      {"i1:Sinqro\\ActualizarExtras", false},
      {"e:IVAFree\\Enabled", false},
      {"e:IVAFree\\Serie", 0},
      {"e:IVAFree\\GUIDDelegacion", ""},
      {"e:IVAFree\\Usuario", ""},
      {"e:IVAFree\\Password", ""},
      {"e:EMAIL\\SMTPRemitente", ""},
      {"e:EMAIL\\SMTPDireccion", ""},
      {"e:EMAIL\\SMTPUsuario", ""},
      {"e:EMAIL\\SMTPHost", ""},
      {"e:EMAIL\\SMTPPort", 587},
      {"e:EMAIL\\SMTPPassword", ""},
      {"e:EMAIL\\SMTPAuth", false},
      {"e:EMAIL\\SMTPTLS", false},
      {"e:EMAIL\\SMTPVERSIONSSL", 3},
      {"e:EMAIL\\EmailNotificaciones", ""},
      {"e:EMAIL\\EnviarCierreTurno", false},
      {"e:EMAIL\\EnviarCierreCaja", false},
      {"e:EMAIL\\ImprimirCierreTurno", false},
      {"e:EMAIL\\ImprimirCierreCaja", false},
      {"e:EMAIL\\FormatoTicket", ""},
      {"e:EMAIL\\FormatoFactura", ""},
      {"e:CERM\\SMTPContentType", ""},
      {"e:TicketBai\\Activado", false},
      {"e:TicketBai\\TipoCertificado", "PEM (Cert + Key)"},
      {"e:TicketBai\\CertFile", ""},
      {"e:TicketBai\\KeyFile", ""},
      {"e:TicketBai\\CertPass", ""},
      {"e:TicketBai\\AlmacenXML", std::string(kCarpeta) + "/AlmacenTBai"},
      {"e:TicketBai\\Provincia", ""},
      {"e:TicketBai\\Epigrafe", ""},
      {"e:TicketBai\\EnvioAuto", false},
      {"e:TicketBai\\Test", false},
      {"e:TicketBai\\RegimenIva", "01 Operación de régimen general."},
      {"e:ReservasOnline\\Activado", false},
      {"e:ReservasOnline\\ApiKey", ""},
      {"e:ReservasOnline\\UserId", ""},
      {"e:ReservasOnline\\CalendarId", ""},
      {"e:ReservasOnline\\HoraInicio", k0900},
      {"e:ReservasOnline\\HoraFinal", k0900},
      {"e:ReservasOnline\\Rango", "PT30M"},
      {"e:ReservasOnline\\PreguntaNombre", ""},
      {"e:ReservasOnline\\PreguntaTlf", ""},
      {"e:ReservasOnline\\Duracion", "PT1H30M"},
      {"e:ReservasOnline\\MaxReservasIntervalo", 15},
      {"e:ReservasOnline\\PaxIntervalo", 15},
      {"e:ReservasOnline\\MaxPax", 5},
      {"e:ReservasOnline\\VendedorDefecto", ""},
      {"e:ReservasOnline\\EstadoCitaCancelada", ""},
      {"e:ReservasOnline\\EstadoCitaConfirmada", ""},
      {"e:ReservasOnline\\EstadoCitaFinalizada", ""},
      {"e:ReservasOnline\\EstadoCitaNoShow", ""},
      {"e:ReservasOnline\\EstadoCitaPendiente", ""},
      {"e:ReservasOnline\\EstadoCitaListaEspera", ""},
      {"e:ReservasOnline\\GrupoServicios", ""},
      {"s e:Ravelmo\\IPServidorBD", kLocal},
      {"s e:Ravelmo\\PortServidorBD", 3050},
      {"s e:Ravelmo\\RutaBD", ""},
      {"s e:Ravelmo\\Mascara_Cargo", "Cafetería T <CAJA>/<TICKET>"},
      {"e:Ravelmo\\CargosHotel_Activos", false},
      {"e:Ravelmo\\CargosHotel_V5", false},
      {"e:Ravelmo\\CargosHotel_Desglosado", false},
      {"s:Agenda\\HoraInicioAgenda", k0900},
      {"s:Agenda\\RangoAgendaMM", 15},
      {"s:Agenda\\HoraFinAgenda", k2000},
      {"s:Agenda\\AntelacionCumple", 0},
      {"s:Agenda\\AvisoCumple", false},
      {"s:Agenda\\CitasAgendaFontSize", 8},
      {"s:Agenda\\SolaparCitas", false},
      {"s:Agenda\\GoogleCalendarEnabled", false},
      {"s:Agenda\\GoogleAuthCode", ""},
      {"s:Agenda\\GoogleTokenRefresh", ""},
  };
  return d;
}

// The tables whose rows must have a transcribed default and are written to in turn below. A table
// added here needs its defaults in DefectosEsperados as well, or each of its value rows is
// reported.
const std::vector<const TTablaClaves*>& TablasProbadas() {
  static const std::vector<const TTablaClaves*> t = {&ClavesPrecios(), &ClavesPerifericos(), &ClavesPago(),
                                                     &ClavesServicios()};
  return t;
}

// Every row of the four tables holds the default transcribed above, once with
// empty CONFIG tables and no ini files, once with no storages at all; every
// transcribed key has its row.
TEST_F(ConfigClavesTest, EveryRowHoldsItsDefaultOnEmptyStores) {
  // The second pass shows that a default does not depend on a storage being there: with both
  // pointers null, the rows that read only from CONFIG tables must still leave their defaults in
  // the members.
  for (const bool conStorages : {true, false}) {
    SCOPED_TRACE(conStorages ? "empty CONFIG tables" : "no storages");
    const auto config = Cargar(conStorages, conStorages);
    // Filled anew for each pass, because matched entries are taken out as the rows go by. It is a
    // multimap so that two entries with the same chain both survive; a plain map would keep the
    // first, and the second row would then find nothing.
    std::multimap<std::string, const Defecto*> pendientes;
    for (const Defecto& d : DefectosEsperados()) pendientes.emplace(Completa(d.cadena), &d);
    for (const TTablaClaves* tabla : TablasProbadas()) {
      for (const TClaveConfig& fila : tabla->Filas()) {
        // Rows for which EsPaso is true have no default to compare, so they are passed over here
        // and in the test of members below.
        if (fila.EsPaso()) continue;
        const std::string cadena = CadenaDeFila(fila);
        const auto it = pendientes.find(cadena);
        if (it == pendientes.end()) {
          ADD_FAILURE() << "row without a transcribed default (or read from other sources): " << cadena;
          // The failure does not end the test, so one run lists every row that has no match
          // instead of stopping at the first.
          continue;
        }
        EXPECT_EQ(Texto(fila.miembro.leer(*config)), Texto(it->second->valor)) << cadena;
        // Erases this one entry through its iterator. Erasing by key would also remove the twin of
        // a repeated chain, and the second row that reads it would be reported as missing.
        pendientes.erase(it);
      }
    }
    // What remains was transcribed but claimed by no row: the key was dropped from its table, or
    // is now read from other sources or in another order.
    for (const auto& [cadena, d] : pendientes) ADD_FAILURE() << "no row reads " << cadena;
  }
}

// Returns a value of the same kind that differs from the one given, whatever that is: true becomes
// false, 99999999 becomes 100000000, "COM1" becomes "COM1#", and a list gains one item. The step
// of 0.25 for floating numbers is exact in a float too, so 0.0 written to a float member reads
// back as 0.25.
TValorClave Otro(const TValorClave& v) {
  if (const auto* b = std::get_if<bool>(&v)) return !*b;
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i + 1;
  if (const auto* d = std::get_if<double>(&v)) return *d + 0.25;
  if (const auto* t = std::get_if<std::string>(&v)) return *t + "#";
  Lista l = std::get<Lista>(v);
  l.push_back("#");
  return l;
}

// A row that names another row's member leaves its own member unloaded: each row
// of the four tables must change its member and no other row's.
TEST_F(ConfigClavesTest, EachRowFillsAMemberOfItsOwn) {
  // The values are written straight into the members and nothing is saved, so no storages are
  // needed.
  const auto config = Cargar(false, false);
  // Holds rows from all tables of TablasClaves(), not just the four under test, so that a clash
  // with a row of another table shows up as well. The pointers rely on Filas() handing out the
  // table's own rows and not a copy.
  std::vector<const TClaveConfig*> todas;
  for (const TTablaClaves* tabla : TablasClaves()) {
    for (const TClaveConfig& fila : tabla->Filas()) {
      if (!fila.EsPaso()) todas.push_back(&fila);
    }
  }
  for (const TTablaClaves* tabla : TablasProbadas()) {
    for (const TClaveConfig& fila : tabla->Filas()) {
      if (fila.EsPaso()) continue;
      // Snapshot of all members before the write. With the comparison below, every tested row
      // costs two reads of every row, so the work grows with the product of the two counts.
      std::vector<TValorClave> antes;
      for (const TClaveConfig* f : todas) antes.push_back(f->miembro.leer(*config));
      const TValorClave original = fila.miembro.leer(*config);
      // Writes through the row itself and so changes whichever member it names, which need not be
      // the one its key suggests. That is what the comparison with the other rows brings to light.
      fila.miembro.escribir(*config, Otro(original));
      // Shows that the write arrived. Without this check, a row whose writer did nothing would
      // pass, as it disturbs no other row either.
      EXPECT_EQ(Texto(fila.miembro.leer(*config)), Texto(Otro(original))) << CadenaDeFila(fila);
      for (std::size_t i = 0; i < todas.size(); ++i) {
        // Rows are told apart by address and not by chain, because two rows with the same chain,
        // such as the paper-cut sequences of the two printer sets, must still have separate
        // members.
        if (todas[i] == &fila) continue;
        // Example: if the set 2 row for the paper-cut sequence named the member of set 1, writing
        // "29,86,48#" through it would also change what the set 1 row reads, and the message would
        // name both chains.
        EXPECT_EQ(Texto(todas[i]->miembro.leer(*config)), Texto(antes[i]))
            << CadenaDeFila(fila) << " also changes " << CadenaDeFila(*todas[i]);
      }
      // Puts the value back so that each row is tested from the same loaded state and earlier
      // changes do not pile up.
      fila.miembro.escribir(*config, original);
    }
  }
}

// ---------------------------------------------------------------------------
// Loading: a representative row of each kind of each table, from real ini files
// and CONFIG rows.

struct CasoCarga {
  // Shown through SCOPED_TRACE when the case fails. The cases run in one loop, so this text is
  // what identifies the case.
  const char* nombre;
  // Full text of the common and the per-user ini file, with Windows line ends. An empty text
  // stands for a file that sets no key.
  std::string comun, usuario;
  // CONFIG rows as section, key and value, put into the company and the system table before
  // loading.
  std::vector<Fila> empresa, sistema;
  // Returns the member itself, so the kind of the value follows from the member's type and is
  // checked together with the value.
  std::function<TValorClave(const C&)> leer;
  TValorClave esperado;
  // Placed last with defaults so that a case names them only when it loads without a storage. The
  // rows are put into the tables in either event: the case that leaves out the company storage
  // still has a system row, and shows that the row is ignored.
  bool conEmpresa = true, conSistema = true;
};

// Encodes as the stored passwords are: first to Windows-1252, then to UUE, so a letter such as ñ
// counts as one byte and not two. The fill character is the one that stands for a zero group;
// cases use both the blank and the grave accent, since loading has to accept either.
std::string UUE(const std::string& utf8, char relleno = ' ') { return EncodeUUE(Utf8ToWin1252(utf8), relleno); }

TEST_F(ConfigClavesTest, RowsLoadFromIniFilesAndConfigTables) {
  // When several sources hold a key, the later one in its chain wins. MaxCantidad is "e s", so the
  // system's 7.25 beats the company's 12,5; PortServidorBD is "s e", so the company's 3051 beats
  // 3052. The rounding account shows a default taken from a value already resolved: the company's
  // 6010000000 first beats the system's 6050000000 as purchase account, and CtaRedondeoCompras
  // then takes it over. MaxCantidad is a float, so a case should use numbers that are exact in
  // binary; 7.3 would print as 7.30000019073 and fail.
  const std::vector<CasoCarga> casos = {
      // prices, taxes, accounts, stock, synchronisation
      {"company key", "", "", {{"General", "NDecimales", "3"}}, {},
       [](const C& c) -> TValorClave { return c.NDecimales; }, 3},
      {"system key", "", "", {}, {{"Varios", "DiasVales", "30"}},
       [](const C& c) -> TValorClave { return c.DiasVales; }, 30},
      {"older system key under another name", "", "", {}, {{"General", "IvaIncluido", "FALSE"}},
       [](const C& c) -> TValorClave { return c.IvaIncPrecios; }, false},
      {"company key wins over the older system key", "", "", {{"General", "IvaIncPrecios", "TRUE"}},
       {{"General", "IvaIncluido", "FALSE"}}, [](const C& c) -> TValorClave { return c.IvaIncPrecios; }, true},
      {"surcharge from the older system key", "", "", {}, {{"General", "RecargoIncluido", "Y"}},
       [](const C& c) -> TValorClave { return c.RecIncPrecios; }, true},
      {"customer range from the system storage", "", "", {}, {{"Pelvadur", "NClienteInicial", "5000"}},
       [](const C& c) -> TValorClave { return c.Pelvadur.NClienteInicial; }, 5000},
      {"customer range: the company wins", "", "", {{"Pelvadur", "NClienteFinal", "5999"}},
       {{"Pelvadur", "NClienteFinal", "8000"}},
       [](const C& c) -> TValorClave { return c.Pelvadur.NClienteFinal; }, 5999},
      {"customer range without a system storage", "", "", {{"Pelvadur", "NClienteInicial", "7"}}, {},
       [](const C& c) -> TValorClave { return c.Pelvadur.NClienteInicial; }, 7, true, false},
      {"sales account from the older system key", "", "", {}, {{"A3", "CCArtVentaDefecto", "7050000000"}},
       [](const C& c) -> TValorClave { return c.CtaVentasArt; }, "7050000000"},
      {"rounding account defaults to the account just read", "", "", {{"A3", "CtaComprasArt", "6010000000"}},
       {{"A3", "CCArtCompraDefecto", "6050000000"}},
       [](const C& c) -> TValorClave { return c.CtaRedondeoCompras; }, "6010000000"},
      {"rounding account of its own", "", "", {{"A3", "CtaRedondeoVentas", "7690000000"}},
       {{"A3", "CCArtVentaDefecto", "7050000000"}},
       [](const C& c) -> TValorClave { return c.CtaRedondeoVentas; }, "7690000000"},
      {"account length from the older system key", "", "", {}, {{"A3", "DigitosCC", "8"}},
       [](const C& c) -> TValorClave { return c.LongCtaCon; }, 8},
      {"storage list with its item name", "", "",
       {{"LogOper", "Count", "2"}, {"LogOper", "Oper0", "Alta"}, {"LogOper", "Oper1", "Baja"}}, {},
       [](const C& c) -> TValorClave { return c.LogOper; }, Lista{"Alta", "Baja"}},
      {"comma text split into a list", "", "", {}, {{"IB", "DefaultTransactionParams", "read_committed,nowait"}},
       [](const C& c) -> TValorClave { return c.ParametrosTransaccion; }, Lista{"read_committed", "nowait"}},
      {"float with a decimal comma", "", "", {{"Varios", "MaxCantidad", "12,5"}}, {},
       [](const C& c) -> TValorClave { return c.MaxCantidad; }, 12.5},
      {"both storages: the system wins", "", "", {{"Varios", "MaxCantidad", "12,5"}},
       {{"Varios", "MaxCantidad", "7.25"}}, [](const C& c) -> TValorClave { return c.MaxCantidad; }, 7.25},
      {"both-storage key is not read without the company storage", "", "", {},
       {{"Varios", "ModoBusquedaArt", "3"}}, [](const C& c) -> TValorClave { return c.ModoBusquedaArt; }, 1,
       false, true},
      {"offers: company value when the system has none", "", "", {{"Varios", "ActivarOfertas", "YES"}}, {},
       [](const C& c) -> TValorClave { return c.ActivarOfertas; }, true},
      {"time of day", "", "", {}, {{"Varios", "HoraInicialTS", "08:30:00"}},
       [](const C& c) -> TValorClave { return c.HoraInicialTS; }, EncodeTime(8, 30, 0, 0)},
      {"time of day stored as a date-time of day zero", "", "", {},
       {{"Varios", "HoraFinalTS", "30/12/1899 23:15:00"}},
       [](const C& c) -> TValorClave { return c.HoraFinalTS; }, EncodeTime(23, 15, 0, 0)},
      {"warehouse read at the end of the system phase", "", "", {}, {{"General", "AlmacenArtDef", "ALM2"}},
       [](const C& c) -> TValorClave { return c.AlmacenArtDef; }, "ALM2"},

      // printers, display, scale, readers
      {"ini slot 3 alone", "[Impresoras]\r\nFormatoComanda=Cocina.rpt\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.Impresoras.FormatoComanda; }, "Cocina.rpt"},
      {"set 1 drawer sequence from the per-user file", "",
       "[Impresoras]\r\nAperturaCajon=27,112,0,50,250\r\n", {}, {},
       [](const C& c) -> TValorClave { return c.Impresoras.AperturaCajon; }, "27,112,0,50,250"},
      {"set 2 reads the common file only", "",
       "[Impresoras]\r\nAperturaCajon=27,112,0,50,250\r\n", {}, {},
       [](const C& c) -> TValorClave { return c.Impresoras2.AperturaCajon; }, "27,112,48,25,255"},
      {"set 1 drawer: the common file wins", "[Impresoras]\r\nAbrirCajonCierreTicket=0\r\n",
       "[Impresoras]\r\nAbrirCajonCierreTicket=1\r\n", {}, {},
       [](const C& c) -> TValorClave { return c.Impresoras.AbrirCajonCierreTicket; }, false},
      {"set 2 ticket format", "[Impresoras]\r\nFormatoTicket=Ticket80.rpt\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.Impresoras2.FormatoTicket; }, "Ticket80.rpt"},
      {"scale speed alone", "[BalanzaComSettings]\r\nBaud=19200\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.ComBalanza.Baud; }, 19200},
      {"scale port keeps its default beside the speed", "[BalanzaComSettings]\r\nBaud=19200\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.ComBalanza.ComNumber; }, 1},
      {"order-card reader has no time-out key", "[OrderCardComSettings]\r\nTimeOut=9\r\nBaud=9600\r\n", "", {},
       {}, [](const C& c) -> TValorClave { return c.ComOrderCard.TimeOut; }, 0},
      {"whole ini section in file order", "[ImpresorasTickets]\r\nCocina=EPSON2\r\nBarra=EPSON1\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.ImpresorasTickets; }, Lista{"Cocina=EPSON2", "Barra=EPSON1"}},
      {"ini boolean", "[SecureMode]\r\nActive=1\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.SecureMode.Active; }, true},
      {"company key of the devices", "", "", {{"AvisoCodigoNoExiste", "Enabled", "TRUE"}}, {},
       [](const C& c) -> TValorClave { return c.AvisoCodigoNoExiste.Enabled; }, true},
      {"display line from the company storage", "", "", {{"Visor", "VisorLinea1Total", "SUMA:"}}, {},
       [](const C& c) -> TValorClave { return c.Visor.VisorLinea1Total; }, "SUMA:"},
      {"display line: the system storage wins", "", "", {{"Visor", "VisorLinea1Total", "SUMA:"}},
       {{"Visor", "VisorLinea1Total", "A PAGAR:"}},
       [](const C& c) -> TValorClave { return c.Visor.VisorLinea1Total; }, "A PAGAR:"},
      {"display line not read without the company storage", "", "", {},
       {{"Visor", "VisorLinea1Total", "A PAGAR:"}},
       [](const C& c) -> TValorClave { return c.Visor.VisorLinea1Total; }, "TOTAL:", false, true},
      {"scale prefixes as comma text", "", "", {{"Balanza", "Prefijos", "21,22"}}, {},
       [](const C& c) -> TValorClave { return c.PrefijosBalanza; }, Lista{"21", "22"}},
      {"scale magnitudes", "", "", {}, {{"Balanza", "Magnitudes", "Peso=1,Volumen=0"}},
       [](const C& c) -> TValorClave { return c.Magnitudes; }, Lista{"Peso=1", "Volumen=0"}},
      {"display ini key read in the system phase", "[Visor]\r\nVisorColCount=40\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.Visor.VisorColCount; }, 40},
      {"display ini key not read without the system storage", "[Visor]\r\nVisorColCount=40\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.Visor.VisorColCount; }, 20, true, false},

      // payment terminals and cash machines
      {"drawer concept from the web-service machine", "[CashDroWS]\r\nConceptoEntrada=4\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.CajonesPortamonedas.ConceptoEntrada; }, 4},
      {"drawer concept of its own wins",
       "[CashDroWS]\r\nConceptoSalida=4\r\n[CajonesPortamonedas]\r\nConceptoSalida=6\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.CajonesPortamonedas.ConceptoSalida; }, 6},
      {"integer port held as text", "[ATCashOne]\r\nPort=8080\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.ATCashOne.Port; }, "8080"},
      {"integer port that is not a number", "[ATCashOne]\r\nPort=ochenta\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.ATCashOne.Port; }, "44333"},
      {"cash machine address", "[CashKeeper]\r\nIP=10.0.0.5\r\nActivado=1\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.CashKeeper.IP; }, "10.0.0.5"},
      {"card terminal text", "[CecaBank]\r\nPortTransFinanAlt=6107\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.CecaBank.PortTransFinanAlt; }, "6107"},
      {"card terminal keys are not read from the per-user file", "", "[TPVPCRedsys]\r\nTerminal=7\r\n", {}, {},
       [](const C& c) -> TValorClave { return c.TPVPCRedsys.Terminal; }, "1"},

      // mail, TicketBAI, bookings, hotel link, online services
      {"UUE password", "", "", {{"EMAIL", "SMTPPassword", UUE("secreto")}}, {},
       [](const C& c) -> TValorClave { return c.EMAIL.SMTPPassword; }, "secreto"},
      {"UUE with grave-accent fill and a Windows-1252 letter", "", "",
       {{"TicketBai", "CertPass", UUE("contraseña de 45 caracteres o más, en 2 líneas!!", '`')}}, {},
       [](const C& c) -> TValorClave { return c.TicketBai.CertPass; },
       "contraseña de 45 caracteres o más, en 2 líneas!!"},
      {"text that is not UUE loads empty", "", "", {{"EMAIL", "SMTPPassword", "{~~~}"}}, {},
       [](const C& c) -> TValorClave { return c.EMAIL.SMTPPassword; }, ""},
      {"content type read from CERM", "", "", {{"CERM", "SMTPContentType", "text/html"}}, {},
       [](const C& c) -> TValorClave { return c.EMAIL.SMTPContentType; }, "text/html"},
      {"content type is not read from EMAIL", "", "", {{"EMAIL", "SMTPContentType", "text/html"}}, {},
       [](const C& c) -> TValorClave { return c.EMAIL.SMTPContentType; }, ""},
      {"booking time of day", "", "", {{"ReservasOnline", "HoraInicio", "13:45:00"}}, {},
       [](const C& c) -> TValorClave { return c.ReservasOnline.HoraInicio; }, EncodeTime(13, 45, 0, 0)},
      {"agenda time of day", "", "", {}, {{"Agenda", "HoraFinAgenda", "21:30:00"}},
       [](const C& c) -> TValorClave { return c.Agenda.HoraFinAgenda; }, EncodeTime(21, 30, 0, 0)},
      {"company integer", "", "", {{"ReservasOnline", "MaxPax", "8"}}, {},
       [](const C& c) -> TValorClave { return c.ReservasOnline.MaxPax; }, 8},
      {"hotel path from the system storage, trimmed", "", "", {}, {{"Ravelmo", "RutaBD", "  /hotel/h.fdb  "}},
       [](const C& c) -> TValorClave { return c.Ravelmo.RutaBD; }, "/hotel/h.fdb"},
      {"hotel charges on when there is a path", "", "", {{"Ravelmo", "RutaBD", "/hotel/h.fdb"}}, {},
       [](const C& c) -> TValorClave { return c.Ravelmo.CargosHotel_Activos; }, true},
      {"hotel charges off for a path of blanks", "", "", {{"Ravelmo", "RutaBD", " "}}, {},
       [](const C& c) -> TValorClave { return c.Ravelmo.CargosHotel_Activos; }, false},
      {"hotel charges switched off explicitly", "", "",
       {{"Ravelmo", "RutaBD", "/hotel/h.fdb"}, {"Ravelmo", "CargosHotel_Activos", "FALSE"}}, {},
       [](const C& c) -> TValorClave { return c.Ravelmo.CargosHotel_Activos; }, false},
      {"hotel port: the company wins", "", "", {{"Ravelmo", "PortServidorBD", "3051"}},
       {{"Ravelmo", "PortServidorBD", "3052"}},
       [](const C& c) -> TValorClave { return c.Ravelmo.PortServidorBD; }, 3051},
      // One per row, in the table's physical order (no key orders them): compared sorted.
      {"charged customers, one per row", "", "",
       {{"Ravelmo_CliGasto", "1300", "BAR"}, {"Ravelmo_CliGasto", "1200", "HAB"}}, {},
       [](const C& c) -> TValorClave {
         // Flattens each customer and charge into "Cliente=Cargo", so that a list of structures
         // can be compared through Texto. The key column holds the customer and the value column
         // the charge. The order is that of text, in which "900=X" would come after "1300=BAR", so
         // the expected list has to be sorted as text too.
         Lista l;
         for (const TClienteGastoRavelmo& g : c.ClientesGasto) l.push_back(std::to_string(g.Cliente) + "=" + g.Cargo);
         std::sort(l.begin(), l.end());
         return l;
       },
       Lista{"1200=HAB", "1300=BAR"}},
      {"ini text of the channel link", "[Sinqro]\r\nTarifaDefecto=3\r\nUsarExtras=0\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.Sinqro.UsarExtras; }, false},
      {"ini integer of the mailings", "[Mailing]\r\nMaxLenSms=70\r\n", "", {}, {},
       [](const C& c) -> TValorClave { return c.Mailing.MaxLenSms; }, 70},
  };
  // All cases share the databases and files of one fixture, so every turn has to replace what the
  // one before it left behind.
  for (const CasoCarga& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Without this, a row of an earlier case could still supply a value. The cases that expect a
    // default, such as the hotel charges with a blank path, would then depend on their place in
    // the list.
    VaciarTablas();
    // Both files are written even when the text is empty, so that the keys of the previous case
    // are not read again.
    Escribir(Comun(), caso.comun);
    Escribir(Usuario(), caso.usuario);
    // The two tables live in separate databases, each written through its own transaction, so a
    // company row cannot be passed to the loop below or the reverse.
    for (const Fila& f : caso.empresa) Poner(empresa_->Database(), empresa_->Transaction(), f);
    for (const Fila& f : caso.sistema) Poner(sistema_->Database(), *trSistema_, f);
    // Comes after the last row of both tables and before Cargar, so that the configuration loads
    // from tables in their final state.
    Confirmar();
    // A new configuration for each case; a reused one could carry over members set by an earlier
    // load.
    const auto config = Cargar(caso.conEmpresa, caso.conSistema);
    // Compares kind and value at once. The port case expects the text "8080", so a member changed
    // to an integer would fail here even though the number is the same.
    EXPECT_EQ(Texto(caso.leer(*config)), Texto(caso.esperado));
  }
}

// ---------------------------------------------------------------------------
// Saving: the rows whose home, name or form differ from where they are read.

class ConfigClavesSaveTest : public ConfigClavesTest {
 protected:
  // Saves and then calls Confirmar, in that order, so that the tests can read the tables, or load
  // a second configuration, straight afterwards.
  void Guardar(C& config) {
    config.Save(&bloqueo_);
    Confirmar();
  }
  // Save takes its address. It is recursive, so code that holds it may lock it again on the same
  // thread.
  std::recursive_mutex bloqueo_;
};

TEST_F(ConfigClavesSaveTest, RenamedAndEncodedKeysAreSavedInTheirHomeForm) {
  // Gives the content type a value in the place it is read from, CERM, so that the test can tell
  // whether a save goes back there or to EMAIL.
  Poner(empresa_->Database(), empresa_->Transaction(), {"CERM", "SMTPContentType", "text/plain"});
  // The path starts out filled, which makes emptying it below a real change that has to reach the
  // table.
  Poner(empresa_->Database(), empresa_->Transaction(), {"Ravelmo", "RutaBD", "/hotel/h.fdb"});
  Confirmar();
  auto config = Cargar();
  config->EMAIL.SMTPContentType = "text/html";
  // The ñ takes two bytes in UTF-8 and one in Windows-1252, so the encoded text shows which of the
  // two forms was saved.
  config->EMAIL.SMTPPassword = "clave ñ";
  config->TicketBai.CertPass = "pase";
  config->Ravelmo.RutaBD = "";
  Guardar(*config);

  // The map is keyed by section and key joined with a backslash. Its at() throws for a missing
  // key, so a value that was not saved fails the test on the spot.
  const auto empresa = TablaEmpresa();
  EXPECT_EQ(empresa.at("EMAIL\\SMTPContentType"), "text/html");
  // The place the value was read from keeps its old text; the save neither updates nor removes it.
  EXPECT_EQ(empresa.at("CERM\\SMTPContentType"), "text/plain");
  // Expects the blank as fill character. The grave accent is accepted on loading but is not what a
  // save writes.
  EXPECT_EQ(empresa.at("EMAIL\\SMTPPassword"), EncodeUUE(Utf8ToWin1252("clave ñ"), ' '));
  EXPECT_EQ(empresa.at("TicketBai\\CertPass"), EncodeUUE("pase", ' '));
  // An empty path is saved as a single blank. Loading trims it back to empty, as the second
  // configuration shows below, and a blank path does not switch the hotel charges on.
  EXPECT_EQ(empresa.at("Ravelmo\\RutaBD"), " ");

  // A second configuration is loaded from the tables, because the first still holds the members
  // set by the test and would prove nothing about the saved form.
  const auto otra = Cargar();
  EXPECT_EQ(otra->EMAIL.SMTPPassword, "clave ñ");
  EXPECT_EQ(otra->TicketBai.CertPass, "pase");
  EXPECT_EQ(otra->Ravelmo.RutaBD, "");
  EXPECT_FALSE(otra->Ravelmo.CargosHotel_Activos);
}

// Keys read from an older place go to their home; keys read from only one of
// several places keep the place they are saved in.
TEST_F(ConfigClavesSaveTest, KeysGoToTheirHomeNotWhereTheyWereRead) {
  // Each value put in place here sits in a source other than the home of its key, so the test can
  // check both that the home is written and that the source is left alone.
  Escribir(Usuario(), "[Impresoras]\r\nPreserveCRRptSettings=1\r\n");
  Poner(sistema_->Database(), *trSistema_, {"General", "IvaIncluido", "FALSE"});
  Poner(empresa_->Database(), empresa_->Transaction(), {"Varios", "FormaPagoDefecto", "2"});
  Confirmar();
  // Has to come after the rows and the file above; loaded earlier, the configuration would hold
  // plain defaults.
  auto config = Cargar();
  config->IvaIncPrecios = true;
  config->FormaPagoDefecto = 5;
  // Read from system and company, saved in the company table alone, as the count of zero in the
  // system table confirms below.
  config->Pelvadur.NClienteInicial = 100;
  config->CajonesPortamonedas.ConceptoEntrada = 9;
  config->Impresoras2.FormatoTicket = "T80.rpt";
  config->Impresoras2.AperturaCajon = "27,112,1";
  config->Impresoras.PreserveCRRptSettings = false;
  // Carries a date on purpose: the save must drop 1 May 2024 and keep 10:30.
  config->ReservasOnline.HoraInicio = EncodeDate(2024, 5, 1) + EncodeTime(10, 30, 0, 0);
  config->MaxCantidad = 2.5f;
  config->LogObj = {"Articulo", "Cliente"};
  // The second item contains a blank, so it has to be quoted in the comma text; unquoted, it would
  // split into "2" and "3" when read back.
  config->PrefijosBalanza = {"21", "2 3"};
  Guardar(*config);

  const auto empresa = TablaEmpresa();
  const auto sistema = TablaSistema();
  // The older system key still says FALSE after this. The new value prevails on loading because
  // the company source comes later in the chain.
  EXPECT_EQ(empresa.at("General\\IvaIncPrecios"), "TRUE");
  EXPECT_EQ(sistema.at("General\\IvaIncluido"), "FALSE");
  EXPECT_EQ(sistema.at("Varios\\FormaPagoDefecto"), "5");
  // The company row keeps its 2 while the system row gets the 5. The chain is "e s", so the next
  // load ends with 5.
  EXPECT_EQ(empresa.at("Varios\\FormaPagoDefecto"), "2");
  EXPECT_EQ(empresa.at("Pelvadur\\NClienteInicial"), "100");
  EXPECT_EQ(sistema.count("Pelvadur\\NClienteInicial"), 0u);
  // Saved with a decimal point, although loading also takes a decimal comma such as 12,5.
  EXPECT_EQ(sistema.at("Varios\\MaxCantidad"), "2.5");
  // A list is saved as a Count row plus one row per item, numbered from 0 after the item name,
  // here Obj. Loading depends on this same layout.
  EXPECT_EQ(empresa.at("LogObj\\Count"), "2");
  EXPECT_EQ(empresa.at("LogObj\\Obj0"), "Articulo");
  EXPECT_EQ(empresa.at("LogObj\\Obj1"), "Cliente");
  EXPECT_EQ(sistema.at("Balanza\\Prefijos"), "21,\"2 3\"");
  // A time of day is kept on day zero, in the member too.
  EXPECT_EQ(config->ReservasOnline.HoraInicio, EncodeTime(10, 30, 0, 0));
  // Looks for the time and for the absence of the year instead of comparing the whole text, so the
  // test does not fix how day zero is written.
  EXPECT_NE(empresa.at("ReservasOnline\\HoraInicio").find("10:30:00"), std::string::npos);
  EXPECT_EQ(empresa.at("ReservasOnline\\HoraInicio").find("2024"), std::string::npos);

  // Opened after Guardar, so that they show the files as the save left them.
  TIniFile comun(Comun()), usuario(Usuario());
  EXPECT_EQ(comun.ReadString("CajonesPortamonedas", "ConceptoEntrada", ""), "9");
  EXPECT_FALSE(comun.ValueExists("CashDroWS", "ConceptoEntrada"));
  EXPECT_EQ(comun.ReadString("Impresoras", "FormatoTicket", ""), "T80.rpt");
  EXPECT_EQ(comun.ReadString("Impresoras", "AperturaCajon", ""), "27,112,1");
  // Booleans are 0 and 1 in the ini files, whereas the CONFIG tables hold TRUE and FALSE.
  EXPECT_EQ(comun.ReadString("Impresoras", "PreserveCRRptSettings", ""), "0");
  // The per-user file still says 1. The common file comes later in the chain "i2 i4", so its 0
  // decides on the next load.
  EXPECT_EQ(usuario.ReadString("Impresoras", "PreserveCRRptSettings", ""), "1");
  // Set 1 also reads this key from the per-user file, yet the change was made in set 2, whose home
  // is the common file.
  EXPECT_FALSE(usuario.ValueExists("Impresoras", "AperturaCajon"));

  const auto otra = Cargar();
  EXPECT_TRUE(otra->IvaIncPrecios);
  EXPECT_EQ(otra->ReservasOnline.HoraInicio, EncodeTime(10, 30, 0, 0));
  // The member is a float, so it is compared with float tolerance.
  EXPECT_FLOAT_EQ(otra->MaxCantidad, 2.5f);
  EXPECT_EQ(otra->PrefijosBalanza, (Lista{"21", "2 3"}));
}

// Keys that are only read: changing their members writes nothing anywhere.
TEST_F(ConfigClavesSaveTest, ReadOnlyKeysAreNeverSaved) {
  // Starts from empty tables and without ini files, so anything found at the end must come from
  // the save. Both storages are present, which rules out a missing storage as the reason that
  // nothing was written.
  auto config = Cargar();
  config->IvaIncPreciosCompras = true;
  config->RecIncPreciosCompras = true;
  config->Pelvadur.SerieAlm = 4;
  config->Pelvadur.SeriesDelegaciones = "A,B";
  config->Pelvadur.SeriesDelegacionesAlm = "C";
  config->IPServidorBD = "10.0.0.1";
  config->RutaBDGeneral = "/erp/sistema.fdb";
  config->ParametrosTransaccion = {"concurrency"};
  config->ParametrosTransaccionTPV = {"concurrency"};
  config->Impresoras.FormatoComanda = "Cocina.rpt";
  config->Impresoras.FormatoCecabank = "Ceca.rpt";
  config->Impresoras.FormatoResumenCierre = "Cierre.rpt";
  config->Impresoras.FormatoTicket = "T58.rpt";  // set 1's copy of a set 2 key
  // The same ini key is saved when it is changed through Impresoras2, as the test above shows. The
  // copy in set 1 is only read, so this change is lost on saving.
  config->Impresoras.AperturaCajon = "1,2,3";
  config->Impresoras.CopiasTicket = 3;
  Guardar(*config);

  // Also shows that a save writes changed keys alone: all the other members still hold their
  // defaults, and not one of them may appear in a table.
  EXPECT_TRUE(TablaEmpresa().empty());
  EXPECT_TRUE(TablaSistema().empty());
  // Not even an empty file may be created when there is no ini key to write.
  EXPECT_FALSE(fs::exists(Comun()));
  EXPECT_FALSE(fs::exists(Usuario()));
}

// The keys read from both storages are written only when both are set.
TEST_F(ConfigClavesSaveTest, BothStorageKeysAreSavedOnlyWithBothStorages) {
  // Company storage missing, system storage present. The first three keys changed below have the
  // system table as their home, so a save that looked at the home alone would write them.
  auto config = Cargar(false, true);
  config->FormaPagoDefecto = 3;
  config->Visor.VisorLinea1Total = "A PAGAR:";
  config->PrefijosBalanza = {"21"};
  // The control: this key is read from the system storage alone, so it must be saved. Finding 60
  // at the end proves that the save ran and could write to the table.
  config->DiasVales = 60;
  Guardar(*config);

  const auto sistema = TablaSistema();
  // These keys are not loaded without the company storage either, so the members hold defaults and
  // not the system's values. Writing them back could replace system values that this session had
  // not read.
  EXPECT_EQ(sistema.count("Varios\\FormaPagoDefecto"), 0u);
  EXPECT_EQ(sistema.count("Visor\\VisorLinea1Total"), 0u);
  EXPECT_EQ(sistema.count("Balanza\\Prefijos"), 0u);
  EXPECT_EQ(sistema.at("Varios\\DiasVales"), "60");
}

}  // namespace
