// The signature of a document as the clients read it.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TDocumento;

// When the document holds a signature picture: "firma" (the picture as PNG in
// Base64) and "fecha_firma"; a picture that cannot become a PNG leaves "firma"
// out with a level-0 line, `textoError` followed by the failure's message.
// Nothing without a signature. Answers whether the document holds one.
bool EscribirFirmaPNG(const TDocumento& documento, nlohmann::ordered_json& json, const char* textoError);
