/*
 * Resets or copies a municipality's code and name together, keeping them paired.
 */
#include "business/parties/municipio.h"

void TMunicipio::Limpiar() {
  FMunicipio = 0;
  FNombre.clear();
}

TMunicipio& TMunicipio::Copiar(const TMunicipio& origen) {
  FMunicipio = origen.FMunicipio;
  FNombre = origen.FNombre;
  return *this;
}
