#include "business/documents/parte_transferencia.h"

#include "business/catalogue/almacen.h"
#include "business/documents/documento_gemelo.h"

const TRegistroDocumento<TParteTransferencia>& TParteTransferencia::Declaracion() {
  static const auto d = [] {
    TRegistroDocumento<TParteTransferencia> r({.nombre = "Parte transferencia", .codigoEntidad = "PARTRA"},
                                              "PARTEALMACEN");
    r.Incluir(Columnas()).Firma("PA_FIRMA", "PA_FECHAFIRMA").Numerada(TClaseNumeracion::ParteTransferencia, true);
    return LineasDeclaradas(r);
  }();
  // A transfer is told from a resend as a count is (on the moved quantity's side).
  static const bool gemelo = (HeredarGemelo(d, TParteInventario::Declaracion()), true);
  (void)gemelo;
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
