// TLineaItem<TItem>: a cost line of a cost item (linea_coste.h) whose key the row
// holds: TLineaMaquinaria (a machine, tables PARTE_PROCESO_MA,
// FORMULA_PROCESO_MA, ORDEN_TRABAJO_MAQ) and TLineaOtros (another item, tables
// PARTE_PROCESO_OT, FORMULA_PROCESO_OT, ORDEN_TRABAJO_OT). Read with a memo, the
// lines of one item share it (maestro_compartido.h).
#pragma once

#include <memory>

#include "business/core/pagina_objetos.h"
#include "business/production/linea_coste.h"
#include "business/core/maestro_compartido.h"

template <class TItem>
class TLineaItem : public TLineaCoste {
 public:
  ~TLineaItem() override = default;

  // The item to change (the line's own: a shared one is copied first).
  TItem& GetItem() { return FItem.Cambiar(); }
  const TItem& GetItem() const { return FItem.Leer(); }

 protected:
  TLineaItem() : TLineaCoste(std::make_unique<TDatosLineaCoste>()) {}

  // The item from the row (joined with its unit); with `objetos`, read once for
  // the lines of that item, which share it.
  void LeerMaestro(TIBCustomStatement& fila, TIBQuery&, TPaginaObjetos* objetos) override {
    const auto leer = [&](TItem& item) { item.LeerDeDataSet(fila); };
    if (objetos == nullptr)
      leer(FItem.Cambiar());
    else
      FItem.Compartir(objetos->template Comun<TItem>(
          fila.FieldByName(TItem::Declaracion().Identidad().columnaClave).AsString(), leer));
  }

 private:
  TMaestroCompartido<TItem> FItem;
};
