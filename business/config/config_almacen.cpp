/*
 * Reads the ERP's options from two ini files and two optional storages, and gives each a default
 * for when its store or key is missing. The getters go to their store on each call, while
 * CargarConfiguracion copies a subset of them into the public members that OpcionesCalculo and
 * other callers use. Those members therefore hold their initial values until the first load and go
 * stale when a store changes. Some of them also serve as the default of their own getter, so
 * earlier state can show in later answers.
 */
#include "business/config/config_almacen.h"

#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "business/config/config_file.h"
#include "platform/os/special_folders.h"

namespace {

// A store that is not plugged in answers the default.
std::int32_t LeerEntero(TAppStorage* storage, std::string_view ruta, std::int32_t def) {
  return storage ? storage->ReadInteger(ruta, def) : def;
}
bool LeerBool(TAppStorage* storage, std::string_view ruta, bool def) {
  return storage ? storage->ReadBool(ruta, def) : def;
}
std::string LeerTexto(TAppStorage* storage, std::string_view ruta, std::string_view def) {
  return storage ? storage->ReadString(ruta, def) : std::string(def);
}

void EscribirTexto(TAppStorage* storage, std::string_view ruta, std::string_view valor) {
  if (!storage) throw std::logic_error("TConfigAlmacen: no system configuration storage");
  storage->WriteString(ruta, valor);
}

// Every path the company getters read: a load reads them in one go.
const std::vector<std::string_view> kRutasEmpresa = {
    "General\\NDecimales",           "Ventas\\AjustarDecimales",          "Compras\\AjustarDecimales",
    "Ventas\\RedondearLineas",       "Compras\\RedondearLineas",          "Ventas\\RedondearTotales",
    "Compras\\RedondearTotales",     "General\\IvaIncPrecios",            "General\\RecIncPrecios",
    "General\\IvaIncPreciosCompras", "General\\RecIncPreciosCompras",     "Compras\\ActualizarPrecioCoste",
    "General\\ActivarOfertasAlmacen", "General\\AgruparVencimientosFP",   "Parametros Contables\\CodIvaPortes",
    "General\\Caja",                 "TicketBai\\Activado",               "Almacen\\ArtDocsPath",
    "Ventas\\IVAAltaArticulo",       "Compras\\IVAAltaArticulo",          "A3\\LongCtaCon",
    "Stock\\StockNegPropDinManual",  "CERM\\ClienteDefecto"};

}  // namespace

// Only records where to read: the cached options and the menu-bar record keep their initial values
// until CargarConfiguracion and LeerMenuBar or SetIniMenuBar run.
TConfigAlmacen::TConfigAlmacen(std::string rutaIniERP, TAppStorage* storageEmpresa,
                               TAppStorage* storageSistema)
    : ModosBusqueda{"\"por Código\",COD", "\"por Descripción\",DES", "\"por Código de Barras\",BAR",
                    "\"por Referencia de Proveedor\",PRO"},
      FIniERP(std::move(rutaIniERP)),
      FStorageEmpresa(storageEmpresa),
      FStorageSistema(storageSistema) {}

// Defined here and not in the header because the unique_ptr to TConfigFile needs the complete type
// to delete it, and the header only forward-declares that class.
TConfigAlmacen::~TConfigAlmacen() = default;

void TConfigAlmacen::SetIniEmpresaComun(const std::string& ruta) {
  FIniEmpresaComun = std::make_unique<TIniFile>(ruta);
}

void TConfigAlmacen::SetIniEmpresaUsuario(const std::string& ruta) {
  FIniEmpresaUsuario = std::make_unique<TIniFile>(ruta);
}

void TConfigAlmacen::SetIniMenuBar(const std::string& ruta) {
  FRutaIniMenuBar = ruta;
  FIniMenuBar = std::make_unique<TIniFile>(ruta);
  // Must come after the new file is in place, since LeerMenuBar reads through FIniMenuBar.
  LeerMenuBar();
}

void TConfigAlmacen::LeerMenuBar() {
  // Without a menu-bar file every key takes its default, as from a missing file.
  static const TIniFile kSinFichero("");
  // Both cases run the same reads, so the defaults given below are the only place where the
  // menu-bar defaults are set; the zeros in TConfigMenuBar hold only before the first read.
  const TIniFile& ini = FIniMenuBar ? *FIniMenuBar : kSinFichero;
  MenuBar.AlwaysVisible = ini.ReadBool("MenuBar", "AlwaysVisible", true);
  MenuBar.DisplayMode = static_cast<std::int16_t>(ini.ReadInteger("MenuBar", "DisplayMode", 0));
  MenuBar.Width = ini.ReadInteger("MenuBar", "Width", 250);
  MenuBar.AutoCloseTime = static_cast<std::int16_t>(ini.ReadInteger("MenuBar", "AutoCloseTime", 2));
  MenuBar.CatButtonsFontSize = static_cast<std::int16_t>(ini.ReadInteger("MenuBar", "CatButtonsFontSize", 9));
  // Replaces the whole list, so pane lines from a file read earlier do not remain.
  MenuBar.PaneVisibility = ini.ReadSectionValues("MenuBarPaneVisibility");
}

void TConfigAlmacen::AdjuntarConfigFile(std::unique_ptr<TConfigFile> config) {
  // The assignment deletes a configuration attached before, so a pointer obtained earlier from
  // GetConfigFile must not be used after this call.
  FConfigFile = std::move(config);
}

// Moving out leaves FConfigFile null. IvaIncPrecios and RecIncPrecios keep the last value they
// took, and the getters go on using it as their default.
std::unique_ptr<TConfigFile> TConfigAlmacen::SoltarConfigFile() { return std::move(FConfigFile); }

bool TConfigAlmacen::CargarConfiguracion() {
  // Has to run before the getters below so that they can be answered from the joint read. A new
  // company getter needs its path added to kRutasEmpresa as well, or the joint read will not ask
  // for it.
  if (FStorageEmpresa) FStorageEmpresa->ReadTogether(kRutasEmpresa);
  // Without a company storage or a stored row this turns the member's initial 0 into 2, the
  // getter's default; OpcionesCalculo called before a load hands out 0 decimals.
  NDecimales = static_cast<std::int16_t>(GetNDecimales());
  AjustarDecimalesVentas = GetAjustarDecimalesVentas();
  AjustarDecimalesCompras = GetAjustarDecimalesCompras();
  RedondearLineasVentas = GetRedondearLineasVentas();
  RedondearLineasCompras = GetRedondearLineasCompras();
  RedondearTotalesVentas = GetRedondearTotalesVentas();
  RedondearTotalesCompras = GetRedondearTotalesCompras();
  // The getter uses this same member as its default. With no terminal configuration attached and
  // no row, a reload therefore keeps the previous value: once a row has set it to false, it stays
  // false after that row is gone, and does not return to the initial true.
  IvaIncPrecios = GetIvaIncPrecios();
  RecIncPrecios = GetRecIncPrecios();
  IvaIncPreciosCompras = GetIvaIncPreciosCompras();
  RecIncPreciosCompras = GetRecIncPreciosCompras();
  ActualizarPrecioCoste = GetActualizarPrecioCoste();
  ActivarOfertasAlmacen = GetActivarOfertasAlmacen();
  // Comes from the ERP settings file, not from a storage, so it is read even when both storages
  // are null.
  EPadInkEnabled = GetEPadInkEnabled();
  return EPadInkEnabled;
}

// Company storage.

std::int32_t TConfigAlmacen::GetCodIvaPortes() const {
  return LeerEntero(FStorageEmpresa, "Parametros Contables\\CodIvaPortes", 21);
}
std::string TConfigAlmacen::GetArtDocsPath() const {
  // The default path is worked out on every call, even when the row exists, because it is an
  // argument of the read.
  return LeerTexto(FStorageEmpresa, "Almacen\\ArtDocsPath", VistaPaths().GetCommonAppDataPath() + "/Articulos");
}
// Three levels decide the answer: the company row, then the attached terminal configuration, then
// the member's current value. For example, with false in the terminal configuration and true in
// the row, the call returns true but leaves the member at false; only CargarConfiguracion stores
// the final answer in it.
bool TConfigAlmacen::GetIvaIncPrecios() {
  if (FConfigFile) IvaIncPrecios = FConfigFile->IvaIncPrecios;
  return LeerBool(FStorageEmpresa, "General\\IvaIncPrecios", IvaIncPrecios);
}
bool TConfigAlmacen::GetRecIncPrecios() {
  if (FConfigFile) RecIncPrecios = FConfigFile->RecIncPrecios;
  return LeerBool(FStorageEmpresa, "General\\RecIncPrecios", RecIncPrecios);
}
// Const, unlike the sales getter above: the terminal configuration has no say here, and the member
// is only read as the default.
bool TConfigAlmacen::GetIvaIncPreciosCompras() const {
  return LeerBool(FStorageEmpresa, "General\\IvaIncPreciosCompras", IvaIncPreciosCompras);
}
bool TConfigAlmacen::GetRecIncPreciosCompras() const {
  return LeerBool(FStorageEmpresa, "General\\RecIncPreciosCompras", RecIncPreciosCompras);
}
bool TConfigAlmacen::GetActivarOfertasAlmacen() const {
  return LeerBool(FStorageEmpresa, "General\\ActivarOfertasAlmacen", ActivarOfertasAlmacen);
}
std::int32_t TConfigAlmacen::GetCaja() const { return LeerEntero(FStorageEmpresa, "General\\Caja", 0); }
std::int32_t TConfigAlmacen::GetIVAAltaArticuloVentas() const {
  return LeerEntero(FStorageEmpresa, "Ventas\\IVAAltaArticulo", 21);
}
std::int32_t TConfigAlmacen::GetIVAAltaArticuloCompras() const {
  return LeerEntero(FStorageEmpresa, "Compras\\IVAAltaArticulo", 21);
}
std::int32_t TConfigAlmacen::GetLongCtaCon() const { return LeerEntero(FStorageEmpresa, "A3\\LongCtaCon", 10); }
bool TConfigAlmacen::GetAgruparVencimientosFP() const {
  return LeerBool(FStorageEmpresa, "General\\AgruparVencimientosFP", true);
}
std::int32_t TConfigAlmacen::GetNDecimales() const { return LeerEntero(FStorageEmpresa, "General\\NDecimales", 2); }
bool TConfigAlmacen::GetActualizarPrecioCoste() const {
  return LeerBool(FStorageEmpresa, "Compras\\ActualizarPrecioCoste", false);
}
// The default is true while the cached member starts as false, so the two differ until a load has
// run.
bool TConfigAlmacen::GetAjustarDecimalesVentas() const {
  return LeerBool(FStorageEmpresa, "Ventas\\AjustarDecimales", true);
}
bool TConfigAlmacen::GetRedondearTotalesVentas() const {
  return LeerBool(FStorageEmpresa, "Ventas\\RedondearTotales", false);
}
bool TConfigAlmacen::GetRedondearLineasVentas() const {
  return LeerBool(FStorageEmpresa, "Ventas\\RedondearLineas", false);
}
bool TConfigAlmacen::GetRedondearTotalesCompras() const {
  return LeerBool(FStorageEmpresa, "Compras\\RedondearTotales", false);
}
bool TConfigAlmacen::GetRedondearLineasCompras() const {
  return LeerBool(FStorageEmpresa, "Compras\\RedondearLineas", false);
}
bool TConfigAlmacen::GetAjustarDecimalesCompras() const {
  return LeerBool(FStorageEmpresa, "Compras\\AjustarDecimales", true);
}
bool TConfigAlmacen::GetStockNegPropDinManual() const {
  return LeerBool(FStorageEmpresa, "Stock\\StockNegPropDinManual", true);
}
std::int32_t TConfigAlmacen::GetClienteDefecto() const {
  return LeerEntero(FStorageEmpresa, "CERM\\ClienteDefecto", 0);
}
bool TConfigAlmacen::GetTicketBaiActivado() const {
  return LeerBool(FStorageEmpresa, "TicketBai\\Activado", false);
}

// System storage.

std::string TConfigAlmacen::GetGoogleAuthCode() const {
  // Empty text can mean no storage, no row or an empty stored value; the caller cannot tell these
  // apart.
  return LeerTexto(FStorageSistema, "Google\\GoogleAuthCode", "");
}
void TConfigAlmacen::SetGoogleAuthCode(std::string_view value) {
  EscribirTexto(FStorageSistema, "Google\\GoogleAuthCode", value);
}
std::string TConfigAlmacen::GetGoogleTokenRefresh() const {
  return LeerTexto(FStorageSistema, "Google\\GoogleTokenRefresh", "");
}
void TConfigAlmacen::SetGoogleTokenRefresh(std::string_view value) {
  EscribirTexto(FStorageSistema, "Google\\GoogleTokenRefresh", value);
}

// ERP settings file.

std::string TConfigAlmacen::GetIPServidor() const { return FIniERP.ReadString("Sistema", "IPServidor", "127.0.0.1"); }
std::int32_t TConfigAlmacen::GetPortServidor() const { return FIniERP.ReadInteger("Sistema", "PortServidor", 3050); }
// Has no usable default: a missing key gives empty text, which the caller must handle.
std::string TConfigAlmacen::GetRutaBD() const { return FIniERP.ReadString("Sistema", "RutaBD", ""); }
bool TConfigAlmacen::GetEPadInkEnabled() {
  EPadInkEnabled = FIniERP.ReadBool("ePadInk", "Enabled", false);
  return EPadInkEnabled;
}
