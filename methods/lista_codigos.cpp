#include "methods/lista_codigos.h"

#include "platform/db/ib_statement.h"

namespace {

bool EsBlanco(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= ' ';
}

// A code longer than the column cannot match it, and must not fail the statement
// as a parameter typed after the column would.
constexpr const char* kTipoCodigo = "VARCHAR(8191)";

std::string Parametro(std::string_view prefijo, std::size_t i) { return std::string(prefijo) + std::to_string(i); }

}  // namespace

std::vector<std::string> SepararTextoComas(std::string_view texto) {
  std::vector<std::string> items;
  std::size_t p = 0;
  const std::size_t n = texto.size();
  auto saltarBlancos = [&] {
    while (p < n && EsBlanco(texto[p])) ++p;
  };
  saltarBlancos();
  while (p < n) {
    std::string item;
    if (texto[p] == '"') {
      ++p;
      while (p < n) {
        if (texto[p] == '"') {
          if (p + 1 < n && texto[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += texto[p++];
      }
    } else {
      const std::size_t inicio = p;
      while (p < n && !EsBlanco(texto[p]) && texto[p] != ',') ++p;
      item.assign(texto.substr(inicio, p - inicio));
    }
    items.push_back(std::move(item));
    saltarBlancos();
    if (p < n && texto[p] == ',') {
      if (p + 1 == n) items.emplace_back();
      do {
        ++p;
      } while (p < n && EsBlanco(texto[p]));
    }
  }
  return items;
}

void AnadirFiltroCodigos(TSQLStrings& sql, std::string_view columna, std::string_view prefijo, std::size_t n) {
  if (n == 0) return;
  sql.Add(" and ( 1=0 ");
  for (std::size_t i = 0; i < n; ++i)
    sql.Add(" OR UPPER(" + std::string(columna) + ")=UPPER(CAST(:" + Parametro(prefijo, i) + " AS " +
            kTipoCodigo + "))");
  sql.Add(" )");
}

void AsignarFiltroCodigos(TIBCustomStatement& sentencia, std::string_view prefijo,
                          const std::vector<std::string>& codigos) {
  for (std::size_t i = 0; i < codigos.size(); ++i)
    sentencia.ParamByName(Parametro(prefijo, i)).SetAsString(codigos[i]);
}
