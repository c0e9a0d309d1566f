// TConjuntoMovimientosCaja: the cash movements of a shift, or of a cash register (a
// register's own collection has no shift). It owns the movements of its list, where
// an entry may be empty; the two further lists and the shift only refer.
#pragma once

#include <memory>
#include <vector>

class TMovimientoCaja;
class TTurno;

class TConjuntoMovimientosCaja {
 public:
  explicit TConjuntoMovimientosCaja(TTurno* turno = nullptr);
  ~TConjuntoMovimientosCaja();
  TConjuntoMovimientosCaja(const TConjuntoMovimientosCaja&) = delete;
  TConjuntoMovimientosCaja& operator=(const TConjuntoMovimientosCaja&) = delete;

  // Frees every movement of the owned list (skipping empty entries) and empties it,
  // then empties the two further lists without freeing what they refer to.
  void Limpiar();

  std::vector<std::unique_ptr<TMovimientoCaja>>& Movimientos() { return FMovimientos; }
  const std::vector<std::unique_ptr<TMovimientoCaja>>& Movimientos() const { return FMovimientos; }
  // Movements held elsewhere, referred to only.
  std::vector<TMovimientoCaja*>& Referencias1() { return FReferencias1; }
  std::vector<TMovimientoCaja*>& Referencias2() { return FReferencias2; }
  // The shift the collection belongs to; null for a register's.
  TTurno* GetTurno() const { return FTurno; }

 private:
  std::vector<std::unique_ptr<TMovimientoCaja>> FMovimientos;
  TTurno* FTurno;
  std::vector<TMovimientoCaja*> FReferencias1;
  std::vector<TMovimientoCaja*> FReferencias2;
};
