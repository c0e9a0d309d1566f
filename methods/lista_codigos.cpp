#include "methods/lista_codigos.h"

#include "platform/rtl/text_helpers.h"

#include "platform/db/ib_statement.h"

namespace {

// A code longer than the column cannot match it, and must not fail the statement
// as a parameter typed after the column would.
constexpr const char* kTipoCodigo = "VARCHAR(8191)";

std::string Parametro(std::string_view prefijo, std::size_t i) { return std::string(prefijo) + std::to_string(i); }

}  // namespace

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
