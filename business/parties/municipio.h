// TMunicipio: a municipality as its holder stores it (code and name in the
// holder's MUNICIPIO_ and MUNICIPIO columns); it has no table of its own.
#pragma once

#include <cstdint>
#include <string>

class TMunicipio {
 public:
  // Code 0 and empty name.
  void Limpiar();

  std::int32_t GetMunicipio() const { return FMunicipio; }
  void SetMunicipio(std::int32_t value) { FMunicipio = value; }
  const std::string& GetNombre() const { return FNombre; }
  void SetNombre(std::string value) { FNombre = std::move(value); }

  TMunicipio& Copiar(const TMunicipio& origen);

 private:
  std::int32_t FMunicipio = 0;
  std::string FNombre;
};
