// Base64 (MIME, standard alphabet "A-Z a-z 0-9 + /", "=" padding). Bytes are
// carried in std::string and may hold any value, NUL included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One line, no breaks; the length is always a multiple of 4.
std::string EncodeBase64(std::string_view bytes);

// Ignores CR, LF, tab and blank anywhere in `text` (wrapped MIME lines). Raises
// EConvertError for any other character outside the alphabet, a length (without
// those blanks) that is not a multiple of 4, or "=" anywhere but the last one or
// two places. Unused low bits of the last group are not checked.
std::string DecodeBase64(std::string_view text);

// As DecodeBase64, but a blank, tab or line break is outside the alphabet too: for
// one-word texts such as a scrambled password, where whitespace means the text was
// not made by the expected encoder.
std::string DecodeBase64Strict(std::string_view text);

// DecodeBase64 over a text that a caller yields a character at a time (a JSON
// string as it is unescaped), without a copy of it: the bytes are known before
// they are written, so they go straight where they are kept.
//
//   TLongitudBase64 cuenta;            // first pass: every character to Anadir
//   ... cuenta.Anadir(c) ...
//   if (const std::optional<std::size_t> n = cuenta.Bytes()) {
//     TEscritorBase64 escritor(destino);  // second pass: n bytes at destino
//     ... escritor.Anadir(c) ...
//   }
class TLongitudBase64 {
 public:
  enum class TFallo { Ninguno, Caracter, Longitud, Relleno };
  explicit TLongitudBase64(bool blancos = true) : FBlancos(blancos) {}
  void Anadir(char c);
  // What DecodeBase64 (DecodeBase64Strict without blanks) would raise; Ninguno
  // when the text is sound.
  TFallo Fallo() const;
  // The decoded size, or nothing when Fallo() is not Ninguno.
  std::optional<std::size_t> Bytes() const;

 private:
  bool FBlancos;
  bool FCaracterMalo = false;
  bool FRellenoMalo = false;
  std::size_t FSextetos = 0;  // significant characters, "=" included
  int FRelleno = 0;
};

class TEscritorBase64 {
 public:
  // `destino` holds the size TLongitudBase64 gave for the same characters.
  explicit TEscritorBase64(char* destino) : FDestino(destino) {}
  void Anadir(char c);
  // Writes the last group's bytes; call once after the last character.
  void Terminar();

 private:
  char* FDestino;
  std::uint32_t FValor = 0;
  int FEnGrupo = 0;
};
