// TConfigAlmacen: typed access to the ERP settings the service needs, each read
// where the ERP keeps it:
//   - the ERP settings file (an ini file): the system database's server, port and
//     folder, the signature pad;
//   - the company database's CONFIG table (company storage): options that change
//     how documents are priced, rounded and booked;
//   - the system database's CONFIG table (system storage): the Google tokens.
//
// Ownership: the storages are NOT owned; they are plugged in (and may be replaced
// or cleared) with the setters and must outlive their use here. The ini files, the
// attached terminal configuration, the search modes and the menu-bar record are
// owned.
//
// Every getter reads its store anew, but that a load (CargarConfiguracion) asks
// the company storage for all the company getters' paths at once: a storage that
// keeps such a read (TAppDBStorage) answers them from it until its next write or
// load, so an instance that lives one call reads them once a call. Without a company storage the company
// getters answer their defaults; without a system storage the Google getters
// answer empty text and the Google setters raise std::logic_error (a write is
// never dropped silently). Errors of a storage (database closed, table missing)
// raise to the caller. Only the Google setters write.
//
// The destructor frees an attached terminal configuration WITHOUT saving it:
// saving is an explicit operation of TConfigFile, never a side effect here.
//
// Not synchronised: an instance is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "business/lines/documento_almacen_linea.h"
#include "platform/rtl/app_storage.h"
#include "platform/rtl/ini_file.h"

class TConfigFile;

// Section [MenuBar] of the menu-bar settings file and the "name=value" lines of
// its section [MenuBarPaneVisibility].
struct TConfigMenuBar {
  bool AlwaysVisible = false;
  std::int16_t DisplayMode = 0;
  std::int32_t Width = 0;
  std::int16_t AutoCloseTime = 0;
  std::int16_t CatButtonsFontSize = 0;
  std::vector<std::string> PaneVisibility;
};

class TConfigAlmacen {
 public:
  // `rutaIniERP` is the ERP settings file (a missing file reads as empty). Either
  // storage may be null.
  TConfigAlmacen(std::string rutaIniERP, TAppStorage* storageEmpresa, TAppStorage* storageSistema);
  virtual ~TConfigAlmacen();
  TConfigAlmacen(const TConfigAlmacen&) = delete;
  TConfigAlmacen& operator=(const TConfigAlmacen&) = delete;

  void SetStorageEmpresa(TAppStorage* storage) { FStorageEmpresa = storage; }
  void SetStorageSistema(TAppStorage* storage) { FStorageSistema = storage; }
  TAppStorage* GetStorageEmpresa() const { return FStorageEmpresa; }
  TAppStorage* GetStorageSistema() const { return FStorageSistema; }

  // The company's common and per-user settings files, kept for the session;
  // nothing here reads them. Null until set.
  void SetIniEmpresaComun(const std::string& ruta);
  void SetIniEmpresaUsuario(const std::string& ruta);
  const TIniFile* GetIniEmpresaComun() const { return FIniEmpresaComun.get(); }
  const TIniFile* GetIniEmpresaUsuario() const { return FIniEmpresaUsuario.get(); }

  // Points at the menu-bar settings file and reads it (LeerMenuBar).
  void SetIniMenuBar(const std::string& ruta);
  const std::string& GetRutaIniMenuBar() const { return FRutaIniMenuBar; }
  // Fills MenuBar from the menu-bar settings file; without one, from nothing (the
  // defaults, no pane lines).
  void LeerMenuBar();

  // Attaches the terminal configuration whose price settings GetIvaIncPrecios and
  // GetRecIncPrecios take first. One attached before is freed, not saved.
  void AdjuntarConfigFile(std::unique_ptr<TConfigFile> config);
  // Detaches it and hands it to the caller (null when none is attached).
  std::unique_ptr<TConfigFile> SoltarConfigFile();
  TConfigFile* GetConfigFile() const { return FConfigFile.get(); }

  // Refreshes the cached options below from the stores; returns EPadInkEnabled.
  bool CargarConfiguracion();

  // Company storage.
  std::int32_t GetCodIvaPortes() const;
  std::string GetArtDocsPath() const;  // default: common application data + "/Articulos"
  // When a terminal configuration is attached, IvaIncPrecios / RecIncPrecios first
  // take its value; then the company row, defaulting to that member, is returned.
  bool GetIvaIncPrecios();
  bool GetRecIncPrecios();
  // These default to their cached member and leave it unchanged.
  bool GetIvaIncPreciosCompras() const;
  bool GetRecIncPreciosCompras() const;
  bool GetActivarOfertasAlmacen() const;
  std::int32_t GetCaja() const;
  std::int32_t GetIVAAltaArticuloVentas() const;
  std::int32_t GetIVAAltaArticuloCompras() const;
  std::int32_t GetLongCtaCon() const;
  bool GetAgruparVencimientosFP() const;
  std::int32_t GetNDecimales() const;
  bool GetActualizarPrecioCoste() const;
  bool GetAjustarDecimalesVentas() const;
  bool GetRedondearTotalesVentas() const;
  bool GetRedondearLineasVentas() const;
  bool GetRedondearTotalesCompras() const;
  bool GetRedondearLineasCompras() const;
  bool GetAjustarDecimalesCompras() const;
  bool GetStockNegPropDinManual() const;
  std::int32_t GetClienteDefecto() const;
  bool GetTicketBaiActivado() const;

  // System storage, section "Google". Secrets: never logged.
  std::string GetGoogleAuthCode() const;
  void SetGoogleAuthCode(std::string_view value);
  std::string GetGoogleTokenRefresh() const;
  void SetGoogleTokenRefresh(std::string_view value);

  // ERP settings file.
  std::string GetIPServidor() const;
  std::int32_t GetPortServidor() const;
  std::string GetRutaBD() const;
  // Also stores the result in EPadInkEnabled.
  bool GetEPadInkEnabled();

  // Cached options (CargarConfiguracion), read directly by the remote methods.
  std::int16_t NDecimales = 0;
  bool AjustarDecimalesVentas = false;
  bool AjustarDecimalesCompras = false;
  bool RedondearLineasVentas = false;
  bool RedondearLineasCompras = false;
  bool RedondearTotalesVentas = false;
  bool RedondearTotalesCompras = false;
  bool IvaIncPrecios = true;
  bool RecIncPrecios = false;
  bool IvaIncPreciosCompras = false;
  bool RecIncPreciosCompras = false;
  bool ActualizarPrecioCoste = false;
  bool EPadInkEnabled = false;
  bool ActivarOfertasAlmacen = false;
  // The cached options a stock document and its sales lines follow.
  TOpcionesCalculo OpcionesCalculo() const {
    return {RedondearLineasVentas, RedondearTotalesVentas, NDecimales, AjustarDecimalesVentas};
  }

  // The article search modes, each the comma text of a quoted label and a code:
  // "por Código" COD, "por Descripción" DES, "por Código de Barras" BAR,
  // "por Referencia de Proveedor" PRO, in this order.
  std::vector<std::string> ModosBusqueda;

  TConfigMenuBar MenuBar;

 private:
  TIniFile FIniERP;
  std::unique_ptr<TIniFile> FIniMenuBar;
  std::unique_ptr<TIniFile> FIniEmpresaComun;
  std::unique_ptr<TIniFile> FIniEmpresaUsuario;
  std::string FRutaIniMenuBar;
  std::unique_ptr<TConfigFile> FConfigFile;
  TAppStorage* FStorageEmpresa = nullptr;
  TAppStorage* FStorageSistema = nullptr;
};
