#include "tests/service/cifrado_cliente.h"

#include <cstdint>

#include "platform/rtl/base64.h"
#include "platform/rtl/win1252.h"

namespace {

std::string Reemplazar(std::string texto, const std::string& de, const std::string& a) {
  for (std::size_t p = texto.find(de); p != std::string::npos; p = texto.find(de, p + a.size()))
    texto.replace(p, de.size(), a);
  return texto;
}

}  // namespace

std::string CifrarComoCliente(std::string_view password, const TScramblerSettings& ajustes) {
  std::string bytes = Utf8ToWin1252(password);
  std::uint16_t clave = ajustes.seed;
  for (char& b : bytes) {
    b = static_cast<char>(static_cast<std::uint8_t>(b) ^ (clave >> 8));
    clave = static_cast<std::uint16_t>(clave + static_cast<std::uint8_t>(b));
  }
  std::string texto = EncodeBase64(bytes);
  texto = Reemplazar(texto, "+", ajustes.token1);
  texto = Reemplazar(texto, "/", ajustes.token2);
  return Reemplazar(texto, "=", ajustes.token3);
}
