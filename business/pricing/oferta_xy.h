// TOfertaXY (kind 2, table OFERTA_XY): take X units, pay Y. Its scope entries keep
// whether they also take a discount (the APLICADTO mark) and an increment value,
// which it loads and stores; the two-for-one variant (TIPO2X1DTOARTCHECKED) always
// reads as X 2, Y 1.
//
// Applied to a ticket, it merges the lines of its target article (or, when a
// target subfamily is set, of each article of that subfamily, in the order of
// their first lines) into one paying line, a copy of the article's last line (the
// first in the subfamily form), and one free line at price 0 whose text ends in
// " 3x2"; the other lines keep their order and the pairs follow them. No free line
// is added when the quantity earns none. An offer that can give nothing (X 0 or
// below, Y not below X) leaves the ticket alone. The ticket's lines are replaced
// only at the end, so a failure leaves them as they were; nothing is raised.
#pragma once

#include "business/pricing/oferta_tipo.h"

struct TDatosOfertaXY : TDatosOferta {
  std::int32_t X = 0;  // units taken
  std::int32_t Y = 0;  // units paid
  bool Tipo2x1DtoArtChecked = false;
};

class TOfertaXY : public TOfertaTipo<TOfertaXY, TDatosOfertaXY> {
 public:
  static constexpr std::int32_t kTipo = 2;
  static constexpr const char* kTextoTipo = "XY";
  static constexpr bool kConMarcas = true;
  static const TRegistro<TOfertaXY>& Declaracion();

  // As the other kinds, with the entries' marks and values.
  int Consultar(TIBQuery& query) override { return ConsultarOferta(query, true); }
  void Aplicar(TTicket& ticket) override;

  // True when the scope holds the code and, with `soloConDescuento`, the first
  // such entry's mark is set.
  bool AplicaArticulo(const std::string& codigo, bool soloConDescuento = false) const;
  bool AplicaSubFamilia(const std::string& codigo, bool soloConDescuento = false) const;
  bool AplicaMarca(const std::string& codigo, bool soloConDescuento = false) const;

  // The free units of `total`: (X - Y) for every whole X in it, kept within 0 and
  // the total; none when X is 0 or below or Y is not below X.
  double UnidadesGratis(double total) const;

 protected:
  void TrasLeer(TIBCustomStatement& dataset) override;

 private:
  bool DaUnidades() const;
  void AplicarOfertaXY(TTicket& ticket) const;
  void AplicarOfertaXYSubFamilia(TTicket& ticket) const;
};
