// TMunicipio: a municipality as its holder stores it (code and name in the
// holder's MUNICIPIO_ and MUNICIPIO columns); it has no table of its own. New:
// code 0 and an empty name.
#pragma once

#include <cstdint>
#include <string>

struct TMunicipio {
  std::int32_t Municipio = 0;
  std::string Nombre;
};
