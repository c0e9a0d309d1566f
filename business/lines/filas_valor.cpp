/*
 * Sorts a line's value rows through pointers into the caller's vector, which must outlive the
 * result and not be reallocated meanwhile.
 */
#include "business/lines/filas_valor.h"

#include <algorithm>

bool AntesEnLaBase(const std::string& x, const std::string& y) {
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    // A blank is 32, so "A" equals "A " but comes after "A" plus a tab (9).
    const auto cx = static_cast<unsigned char>(i < x.size() ? x[i] : ' ');
    const auto cy = static_cast<unsigned char>(i < y.size() ? y[i] : ' ');
    if (cx != cy) return cx < cy;
  }
  return false;
}

std::vector<const TFilaValor*> FilasEnOrden(const std::vector<TFilaValor>& filas) {
  std::vector<const TFilaValor*> orden;
  orden.reserve(filas.size());
  for (const TFilaValor& f : filas) orden.push_back(&f);
  std::stable_sort(orden.begin(), orden.end(),
                   [](const TFilaValor* a, const TFilaValor* b) { return AntesEnLaBase(a->orden, b->orden); });
  return orden;
}
