/*
 * Clears and loads a device; a load drops the articles first, so those of an earlier code go even
 * when nothing is found.
 */
#include "business/pos/dispositivo_salida.h"

#include "business/catalogue/articulo.h"

TDispositivoSalida::TDispositivoSalida(const TDeclaracion& declaracion) : TObjetoGestion(declaracion) {}

TDispositivoSalida::~TDispositivoSalida() = default;

void TDispositivoSalida::Limpiar() {
  FDispositivo = {};
  FArticulos.Limpiar();
}

int TDispositivoSalida::Consultar(TIBQuery& query) {
  FArticulos.Limpiar();
  return TObjetoGestion::Consultar(query);
}
