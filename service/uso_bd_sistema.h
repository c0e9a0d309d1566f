// TUsoBDSistema: one use of the ERP's system database. It holds the data module's
// system-database lock for its life, opens the database unless this thread already
// has it open (an enclosing use), and closes it at its end when it opened it.
//
//   TUsoBDSistema uso(datos);
//   if (TIBQuery* q = uso.Query()) { … }  // null when the database did not open
#pragma once

#include <mutex>

#include "service/tavenor_server_data.h"

class TUsoBDSistema {
 public:
  explicit TUsoBDSistema(TTavenorServerData& datos) : FDatos(datos), FBloqueo(datos.BloqueoBDSistema()) {
    FAbierta = FDatos.QSistema() == nullptr;
    if (FAbierta) FDatos.AbrirBDSistema();
  }
  ~TUsoBDSistema() {
    if (FAbierta) FDatos.CerrarBDSistema();
  }
  TUsoBDSistema(const TUsoBDSistema&) = delete;
  TUsoBDSistema& operator=(const TUsoBDSistema&) = delete;

  // The system query; null when the system database could not be opened.
  TIBQuery* Query() const { return FDatos.QSistema(); }

 private:
  TTavenorServerData& FDatos;
  std::lock_guard<std::recursive_mutex> FBloqueo;
  bool FAbierta = false;
};
