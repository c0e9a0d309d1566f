// TPasswordScrambler: the scrambled form in which user passwords travel between
// the mobile clients and the service. A running-key XOR over the Windows-1252
// bytes, then Base64 with "+", "/" and "=" replaced by three tokens. The seed and
// tokens are shared with the mobile clients, so an installation sets them to its
// clients' values; they are secrets and never logged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TScramblerSettings {
  std::uint16_t seed = 0xB72D;
  std::string token1 = "Qx7pLm";   // 6 ASCII letters or digits, stands for "+"
  std::string token2 = "Zr4kW9d";  // 7, stands for "/"
  std::string token3 = "Jt8v";     // 4, stands for "="
};

// Raises std::invalid_argument when a token has the wrong length, holds a
// character other than an ASCII letter or digit, or contains another token.
void ValidarScramblerSettings(const TScramblerSettings& settings);

// Keeps no state between calls: any number of threads may use one object.
class TPasswordScrambler {
 public:
  // Validates `settings` (see ValidarScramblerSettings).
  explicit TPasswordScrambler(TScramblerSettings settings = {});

  const TScramblerSettings& Settings() const { return settings_; }

  // Scrambles a UTF-8 text (characters outside Windows-1252 become "?"): each
  // byte XOR the key's high byte, the key (from `seed`) then advanced by the
  // plain byte. Never raises; a failure is logged as "Error encriptando: ...".
  std::string Encriptar(std::string_view text, std::uint16_t seed) const;

  // Unscrambles into UTF-8: each byte XOR the key's high byte, the key then
  // advanced by the scrambled byte. This undoes the mobile clients' scrambling,
  // and is deliberately not the inverse of Encriptar beyond the first byte.
  // Never raises; a malformed text (after the token replacement, a character
  // outside the Base64 alphabet — a blank or line break included — or a bad
  // length or padding) is logged as "Error desencriptando: ..." and gives an
  // empty text.
  std::string Desencriptar(std::string_view scrambled, std::uint16_t seed) const;

 private:
  TScramblerSettings settings_;
};
