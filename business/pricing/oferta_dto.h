// TOfertaDto (kind 1, table OFERTA_DTO): a percentage discount or a fixed unit
// price. TOfertaVol (kind 3, table OFERTA_VOL): the same with a minimum and a
// maximum sale volume, which the point-of-sale ticket weighs, not the offer.
//
// Applied to a ticket, either kind changes the ticket's last line: a price above 0
// replaces the line's price (the line's amounts are recomputed and the ticket's
// subtotal moves by the change of the line's net amount); otherwise a discount
// above 0 becomes the line's discount (its text gains " 12.50%", the discount per
// unit and of the line are set, the line recomputes its amounts and the subtotal
// falls by the discount). A line of quantity 0 takes no discount. Nothing is
// raised: a failure leaves the line and the ticket as far as the steps got.
//
// DTO, PRECIO and the volumes are stored as single-precision numbers.
#pragma once

#include "business/pricing/oferta_tipo.h"

struct TDatosOfertaDto : TDatosOferta {
  double Dto = 0;
  double Precio = 0;
};

struct TDatosOfertaVol : TDatosOfertaDto {
  double VolVentaMin = 0;
  double VolVentaMax = 0;
};

// The ticket's last line with price `precio` (above 0) or discount `dto`.
void AplicarImporteOferta(TTicket& ticket, double dto, double precio);

template <class T, class D>
class TOfertaImporte : public TOfertaTipo<T, D> {
 public:
  static constexpr bool kConMarcas = false;
  // The common and kind rows, the scope (marks and values not read: the entries
  // keep clear marks) and the windows; see TOferta::ConsultarOferta.
  int Consultar(TIBQuery& query) override { return this->ConsultarOferta(query, false); }
  void Aplicar(TTicket& ticket) override { AplicarImporteOferta(ticket, this->Datos().Dto, this->Datos().Precio); }

 protected:
  static TRegistro<T> DeclararImporte(TIdentidadObjeto identidad, std::string tabla) {
    TRegistro<T> d = TOfertaTipo<T, D>::DeclararTipo(std::move(identidad), std::move(tabla));
    d.Real("DTO", &D::Dto).Opcional().Real("PRECIO", &D::Precio).Opcional();
    return d;
  }
};

class TOfertaDto : public TOfertaImporte<TOfertaDto, TDatosOfertaDto> {
 public:
  static constexpr std::int32_t kTipo = 1;
  static constexpr const char* kTextoTipo = "DTO";
  static const TRegistro<TOfertaDto>& Declaracion();
};

class TOfertaVol : public TOfertaImporte<TOfertaVol, TDatosOfertaVol> {
 public:
  static constexpr std::int32_t kTipo = 3;
  static constexpr const char* kTextoTipo = "VOL";
  static const TRegistro<TOfertaVol>& Declaracion();
};
