#include "panel/enlaces.h"

#include <algorithm>
#include <cctype>

bool EsEnlaceWeb(const std::string& direccion) {
  std::string inicio = direccion.substr(0, 8);
  std::transform(inicio.begin(), inicio.end(), inicio.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool web = inicio.rfind("http://", 0) == 0 || inicio.rfind("https://", 0) == 0;
  return web && std::none_of(direccion.begin(), direccion.end(),
                             [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}
