// A customer's discount table: the TARIFASVENTA rows under the number of the
// customer's tariff (fila_tarifa_venta.h), which the document routine that turns a
// saved document's prices into the customer's tariff reads, updates and inserts.
//
// TTablaDescuentos: one row on its own, addressed by its tariff and line number
// (NUMLIN_ -1 when built). `GetCargado` tells whether Consultar found a row, and
// copies with the row. Writes need the caller's active transaction. Database
// errors raise.
//
// TConjuntoTablasDescuento: every row of one tariff, in NUMLIN_ order, each with
// its article read from the joined ARTICULO row and its stored breakdown selected,
// so that a document line's article code and breakdown find the row to update.
#pragma once

#include <cstdint>

#include "business/core/lista_propia.h"
#include "business/pricing/fila_tarifa_venta.h"

class TTablaDescuentos : public TFilaTarifaVenta {
 public:
  // The largest tariff number.
  static constexpr std::int32_t kUltimaTarifa = 9999;

  TTablaDescuentos();

  // Reads the first row (lowest NUMLIN_) of the tariff, with its VAT type, its
  // breakdown selected in the article's set as the set stands; returns the rows
  // of the tariff (0 leaves the entry).
  int Consultar(TIBQuery& query) override;
  // The first tariff number from 1 that neither a tariff header nor a tariff line
  // uses; raises when none is left up to kUltimaTarifa.
  TVariant NuevaTarifa(TIBQuery& query) const;
  // The rows of the entry's tariff.
  int ContarLineas(TIBQuery& query) const;
  // The row, the objects and the loaded mark.
  TTablaDescuentos& Copiar(const TTablaDescuentos& origen);

 private:
  friend class TConjuntoTablasDescuento;
};

class TConjuntoTablasDescuento {
 public:
  // Replaces the entries with the rows of the model's tariff; a tariff without
  // rows leaves the list as it was. Returns the rows read.
  int Cargar(TIBQuery& query, const TTablaDescuentos& modelo);

  TListaPropia<TTablaDescuentos>& Entradas() { return FEntradas; }
  const TListaPropia<TTablaDescuentos>& Entradas() const { return FEntradas; }
  int GetCount() const { return FEntradas.GetCount(); }
  TTablaDescuentos& GetItem(int index) const { return FEntradas.GetItem(index); }
  void Limpiar() { FEntradas.Limpiar(); }

 private:
  TListaPropia<TTablaDescuentos> FEntradas;
};
