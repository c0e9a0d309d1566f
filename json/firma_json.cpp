/*
 * Writes a document's signature into the JSON for a client: the picture becomes a PNG and then
 * Base64 text, with the signing date beside it.
 */
#include "json/firma_json.h"

#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "business/documents/documento.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/datetime_text.h"
#include "platform/rtl/log.h"
#include "platform/rtl/picture.h"
#include "platform/rtl/picture_writers.h"

bool EscribirFirmaPNG(const TDocumento& documento, nlohmann::ordered_json& json, const char* textoError) {
  const TPicture* firma = documento.GetFirma();
  if (firma == nullptr || firma->Empty()) return false;
  try {
    const std::optional<std::string> png = PictureToPng(*firma);
    // Raised so that an absent result shares the handler below with the exceptions of the
    // conversion.
    if (!png) throw std::runtime_error("la imagen no tiene puntos que convertir a PNG");
    json["firma"] = EncodeBase64(*png);
  } catch (const std::exception& e) {
    EscribirLog(static_cast<int>(TNivelLog::Error), "-", "-", std::string(textoError) + e.what());
  }
  // Outside the try: the date goes out, and the answer is true, even when "firma" was left out.
  json["fecha_firma"] = FormatDateTime("dd/mm/yyyy hh:nn:ss", documento.GetFechaFirma());
  return true;
}
