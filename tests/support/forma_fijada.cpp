/*
 * Rewrites a text line by line: lines starting with a brace or bracket go through a small
 * character scanner, the others are copied. The scanner does not validate JSON; it tracks only the
 * nesting level and whether it is inside a string, where nothing is changed.
 */
#include "tests/support/forma_fijada.h"

namespace {

void Respuesta(std::string_view linea, std::string& salida) {
  int nivel = 0;
  const auto salto = [&] {
    salida += '\n';
    // More closers than openers take the level below zero, which must not become a huge unsigned
    // count.
    salida.append(static_cast<std::size_t>(nivel > 0 ? nivel : 0), ' ');
  };
  bool enTexto = false;
  for (std::size_t i = 0; i < linea.size(); ++i) {
    const char c = linea[i];
    if (enTexto) {
      salida += c;
      // The character after a backslash is copied with it, so an escaped quote does not end the
      // string.
      if (c == '\\' && i + 1 < linea.size())
        salida += linea[++i];
      else if (c == '"')
        enTexto = false;
      continue;
    }
    switch (c) {
      case '"':
        enTexto = true;
        salida += c;
        break;
      case '{':
      case '[':
        salida += c;
        // An empty object or list stays on its line.
        if (i + 1 < linea.size() && linea[i + 1] == (c == '{' ? '}' : ']')) {
          salida += linea[++i];
          break;
        }
        ++nivel;
        salto();
        break;
      case '}':
      case ']':
        --nivel;
        salto();
        salida += c;
        break;
      case ',':
        salida += c;
        salto();
        break;
      case ':':
        salida += ": ";
        break;
      default:
        salida += c;
    }
  }
}

}  // namespace

std::string FormaFijada(std::string_view texto) {
  std::string salida;
  salida.reserve(texto.size() * 2);
  while (!texto.empty()) {
    const std::size_t fin = texto.find('\n');
    const std::string_view linea = texto.substr(0, fin);
    if (!linea.empty() && (linea.front() == '{' || linea.front() == '['))
      Respuesta(linea, salida);
    else
      salida += linea;
    // A last line without a line feed gets none.
    if (fin == std::string_view::npos) break;
    salida += '\n';
    texto.remove_prefix(fin + 1);
  }
  return salida;
}
