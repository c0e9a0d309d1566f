#include "business/documents/parte_transferencia.h"

#include "business/catalogue/almacen.h"

const TRegistroDocumento<TParteTransferencia>& TParteTransferencia::Declaracion() {
  static const auto d = [] {
    TRegistroDocumento<TParteTransferencia> r({.nombre = "Parte transferencia", .codigoEntidad = "PARTRA"},
                                              "PARTEALMACEN");
    r.Incluir(Columnas()).Firma("PA_FIRMA", "PA_FECHAFIRMA").Numerada(TClaseNumeracion::ParteTransferencia, true);
    return LineasDeclaradas(r);
  }();
  return d;
}

TParteTransferencia::TParteTransferencia() : FAlmacenDestino(std::make_unique<TAlmacen>()) {
  Datos().Tipo = kTipoTransferencia;
  SetClassName("TParteTransferencia");
  SetNombre("Parte transferencia");
  SetCodigoEntidad("PARTRA");
}

TParteTransferencia::~TParteTransferencia() = default;

void TParteTransferencia::EnlazarLinea(TLineaTransferencia& linea) {
  linea.SetParteInventario(nullptr);
  linea.SetParteTransferencia(this);
}

std::string TParteTransferencia::GetDescripcion() const { return Descripcion("Parte de Transferencia"); }
