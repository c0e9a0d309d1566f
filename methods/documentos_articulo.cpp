/*
 * Turns the ERP's path settings into the objects that locate its files, with the drive map read
 * anew on each call.
 */
#include "methods/documentos_articulo.h"

#include "business/config/config_almacen.h"
#include "methods/llamada.h"
#include "platform/rtl/ini_file.h"
#include "service/session_data.h"
#include "service/tavenor_server_data.h"

TMapaRutasWindows MapaRutasERP(const TTavenorServerData& datos) {
  return TMapaRutasWindows::DeLineas(datos.IniServicio().ReadSectionValues(kSeccionRutasERP));
}

TRutasPermitidas RutasERP(const TTavenorServerData& datos) {
  TMapaRutasWindows mapa = MapaRutasERP(datos);
  // Taken before the map is moved; as an argument beside std::move it could be read from a map
  // already emptied.
  const std::vector<std::filesystem::path> raices = mapa.Locales();
  return TRutasPermitidas(std::move(mapa), raices);
}

TRaizCarpetas CarpetasDocumentosArticulo(const TLlamada& c) {
  return TRaizCarpetas(MapaRutasERP(c.Datos()).Local(c.Sesion().ConfigAlmacen->GetArtDocsPath()));
}
