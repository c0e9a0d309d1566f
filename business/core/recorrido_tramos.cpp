#include "business/core/recorrido_tramos.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <stdexcept>
#include <variant>

#include "platform/db/ibx.h"

namespace {

// Runs of the last column apart by more than this are read as two ranges, so
// that a range passes by few rows of keys the read does not hold.
constexpr std::int64_t kHuecoMaximo = 1024;
// The ranges one statement binds, at most: past them the widest gaps close.
constexpr std::size_t kRangosMaximos = 64;

}  // namespace

std::unique_ptr<TRecorridoTramos> TRecorridoTramos::Crear(const std::vector<std::vector<TValorSQL>>& claves) {
  std::vector<std::vector<std::int64_t>> enteras;
  enteras.reserve(claves.size());
  for (const std::vector<TValorSQL>& clave : claves) {
    if (clave.empty() || clave.size() != claves.front().size()) return nullptr;
    std::vector<std::int64_t>& entera = enteras.emplace_back();
    for (const TValorSQL& v : clave) {
      const std::int64_t* n = std::get_if<std::int64_t>(&v.valor);
      if (n == nullptr) return nullptr;
      entera.push_back(*n);
    }
    if (enteras.size() > 1 && !(enteras[enteras.size() - 2] < entera)) return nullptr;
  }
  if (enteras.empty()) return nullptr;
  // The columns of one value over the read first: the keys ascend in that
  // order too, and its runs are of the columns that vary.
  std::vector<std::size_t> orden;
  std::size_t fijas = 0;
  const std::size_t ancho = enteras.front().size();
  for (const bool fija : {true, false})
    for (std::size_t i = 0; i < ancho; ++i) {
      bool una = true;
      for (const std::vector<std::int64_t>& clave : enteras) una = una && clave[i] == enteras.front()[i];
      if (una != fija) continue;
      orden.push_back(i);
      if (fija) ++fijas;
    }
  for (std::vector<std::int64_t>& clave : enteras) {
    std::vector<std::int64_t> ordenada;
    for (const std::size_t i : orden) ordenada.push_back(clave[i]);
    clave = std::move(ordenada);
  }
  for (std::int64_t hueco = kHuecoMaximo;; hueco *= 4) {
    std::vector<TRango> rangos;
    for (const std::vector<std::int64_t>& clave : enteras) {
      const std::vector<std::int64_t> prefijo(clave.begin(), clave.end() - 1);
      if (!rangos.empty() && rangos.back().prefijo == prefijo && clave.back() - rangos.back().hasta <= hueco)
        rangos.back().hasta = clave.back();
      else
        rangos.push_back({prefijo, clave.back(), clave.back()});
    }
    if (rangos.size() <= kRangosMaximos || hueco > (std::int64_t{1} << 40))
      return std::unique_ptr<TRecorridoTramos>(new TRecorridoTramos(std::move(orden), fijas, std::move(rangos)));
  }
}

TRecorridoTramos::~TRecorridoTramos() = default;

std::string TRecorridoTramos::Orden(const std::vector<std::string>& columnas) {
  std::string orden = "ORDER BY ";
  for (std::size_t i = 0; i < columnas.size(); ++i) orden += (i == 0 ? "" : ", ") + columnas[i];
  return orden;
}

template <class V>
std::vector<V> TRecorridoTramos::EnOrden(const std::vector<V>& clave) const {
  if (clave.size() != FOrden.size()) throw std::logic_error("TRecorridoTramos: a value per key column");
  std::vector<V> ordenada;
  ordenada.reserve(clave.size());
  for (const std::size_t i : FOrden) ordenada.push_back(clave[i]);
  return ordenada;
}

std::vector<std::string> TRecorridoTramos::Columnas(const std::vector<std::string>& columnas) const {
  std::vector<std::string> varian = EnOrden(columnas);
  varian.erase(varian.begin(), varian.begin() + static_cast<std::ptrdiff_t>(FFijas));
  return varian;
}

void TRecorridoTramos::Tramo(const std::vector<TValorSQL>& ultima) {
  FUltima.clear();
  for (const TValorSQL& v : EnOrden(ultima)) {
    const std::int64_t* n = std::get_if<std::int64_t>(&v.valor);
    if (n == nullptr) throw std::logic_error("TRecorridoTramos: a key of no integer value");
    FUltima.push_back(*n);
  }
}

TConsulta TRecorridoTramos::Consulta(const std::vector<std::string>& clave, std::string_view cabeza,
                                     std::string_view conector, std::string_view cola) const {
  if (clave.empty() || clave.size() != FRangos.front().prefijo.size() + 1)
    throw std::logic_error("TRecorridoTramos: a column per key value");
  const std::vector<std::string> columnas = EnOrden(clave);
  TConsulta consulta(cabeza);
  consulta.Linea(std::string(conector) + " (");
  // Padded with the last range to the next power of two, as the key lists are:
  // reads of other numbers of ranges give a few texts, each prepared once.
  const std::size_t terminos = std::bit_ceil(FRangos.size());
  for (std::size_t t = 0; t < terminos; ++t) {
    const TRango& rango = FRangos[std::min(t, FRangos.size() - 1)];
    std::string abre = t == 0 ? "(" : " OR (";
    for (std::size_t i = 0; i + 1 < columnas.size(); ++i) {
      consulta.Linea(abre + columnas[i] + " = :?", {TValorSQL::Entero(rango.prefijo[i])});
      abre = " AND ";
    }
    consulta.Linea(abre + columnas.back() + " BETWEEN :? AND :?)",
                   {TValorSQL::Entero(rango.desde), TValorSQL::Entero(rango.hasta)});
  }
  consulta.Linea(")");
  if (!cola.empty()) consulta.Linea(cola);
  return consulta;
}

void TRecorridoTramos::Filas(TIBQuery& base, const std::vector<std::string>& columnas,
                             const std::vector<std::string>& campos, std::string_view cabeza,
                             std::string_view conector, std::string_view cola,
                             const std::function<void(TIBCustomStatement&)>& fila, int vez) {
  if (campos.size() != columnas.size()) throw std::logic_error("TRecorridoTramos: a row name per column");
  const TConsulta consulta = Consulta(columnas, cabeza, conector, cola);
  const std::vector<std::string> nombres = EnOrden(campos);
  std::unique_ptr<TIBSQL>& cursor = FCursores[std::to_string(vez) + '\x1f' + consulta.Texto()];
  if (!cursor) {
    // Kept only once open: a statement that failed runs again for the next
    // slice (and fails again) rather than leave it no rows.
    auto abierto = std::make_unique<TIBSQL>(base.Database(), base.Transaction());
    consulta.Ejecutar(*abierto);
    cursor = std::move(abierto);
  }
  std::vector<std::int64_t> clave(campos.size());
  for (; !cursor->Eof(); cursor->Next()) {
    for (std::size_t i = 0; i < nombres.size(); ++i) clave[i] = cursor->FieldByName(nombres[i]).AsInt64();
    if (FUltima < clave) break;
    fila(*cursor);
  }
}
