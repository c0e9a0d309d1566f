// TLocalizador: the table or place a sale serves (LOCALIZADOR).
#pragma once

#include <string>

class TLocalizador {
 public:
  virtual ~TLocalizador() = default;

  const std::string& GetLocalizador() const { return FLocalizador; }
  void SetLocalizador(std::string value) { FLocalizador = std::move(value); }

 private:
  std::string FLocalizador;
};
