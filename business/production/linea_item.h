// TLineaItem<TItem>: a cost line of a cost item (linea_coste.h), owned, whose key
// the row holds: TLineaMaquinaria (a machine, tables PARTE_PROCESO_MA,
// FORMULA_PROCESO_MA, ORDEN_TRABAJO_MAQ) and TLineaOtros (another item, tables
// PARTE_PROCESO_OT, FORMULA_PROCESO_OT, ORDEN_TRABAJO_OT).
#pragma once

#include <memory>

#include "business/production/linea_coste.h"

template <class TItem>
class TLineaItem : public TLineaCoste {
 public:
  ~TLineaItem() override = default;

  TItem& GetItem() { return *FItem; }
  const TItem& GetItem() const { return *FItem; }

 protected:
  TLineaItem() : TLineaCoste(std::make_unique<TDatosLineaCoste>()), FItem(std::make_unique<TItem>()) {}

  // The item from the row (joined with its unit).
  void LeerMaestro(TIBCustomStatement& fila, TIBQuery&, TPaginaObjetos*) override { FItem->LeerDeDataSet(fila); }

 private:
  std::unique_ptr<TItem> FItem;
};
