/*
 * Converts passwords to and from a text form made of letters and digits alone. Encriptar goes from
 * UTF-8 to Windows-1252, XORs each byte with a moving key, encodes to Base64 and swaps its three
 * symbols for tokens; Desencriptar walks the same steps backwards but moves its key by a different
 * rule. Both report failures to the log instead of raising. The constructor checks the tokens
 * once, and both directions rely on that check.
 */
#include "service/password_scrambler.h"

#include <cstdint>
#include <exception>
#include <stdexcept>

#include "platform/rtl/base64.h"
#include "platform/rtl/log.h"
#include "platform/rtl/win1252.h"

namespace {

// `from` must not be empty, or `pos` would never advance; inserted text is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0;;) {
    const std::size_t hit = text.find(from, pos);
    // With no further hit the length is huge and substr cuts it to the rest of the text.
    out.append(text.substr(pos, hit - pos));
    if (hit == std::string_view::npos) return out;
    out.append(to);
    pos = hit + from.size();
  }
}

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void CheckToken(const std::string& token, std::size_t length, const char* name) {
  bool ok = token.size() == length;
  for (char c : token) ok = ok && IsAsciiAlnum(c);
  if (!ok)
    throw std::invalid_argument(std::string("El ") + name + " del encriptador debe tener " +
                                std::to_string(length) + " letras o dígitos");
}

}  // namespace

void ValidarScramblerSettings(const TScramblerSettings& s) {
  // With lengths 6, 7 and 4 only a longer token can hold a shorter one, so the three searches
  // below cover every pair.
  CheckToken(s.token1, 6, "token 1");
  CheckToken(s.token2, 7, "token 2");
  CheckToken(s.token3, 4, "token 3");
  // Replacing one token must never create or consume another.
  if (s.token2.find(s.token1) != std::string::npos ||
      s.token2.find(s.token3) != std::string::npos ||
      s.token1.find(s.token3) != std::string::npos)
    throw std::invalid_argument("Los tokens del encriptador no pueden contenerse entre sí");
}

TPasswordScrambler::TPasswordScrambler(TScramblerSettings settings)
    : settings_(std::move(settings)) {
  ValidarScramblerSettings(settings_);
}

std::string TPasswordScrambler::Encriptar(std::string_view text, std::uint16_t seed) const {
  std::string result;
  try {
    std::string bytes = Utf8ToWin1252(text);
    std::uint16_t key = seed;
    for (char& b : bytes) {
      const auto plain = static_cast<std::uint8_t>(b);
      b = static_cast<char>(plain ^ (key >> 8));
      // With seed 0x01F0, 'A' (0x41) is sent as 0x40 and the key becomes 0x0231, so the next byte
      // meets 0x02; sums wrap at 16 bits.
      key = static_cast<std::uint16_t>(key + plain);
    }
    result = EncodeBase64(bytes);
    result = ReplaceAll(result, "+", settings_.token1);
    result = ReplaceAll(result, "/", settings_.token2);
    result = ReplaceAll(result, "=", settings_.token3);
  } catch (const std::exception& e) {
    EscribirLog(TNivelLog::Error, "Sistema", "-", std::string("Error encriptando: ") + e.what());
  }
  return result;
}

std::string TPasswordScrambler::Desencriptar(std::string_view scrambled,
                                             std::uint16_t seed) const {
  std::string result;
  if (scrambled.empty()) return result;
  try {
    std::string base64 = ReplaceAll(scrambled, settings_.token1, "+");
    base64 = ReplaceAll(base64, settings_.token2, "/");
    base64 = ReplaceAll(base64, settings_.token3, "=");
    // Strict: the clients never send a blank or a line break, so one is a sign of
    // a text that is not theirs, not of wrapping.
    std::string bytes = DecodeBase64Strict(base64);
    std::uint16_t key = seed;
    for (char& b : bytes) {
      // Kept before `b` is overwritten, because the key advances by the byte as received.
      const auto sent = static_cast<std::uint8_t>(b);
      b = static_cast<char>(sent ^ (key >> 8));
      key = static_cast<std::uint16_t>(key + sent);
    }
    result = Win1252ToUtf8(bytes);
  } catch (const std::exception& e) {
    EscribirLog(TNivelLog::Error, "Sistema", "-", std::string("Error desencriptando: ") + e.what());
  }
  return result;
}
