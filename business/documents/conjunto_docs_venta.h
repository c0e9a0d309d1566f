// TConjuntoDocsVenta: the sales documents gathered under a table locator, which the
// collection owns (an entry may be empty). Nothing of this system fills it.
#pragma once

#include <memory>
#include <vector>

class TDocumentoVenta;

class TConjuntoDocsVenta {
 public:
  TConjuntoDocsVenta();
  ~TConjuntoDocsVenta();
  TConjuntoDocsVenta(const TConjuntoDocsVenta&) = delete;
  TConjuntoDocsVenta& operator=(const TConjuntoDocsVenta&) = delete;

  // Frees every document (skipping empty entries) and empties the list; returns
  // the entries it went through.
  int Limpiar();

  std::vector<std::unique_ptr<TDocumentoVenta>>& Documentos() { return FDocumentos; }

 private:
  std::vector<std::unique_ptr<TDocumentoVenta>> FDocumentos;
};
