// TTurno: a cash-desk shift (TURNO of a cash desk, opened on a date). It owns the
// cash register (TCaja) it was opened at, through which the point-of-sale
// documents are keyed: the register's number and its series. The register is
// built on first use: most documents never ask for it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rtl/datetime.h"

class TCaja;

class TTurno {
 public:
  TTurno();
  virtual ~TTurno();
  TTurno(const TTurno&) = delete;
  TTurno& operator=(const TTurno&) = delete;

  std::int32_t GetTurno() const { return FTurno; }
  void SetTurno(std::int32_t value) { FTurno = value; }
  TCaja& GetCaja() const;
  TDateTime GetFechaApertura() const { return FFechaApertura; }
  void SetFechaApertura(TDateTime value) { FFechaApertura = value; }

 private:
  std::int32_t FTurno = 0;
  mutable std::unique_ptr<TCaja> FCaja;
  TDateTime FFechaApertura = 0;
};
