// The complete load of an article (TArticulo::ConsultarCompleto) in its two
// parts, for a loader that reads the rows of many articles at once: the row's
// statement up to its WHERE, and the load from one of its rows on.
#pragma once

#include <functional>
#include <string>

class TArticulo;
class TIBCustomStatement;
class TIBQuery;

// The article's row (as A) with its VAT types, unit and fee and the placement of
// the profile bound to :PERFIL_, up to the WHERE.
extern const char* const kSqlArticuloCompleto;
// The profile ConsultarCompleto binds to :PERFIL_ for `articulo`.
std::string PerfilArticuloCompleto(const TArticulo& articulo);

// ConsultarCompleto's load from the current row of `fila` (a row of
// kSqlArticuloCompleto's statement) on: the row, the properties (by
// `propiedades` when given, else read on `query`), the breakdowns (by
// `desgloses` when given, else read on `query`) and, with `ficheros`, the
// attached files on `query`. The article is then loaded and not new, even when
// a part raises; `query` is closed.
void CompletarArticulo(TArticulo& articulo, TIBCustomStatement& fila, TIBQuery& query, bool sinGenerar,
                       const std::function<void(TArticulo&)>& propiedades, bool ficheros,
                       const std::function<void(TArticulo&)>& desgloses = {});
// The warning of a complete load whose breakdowns failed to load.
void AvisarDesgloses(const TArticulo& articulo, const std::string& error);
