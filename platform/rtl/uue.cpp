/*
 * Converts bytes to UUE lines and back, three bytes to four characters at a time through a 24-bit
 * value. Encoding cuts the input into lines of kLineBytes; decoding splits the text at LF and
 * hands each line that is not empty to DecodeLine, which appends to one shared output.
 */
#include "platform/rtl/uue.h"

#include <cstdint>

#include "platform/rtl/exceptions.h"

namespace {

constexpr std::size_t kLineBytes = 45;

char EncodeSextet(std::uint32_t v, char fill) {
  return v == 0 ? fill : static_cast<char>(32 + v);
}

int DecodeChar(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  if (b < 32 || b > 96) throw EConvertError("Carácter no válido en el texto UUE");
  // The mask folds the grave accent onto zero: 96 - 32 = 64, and 64 & 63 = 0.
  return (b - 32) & 63;
}

void DecodeLine(std::string_view line, std::string& out) {
  // The length may be up to 63, so lines longer than the encoder's 45 bytes are read too.
  const std::size_t n = static_cast<std::size_t>(DecodeChar(line[0]));
  const std::string_view data = line.substr(1);
  // Checks every character before any byte of the line is appended, including those in the last
  // group that carry only fill.
  for (char c : data) DecodeChar(c);
  // Missing trailing characters are blank fill trimmed away: they read as 0.
  if (data.size() > (n + 2) / 3 * 4)
    throw EConvertError("La longitud de una línea UUE no corresponde a sus caracteres");
  for (std::size_t i = 0, produced = 0; produced < n; i += 4) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
      v = v << 6 | (i + k < data.size() ? static_cast<std::uint32_t>(DecodeChar(data[i + k])) : 0u);
    // Stopping at `n` drops the zero bytes that filled the last group: with n = 4 the second group
    // yields one byte.
    for (int shift = 16; shift >= 0 && produced < n; shift -= 8, ++produced)
      out += static_cast<char>((v >> shift) & 0xFF);
  }
}

}  // namespace

std::string EncodeUUE(std::string_view bytes, char fill) {
  std::string out;
  for (std::size_t start = 0; start < bytes.size(); start += kLineBytes) {
    const std::string_view line = bytes.substr(start, kLineBytes);
    if (start > 0) out += "\r\n";
    out += static_cast<char>(32 + line.size());
    for (std::size_t i = 0; i < line.size(); i += 3) {
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < 3; ++k)
        v = v << 8 | (i + k < line.size() ? static_cast<std::uint8_t>(line[i + k]) : 0u);
      // "Cat" is 43 61 74, which splits into 16, 54, 5 and 52 and gives "0V%T" after the length
      // character "#".
      for (int shift = 18; shift >= 0; shift -= 6) out += EncodeSextet((v >> shift) & 63, fill);
    }
  }
  return out;
}

std::string DecodeUUE(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) DecodeLine(line, out);
  }
  return out;
}
