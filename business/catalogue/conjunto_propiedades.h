// TConjuntoPropiedades: a set of properties. Every article owns one with its
// properties (ART_PROP) and every subfamily one with its own; Cargar lists every
// property of the company, without values.
#pragma once

#include <memory>
#include <string>

#include "business/catalogue/propiedad.h"
#include "business/core/conjunto_base.h"

class TConjuntoPropiedades : public TConjuntoObjetos<TPropiedad> {
 public:
  ~TConjuntoPropiedades() override;

  // Every PROPIEDAD row in code order, without values; returns the rows read.
  int Cargar(TIBQuery& query) override;

  // Replaces the set by copies of the other's properties, values included.
  void Copiar(const TConjuntoPropiedades& otro);
  // Index of the first property whose trimmed code equals the given one's; -1 when
  // none.
  int Buscar(const TPropiedad& propiedad) const;
  // A new value `valor` (described `descripcion`) of the property coded
  // `propiedad`, which carries the name, description and free-values flag of this
  // set's property of that code when there is one.
  std::unique_ptr<TValorPropiedad> NuevoValor(const std::string& propiedad, const std::string& valor,
                                              const std::string& descripcion) const;
  // True when no property has variable values (an empty set included).
  bool SinValoresVariables() const;
  // True when some property has dynamic values.
  bool TieneValoresDinamicos() const;
  TPropiedad& GetPropiedad(int index) const { return GetItem(index); }
};
