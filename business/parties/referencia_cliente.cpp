#include "business/parties/referencia_cliente.h"

#include "business/parties/cliente.h"

TReferenciaCliente::TReferenciaCliente() = default;

TReferenciaCliente::~TReferenciaCliente() = default;

std::int32_t& TReferenciaCliente::Numero() { return FCliente ? FCliente->Datos().Cliente : FNumero; }

const std::int32_t& TReferenciaCliente::Numero() const { return FCliente ? FCliente->Datos().Cliente : FNumero; }

TCliente& TReferenciaCliente::Get() const {
  if (!FCliente) {
    FCliente = std::make_unique<TCliente>();
    FCliente->Datos().Cliente = FNumero;
  }
  return *FCliente;
}

void TReferenciaCliente::Limpiar() {
  FNumero = 0;
  if (FCliente) FCliente->Limpiar();
}

void TReferenciaCliente::Copiar(const TReferenciaCliente& origen) {
  if (origen.FCliente)
    Get().Copiar(*origen.FCliente);
  else
    Numero() = origen.Numero();
}
