/*
 * Merges the ticket lines of an offer's target into a paying line and, when units are earned, a
 * free one. Aplicar chooses the subfamily or the article form; both add up quantities by article,
 * build the new lines through AgregarPar and leave the ticket's list untouched until Reemplazar
 * swaps it. UnidadesGratis does the arithmetic for both. The rest maps the offer's columns and
 * tells whether a code is in its scope.
 */
#include "business/pricing/oferta_xy.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/marca.h"
#include "business/catalogue/subfamilia.h"
#include "business/lines/linea_venta.h"
#include "business/pos/ticket.h"

namespace {

using TLineas = TDocumentoVenta::TLineas;

const std::string& CodigoArticulo(const TLineaVenta& linea) { return linea.GetArticulo().Datos().Articulo; }

std::string CodigoSubFamilia(const TLineaVenta& linea) {
  const TSubFamilia* s = linea.GetArticulo().GetSubFamilia();
  return s != nullptr ? s->Datos().SubFamilia : std::string();
}

// The null test comes first, so a code outside the scope gives false without its mark being read.
// GetEntero1 above 0 means the entry's mark is set.
template <class T>
bool Aplica(const T* entrada, bool soloConDescuento) {
  return entrada != nullptr && (!soloConDescuento || entrada->GetEntero1() > 0);
}

// The kept lines (by position) in their order, then the new lines; the lines left
// out are freed with the old list.
void Reemplazar(TLineas& lineas, const std::vector<int>& guardadas, std::vector<std::unique_ptr<TLineaVenta>>& nuevas) {
  // Old lines are parked under their original positions, because `guardadas` refers to the list as
  // it was. With lines A, B, C and guardadas {0, 2}, A and C go back and B is freed with
  // `antiguas`.
  std::vector<std::unique_ptr<TLineaVenta>> antiguas(static_cast<std::size_t>(lineas.GetCount()));
  // From last to first, so that taking a line out does not shift the positions still to be
  // visited.
  for (int i = lineas.GetCount() - 1; i >= 0; --i) antiguas[static_cast<std::size_t>(i)] = lineas.Extraer(i);
  for (int i : guardadas) lineas.Agregar(std::move(antiguas[static_cast<std::size_t>(i)]));
  for (auto& linea : nuevas) lineas.Agregar(std::move(linea));
}

// The paying line (a copy of `modelo` with the units to pay) and, when the total
// earns free units, the free line after it.
void AgregarPar(TTicket& ticket, const TLineaVenta& modelo, double total, const TOfertaXY& oferta,
                std::vector<std::unique_ptr<TLineaVenta>>& nuevas) {
  const double gratis = oferta.UnidadesGratis(total);
  auto pago = std::make_unique<TLineaVenta>();
  pago->Copiar(modelo);
  pago->SetDocumento(&ticket);
  pago->Datos().Cantidad = total - gratis;
  std::unique_ptr<TLineaVenta> libre;
  if (gratis > 0) {
    libre = std::make_unique<TLineaVenta>();
    libre->Copiar(*pago);
    libre->SetDocumento(&ticket);
    libre->Datos().Cantidad = gratis;
    libre->Datos().Concepto = pago->Datos().Concepto + " " + std::to_string(oferta.Datos().X) + "x" +
                              std::to_string(oferta.Datos().Y);
    libre->Datos().Precio = 0;
  }
  nuevas.push_back(std::move(pago));
  if (libre) nuevas.push_back(std::move(libre));
}

}  // namespace

const TRegistro<TOfertaXY>& TOfertaXY::Declaracion() {
  using D = TDatosOfertaXY;
  static const auto d = [] {
    auto r = DeclararTipo({.nombre = "Oferta X por Y", .codigoEntidad = "OFEXY"}, "OFERTA_XY");
    r.Entero("X", &D::X).Opcional()
        .Entero("Y", &D::Y).Opcional()
        .Propia("TIPO2X1DTOARTCHECKED", TTipoColumna::Entero,
                [](TOfertaXY& o, const TValorCampo& v) { o.Datos().Tipo2x1DtoArtChecked = EnteroDeValor(v) != 0; },
                [](const TOfertaXY& o) { return TValorCampo(std::int64_t{o.Datos().Tipo2x1DtoArtChecked ? 1 : 0}); })
        .Opcional();
    return r;
  }();
  return d;
}

void TOfertaXY::TrasLeer(TIBCustomStatement& dataset) {
  TOferta::TrasLeer(dataset);
  // Runs after the base has read the row, so these values replace whatever the X and Y columns
  // held.
  if (Datos().Tipo2x1DtoArtChecked) {
    Datos().X = 2;
    Datos().Y = 1;
  }
}

bool TOfertaXY::AplicaArticulo(const std::string& codigo, bool soloConDescuento) const {
  return Aplica(BuscarArticulo(codigo), soloConDescuento);
}

bool TOfertaXY::AplicaSubFamilia(const std::string& codigo, bool soloConDescuento) const {
  return Aplica(BuscarSubFamilia(codigo), soloConDescuento);
}

bool TOfertaXY::AplicaMarca(const std::string& codigo, bool soloConDescuento) const {
  return Aplica(BuscarMarca(codigo), soloConDescuento);
}

// X above 0 also keeps the division in UnidadesGratis valid.
bool TOfertaXY::DaUnidades() const { return Datos().X > 0 && Datos().Y < Datos().X; }

double TOfertaXY::UnidadesGratis(double total) const {
  if (!DaUnidades()) return 0;
  // Whole sets only. With X 3, Y 2 and total 7.5, the quotient 2.5 is cut to 2 sets, each giving 3
  // - 2 = 1, so 2 units are free.
  const auto veces = static_cast<std::int64_t>(std::trunc(total / Datos().X));
  const auto gratis = static_cast<double>(veces * (Datos().X - Datos().Y));
  // A total of -6 would give -2 and is raised to 0. With a negative Y a set could give more than
  // it holds (X 3, Y -1: 4 out of 3), so the total is the cap.
  return std::max(0.0, std::min(gratis, total));
}

void TOfertaXY::AplicarOfertaXY(TTicket& ticket) const {
  TLineas& lineas = *ticket.GetLineas();
  const std::string& articulo = GetArticuloAplicar()->Datos().Articulo;
  std::vector<int> guardadas;
  // Points into the ticket's own list; it stays usable as the model because no line is extracted
  // before AgregarPar has copied it.
  const TLineaVenta* ultima = nullptr;
  double total = 0;
  for (int i = 0; i < lineas.GetCount(); ++i) {
    if (CodigoArticulo(lineas.GetItem(i)) == articulo) {
      total += lineas.GetItem(i).Datos().Cantidad;
      ultima = &lineas.GetItem(i);
    } else {
      guardadas.push_back(i);
    }
  }
  if (ultima == nullptr) return;
  std::vector<std::unique_ptr<TLineaVenta>> nuevas;
  AgregarPar(ticket, *ultima, total, *this, nuevas);
  Reemplazar(lineas, guardadas, nuevas);
}

void TOfertaXY::AplicarOfertaXYSubFamilia(TTicket& ticket) const {
  TLineas& lineas = *ticket.GetLineas();
  const std::string& subfamilia = GetSubFamiliaAplicar()->Datos().SubFamilia;
  std::vector<int> guardadas, coincidentes;
  for (int i = 0; i < lineas.GetCount(); ++i)
    (CodigoSubFamilia(lineas.GetItem(i)) == subfamilia ? coincidentes : guardadas).push_back(i);

  // Each article of the subfamily on its own, in the order of its first line.
  std::vector<std::unique_ptr<TLineaVenta>> nuevas;
  // Parallel to `coincidentes`: true for a line whose units were already added to an earlier line
  // of the same article.
  std::vector<bool> sumada(coincidentes.size(), false);
  for (std::size_t k = 0; k < coincidentes.size(); ++k) {
    if (sumada[k]) continue;
    const TLineaVenta& primera = lineas.GetItem(coincidentes[k]);
    double total = primera.Datos().Cantidad;
    // For articles A, B, A with 2, 1 and 4 units, the first pass adds 4 and marks the third line,
    // so A yields one pair for 6 units and B another for 1.
    for (std::size_t j = k + 1; j < coincidentes.size(); ++j) {
      if (sumada[j] || CodigoArticulo(lineas.GetItem(coincidentes[j])) != CodigoArticulo(primera)) continue;
      total += lineas.GetItem(coincidentes[j]).Datos().Cantidad;
      sumada[j] = true;
    }
    AgregarPar(ticket, primera, total, *this, nuevas);
  }
  Reemplazar(lineas, guardadas, nuevas);
}

void TOfertaXY::Aplicar(TTicket& ticket) {
  try {
    if (!DaUnidades() || ticket.GetLineas() == nullptr) return;
    // A target subfamily takes precedence over a target article; with neither, the ticket is
    // unchanged.
    if (GetSubFamiliaAplicar() != nullptr)
      AplicarOfertaXYSubFamilia(ticket);
    else if (GetArticuloAplicar() != nullptr)
      AplicarOfertaXY(ticket);
  } catch (const std::exception&) {
    // An offer never stops the sale: the ticket's lines stay as they were.
  }
}
