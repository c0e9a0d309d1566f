// TObservacionSeguimiento: a dated follow-up note about a customer (table
// OBSERVACIONES). A customer keeps the list of its notes, newest first
// (TConjuntoDetalle); saving writes FECHA with its time of day, so that a
// rewrite keeps the notes' moments and their order. Reading takes FECHA and
// OBSERVACIONES only when the row has them.
#pragma once

#include <cstdint>
#include <string>

#include "business/core/objeto_declarado.h"
#include "platform/rtl/datetime.h"

class TCliente;

struct TDatosObservacionSeguimiento {
  std::int32_t Id = 0;       // the row's own key, given by the database
  std::int32_t Cliente = 0;  // CLIENTE_
  TDateTime Fecha = 0;
  std::string Observaciones;  // the note, of any length
};

class TObservacionSeguimiento : public TObjetoDeclarado<TObservacionSeguimiento, TDatosObservacionSeguimiento> {
 public:
  static const TRegistro<TObservacionSeguimiento>& Declaracion();

  static constexpr const char* kPropietario = "CLIENTE_";
  static constexpr const char* kOrden = "FECHA DESC";

  // The customer that loaded the note; not owned.
  TCliente* GetCliente() const { return FCliente; }
  void SetCliente(TCliente* cliente) { FCliente = cliente; }

 private:
  TCliente* FCliente = nullptr;
};
