/*
 * Converts bytes to Base64 and back. Encoding takes three bytes at a time into four characters and
 * pads the last group. Decoding goes over the text twice: TLongitudBase64 checks it and works out
 * the exact size, then TEscritorBase64 writes that many bytes into a buffer already allocated. The
 * writer checks no bounds and reports no errors, so it depends on the first pass having accepted
 * the same characters. Both passes classify characters through one table.
 */
#include "platform/rtl/base64.h"

#include <array>
#include <cstdint>

#include "platform/rtl/exceptions.h"

namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The marks are negative, so a single `v < 0` separates them from the values 0 to 63.
constexpr int kBlank = -1;
constexpr int kPad = -2;
constexpr int kInvalid = -3;

constexpr std::array<int, 256> MakeDecodeTable() {
  std::array<int, 256> table{};
  // Everything starts invalid, so bytes from 128 up and unlisted control characters are refused
  // without being named.
  for (auto& v : table) v = kInvalid;
  for (int i = 0; i < 64; ++i) table[static_cast<std::uint8_t>(kAlphabet[i])] = i;
  table['='] = kPad;
  table[' '] = table['\t'] = table['\r'] = table['\n'] = kBlank;
  return table;
}

constexpr std::array<int, 256> kDecode = MakeDecodeTable();

// The cast matters where char is signed: a byte such as 0xE1 would otherwise be a negative index.
int Valor(char c) { return kDecode[static_cast<std::uint8_t>(c)]; }

std::string Decode(std::string_view text, bool blanksAllowed) {
  TLongitudBase64 cuenta(blanksAllowed);
  for (const char c : text) cuenta.Anadir(c);
  switch (cuenta.Fallo()) {
    case TLongitudBase64::TFallo::Caracter: throw EConvertError("Carácter no válido en el texto Base64");
    case TLongitudBase64::TFallo::Longitud: throw EConvertError("La longitud del texto Base64 no es múltiplo de 4");
    case TLongitudBase64::TFallo::Relleno: throw EConvertError("Relleno \"=\" no válido en el texto Base64");
    case TLongitudBase64::TFallo::Ninguno: break;
  }
  // Dereferencing is sound here: Bytes() is empty only for the failures thrown above.
  std::string out(*cuenta.Bytes(), '\0');
  TEscritorBase64 escritor(out.data());
  for (const char c : text) escritor.Anadir(c);
  escritor.Terminar();
  return out;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // "Man" packs to 0x4D616E, which splits into 19, 22, 5 and 46: "TWFu".
    const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 |
                            static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left fills two characters and two "=" ("M" is "TQ=="); two bytes fill three and one
  // "=" ("Ma" is "TWE=").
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

void TLongitudBase64::Anadir(char c) {
  const int v = Valor(c);
  if (v == kBlank && FBlancos) return;
  if (v == kInvalid || v == kBlank) {
    FCaracterMalo = true;
    return;
  }
  ++FSextetos;
  if (v == kPad) {
    ++FRelleno;
  } else if (FRelleno > 0) {
    FRellenoMalo = true;  // "=" only at the end
  }
}

// The order decides which error is reported: "A=" fails on length, while "A===" has a sound length
// and fails on its three "=".
TLongitudBase64::TFallo TLongitudBase64::Fallo() const {
  if (FCaracterMalo) return TFallo::Caracter;
  if (FSextetos % 4 != 0) return TFallo::Longitud;
  if (FRellenoMalo || FRelleno > 2) return TFallo::Relleno;
  return TFallo::Ninguno;
}

// Each "=" stands for one byte less: "TWE=" is 4 / 4 * 3 - 1 = 2 bytes. An empty text gives 0, not
// nullopt.
std::optional<std::size_t> TLongitudBase64::Bytes() const {
  if (Fallo() != TFallo::Ninguno) return std::nullopt;
  return FSextetos / 4 * 3 - static_cast<std::size_t>(FRelleno);
}

void TEscritorBase64::Anadir(char c) {
  const int v = Valor(c);
  if (v < 0) return;  // blanks; "=" is the end, Terminar writes what it leaves
  FValor = FValor << 6 | static_cast<std::uint32_t>(v);
  if (++FEnGrupo < 4) return;
  *FDestino++ = static_cast<char>(FValor >> 16);
  *FDestino++ = static_cast<char>((FValor >> 8) & 0xFF);
  *FDestino++ = static_cast<char>(FValor & 0xFF);
  FValor = 0;
  FEnGrupo = 0;
}

void TEscritorBase64::Terminar() {
  // Two or three characters before the "=": one or two bytes, the unused low
  // bits dropped.
  if (FEnGrupo < 2) return;
  // Moves a short group to where a full one would have its bits: the three characters of "TWE="
  // become 0x4D6100, whose top two bytes are "Ma".
  const std::uint32_t v = FValor << (6 * (4 - FEnGrupo));
  *FDestino++ = static_cast<char>(v >> 16);
  if (FEnGrupo == 3) *FDestino++ = static_cast<char>((v >> 8) & 0xFF);
  FEnGrupo = 0;
}
