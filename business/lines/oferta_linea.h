// TOfertaLinea: the offer a sale line was sold under, as the line holds it: owned,
// freed with the line and copied with it. The offers implement it
// (pricing/oferta.h), so a line needs nothing of pricing while the offers,
// which walk lines, sit above it; they also define CargarOfertaLinea, with which
// a line loads the offer its stored row names.
#pragma once

#include <cstdint>
#include <memory>

class TIBQuery;

class TOfertaLinea {
 public:
  virtual ~TOfertaLinea() = default;

  // A new offer of this kind carrying its number and promotion code.
  virtual std::unique_ptr<TOfertaLinea> CopiaParaLinea() const = 0;
  // A whole copy of its own kind, loaded as this one is, for a line of a read
  // that read the offer once for all its lines.
  virtual std::unique_ptr<TOfertaLinea> CopiaEntera() const = 0;
  // Its number (OFERTA_), which the line's stored rows carry.
  virtual std::int32_t NumeroOferta() const = 0;

 protected:
  TOfertaLinea() = default;
  TOfertaLinea(const TOfertaLinea&) = default;
  TOfertaLinea& operator=(const TOfertaLinea&) = default;
};

// The offer of kind `tipo` (1 discount, 2 X-for-Y, 3 volume) and number `numero`,
// loaded through `query`; null for another kind.
std::unique_ptr<TOfertaLinea> CargarOfertaLinea(std::int32_t tipo, std::int32_t numero, TIBQuery& query);
// The same offer not loaded, for a page that reads its lines' offers together.
std::unique_ptr<TOfertaLinea> NuevaOfertaLinea(std::int32_t tipo, std::int32_t numero);
