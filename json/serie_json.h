// The numbering series as the clients number their documents with it: the series'
// columns and, in the same record, the company options that let the client
// compute documents as the ERP does. The option keys have no column: their values
// come from the call (OpcionesSerieJSON), the same for every series.
#pragma once

#include <nlohmann/json_fwd.hpp>

class TConfigAlmacen;
class TFormatoJSON;

const TFormatoJSON& FormatoSerie();  // SERIE

// The option keys of a series record: the options `config` loaded for the session
// (decimals, rounding, prices with VAT and surcharge) and those read now (the
// CRM's default customer, the VAT types of new articles).
nlohmann::ordered_json OpcionesSerieJSON(const TConfigAlmacen& config);
