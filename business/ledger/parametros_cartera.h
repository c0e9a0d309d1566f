// Reading and binding conventions the ledger's hand-written statements share.
#pragma once

#include <cstdint>

#include "platform/db/ibx.h"

class TCliente;
class TProveedor;

// The first character of a text column; NUL when it is NULL or empty.
char PrimeraLetra(const TField& campo);
// An integer that is NULL when not above 0.
void EnteroONulo(TParam& parametro, std::int32_t valor);
// A one-letter text that is NULL for NUL.
void LetraONulo(TParam& parametro, char letra);
// The party of a VIEW_VENCIMIENTOS row: TERCERO_, NOMTERCERO and CTACONTABLE.
void LeerTerceroVista(TCliente& cliente, TIBCustomStatement& fila);
void LeerTerceroVista(TProveedor& proveedor, TIBCustomStatement& fila);
