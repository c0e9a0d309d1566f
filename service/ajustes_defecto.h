// The service's defaults of the Quenvar.ini keys its control panel edits: the
// value the service uses when a key is missing, which the panel's settings dialog
// shows and writes for it too.
#pragma once

namespace ajustes_defecto {

// "DataSnap Server"
inline constexpr int kHttpPort = 8084;
inline constexpr bool kHttps = true;  // "Habilitar https"
inline constexpr int kMaxMBDoc = 5;
inline constexpr int kMaxMem = 500;  // units of 1000 KB

// "Exportacion datos": page sizes.
inline constexpr int kNumItems = 500;
inline constexpr int kNumClientes = 100;
inline constexpr int kNumArticulos = 100;
inline constexpr int kNumDocs = 50;

// "Email avisos": the notices go every 30 minutes ("Medida" 0 minutes, 1 hours,
// 2 days) from no sender address until one is set.
inline constexpr int kSMTPPort = 587;
inline constexpr int kSSL = 3;
inline constexpr int kCantidad = 30;
inline constexpr int kMedida = 0;

}  // namespace ajustes_defecto
