// TEnlaceDocumento<D>: the document a due date points to. Either the caller's
// (the document that holds its due dates, a ledger's key holder), which it never
// frees, or one the due date made itself when loading or copying (Propio), freed
// with the link or when another replaces it: a key holder of the kind
// (TDocumentoClave) where the kind is an abstract base.
#pragma once

#include <memory>
#include <type_traits>

#include "business/documents/documento_clave.h"

template <class D>
class TEnlaceDocumento {
 public:
  D* Get() const { return FDocumento; }
  bool Propio() const { return FPropio != nullptr; }
  // The caller's document (or none); an owned one is freed.
  void Set(D* documento) {
    FPropio.reset();
    FDocumento = documento;
  }
  // A new document of the due date's own, replacing any it had.
  D& Nuevo() {
    if constexpr (std::is_abstract_v<D>)
      FPropio = std::make_unique<TDocumentoClave<D>>();
    else
      FPropio = std::make_unique<D>();
    FDocumento = FPropio.get();
    return *FDocumento;
  }

 private:
  D* FDocumento = nullptr;
  std::unique_ptr<D> FPropio;
};
