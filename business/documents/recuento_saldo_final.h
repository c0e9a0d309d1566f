// TRecuentoSaldoFinal: a count of coins and notes by denomination, the same fifteen
// counts as the count columns of MOVIMIENTOCAJA (CANT001C … CANT500E). A shift holds
// two and a cash movement one.
#pragma once

#include <cstdint>

struct TDatosRecuento {
  std::int32_t Cant001C = 0, Cant002C = 0, Cant005C = 0, Cant010C = 0, Cant020C = 0, Cant050C = 0;
  std::int32_t Cant001E = 0, Cant002E = 0, Cant005E = 0, Cant010E = 0, Cant020E = 0, Cant050E = 0;
  std::int32_t Cant100E = 0, Cant200E = 0, Cant500E = 0;
};

class TRecuentoSaldoFinal {
 public:
  TDatosRecuento& Datos() { return FDatos; }
  const TDatosRecuento& Datos() const { return FDatos; }
  // Every count 0.
  void Limpiar() { FDatos = TDatosRecuento{}; }

 private:
  TDatosRecuento FDatos;
};
