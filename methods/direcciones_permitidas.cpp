/*
 * Decides whether an address is covered by a setting. Leer brings the caller and each listed item
 * to the same 16 bytes, so Coincide compares both families with one loop. DireccionPermitida
 * answers the fixed words first, then stops at the first item that matches.
 */
#include "methods/direcciones_permitidas.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/rtl/number_text.h"
#include "platform/rtl/text_helpers.h"

namespace {

// An address as 16 bytes, IPv4 in its IPv6-mapped form.
using TBytes = std::array<std::uint8_t, 16>;

std::optional<TBytes> Leer(const std::string& texto) {
  TBytes b{};
  in_addr v4{};
  if (inet_pton(AF_INET, texto.c_str(), &v4) == 1) {
    b[10] = b[11] = 0xFF;
    std::memcpy(&b[12], &v4, 4);
    return b;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, texto.c_str(), &v6) == 1) {
    std::memcpy(b.data(), &v6, 16);
    return b;
  }
  return std::nullopt;
}

bool Coincide(const std::string& item, const TBytes& direccion) {
  const std::size_t barra = item.find('/');
  const std::string_view texto(item);
  const std::string base(Trim(texto.substr(0, barra)));
  const std::optional<TBytes> red = Leer(base);
  if (!red) return false;
  const bool v4 = base.find(':') == std::string::npos;
  int bits = 128;
  if (barra != std::string::npos) {
    std::int32_t prefijo = 0;
    const int maximo = v4 ? 32 : 128;
    if (!TryStrToInt(Trim(texto.substr(barra + 1)), prefijo) || prefijo < 0 || prefijo > maximo) return false;
    // An IPv4 prefix starts after the 96 mapped bits, so /24 compares 120 bits, the first 15
    // bytes.
    bits = v4 ? 96 + prefijo : prefijo;
  }
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    // A partly covered byte keeps its high bits: an IPv4 /20 is 116 bits, 14 whole bytes and then
    // the mask 0xF0. With 0 bits the loop does not run and the item matches.
    const std::uint8_t mascara = bits >= 8 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - bits));
    if (((*red)[i] ^ direccion[i]) & mascara) return false;
  }
  return true;
}

}  // namespace

bool DireccionPermitida(std::string_view ajuste, std::string_view direccion) {
  const std::string valor(Trim(ajuste));
  if (valor.empty() || valor == "*") return true;
  if (UpperCase(valor) == "NO") return false;
  const std::optional<TBytes> quien = Leer(std::string(direccion));
  if (!quien) return false;
  for (const std::string& item : SplitCommaText(valor))
    if (!item.empty() && Coincide(item, *quien)) return true;
  return false;
}
