// TConjuntoBaseClass: the interface of the business-object collections, filled from
// the database in one call and then walked by index. Collections own their items;
// an item taken with GetItem stays the collection's.
//
// TConjuntoObjetos<T> is the common owning list under a collection: the derived
// collection gives Cargar (its SELECT) and any typed accessors.
#pragma once

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "business/core/objeto_gestion.h"

class TConjuntoBaseClass {
 public:
  virtual ~TConjuntoBaseClass() = default;

  // Empties the collection, runs its SELECT on `query`, adds one item per row and
  // returns the rows read.
  virtual int Cargar(TIBQuery& query) = 0;
  // Deletes every item; returns how many there were.
  virtual int Limpiar() = 0;
  // Raises std::out_of_range outside 0..GetCount()-1.
  virtual TObjetoGestion& GetItem(int index) const = 0;
  virtual int GetCount() const = 0;
};

template <class T>
class TConjuntoObjetos : public TConjuntoBaseClass {
 public:
  TConjuntoObjetos() = default;
  TConjuntoObjetos(const TConjuntoObjetos&) = delete;
  TConjuntoObjetos& operator=(const TConjuntoObjetos&) = delete;

  int Limpiar() override {
    const int n = GetCount();
    FItems.clear();
    return n;
  }
  T& GetItem(int index) const override {
    if (index < 0 || index >= GetCount()) throw std::out_of_range("Índice de lista fuera de límites");
    return *FItems[static_cast<std::size_t>(index)];
  }
  int GetCount() const override { return static_cast<int>(FItems.size()); }

  // The collection takes ownership; returns the item added.
  T& Agregar(std::unique_ptr<T> item) {
    if (!item) throw std::invalid_argument("TConjuntoObjetos::Agregar: elemento vacío");
    FItems.push_back(std::move(item));
    return *FItems.back();
  }

 private:
  std::vector<std::unique_ptr<T>> FItems;
};
