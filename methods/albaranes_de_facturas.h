// The delivery notes behind sales invoices, as the collection reads ask for them
// by the invoices' references; and the slicing of a long set of two-column keys
// into statements of bound parameters that every such read shares.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "business/core/consulta.h"
#include "methods/entradas.h"

class TLlamada;

using TReferenciaFactura = std::pair<std::int32_t, std::int32_t>;  // series, number

// The distinct (series, number) pairs of a comma text of invoice references. An
// item is read by position (characters 2 to 5 the series, 7 to 13 the number, as
// far as the item reaches), or else as "series/number" ("01/0000123"). An item
// that is neither raises the positional reading's EConvertError.
std::vector<TReferenciaFactura> ClavesDeFacturas(std::string_view facturas);

// `claves` in slices of at most TConsulta::kClavesPorLista keys, in order.
std::vector<std::vector<TReferenciaFactura>> TramosDeClaves(const std::set<TReferenciaFactura>& claves);

// `cabeza`, then "<conector> ((A = :P AND B = :P) OR …)" on the two `columnas`.
TConsulta ConsultaPorClaves(std::string_view cabeza, std::string_view conector,
                            const std::vector<std::string>& columnas, const std::vector<TReferenciaFactura>& claves);

// Per invoiced row of SALIDAALMACEN whose invoice is one of `claves` (every
// invoiced row when none), in the database's order, the delivery note's object,
// or {} for a row that is no delivery note or does not load.
void AlbaranesDeFacturas(TLlamada& c, TListaJSON& lista, const std::vector<TReferenciaFactura>& claves);
