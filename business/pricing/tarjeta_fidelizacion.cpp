#include "business/pricing/tarjeta_fidelizacion.h"

const TRegistro<TTarjetaFidelizacion>& TTarjetaFidelizacion::Declaracion() {
  using D = TDatosTarjetaFidelizacion;
  static const auto d = TRegistro<TTarjetaFidelizacion>({.nombre = "Tarjeta fidelización"}, "")
                            .Texto("TFIDE_NUMERO_", &D::Numero).Opcional()
                            .Entero("TFIDE_SALDO", &D::Saldo).Opcional()
                            .Entero("TFIDE_SALDO_CONSOL", &D::SaldoConsol).Opcional()
                            .FechaHora("TFIDE_FECHA_CONSOL", &D::FechaConsol).Opcional()
                            .FlagSN("TFIDE_ACTIVA", &D::Activa).Opcional();
  return d;
}

void TTarjetaFidelizacion::TrasLeer(TIBCustomStatement& dataset) {
  if (const TField* tipo = dataset.FindField("TFIDE_TIPO_")) FTipoTarjeta.Datos().Tipo = tipo->AsInteger();
}
