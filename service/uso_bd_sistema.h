// TUsoBDSistema: one use of the ERP's system database on a connection of its own,
// leased from the data module's pool: no lock is held, so logins, lists and
// configuration loads of many calls run side by side. The shared writes of the
// system CONFIG take the data module's BloqueoBDSistema themselves.
//
//   TUsoBDSistema uso(datos);
//   if (TIBQuery* q = uso.Query()) { … }  // null when the database did not open
#pragma once

#include <memory>

#include "business/config/config_storage.h"
#include "platform/db/ibx.h"

class TTavenorServerData;

class TUsoBDSistema {
 public:
  // Opens the system database the data module names; a failure is reported by the
  // data module (TTavenorServerData::InformarFalloBDSistema) and leaves Query null.
  explicit TUsoBDSistema(TTavenorServerData& datos);
  ~TUsoBDSistema();
  TUsoBDSistema(const TUsoBDSistema&) = delete;
  TUsoBDSistema& operator=(const TUsoBDSistema&) = delete;

  // Null when the system database could not be opened.
  TIBQuery* Query() { return FAbierta ? &FQuery : nullptr; }
  // The system CONFIG over this connection; null when not opened.
  TAppDBStorage* Storage() { return FStorage.get(); }

 private:
  TIBDatabase FBD;
  TIBTransaction FTransaccion{&FBD};
  TIBQuery FQuery{&FBD, &FTransaccion};
  TIBTransaction FTransaccionConfig{&FBD};
  std::unique_ptr<TAppDBStorage> FStorage;
  bool FAbierta = false;
};
