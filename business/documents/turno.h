// TTurno: a cashier shift (its number TURNO, opened at FECHA_APERTURA) that every
// sales and purchase document embeds. It owns the cash register it was opened at,
// through which the point-of-sale documents are keyed (the register's number, its
// series' and its warehouse's codes), its two counts of coins and notes and its
// collection of cash movements, which points back to it. The register and the two
// sellers are built on first use: most documents never ask for them.
//
// Nothing of this system reads or writes a shift's own record: its four amounts,
// its sellers, its two marks and its counts are held for whoever fills them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "business/documents/conjunto_movimientos_caja.h"
#include "business/documents/recuento_saldo_final.h"
#include "platform/rtl/datetime.h"

class TCaja;
class TVendedor;

struct TDatosTurno {
  std::int32_t Turno = 0;
  TDateTime FechaApertura = 0;
  std::array<double, 4> Importes{};
  std::array<bool, 2> Marcas{};
};

class TTurno {
 public:
  TTurno();
  virtual ~TTurno();
  TTurno(const TTurno&) = delete;
  TTurno& operator=(const TTurno&) = delete;

  TDatosTurno& Datos() { return FDatos; }
  const TDatosTurno& Datos() const { return FDatos; }
  std::int32_t GetTurno() const { return FDatos.Turno; }
  void SetTurno(std::int32_t value) { FDatos.Turno = value; }
  TDateTime GetFechaApertura() const { return FDatos.FechaApertura; }
  void SetFechaApertura(TDateTime value) { FDatos.FechaApertura = value; }

  TCaja& GetCaja() const;
  // The first or second seller (0 or 1); std::out_of_range for another index.
  TVendedor& GetVendedor(int indice) const;
  TRecuentoSaldoFinal& GetPrimerRecuento() { return FPrimerRecuento; }
  TRecuentoSaldoFinal& GetSegundoRecuento() { return FSegundoRecuento; }
  TConjuntoMovimientosCaja& GetMovimientos() { return FMovimientos; }

 private:
  TDatosTurno FDatos;
  mutable std::array<std::unique_ptr<TVendedor>, 2> FVendedores;
  mutable std::unique_ptr<TCaja> FCaja;
  TRecuentoSaldoFinal FPrimerRecuento;
  TConjuntoMovimientosCaja FMovimientos{this};
  TRecuentoSaldoFinal FSegundoRecuento;
};
