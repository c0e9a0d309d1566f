#include "business/parties/referencia_cliente.h"

#include "business/parties/cliente.h"

std::int32_t& referencia_detail::NumeroCliente(TCliente& cliente) { return cliente.Datos().Cliente; }

TReferenciaCliente::TReferenciaCliente() = default;

TReferenciaCliente::~TReferenciaCliente() = default;

TCliente& TReferenciaCliente::Get() const { return TReferencia::Get(); }

void TReferenciaCliente::Limpiar() { TReferencia::Limpiar(); }

void TReferenciaCliente::Copiar(const TReferenciaCliente& origen) { TReferencia::Copiar(origen); }
