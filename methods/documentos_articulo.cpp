#include "methods/documentos_articulo.h"

#include "business/config/config_almacen.h"
#include "methods/llamada.h"
#include "platform/os/rutas_windows.h"
#include "platform/rtl/ini_file.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

TRaizCarpetas CarpetasDocumentosArticulo(const TLlamada& c) {
  const TMapaRutasWindows mapa =
      TMapaRutasWindows::DeLineas(c.Datos().IniServicio().ReadSectionValues(kSeccionRutasERP));
  return TRaizCarpetas(mapa.Local(c.Sesion().ConfigAlmacen->GetArtDocsPath()));
}
