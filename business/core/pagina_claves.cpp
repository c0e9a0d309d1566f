#include "business/core/pagina_claves.h"

#include <algorithm>
#include <stdexcept>

#include "platform/db/ibx.h"

namespace {

std::string TextoValor(const TValorCampo& v) { return TextoDeValor(v) + '\x1f'; }

}  // namespace

TPaginaClaves::TPaginaClaves(std::vector<std::string> columnas, std::vector<std::vector<TValorSQL>> claves)
    : FColumnas(std::move(columnas)) {
  for (const std::string& c : FColumnas) {
    const std::size_t punto = c.find('.');
    FCampos.push_back(punto == std::string::npos ? c : c.substr(punto + 1));
  }
  for (std::vector<TValorSQL>& clave : claves) {
    if (clave.size() != FColumnas.size()) throw std::logic_error("TPaginaClaves: a key of another width");
    std::string texto;
    for (const TValorSQL& v : clave) texto += TextoValor(v.valor);
    if (!FPorTexto.emplace(texto, static_cast<int>(FClaves.size())).second)
      throw std::logic_error("TPaginaClaves: an owner's key twice");
    FTextos.push_back(std::move(texto));
    FClaves.push_back(std::move(clave));
  }
}

std::vector<TConsulta> TPaginaClaves::Consultas(std::string_view cabeza, std::string_view conector,
                                                std::string_view cola) const {
  std::vector<TConsulta> consultas;
  for (std::size_t desde = 0; desde < FClaves.size(); desde += TConsulta::kClavesPorLista) {
    const auto primero = FClaves.begin() + static_cast<long>(desde);
    const auto ultimo = FClaves.begin() + static_cast<long>(std::min(FClaves.size(), desde + TConsulta::kClavesPorLista));
    TConsulta& c = consultas.emplace_back(cabeza);
    c.Claves(conector, FColumnas, {primero, ultimo});
    if (!cola.empty()) c.Linea(cola);
  }
  return consultas;
}

std::string TPaginaClaves::TextoFila(TIBCustomStatement& fila) const {
  std::string texto;
  for (std::size_t i = 0; i < FCampos.size(); ++i)
    texto += TextoValor(LeerCampo(fila.FieldByName(FCampos[i]), FClaves.front()[i].tipo));
  return texto;
}

int TPaginaClaves::Dueno(TIBCustomStatement& fila) const {
  if (FClaves.empty()) return -1;
  const auto it = FPorTexto.find(TextoFila(fila));
  return it == FPorTexto.end() ? -1 : it->second;
}

bool TPaginaClaves::EsDe(TIBCustomStatement& fila, int i) const {
  return !FClaves.empty() && TextoFila(fila) == FTextos.at(static_cast<std::size_t>(i));
}
