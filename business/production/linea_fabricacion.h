// TLineaFabricacion: the cost part of every production and workshop line: the
// formula line a production stock line was taken from, and its unit and total
// cost. It is the base of the cost lines (linea_coste.h) and the second base of
// the production stock lines (linea_producto.h), which own it with their first
// base. It holds no owner and writes nothing by itself.
//
// Amounts. CalcularImportes recomputes the line's amounts to nearest; with a
// direction, every operation rounds in it (directed_rounding.h): the repair
// order's totals recompute their lines upward, nothing is set on the thread.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/rtl/directed_rounding.h"

class TIBSQL;

// Whether an owner of code `codigo` numbers its lines code x `factor` + 1 …
// code x `factor` + `maximo` within 32 bits; compared before any
// multiplication, so that no code overflows the check itself.
constexpr bool NumerosLineaCaben(std::int64_t codigo, std::int64_t factor, std::int64_t maximo) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  return codigo <= (kMax - maximo) / factor && codigo >= -((1 - kMin) / factor);
}

struct TDatosFabricacion {
  std::int32_t SerieFormula = -1;   // the formula line's series; -1 none
  std::int32_t NumeroFormula = 0;   // its formula's number
  std::int32_t TipoFormula = 0;     // its TIPO_
  std::int32_t NumLinFormula = -1;  // its number; a job's cost line keeps its own NUMLIN here
  double CosteUd = 0;
  double CosteTotal = 0;
};

class TLineaFabricacion {
 public:
  TLineaFabricacion(const TLineaFabricacion&) = delete;
  TLineaFabricacion& operator=(const TLineaFabricacion&) = delete;

  TDatosFabricacion& Fabricacion() { return FFabricacion; }
  const TDatosFabricacion& Fabricacion() const { return FFabricacion; }

  virtual void CalcularImportes() = 0;
  virtual void CalcularImportes(RoundingDirection direccion) = 0;
  // Writes the line under its production process; returns the rows of its last
  // statement (0: nothing written).
  virtual int InsertarLineaProceso(TIBSQL& sql) = 0;

 protected:
  TLineaFabricacion() = default;
  // Lines are freed as their concrete class.
  ~TLineaFabricacion() = default;

 private:
  TDatosFabricacion FFabricacion;
};
