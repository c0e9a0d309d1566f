/*
 * Gathers codes without repeats and reads their rows in batches, handing each row to a callback
 * with the normalized code that asked for it. Pedir fills the pending list and Leer empties it,
 * while the set of codes already asked persists across calls.
 */
#include "business/core/registros_por_codigo.h"

#include "business/core/objeto_gestion.h"
#include "business/core/pagina_claves.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

TCodigosPedidos::TCodigosPedidos(std::string select, std::string clave, const TIdentidadObjeto& identidad)
    : FSelect(std::move(select)), FColumna(std::move(clave)), FIdentidad(identidad) {}

std::string TCodigosPedidos::Clave(std::string_view codigo) { return WithoutTrailingSpaces(codigo); }

// Repeats are detected on the trimmed text: after "AB", asking for "AB " adds nothing. The length
// check comes first, so an overlong code is not even recorded.
void TCodigosPedidos::Pedir(const std::string& codigo) {
  if (TObjetoGestion::CodigoFueraDeMedida(FIdentidad, codigo) || !FPedidos.insert(Clave(codigo)).second) return;
  FPendientes.push_back(TValorSQL::Texto(codigo));
}

void TCodigosPedidos::Pedir(std::int64_t codigo) {
  FEnteros = true;
  if (FPedidos.insert(Clave(codigo)).second) FPendientes.push_back(TValorSQL::Entero(codigo));
}

void TCodigosPedidos::Leer(TIBSQL& sql,
                           const std::function<void(const std::string& clave, TIBCustomStatement& fila)>& fila) {
  if (FPendientes.empty()) return;
  std::vector<std::string> claves;
  std::vector<std::vector<TValorSQL>> pagina;
  for (const TValorSQL& v : FPendientes) {
    // Kept in step with `pagina`, so the index from Dueno picks the right key; a negative index
    // skips the row.
    claves.push_back(FEnteros ? Clave(EnteroDeValor(v.valor)) : Clave(TextoDeValor(v.valor)));
    pagina.push_back({v});
  }
  FPendientes.clear();
  const TPaginaClaves codigos({FColumna}, std::move(pagina));
  for (const TConsulta& consulta : codigos.Consultas(FSelect, "WHERE", "")) {
    consulta.Ejecutar(sql);
    for (; !sql.Eof(); sql.Next())
      if (const int i = codigos.Dueno(sql); i >= 0) fila(claves[static_cast<std::size_t>(i)], sql);
    sql.Close();
  }
}
