/*
 * Masks the values of secret-looking keys in one left-to-right pass over a log text. Each quoted
 * string or bare word is consumed whole and copied, then the character after it decides whether it
 * was a key: a colon after a string, an equals sign right after a word. When the key's name looks
 * secret, the value is skipped and a mask is written in its place; everything else comes out
 * unchanged.
 */
#include "service/log_mask.h"

#include <cctype>

namespace {

// Only `texto` is lowered, so `parte` must already be in lower case.
bool Contiene(std::string_view texto, std::string_view parte) {
  if (parte.size() > texto.size()) return false;
  for (std::size_t i = 0; i + parte.size() <= texto.size(); ++i) {
    bool igual = true;
    for (std::size_t j = 0; igual && j < parte.size(); ++j)
      igual = std::tolower(static_cast<unsigned char>(texto[i + j])) == parte[j];
    if (igual) return true;
  }
  return false;
}

bool ClaveSecreta(std::string_view clave) {
  // `contrase` stops before the ñ, so the match does not depend on how that letter is encoded.
  for (std::string_view parte : {"pass", "pwd", "clave", "contrase", "secret", "token"})
    if (Contiene(clave, parte)) return true;
  return false;
}

bool CaracterDeClave(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// The end of a JSON string that opens at `inicio` (a '"'), past its closing
// quote; the text's end when it does not close.
std::size_t FinDeCadena(std::string_view texto, std::size_t inicio) {
  for (std::size_t i = inicio + 1; i < texto.size(); ++i) {
    if (texto[i] == '\\') {
      // Jumps over the escaped character, so a \" inside the string does not close it.
      ++i;
    } else if (texto[i] == '"') {
      return i + 1;
    }
  }
  return texto.size();
}

}  // namespace

std::string EnmascararSecretos(std::string_view texto) {
  std::string salida;
  salida.reserve(texto.size());
  std::size_t i = 0;
  while (i < texto.size()) {
    const char c = texto[i];
    if (c == '"') {
      // A JSON string; a key when a colon follows.
      const std::size_t fin = FinDeCadena(texto, i);
      salida.append(texto.substr(i, fin - i));
      std::size_t j = fin;
      while (j < texto.size() && (texto[j] == ' ' || texto[j] == '\t')) ++j;
      if (j < texto.size() && texto[j] == ':' && ClaveSecreta(texto.substr(i, fin - i))) {
        ++j;
        while (j < texto.size() && (texto[j] == ' ' || texto[j] == '\t')) ++j;
        std::size_t valor = j;
        if (valor < texto.size() && texto[valor] == '"') {
          valor = FinDeCadena(texto, valor);
        } else {
          while (valor < texto.size() && texto[valor] != ',' && texto[valor] != '}' && texto[valor] != ']') ++valor;
        }
        salida.append(texto.substr(fin, j - fin));
        // The mask is quoted even for a bare value: "token": 12} becomes "token": "***"}.
        salida += "\"***\"";
        i = valor;
        continue;
      }
      i = fin;
      continue;
    }
    if (CaracterDeClave(c) && (i == 0 || !CaracterDeClave(texto[i - 1]))) {
      std::size_t fin = i;
      while (fin < texto.size() && CaracterDeClave(texto[fin])) ++fin;
      salida.append(texto.substr(i, fin - i));
      if (fin < texto.size() && texto[fin] == '=' && ClaveSecreta(texto.substr(i, fin - i))) {
        std::size_t valor = fin + 1;
        // The separator is left for the main loop: pwd=a1&x=2 becomes pwd=***&x=2.
        while (valor < texto.size() && texto[valor] != '&' && texto[valor] != ' ' && texto[valor] != ',' &&
               texto[valor] != ';' && texto[valor] != '"')
          ++valor;
        salida += "=***";
        i = valor;
        continue;
      }
      i = fin;
      continue;
    }
    salida += c;
    ++i;
  }
  return salida;
}
