// TTurno: a cash-desk shift (TURNO of a cash desk, opened on a date).
#pragma once

#include <cstdint>

#include "platform/rtl/datetime.h"

class TTurno {
 public:
  virtual ~TTurno() = default;

  std::int32_t GetTurno() const { return FTurno; }
  void SetTurno(std::int32_t value) { FTurno = value; }
  std::int32_t GetCaja() const { return FCaja; }
  void SetCaja(std::int32_t value) { FCaja = value; }
  TDateTime GetFechaApertura() const { return FFechaApertura; }
  void SetFechaApertura(TDateTime value) { FFechaApertura = value; }

 private:
  std::int32_t FTurno = 0;
  std::int32_t FCaja = 0;
  TDateTime FFechaApertura = 0;
};
