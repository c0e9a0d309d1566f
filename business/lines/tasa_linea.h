// TTasaLinea: the fee a warehouse line carries, as the line holds it: owned, freed
// with the line and copied with it. The fees implement it (pricing/tasa.h), so a
// line needs nothing of pricing; NuevaTasaLinea, which they define, makes the fee
// a stored line names by its number.
#pragma once

#include <cstdint>
#include <memory>

class TTasaLinea {
 public:
  virtual ~TTasaLinea() = default;

  // A copy of the whole fee.
  virtual std::unique_ptr<TTasaLinea> CopiaParaLinea() const = 0;
  // Its number (TASA_), which the line's rows carry as tasa_.
  virtual std::int32_t NumeroTasa() const = 0;

 protected:
  TTasaLinea() = default;
  TTasaLinea(const TTasaLinea&) = default;
  TTasaLinea& operator=(const TTasaLinea&) = default;
};

// A fee holding only its number.
std::unique_ptr<TTasaLinea> NuevaTasaLinea(std::int32_t numero);
