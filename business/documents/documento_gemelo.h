// The twin look-up of the saves: a document sent again after a lost reply is
// stored once. A twin is the same document, told by what its kind declares on
// its declaration (.Gemelo, registro_documento.h; core/gemelo.h): the header
// columns and every list of items (and of the rows the items hold), compared as
// stored with what the sent document would store. A look-alike (another sale of
// the same customer in the same second with the same total) is no twin. A kind
// gets the look-up by declaring its twin; a kind that includes another's
// declaration has that one's.
#pragma once

#include <cstdint>
#include <vector>

class TDocumento;
class TIBQuery;

// At most this many stored documents of the moment are compared.
inline constexpr int kGemelosComparados = 50;

// The numbers, in order, of the stored documents of `enviado`'s kind and key
// (its type, series) and moment that are `enviado` itself: those numbered
// `numero`, or (0) any. Runs in `query`'s transaction: the header rows of the
// moment in one statement (the first kGemelosComparados by number read), and,
// only where a header is the same, each declared list for all of those
// documents in one statement per list and slice. Fills what the sent
// items derive before they are written (TGemelo::TLista::preparar).
// std::logic_error for a kind that declares no twin; database errors raise.
std::vector<std::int32_t> DocumentosGemelos(TIBQuery& query, TDocumento& enviado, std::int32_t numero = 0);
