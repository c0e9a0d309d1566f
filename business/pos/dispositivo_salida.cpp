#include "business/pos/dispositivo_salida.h"

#include "business/catalogue/articulo.h"

TDispositivoSalida::TDispositivoSalida(const TDeclaracion& declaracion) : TObjetoGestion(declaracion) {}

TDispositivoSalida::~TDispositivoSalida() = default;

void TDispositivoSalida::Limpiar() {
  FDispositivo = {};
  LimpiarArticulos();
}

int TDispositivoSalida::Consultar(TIBQuery& query) {
  LimpiarArticulos();
  return TObjetoGestion::Consultar(query);
}

TArticulo& TDispositivoSalida::AgregarArticulo(std::unique_ptr<TArticulo> articulo) {
  FArticulos.push_back(std::move(articulo));
  return *FArticulos.back();
}

int TDispositivoSalida::LimpiarArticulos() {
  const int n = GetCountArticulos();
  FArticulos.clear();
  return n;
}
