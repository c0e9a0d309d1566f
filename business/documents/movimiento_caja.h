// TMovimientoCaja: a cash movement of a register's shift (MOVIMIENTOCAJA). What is
// here is what the collections that own movements need: a movement is built and
// freed through this class.
#pragma once

class TMovimientoCaja {
 public:
  TMovimientoCaja();
  virtual ~TMovimientoCaja();
  TMovimientoCaja(const TMovimientoCaja&) = delete;
  TMovimientoCaja& operator=(const TMovimientoCaja&) = delete;
};
