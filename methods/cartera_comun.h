// What the receivables reads share with the collection save.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

class TLlamada;
class TListaJSON;

// The movements of instalment `vencimiento` as the clients keep them, appended
// to `lista` from the session's query, with the read's own log line.
void MovimientosVencimientoJSON(TLlamada& c, TListaJSON& lista, std::int32_t vencimiento);

// The reference of a document or invoice as the clients show it: the series to
// two digits, "/" and the number to seven ("01/0000123").
std::string ReferenciaFactura(std::int32_t serie, std::int32_t numero);

// The four-line report of a collection or advance that may be a duplicate and was
// not saved: each line logged at level 1, the first queued for the notice mail
// after the time and " - ", the others after ten blanks, and `error` the four
// joined by line feeds.
void InformarDuplicado(TLlamada& c, const std::string& primera, const std::string& existe,
                       const std::string& correccion);

// The advance path of the collection save: the advance of `json` added to its
// order, delivery note or repair order, answered in `lista` after the commit.
void GuardarAnticipoDocumento(TLlamada& c, TListaJSON& lista, const nlohmann::ordered_json& json);
