// What the picture and file methods share: the refusal of a path, the size limit
// of what is sent, and the picture answer of GetImagenJSON, which GetFicheroJSON
// gives for its pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/os/rutas_permitidas.h"
#include "platform/rtl/datetime.h"

class TLlamada;
class TTavenorServerData;

inline constexpr const char* kRutaNoPermitida = "Ruta no permitida.";

// `error` "Ruta no permitida." and the level-0 line naming `ruta` as sent.
void RechazarRuta(const TLlamada& c, std::string_view ruta);

// "MaxMBDoc" of the settings file's section "DataSnap Server" (default 5), read
// now, in bytes.
std::uint64_t TamanoMaximoEnvio(const TTavenorServerData& datos);
std::int32_t MaxMBDoc(const TTavenorServerData& datos);

// "MaxMBImagen" of the same section (default kMaxMBImagen), read now: the most a
// picture may take to be read, its file and its pixels (4 bytes each) together,
// in MB of 1,000,000 bytes. A larger one is refused before it is read.
inline constexpr std::int32_t kMaxMBImagen = 64;
std::int32_t MaxMBImagen(const TTavenorServerData& datos);

// The bound above for the picture `fichero` (`ruta` as sent names it in the
// line), its size read from its header (raises EInvalidGraphic when it has
// none): false after `error` "Imagen tamano superado" and the level-0 line; then
// the memory is taken from the call's request memory (false after the busy
// text and its level-0 line when it is short now). `pixeles` false: the file
// alone (sent as it is).
bool ImagenDentroDeLectura(const TLlamada& c, const TFicheroAbierto& fichero, std::string_view ruta, bool pixeles);

// Whether `ruta` names a picture the picture methods serve: its extension is one
// of the kinds a thumbnail can be written in (PNG, JPG, JPE, JPEG, GIF, BMP, DIB).
bool EsRutaImagen(std::string_view ruta);

// A moment without its seconds, as pictures are compared.
TDateTime AlMinuto(TDateTime momento);
// A file's last write as local time.
TDateTime ModificadoLocal(const TFicheroAbierto& fichero);

// GetImagenJSON's work for the picture `ruta` (the text as sent, which its
// lines name) below `rutas`: adds "fichero" to `respuesta` when the picture or
// its thumbnail is sent, else sets `error` and logs why; writes the thumbnail of
// a large picture. Raises what fails reading, converting or writing.
void EnviarImagenJSON(const TLlamada& c, const TRutasPermitidas& rutas, std::string_view ruta, TOrigenRuta origen,
                      TDateTime fechaCliente, nlohmann::ordered_json& respuesta);
