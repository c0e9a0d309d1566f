/*
 * Keeps the changes asked of a customer that has not been built and applies them when it is. Get
 * is where they run; the other methods call it first while any wait.
 */
#include "business/parties/referencia_cliente.h"

#include <utility>

#include "business/parties/cliente.h"

std::int32_t& referencia_detail::NumeroCliente(TCliente& cliente) { return cliente.Datos().Cliente; }

TReferenciaCliente::TReferenciaCliente() = default;

TReferenciaCliente::~TReferenciaCliente() = default;

std::int32_t& TReferenciaCliente::GetCodigo() {
  if (!FAjustes.empty()) Get();
  return TReferencia::GetCodigo();
}

TCliente& TReferenciaCliente::Get() const {
  TCliente& cliente = TReferencia::Get();
  if (!FAjustes.empty()) {
    // The list is emptied before the first one runs: an adjustment that asks for the number or the
    // object re-enters Get, which would otherwise start them again.
    const std::vector<std::function<void(TCliente&)>> ajustes = std::exchange(FAjustes, {});
    for (const auto& ajuste : ajustes) ajuste(cliente);
  }
  return cliente;
}

void TReferenciaCliente::Ajustar(std::function<void(TCliente&)> ajuste) {
  if (Construido())
    ajuste(Get());
  else
    FAjustes.push_back(std::move(ajuste));
}

void TReferenciaCliente::Limpiar() {
  if (!FAjustes.empty()) Get();
  TReferencia::Limpiar();
}

void TReferenciaCliente::Copiar(const TReferenciaCliente& origen) {
  if (&origen == this) return;
  if (!FAjustes.empty()) Get();
  if (!origen.FAjustes.empty()) origen.Get();
  TReferencia::Copiar(origen);
}
