/*
 * Compares versions as tuples of references, part by part, and supplies a fixed colour value.
 */
#include "panel/version_producto.h"

#include <tuple>

bool EsPosterior(const TVersion& first, const TVersion& second) {
  return std::tie(first.major, first.minor, first.release, first.build) >
         std::tie(second.major, second.minor, second.release, second.build);
}

std::uint32_t ColorPrograma() { return 0x5F9E08; }
