/*
 * Opens the system database on construction, reports an EIBError instead of passing it on, and
 * releases the CONFIG storage before closing its connection.
 */
#include "service/uso_bd_sistema.h"

#include "service/tavenor_server_data.h"

TUsoBDSistema::TUsoBDSistema(TTavenorServerData& datos) {
  datos.PrepararConexion(FBD, datos.NombreConexionSistema());
  try {
    FBD.Open();
    FAbierta = true;
    FStorage = std::make_unique<TAppDBStorage>(FBD, FTransaccionConfig);
  } catch (const EIBError& e) {
    datos.InformarFalloBDSistema(e);
  }
}

TUsoBDSistema::~TUsoBDSistema() {
  FStorage.reset();
  FBD.Close();
}
