/*
 * Empties the owned sales documents; destroying them needs the full type included here.
 */
#include "business/documents/conjunto_docs_venta.h"

#include "business/documents/documento_venta.h"

TConjuntoDocsVenta::TConjuntoDocsVenta() = default;

TConjuntoDocsVenta::~TConjuntoDocsVenta() { Limpiar(); }

int TConjuntoDocsVenta::Limpiar() {
  // Counted before clearing, empty entries included.
  const int entradas = static_cast<int>(FDocumentos.size());
  FDocumentos.clear();
  return entradas;
}
