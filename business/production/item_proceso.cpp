/*
 * Declares the columns that cost items share and loads an item together with its unit of measure.
 * Consultar and page reads take the same joined SELECT from FilaPagina, and TrasLeer then splits
 * the row between item and unit. The table and key names come from the concrete class's identity,
 * so one query text serves each kind.
 */
#include "business/production/item_proceso.h"

namespace {

using I = TItemProceso;

// A member of the item's record.
template <class M>
auto Item(M TDatosItemProceso::*m) {
  // The lambda is generic so that one accessor serves both reading into an item and writing from a
  // const one.
  return [m](auto& item) -> auto& { return item.DatosItem().*m; };
}

}  // namespace

const TRegistro<TItemProceso>& TItemProceso::Columnas() {
  static const auto f = TRegistro<I>::Fragmento()
                            .Texto("DESCRIPCION", Item(&TDatosItemProceso::Descripcion)).EsDescripcion()
                            .Doble("COSTE", Item(&TDatosItemProceso::Coste))
                            // The unit reads itself (TrasLeer).
                            .Codigo("MAGNITUD_", [](auto& item) -> auto& { return item.GetMagnitud().Datos().Magnitud; })
                            .SoloEscritura()
                            .Doble("TARIFA", Item(&TDatosItemProceso::Tarifa));
  return f;
}

TItemProceso::TItemProceso(const TDeclaracion& declaracion) : TObjetoGestion(declaracion) {}

TItemProceso::~TItemProceso() = default;

void TItemProceso::Limpiar() { FMagnitud.Limpiar(); }

// Clearing first keeps a reused item from showing its previous unit when the new row's MAGNITUD_
// is NULL.
void TItemProceso::TrasLeer(TIBCustomStatement& dataset) {
  FMagnitud.Limpiar();
  const TField* magnitud = dataset.FindField("MAGNITUD_");
  if (magnitud == nullptr || magnitud->IsNull()) return;
  FMagnitud.LeerDeDataSet(dataset);
  // The row's DESCRIPCION is the item's; the joined unit table's own comes after
  // it. A row without the unit table's columns leaves the unit undescribed.
  const TField* descripcion = dataset.FindField("DESCRIPCION1");
  FMagnitud.Datos().Descripcion = descripcion == nullptr ? std::string() : descripcion->AsString();
}

// The SELECT ends after the join, with a space, because Consultar appends its WHERE to it. The
// left join keeps items without a unit.
TObjetoGestion::TFilaPagina TItemProceso::FilaPagina() const {
  const std::string& clave = Identidad().columnaClave;
  return {"SELECT * FROM " + Identidad().tabla + " T LEFT JOIN MAGNITUD M ON T.MAGNITUD_=M.MAGNITUD_ ", {"T." + clave},
          {clave}};
}

int TItemProceso::Consultar(TIBQuery& query) {
  // An oversized key answers 0 before the query is touched.
  if (ClaveFueraDeMedida()) return 0;
  const std::string& clave = Identidad().columnaClave;
  query.Close();
  query.SQL().SetText(FilaPagina().select + "WHERE T." + clave + " = :" + clave);
  Declaracion().Enlazar(*this, query);
  const int encontrados = LeerPrimeraFila(query);
  if (encontrados > 0) MarcarCargado();
  return encontrados;
}
