// The files of the ERP that the service may serve. The settings file's section
// [Rutas ERP] says where the ERP's Windows drives and shares lie on this machine
// ("D:\ERP=/srv/erp"), one line each; its local folders are the only roots of the
// pictures and document files a client asks for. The company option
// "Almacen\ArtDocsPath" names the root of the article documents, one folder per
// article code under it. Both are read when called, so that a change applies to
// the next call.
#pragma once

#include "platform/os/raiz_carpetas.h"
#include "platform/os/rutas_permitidas.h"
#include "platform/os/rutas_windows.h"

class TLlamada;
class TTavenorServerData;

inline constexpr const char* kSeccionRutasERP = "Rutas ERP";

TMapaRutasWindows MapaRutasERP(const TTavenorServerData& datos);
// The [Rutas ERP] lines with their local folders as the roots.
TRutasPermitidas RutasERP(const TTavenorServerData& datos);

// The article root of the call's session; a root with no local folder (a Windows
// path under no mapped prefix) holds no folders. Database errors reading the
// option raise.
TRaizCarpetas CarpetasDocumentosArticulo(const TLlamada& c);
