// The offers' walk over a ticket's lines (TTicket::QuitarOfertas and
// AplicarOfertas, declared with the ticket, defined here beside the offer kinds
// whose terms it reads): every offer taken off, then, line by line, the first
// offer valid for the line's article at the shift's opening day that fits,
// changing prices and discounts and splitting lines for X-for-Y offers. Nothing
// is written.
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/marca.h"
#include "business/catalogue/subfamilia.h"
#include "business/pos/ticket.h"
#include "business/pricing/oferta_dto.h"
#include "business/pricing/oferta_xy.h"

namespace {

// The mark an X-for-Y offer leaves on a line's article whose whole quantity it used.
constexpr std::int32_t kMarcaXY = 101;

// A line qualifies while it has no offer, no discount and no redeemed points. Participa sets the
// first of these marks, so a line taken by one offer drops out of the later ones.
bool Elegible(const TLineaVenta& l) {
  const TDatosLineaVenta& d = l.Datos();
  return !d.TPV->OfertaAplicada && d.Dto == 0 && d.TPV->TfidePuntosCanjeados == 0;
}
std::string SubFamiliaDe(const TArticulo& a) { return a.GetSubFamilia() ? a.GetSubFamilia()->Datos().SubFamilia : ""; }
const std::string& MarcaDe(const TArticulo& a) { return a.GetMarca().Datos().Marca; }

// One walk: the offers of the line at `g` tried against the ticket's lines.
class TAplicacion {
 public:
  // The first match wins, in the order article, brand, subfamily, and decides which other lines
  // count along with line `g`. Without a match FCoincide stays 0.
  TAplicacion(TTicket& ticket, TOferta& oferta, int g) : FTicket(ticket), FOferta(oferta), FG(g) {
    const TArticulo& a = Linea(g).GetArticulo();
    if (oferta.TieneArticulo(a.Datos().Articulo))
      FCoincide = 'A';
    else if (oferta.TieneMarca(MarcaDe(a)))
      FCoincide = 'M';
    else if (oferta.TieneSubFamilia(SubFamiliaDe(a)))
      FCoincide = 'S';
  }

  void Aplicar() {
    if (auto* xy = dynamic_cast<TOfertaXY*>(&FOferta)) return XY(xy->Datos());
    if (auto* vol = dynamic_cast<TOfertaVol*>(&FOferta)) return Volumen(vol->Datos());
    if (auto* dto = dynamic_cast<TOfertaDto*>(&FOferta)) return Importe(dto->Datos());
  }

 private:
  TLineaVenta& Linea(int i) const { return FTicket.GetLinea(i); }
  const std::string& Codigo(int i) const { return Linea(i).GetArticulo().Datos().Articulo; }

  // Marks the line as used and hangs on it a light copy of the offer, with its kind, number and
  // promotion code, that the line owns.
  void Participa(TLineaVenta& l) {
    l.Datos().TPV.Poner(&TDatosTPVLinea::OfertaAplicada, true);
    l.SetOferta(FOferta.CopiaParaLinea());
  }
  void Precio(TLineaVenta& l, double precio) {
    l.Datos().Precio = precio;
    l.CalcularImportes();
    Participa(l);
  }
  void Descuento(TLineaVenta& l, double dto) {
    l.Datos().Dto = dto;
    // The discount amount is per unit: a price of 20 with 15 percent gives 3. It is set before
    // CalcularImportes so that the amounts are worked out from the new values.
    l.Datos().ImpDto = l.Datos().Precio * dto / 100;
    l.CalcularImportes();
    Participa(l);
  }
  // Lines related to g by the match (or by article when the offer counts per
  // article).
  bool Relacionada(int i) const {
    // Counting per article overrides a brand or subfamily match: lines of other articles in the
    // same brand are then not related.
    const TArticulo& a = Linea(i).GetArticulo();
    const TArticulo& b = Linea(FG).GetArticulo();
    if (FOferta.DatosOferta().AcumulaPorArt || FCoincide == 'A') return a.Datos().Articulo == b.Datos().Articulo;
    if (FCoincide == 'M') return MarcaDe(a) == MarcaDe(b);
    if (FCoincide == 'S') return SubFamiliaDe(a) == SubFamiliaDe(b);
    return false;
  }

  void Importe(const TDatosOfertaDto& o);
  void Volumen(const TDatosOfertaVol& o);
  void XY(const TDatosOfertaXY& o);
  bool EnVentaja(int i) const;
  double PrecioEspecial(int i) const;
  // A copy of line `i` with `resto` units inserted after it; the listed indexes
  // from it on move up.
  void Partir(int i, double resto, std::vector<int>& lista);

  TTicket& FTicket;
  TOferta& FOferta;
  // A position, not a pointer. XY reads it only while gathering lines, before Partir can insert
  // any.
  int FG;
  char FCoincide = 0;
};

// A fixed price takes precedence over a percentage; with neither above 0 nothing changes.
void TAplicacion::Importe(const TDatosOfertaDto& o) {
  TLineaVenta& g = Linea(FG);
  const auto otras = [&](auto aplicar) {
    // Only an article match reaches further lines at once. On a brand or subfamily match the
    // others wait for their own turn in the walk.
    if (FCoincide != 'A') return;
    for (int i = 0; i < FTicket.GetCount(); ++i)
      if (i != FG && Elegible(Linea(i)) && Codigo(i) == Codigo(FG)) aplicar(Linea(i));
  };
  if (o.Precio > 0) {
    // Line g takes the offer price only when that does not raise its own.
    if (o.Precio <= g.Datos().Precio) Precio(g, o.Precio);
    otras([&](TLineaVenta& l) { Precio(l, o.Precio); });
  } else if (o.Dto > 0) {
    Descuento(g, o.Dto);
    otras([&](TLineaVenta& l) { Descuento(l, o.Dto); });
  }
}

// The whole volume has to be known before any line is priced, so the related lines are gathered
// first and changed in a second pass.
void TAplicacion::Volumen(const TDatosOfertaVol& o) {
  std::vector<int> relacionadas;
  double volumen = 0;
  for (int i = 0; i < FTicket.GetCount(); ++i)
    if (Elegible(Linea(i)) && Relacionada(i)) {
      relacionadas.push_back(i);
      // Fractions are dropped line by line: 2.7 and 1.5 count as 2 + 1 = 3, not 4.
      volumen += std::trunc(Linea(i).Datos().Cantidad);
    }
  // Both limits are inclusive, and a maximum of 0 means no upper limit.
  if (volumen < o.VolVentaMin || (o.VolVentaMax > 0 && volumen > o.VolVentaMax)) return;
  for (int i : relacionadas) {
    TLineaVenta& l = Linea(i);
    if (o.Precio > 0) {
      // A line already cheaper than the offer price is left unmarked, so a later offer may still
      // take it.
      if (l.Datos().Precio >= o.Precio) Precio(l, o.Precio);
    } else if (o.Dto > 0) {
      Descuento(l, o.Dto);
    }
  }
}

// The first entry found decides, even when its mark is not set: subfamily, then brand, then
// article.
bool TAplicacion::EnVentaja(int i) const {
  const TArticulo& a = Linea(i).GetArticulo();
  if (const TSubFamilia* s = FOferta.BuscarSubFamilia(SubFamiliaDe(a))) return s->GetEntero1() > 0;
  if (const TMarca* m = FOferta.BuscarMarca(MarcaDe(a))) return m->GetEntero1() > 0;
  if (const TArticulo* e = FOferta.BuscarArticulo(a.Datos().Articulo)) return e->GetEntero1() > 0;
  return false;
}

// Searches in another order than EnVentaja: article, subfamily, brand. A result of 0 makes the
// free units a 100 percent discount.
double TAplicacion::PrecioEspecial(int i) const {
  const TArticulo& a = Linea(i).GetArticulo();
  if (const TArticulo* e = FOferta.BuscarArticulo(a.Datos().Articulo)) return e->Datos().IncPrecio;
  if (const TSubFamilia* s = FOferta.BuscarSubFamilia(SubFamiliaDe(a))) return s->Datos().IncOferta;
  if (const TMarca* m = FOferta.BuscarMarca(MarcaDe(a))) return m->Datos().IncOferta;
  return 0;
}

// The caller must lower the quantity of line `i` itself, as only the copy's is set here. With i =
// 2, a lista of {4, 2, 0} becomes {5, 2, 0, 3}: later positions move up and the copy goes last,
// whatever its price.
void TAplicacion::Partir(int i, double resto, std::vector<int>& lista) {
  auto copia = std::make_unique<TLineaVenta>();
  copia->Copiar(Linea(i));
  copia->SetDocumento(&FTicket);
  copia->Datos().Cantidad = resto;
  copia->CalcularImportes();
  FTicket.GetLineas()->AgregarEn(i + 1, std::move(copia));
  for (int& indice : lista)
    if (indice >= i + 1) ++indice;
  lista.push_back(i + 1);
}

// Gathers the eligible lines of the match, counts the sets they make, gives the free units to the
// cheapest lines and then marks the paid units of those sets, so that no other offer uses them
// again.
void TAplicacion::XY(const TDatosOfertaXY& o) {
  const std::int32_t x = o.Tipo2x1DtoArtChecked ? 2 : o.X;
  const std::int32_t y = o.Tipo2x1DtoArtChecked ? 1 : o.Y;
  // Without units to take no set can be made.
  if (x <= 0) return;
  double total = 0, ventaja = 0, sencillas = 0;
  std::vector<int> lista;  // by price, ascending; equal prices in gathering order
  // Stays true while each gathered line has the entry's mark and its article was not used up by an
  // X-for-Y offer before; the two-for-one variant then gives nothing.
  bool todasEnVentajaSinMarca = true;
  for (int i = 0; i < FTicket.GetCount(); ++i) {
    if (!Elegible(Linea(i))) continue;
    const TArticulo& a = Linea(i).GetArticulo();
    const bool reunida = FOferta.DatosOferta().AcumulaPorArt
                             ? Codigo(i) == Codigo(FG)
                             : (FCoincide == 'A' && FOferta.TieneArticulo(a.Datos().Articulo)) ||
                                   (FCoincide == 'M' && FOferta.TieneMarca(MarcaDe(a))) ||
                                   (FCoincide == 'S' && FOferta.TieneSubFamilia(SubFamiliaDe(a)));
    if (!reunida) continue;
    const double cantidad = Linea(i).Datos().Cantidad;
    total += cantidad;
    if (o.Tipo2x1DtoArtChecked) (EnVentaja(i) ? ventaja : sencillas) += cantidad;
    if (!(EnVentaja(i) && a.GetEntero2() != kMarcaXY)) todasEnVentajaSinMarca = false;
    auto pos = lista.begin();
    while (pos != lista.end() && Linea(*pos).Datos().Precio <= Linea(i).Datos().Precio) ++pos;
    lista.insert(pos, i);
  }
  if (total < x || (o.Tipo2x1DtoArtChecked && todasEnVentajaSinMarca)) return;
  std::int64_t juegos = 0;
  if (o.Tipo2x1DtoArtChecked) {
    // In the variant each unmarked unit pairs with one marked unit. With sencillas 3 and ventaja 2
    // there are 2 sets, as the third turn finds no marked unit left.
    for (double r = 0; r < sencillas; ++r)
      if (ventaja > 0) {
        ++juegos;
        ventaja -= 1;
      }
  } else {
    juegos = static_cast<std::int64_t>(total / x);
  }
  std::int64_t libres = (x - y) * juegos;
  // Starts as all units in the sets, free ones included. For 3x2 and 7 units there are 2 sets, so
  // libres is 2 and pagadas 6; the first loop takes off the 2 free units, leaving 4 to pay.
  std::int64_t pagadas = x * juegos;

  for (std::size_t k = 0; libres > 0 && k < lista.size(); ++k) {
    const int i = lista[k];
    if (o.Tipo2x1DtoArtChecked && !EnVentaja(i)) continue;
    TLineaVenta& l = Linea(i);
    const double especial = PrecioEspecial(i);
    const auto gratis = [&] {
      if (especial > 0) {
        // The price is saved before it is overwritten, so that QuitarOfertas can put it back.
        l.Datos().TPV.Poner(&TDatosTPVLinea::PrecioGuardado, l.Datos().Precio);
        l.Datos().Precio = especial;
      } else {
        l.Datos().Dto = 100;
        l.Datos().ImpDto = l.Datos().Precio;
      }
    };
    if (libres >= l.Datos().Cantidad) {
      gratis();
      const auto unidades = static_cast<std::int64_t>(l.Datos().Cantidad);
      libres -= unidades;
      l.CalcularImportes();
      Participa(l);
      l.GetArticulo().SetEntero2(kMarcaXY);
      pagadas -= unidades;
    } else {
      const double resto = l.Datos().Cantidad - static_cast<double>(libres);
      // Split before gratis() runs, so the copy keeps the normal price and no discount. A line of
      // 5 with 2 free units left becomes 2 free here and 3 in the copy, which the next loop can
      // still count as paid.
      Partir(i, resto, lista);
      TLineaVenta& a = Linea(i);
      gratis();
      a.Datos().Cantidad = static_cast<double>(libres);
      a.CalcularImportes();
      Participa(a);
      pagadas -= libres;
      libres = 0;
    }
  }
  // Paid units keep their price and are only marked as used. Lines given free above are skipped by
  // their mark.
  for (std::size_t k = 0; pagadas > 0 && k < lista.size(); ++k) {
    const int i = lista[k];
    TLineaVenta& l = Linea(i);
    if (l.Datos().TPV->OfertaAplicada) continue;
    if (o.Tipo2x1DtoArtChecked && EnVentaja(i)) continue;
    if (pagadas >= l.Datos().Cantidad) {
      Participa(l);
      l.GetArticulo().SetEntero2(kMarcaXY);
      pagadas -= static_cast<std::int64_t>(l.Datos().Cantidad);
    } else {
      // With 4 units left to mark and a line of 6, this line keeps 4 and the copy of 2 stays
      // unmarked, open to other offers.
      Partir(i, l.Datos().Cantidad - static_cast<double>(pagadas), lista);
      TLineaVenta& a = Linea(i);
      a.Datos().Cantidad = static_cast<double>(pagadas);
      a.CalcularImportes();
      Participa(a);
      pagadas = 0;
    }
  }
}

}  // namespace

int TTicket::QuitarOfertas() {
  int cambiadas = 0;
  for (int i = 0; i < GetCount(); ++i) {
    TLineaVenta& l = GetLinea(i);
    TDatosLineaVenta& d = l.Datos();
    // Lines without an offer keep their discount, which was not set by one. Returns how many lines
    // were changed.
    if (!d.TPV->OfertaAplicada && l.GetOferta() == nullptr) continue;
    l.SetOferta(nullptr);
    d.Dto = d.ImpDto = d.ImporteDto = 0;
    // Only an X-for-Y offer keeps the price it replaced.
    if (d.TPV->PrecioGuardado > 0) d.Precio = d.TPV->PrecioGuardado;
    l.CalcularImportes();
    d.TPV.Poner(&TDatosTPVLinea::OfertaAplicada, false);
    ++cambiadas;
  }
  return cambiadas;
}

// Does not take old offers off: lines that still carry one fail Elegible, so QuitarOfertas has to
// run first for a full recalculation.
void TTicket::AplicarOfertas(TIBQuery& query, bool) {
  // The shift's opening day at 00:00: the time of day comes from a value this
  // system does not fill.
  const TDateTime momento = std::floor(GetTurno().Datos().FechaApertura);
  // The offers of an article are loaded once, by its first eligible line, and
  // serve every line of that article in this walk.
  std::map<std::string, TListaPropia<TOferta>*> cargadas;
  // The count is read again on each turn because an offer may split lines and lengthen the list.
  for (int g = 0; g < GetCount(); ++g) {
    if (!Elegible(GetLinea(g))) continue;
    TArticulo& articulo = GetLinea(g).GetArticulo();
    auto [entrada, nueva] = cargadas.try_emplace(articulo.Datos().Articulo, nullptr);
    if (nueva) {
      articulo.CargarOfertas(query, momento);
      entrada->second = &articulo.Ofertas();
    }
    TListaPropia<TOferta>& ofertas = *entrada->second;
    // The first offer that takes the line ends the loop, since Elegible then fails; one that does
    // not fit leaves the line to the next.
    for (int k = 0; k < ofertas.GetCount() && Elegible(GetLinea(g)); ++k) {
      TOferta& oferta = ofertas.GetItem(k);
      if (!oferta.EnHorario(GetLinea(g).Datos().Hora)) continue;
      TAplicacion(*this, oferta, g).Aplicar();
    }
  }
}
