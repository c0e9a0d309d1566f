#include "platform/rtl/base64.h"

#include <array>
#include <cstdint>

#include "platform/rtl/exceptions.h"

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kBlank = -1;
constexpr int kPad = -2;
constexpr int kInvalid = -3;

constexpr std::array<int, 256> MakeDecodeTable() {
  std::array<int, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (int i = 0; i < 64; ++i) table[static_cast<std::uint8_t>(kAlphabet[i])] = i;
  table['='] = kPad;
  table[' '] = table['\t'] = table['\r'] = table['\n'] = kBlank;
  return table;
}

constexpr std::array<int, 256> kDecode = MakeDecodeTable();

std::string Decode(std::string_view text, bool blanksAllowed) {
  // Six-bit values of the significant characters; kPad marks "=".
  std::string sextets;
  sextets.reserve(text.size());
  for (char c : text) {
    const int v = kDecode[static_cast<std::uint8_t>(c)];
    if (v == kInvalid || (v == kBlank && !blanksAllowed))
      throw EConvertError("Carácter no válido en el texto Base64");
    if (v != kBlank) sextets += static_cast<char>(v);
  }
  if (sextets.size() % 4 != 0)
    throw EConvertError("La longitud del texto Base64 no es múltiplo de 4");

  std::string out;
  out.reserve(sextets.size() / 4 * 3);
  for (std::size_t i = 0; i < sextets.size(); i += 4) {
    const bool last = i + 4 == sextets.size();
    int pads = 0;
    while (pads < 4 && sextets[i + 3 - pads] == kPad) ++pads;
    bool inner_pad = false;
    for (int k = 0; k < 4 - pads; ++k) inner_pad = inner_pad || sextets[i + k] == kPad;
    if (inner_pad || pads > 2 || (pads > 0 && !last))
      throw EConvertError("Relleno \"=\" no válido en el texto Base64");
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
      v = v << 6 | (sextets[i + k] == kPad ? 0u : static_cast<std::uint32_t>(sextets[i + k]));
    out += static_cast<char>(v >> 16);
    if (pads < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pads < 1) out += static_cast<char>(v & 0xFF);
  }
  return out;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 |
                            static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string DecodeBase64(std::string_view text) { return Decode(text, true); }

std::string DecodeBase64Strict(std::string_view text) { return Decode(text, false); }
