// The query of the seller list: the sellers' columns, one PERF_PERM join per right
// of their profile (ClavesVendedor), the sellers with a code that have not left
// and, with codes, those codes only (bound as AnadirFiltroCodigos says, prefix
// kParametroVendedor).
#pragma once

#include <cstddef>

class TIBQuery;

inline constexpr const char* kParametroVendedor = "VENDEDOR";

// Closes `q` and sets its SQL text for `codigos` filter codes (0: every seller).
void ConsultaVendedores(TIBQuery& q, std::size_t codigos);
