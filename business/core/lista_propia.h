// TListaPropia<T>: an ordered list that owns its items (an object's rows, codes,
// values). An item keeps its address while others are added. Each item is freed
// as the code that added it would free it, so a class may hold a list of a type
// it only names (a document's advances, which a higher area defines): only
// adding needs T complete.
#pragma once

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

template <class T>
class TListaPropia {
 public:
  TListaPropia() = default;
  TListaPropia(const TListaPropia&) = delete;
  TListaPropia& operator=(const TListaPropia&) = delete;

  int GetCount() const { return static_cast<int>(FItems.size()); }
  // Raises std::out_of_range outside 0..GetCount()-1.
  T& GetItem(int index) const {
    if (index < 0 || index >= GetCount()) throw std::out_of_range("Índice de lista fuera de límites");
    return *FItems[static_cast<std::size_t>(index)];
  }
  // The list takes ownership; returns the item added.
  T& Agregar(std::unique_ptr<T> item) {
    if (!item) throw std::invalid_argument("TListaPropia::Agregar: elemento vacío");
    FItems.push_back(Propio(std::move(item)));
    return *FItems.back();
  }
  // Inserts at `index` (0..GetCount()); returns the item added.
  T& Insertar(int index, std::unique_ptr<T> item) {
    if (!item) throw std::invalid_argument("TListaPropia::Insertar: elemento vacío");
    if (index < 0 || index > GetCount()) throw std::out_of_range("Índice de lista fuera de límites");
    return **FItems.insert(FItems.begin() + index, Propio(std::move(item)));
  }
  // Moves the item at `desde` to `hasta` (both 0..GetCount()-1); raises
  // std::out_of_range outside.
  void Mover(int desde, int hasta) {
    if (desde < 0 || desde >= GetCount() || hasta < 0 || hasta >= GetCount())
      throw std::out_of_range("Índice de lista fuera de límites");
    TPropio item = std::move(FItems[static_cast<std::size_t>(desde)]);
    FItems.erase(FItems.begin() + desde);
    FItems.insert(FItems.begin() + hasta, std::move(item));
  }
  // Orders the items by `menor` (on the items), keeping the order of equal ones.
  template <class Menor>
  void Ordenar(Menor menor) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&menor](const TPropio& a, const TPropio& b) { return menor(*a, *b); });
  }
  // Frees every item; returns how many there were.
  // Takes item `index` out of the list; the caller owns it.
  std::unique_ptr<T> Quitar(int index) {
    GetItem(index);  // the range check
    const auto it = FItems.begin() + index;
    std::unique_ptr<T> item(it->release());
    FItems.erase(it);
    return item;
  }
  int Limpiar() {
    const int n = GetCount();
    FItems.clear();
    return n;
  }

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  using TPropio = std::unique_ptr<T, void (*)(T*)>;

  static TPropio Propio(std::unique_ptr<T> item) {
    return TPropio(item.release(), [](T* t) { delete t; });
  }

  std::vector<TPropio> FItems;
};
