// A key that tells whether two rows give a shared object the same values: each
// field's value appended so that no two different runs of values make one key.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/ib_field.h"

// Appends `campo`'s value to `clave`: a double's every bit, else its text with
// its length, each told apart from NULL.
inline void AgregarValorClave(const TField& campo, std::string& clave) {
  if (campo.IsNull()) {
    clave += '\x1e';
    return;
  }
  const unsigned tipo = campo.SQLType() & ~1U;
  if (tipo == 480 || tipo == 482) {  // SQL_DOUBLE, SQL_FLOAT
    const double valor = campo.AsDouble();
    clave += 'd';
    clave.append(reinterpret_cast<const char*>(&valor), sizeof valor);
    return;
  }
  const std::string texto = campo.AsString();
  const auto largo = static_cast<std::uint32_t>(texto.size());
  clave += 't';
  clave.append(reinterpret_cast<const char*>(&largo), sizeof largo);
  clave += texto;
}
