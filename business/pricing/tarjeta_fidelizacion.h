// TTarjetaFidelizacion: a customer's loyalty card; it owns its card type.
#pragma once

#include "business/pricing/tipo_tarjeta_fidelizacion.h"

class TTarjetaFidelizacion {
 public:
  virtual ~TTarjetaFidelizacion() = default;

  TTipoTarjetaFidelizacion& GetTipoTarjeta() { return FTipoTarjeta; }
  const TTipoTarjetaFidelizacion& GetTipoTarjeta() const { return FTipoTarjeta; }

 private:
  TTipoTarjetaFidelizacion FTipoTarjeta;
};
