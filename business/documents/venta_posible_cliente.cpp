/*
 * Ties a sales document to the prospect it owns: Columnas moves the code between the row and that
 * object, and CargarPosibleCliente loads the rest by it, so the row must be read first.
 */
#include "business/documents/venta_posible_cliente.h"

#include "business/parties/posible_cliente.h"

const TRegistroDocumento<TVentaPosibleCliente>& TVentaPosibleCliente::Columnas() {
  using V = TVentaPosibleCliente;
  static const auto f = TRegistroDocumento<V>::Fragmento().Propia(
      "POSIBLECLIENTE_", TTipoColumna::Entero,
      [](V& v, const TValorCampo& valor) {
        v.FPosibleCliente->Datos().PosibleCliente = static_cast<std::int32_t>(EnteroDeValor(valor));
      },
      [](const V& v) -> TValorCampo { return std::int64_t{v.FPosibleCliente->Datos().PosibleCliente}; });
  return f;
}

// Built with the document, so the column's reader and writer can use it without a null check.
TVentaPosibleCliente::TVentaPosibleCliente() : FPosibleCliente(std::make_unique<TPosibleCliente>()) {}

TVentaPosibleCliente::~TVentaPosibleCliente() = default;

void TVentaPosibleCliente::CargarPosibleCliente(TIBQuery& query) {
  if (FPosibleCliente->Datos().PosibleCliente > 0) FPosibleCliente->Consultar(query);
}
