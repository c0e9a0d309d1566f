// The offer of a stored kind: holders of a line's offer and the article's offer
// list create it by the stored TIPO_ (1 discount, 2 X-for-Y, 3 volume) or by the
// scope row's TIPO text ("DTO", "XY", "VOL").
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "business/pricing/oferta.h"

// Null for any other kind.
std::unique_ptr<TOferta> CrearOferta(std::int32_t tipo);
std::unique_ptr<TOferta> CrearOferta(std::string_view textoTipo);
// The offer of kind `tipo` and number `numero`, not loaded; null for another kind.
std::unique_ptr<TOferta> NuevaOferta(std::int32_t tipo, std::int32_t numero);
// A new offer of the kind of `origen` carrying its number and promotion code.
std::unique_ptr<TOferta> CopiarPortadorOferta(const TOferta& origen);
