// The seller record of the seller list: the keys of the seller's declaration, with
// the 27 rights of the seller's profile among them, in the clients' order; the
// password scrambled. And the query whose rows it maps.
#pragma once

#include <string_view>

class TConsulta;
class TFormatoJSON;

const TFormatoJSON& FormatoVendedorDerechos();

// The sellers with a code that have not left, each with one PERF_PERM join per
// right of its profile; with codes (the clients' comma text), those codes only.
TConsulta ConsultaVendedoresDerechos(std::string_view codigos);
