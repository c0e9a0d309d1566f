/*
 * Turns a stored offer kind, given as number or text, into an object of the matching class. The
 * other functions build on the numeric CrearOferta and add the offer's number, its promotion code
 * or its loaded data, passing on a null for an unknown kind where the kind comes from outside.
 */
#include "business/pricing/ofertas.h"

#include "business/pricing/oferta_dto.h"
#include "business/pricing/oferta_xy.h"

std::unique_ptr<TOferta> CrearOferta(std::int32_t tipo) {
  switch (tipo) {
    case TOfertaDto::kTipo: return std::make_unique<TOfertaDto>();
    case TOfertaXY::kTipo: return std::make_unique<TOfertaXY>();
    case TOfertaVol::kTipo: return std::make_unique<TOfertaVol>();
    default: return nullptr;
  }
}

std::unique_ptr<TOferta> CrearOferta(std::string_view textoTipo) {
  if (textoTipo == TOfertaDto::kTextoTipo) return std::make_unique<TOfertaDto>();
  if (textoTipo == TOfertaXY::kTextoTipo) return std::make_unique<TOfertaXY>();
  if (textoTipo == TOfertaVol::kTextoTipo) return std::make_unique<TOfertaVol>();
  return nullptr;
}

std::unique_ptr<TOfertaLinea> TOferta::CopiaParaLinea() const { return CopiarPortadorOferta(*this); }

std::unique_ptr<TOferta> CopiarPortadorOferta(const TOferta& origen) {
  // The source must be of a kind that CrearOferta builds, since the result is used at once.
  std::unique_ptr<TOferta> copia = CrearOferta(origen.NumeroTipo());
  copia->DatosOferta().Oferta = origen.DatosOferta().Oferta;
  copia->DatosOferta().CodigoPromocion = origen.DatosOferta().CodigoPromocion;
  return copia;
}

std::unique_ptr<TOferta> NuevaOferta(std::int32_t tipo, std::int32_t numero) {
  std::unique_ptr<TOferta> oferta = CrearOferta(tipo);
  if (oferta) oferta->DatosOferta().Oferta = numero;
  return oferta;
}

std::unique_ptr<TOfertaLinea> NuevaOfertaLinea(std::int32_t tipo, std::int32_t numero) {
  return NuevaOferta(tipo, numero);
}

std::unique_ptr<TOfertaLinea> CargarOfertaLinea(std::int32_t tipo, std::int32_t numero, TIBQuery& query) {
  std::unique_ptr<TOferta> oferta = NuevaOferta(tipo, numero);
  // The row count is not looked at: a non-null result means a known kind, not that a row was
  // found.
  if (oferta) oferta->Consultar(query);
  return oferta;
}
