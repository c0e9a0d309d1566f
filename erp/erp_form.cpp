/*
 * Derives the ERP's form of a schema script by dropping the marked additions line by line. ErpForm
 * keeps the other lines as they are, except that it removes a comma left hanging before a closing
 * parenthesis. Marks that nest, end without a beginning or stay open raise ESqlScriptError with
 * the line number.
 */
#include "erp/erp_form.h"

#include <vector>

#include "erp/sql_script.h"

namespace {

// The bracket right after the word keeps this mark from matching the begin and end marks.
constexpr std::string_view kLinea = "-- [added]";
constexpr std::string_view kInicio = "-- [added begin]";
constexpr std::string_view kFin = "-- [added end]";

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The line before its "--" comment (one outside a literal), trimmed.
std::string_view Codigo(std::string_view line) {
  bool literal = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A doubled quote inside a literal flips the state twice, so 'it''s -- x' is still read as one
    // literal.
    if (line[i] == '\'') literal = !literal;
    if (!literal && line.compare(i, 2, "--") == 0) return Trim(line.substr(0, i));
  }
  return Trim(line);
}

bool Empieza(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string Situado(int line, const char* message) {
  return "SQL script, line " + std::to_string(line) + ": " + message;
}

}  // namespace

std::string ErpForm(std::string_view script) {
  std::vector<std::string> kept;
  int inicioBloque = 0;
  int numero = 0;
  // The bound includes script.size(), so a final newline yields one last empty line and the joined
  // result ends in a newline as well.
  for (std::size_t start = 0; start <= script.size();) {
    std::size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    const std::string_view line = script.substr(start, end - start);
    start = end + 1;
    ++numero;
    const std::string_view trimmed = Trim(line);
    if (Empieza(trimmed, kInicio)) {
      if (inicioBloque != 0) throw ESqlScriptError(Situado(numero, "an added block inside another"));
      inicioBloque = numero;
      continue;
    }
    if (Empieza(trimmed, kFin)) {
      if (inicioBloque == 0) throw ESqlScriptError(Situado(numero, "the end of an added block that was not begun"));
      inicioBloque = 0;
      continue;
    }
    if (inicioBloque != 0 || line.find(kLinea) != std::string_view::npos) continue;
    // When "A INT," is followed by a dropped "B INT -- [added]" and then ")", the comma after A
    // would break the statement. Blank and comment-only lines in between are skipped.
    if (Empieza(Codigo(line), ")")) {
      // The comma of the last line of code kept before a closing parenthesis.
      for (auto previa = kept.rbegin(); previa != kept.rend(); ++previa) {
        const std::string_view codigo = Codigo(*previa);
        if (codigo.empty()) continue;
        // codigo is a view into *previa, so the pointer difference gives the comma's offset, and a
        // comment after the comma is kept.
        if (codigo.back() == ',') previa->erase(static_cast<std::size_t>(codigo.data() - previa->data()) + codigo.size() - 1, 1);
        break;
      }
    }
    kept.emplace_back(line);
  }
  if (inicioBloque != 0) throw ESqlScriptError(Situado(inicioBloque, "an added block that is not closed"));
  std::string result;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '\n';
    result += kept[i];
  }
  return result;
}
