// Consecutive values from a first one: the value's trailing run of decimal
// digits ("0" to "9" only) counts up, zero-padded to the run's width, after the
// prefix before it. LOT098 gives LOT099, LOT100; ABC (no run, taken as "0")
// gives ABC1, ABC2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TValoresConsecutivos {
  std::string Prefijo;
  std::size_t Ancho = 1;
  std::int64_t Inicio = 0;
  // The k-th value after the first (k from 1).
  std::string Valor(std::int64_t k) const;
};

// nullopt when the run is longer than 18 digits (no 64-bit count).
std::optional<TValoresConsecutivos> PartirValor(std::string_view valor);
