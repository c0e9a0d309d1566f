// The article documents of a call's company: the root folder that the company
// option "Almacen\ArtDocsPath" names, one folder per article code under it. The ERP
// stores the root as a Windows path; the settings file's section [Rutas ERP] says
// where its drive or share lies on this machine ("D:\ERP=/srv/erp"). Both are read
// when this is called, so that a change applies to the next call.
#pragma once

#include "platform/os/raiz_carpetas.h"

class TLlamada;

inline constexpr const char* kSeccionRutasERP = "Rutas ERP";

// The root of the call's session; a root with no local folder (a Windows path
// under no mapped prefix) holds no folders. Database errors reading the option
// raise.
TRaizCarpetas CarpetasDocumentosArticulo(const TLlamada& c);
