// TConjuntoMovimientosCaja: the cash movements of a shift, or of a cash register (a
// register's own collection has no shift). It owns the movements of its list, where
// an entry may be empty; the two further lists and the shift only refer.
#pragma once

#include <memory>
#include <vector>

class TMovimientoCaja;
class TTurno;

// Frees a cash movement: defined by the till (pos/movimiento_caja.cpp), which
// sits above the documents that hold the sets.
struct TLiberarMovimientoCaja {
  TLiberarMovimientoCaja() = default;
  // What std::make_unique gives takes this deleter.
  TLiberarMovimientoCaja(std::default_delete<TMovimientoCaja>) {}
  void operator()(TMovimientoCaja* movimiento) const;
};
using TMovimientoCajaPropio = std::unique_ptr<TMovimientoCaja, TLiberarMovimientoCaja>;

class TConjuntoMovimientosCaja {
 public:
  explicit TConjuntoMovimientosCaja(TTurno* turno = nullptr);
  ~TConjuntoMovimientosCaja();
  TConjuntoMovimientosCaja(const TConjuntoMovimientosCaja&) = delete;
  TConjuntoMovimientosCaja& operator=(const TConjuntoMovimientosCaja&) = delete;

  // Frees every movement of the owned list (skipping empty entries) and empties it,
  // then empties the two further lists without freeing what they refer to.
  void Limpiar();

  std::vector<TMovimientoCajaPropio>& Movimientos() { return FMovimientos; }
  const std::vector<TMovimientoCajaPropio>& Movimientos() const { return FMovimientos; }
  // Movements held elsewhere, referred to only.
  std::vector<TMovimientoCaja*>& Referencias1() { return FReferencias1; }
  std::vector<TMovimientoCaja*>& Referencias2() { return FReferencias2; }
  // The shift the collection belongs to; null for a register's.
  TTurno* GetTurno() const { return FTurno; }

 private:
  std::vector<TMovimientoCajaPropio> FMovimientos;
  TTurno* FTurno;
  std::vector<TMovimientoCaja*> FReferencias1;
  std::vector<TMovimientoCaja*> FReferencias2;
};
