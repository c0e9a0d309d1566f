// The article record the clients read: an article loaded whole (its row, unit,
// VAT types, fee and brand) with the objects it holds attached. Codes and
// descriptions of the unit, subfamily and family come from the held objects (the
// full load fills only their codes, so the subfamily and family names are empty);
// the fee's four keys only when the article has a fee; the brand's always.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TArticulo;

// A new object for the caller. Only reads the article; a held object that is not
// attached gives its keys' empty values.
nlohmann::ordered_json ArticuloToJSON(const TArticulo& articulo);
