// Reading a party (customer, prospect, supplier) from a row of any width: a
// value that does not convert, a required column the row lacks or a related
// object that fails marks the party as read only in part — its reading error is
// kept, and nothing writes such a record back — instead of escaping the read.
#pragma once

#include <string>

#include "business/core/objeto_gestion.h"

// The base's reading of `objeto`, any error caught and kept as its reading error
// (prefixed with `nombre`). With `conservarEstado` a read that failed leaves the
// three flags as they were.
void LeerConMarca(TObjetoGestion& objeto, TIBCustomStatement& dataset, const std::string& nombre, bool conservarEstado);

// `relacionado` reads the same row; its reading error becomes `titular`'s too.
void LeerRelacionado(TObjetoGestion& titular, TObjetoGestion& relacionado, TIBCustomStatement& dataset);
