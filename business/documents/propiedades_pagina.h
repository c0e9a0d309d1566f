// The properties of a page of articles in a few statements instead of one per
// article (TArticulosPagina, TLecturasGuardado).
#pragma once

#include <string>
#include <vector>

class TConjuntoPropiedades;
class TIBQuery;

// `propiedades[i]` gets the properties of article `codigos[i]` as
// TArticulo::CargarPropiedades gives them; one statement per slice of codes.
void LeerPropiedadesPagina(TIBQuery& query, const std::vector<std::string>& codigos,
                           const std::vector<TConjuntoPropiedades*>& propiedades);
