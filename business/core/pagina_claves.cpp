/*
 * Reduces each owner's key to one text, so that rows read for many owners at once find their
 * owners by a map lookup. The constructor indexes the owners and keeps the distinct keys,
 * Consultas turns those keys into statements, and Duenos builds the same text from the current
 * row. Two thread-local values, set while a TLecturaUnica lives, let Consultas try a single
 * statement for a large page. Its header sub-select is possible only after TCabeceras::Leer has
 * taken in the header rows.
 */
#include "business/core/pagina_claves.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>
#include <variant>

#include "business/core/recorrido_tramos.h"
#include "platform/db/ibx.h"
#include "platform/rtl/text_helpers.h"

namespace {

// A key value as rows and keys are matched: a text without its trailing blanks,
// as the database compares a CHAR key.
std::string TextoValor(const TValorCampo& v, TTipoColumna tipo) {
  const std::string texto = TextoDeValor(v);
  // The closing separator keeps columns apart: without it the keys (A, BC) and (AB, C) would give
  // the same text.
  return (tipo == TTipoColumna::Texto || tipo == TTipoColumna::Codigo ? WithoutTrailingSpaces(texto) : texto) + '\x1f';
}

thread_local int tLecturasUnicas = 0;
thread_local const TPaginaClaves::TCabeceras* tCabeceras = nullptr;

// The SQL types of a text column (the low bit tells a nullable one).
constexpr unsigned kSqlVarying = 448;
constexpr unsigned kSqlText = 452;

}  // namespace

// A null argument leaves the outer reading's headers in force. The pointer is borrowed, so the
// headers must outlive this object, and nested ones must end in reverse order, since each restores
// what it found.
TPaginaClaves::TLecturaUnica::TLecturaUnica(const TCabeceras* cabeceras) : FAnteriores(tCabeceras) {
  ++tLecturasUnicas;
  if (cabeceras != nullptr) tCabeceras = cabeceras;
}
TPaginaClaves::TLecturaUnica::~TLecturaUnica() {
  --tLecturasUnicas;
  tCabeceras = FAnteriores;
}

// The walk is held by reference and must outlive this object.
TPaginaClaves::TCabeceras::TCabeceras(std::string tabla, std::string alias, const TRecorridoTramos& recorrido,
                                      std::vector<std::string> columnas)
    : FTabla(std::move(tabla)), FAlias(std::move(alias)), FRecorrido(recorrido), FColumnas(std::move(columnas)) {}

// Field positions are chosen from the first row and reused, so the rows passed here must share one
// select.
void TPaginaClaves::TCabeceras::Leer(TIBCustomStatement& fila) {
  // Of a name the row holds more than once (a joined table's column), the
  // first is the header table's: its columns come first.
  if (FCamposTexto.empty()) {
    std::unordered_set<std::string> vistos;
    for (int i = 0; i < fila.FieldCount(); ++i) {
      const TField& campo = fila.Fields(i);
      // Clears the nullable bit, so 449 counts as 448 and 453 as 452.
      const unsigned tipo = campo.SQLType() & ~1u;
      if (vistos.insert(campo.FieldName()).second && (tipo == kSqlVarying || tipo == kSqlText))
        FCamposTexto.push_back(i);
    }
    // The -1 records that a row was examined and had no text field; an empty list would make each
    // later row scan its fields again.
    if (FCamposTexto.empty()) FCamposTexto.push_back(-1);
  }
  for (const int i : FCamposTexto) {
    if (i < 0) continue;
    const TField& campo = fila.Fields(i);
    if (!campo.IsNull()) FTextos[campo.FieldName()].insert(WithoutTrailingSpaces(campo.AsString()));
  }
}

std::optional<TConsulta> TPaginaClaves::TCabeceras::Consulta(const std::string& columna, const std::string& campo,
                                                            const std::vector<std::vector<TValorSQL>>& claves,
                                                            std::string_view cabeza, std::string_view conector,
                                                            std::string_view cola) const {
  const auto textos = FTextos.find(campo);
  if (textos == FTextos.end()) return std::nullopt;
  for (const std::vector<TValorSQL>& clave : claves) {
    const std::string* texto = std::get_if<std::string>(&clave.front().valor);
    // One key missing from the headers rules out the sub-select, which could not be relied on to
    // return that key's rows; Consultas then falls back to lists.
    if (texto == nullptr || !textos->second.contains(WithoutTrailingSpaces(*texto))) return std::nullopt;
  }
  return FRecorrido.Consulta(FColumnas,
                             std::string(cabeza) + "\n" + std::string(conector) + " " + columna + " IN (SELECT " +
                                 FAlias + "." + campo + " FROM " + FTabla + " " + FAlias,
                             "WHERE", ")" + (cola.empty() ? std::string() : "\n" + std::string(cola)));
}

TPaginaClaves::TPaginaClaves(std::vector<std::string> columnas, std::vector<std::vector<TValorSQL>> claves,
                             std::vector<std::string> campos)
    : FColumnas(std::move(columnas)), FCampos(std::move(campos)) {
  if (FCampos.empty())
    for (const std::string& c : FColumnas) {
      const std::size_t punto = c.find('.');
      FCampos.push_back(punto == std::string::npos ? c : c.substr(punto + 1));
    }
  if (FCampos.size() != FColumnas.size()) throw std::logic_error("TPaginaClaves: a row name per column");
  for (std::vector<TValorSQL>& clave : claves) {
    if (clave.size() != FColumnas.size()) throw std::logic_error("TPaginaClaves: a key of another width");
    std::string texto;
    for (const TValorSQL& v : clave) texto += TextoValor(v.valor, v.tipo);
    std::vector<int>& duenos = FPorTexto[texto];
    // Keys A, B, A leave two entries in FClaves but three in FTextos, with owners {0, 2} under A.
    // An owner's number is the size of FTextos before its text is added.
    if (duenos.empty()) FClaves.push_back(std::move(clave));
    duenos.push_back(static_cast<int>(FTextos.size()));
    FTextos.push_back(std::move(texto));
  }
}

std::vector<TConsulta> TPaginaClaves::Consultas(std::string_view cabeza, std::string_view conector,
                                                std::string_view cola) const {
  std::vector<TConsulta> consultas;
  if (tLecturasUnicas > 0 && FClaves.size() > TConsulta::kClavesPorLista) {
    std::vector<std::vector<TValorSQL>> primeras;
    for (const std::vector<TValorSQL>& clave : FClaves) primeras.push_back({clave.front()});
    std::sort(primeras.begin(), primeras.end(), [](const auto& a, const auto& b) {
      const std::int64_t* x = std::get_if<std::int64_t>(&a.front().valor);
      const std::int64_t* y = std::get_if<std::int64_t>(&b.front().valor);
      return x != nullptr && y != nullptr ? *x < *y : (x == nullptr) < (y == nullptr);
    });
    // Keys are distinct only as a whole: (1,5), (1,6) and (2,1) have first values 1, 1 and 2,
    // reduced here to 1 and 2. The sort has put equal integers side by side, as unique needs.
    primeras.erase(std::unique(primeras.begin(), primeras.end(),
                               [](const auto& a, const auto& b) { return a.front().valor == b.front().valor; }),
                   primeras.end());
    if (const auto rangos = TRecorridoTramos::Crear(primeras)) {
      // Only the first column limits this read, so asking for (1,5) can also bring a row (1,7),
      // for which Duenos finds no owner.
      consultas.push_back(rangos->Consulta({FColumnas.front()}, cabeza, conector, cola));
      return consultas;
    }
    if (FColumnas.size() == 1 && tCabeceras != nullptr)
      if (auto consulta = tCabeceras->Consulta(FColumnas.front(), FCampos.front(), FClaves, cabeza, conector, cola)) {
        consultas.push_back(std::move(*consulta));
        return consultas;
      }
  }
  if (FColumnas.size() == 1) {
    // One column: IN lists of a few lengths, each text prepared once.
    std::vector<TValorSQL> valores;
    valores.reserve(FClaves.size());
    for (const std::vector<TValorSQL>& clave : FClaves) valores.push_back(clave.front());
    for (const std::vector<TValorSQL>& tramo : TConsulta::Tramos(valores)) {
      TConsulta& c = consultas.emplace_back(cabeza);
      c.Lista(std::string(conector) + " " + FColumnas.front() + " IN (", tramo, ")");
      if (!cola.empty()) c.Linea(cola);
    }
    return consultas;
  }
  // Several columns: OR lists padded as the IN lists are, with the slice's last
  // key, so that pages of any size give a few texts, each prepared once.
  for (std::size_t desde = 0; desde < FClaves.size(); desde += TConsulta::kClavesPorLista) {
    const auto primero = FClaves.begin() + static_cast<long>(desde);
    const auto ultimo = FClaves.begin() + static_cast<long>(std::min(FClaves.size(), desde + TConsulta::kClavesPorLista));
    std::vector<std::vector<TValorSQL>> tramo(primero, ultimo);
    // Five keys become eight by repeating the last three more times; a repeated OR term selects no
    // row twice.
    tramo.resize(std::bit_ceil(tramo.size()), tramo.back());
    TConsulta& c = consultas.emplace_back(cabeza);
    c.Claves(conector, FColumnas, tramo);
    if (!cola.empty()) c.Linea(cola);
  }
  return consultas;
}

// Takes the column types from the first key, so callers must turn away a page without keys before
// this call.
std::string TPaginaClaves::TextoFila(TIBCustomStatement& fila) const {
  std::string texto;
  for (std::size_t i = 0; i < FCampos.size(); ++i)
    texto += TextoValor(LeerCampo(fila.FieldByName(FCampos[i]), FClaves.front()[i].tipo), FClaves.front()[i].tipo);
  return texto;
}

int TPaginaClaves::Dueno(TIBCustomStatement& fila) const {
  const std::vector<int>& duenos = Duenos(fila);
  return duenos.empty() ? -1 : duenos.front();
}

// The reference points into the page or to the static empty list, so it must not be kept beyond
// the page's life.
const std::vector<int>& TPaginaClaves::Duenos(TIBCustomStatement& fila) const {
  static const std::vector<int> ninguno;
  if (FClaves.empty()) return ninguno;
  const auto it = FPorTexto.find(TextoFila(fila));
  return it == FPorTexto.end() ? ninguno : it->second;
}

// Compares with owner i's own text, so it holds for every owner sharing the key, where Dueno names
// only the first. An i outside the owners throws, except on a page without keys, which answers
// false.
bool TPaginaClaves::EsDe(TIBCustomStatement& fila, int i) const {
  return !FClaves.empty() && TextoFila(fila) == FTextos.at(static_cast<std::size_t>(i));
}
