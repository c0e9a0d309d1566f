// TPresupuesto: the sales quote (kind 8), a delivery note that moves no stock and
// has no advances. It loads, saves and deletes as the note does
// (albaran_venta.h), on the note's declaration extended with what only a quote
// has (its own columns):
//   - a prospect customer beside the customer (venta_posible_cliente.h);
//   - the validity and delivery dates (FECHAVIGENCIA, FECHAENTREGA, NULL on
//     day 0);
//   - the quote state (ESTADOPRESUPUESTO): an insert writes the one held, an
//     update 1 once the quote is ordered in full or in part (and keeps 1 in
//     memory once it is ordered in full);
//   - the ordered state (PEDIDO), recomputed from the lines at every write and
//     every load of the lines, and written after the header.
// A number 0 takes the first free quote number of its series through the core's
// numbering, after the series, party and warehouse checks. A failure writing
// the quote reaches the caller, which rolls back.
//
// The quote's own columns are read apart from the note's: a failure there (a
// column the database lacks, a prospect that cannot be read) leaves the quote
// served as far as it was read, marked as read only in part, and Modificar and
// Eliminar refuse it with that error before writing anything.
//
// A quote serves no order line: TraspasarLinea answers 0 and does nothing.
#pragma once

#include <cstdint>

#include "business/documents/venta_posible_cliente.h"

class TPresupuesto : public TVentaPosibleCliente {
 public:
  static const TRegistroDocumento<TPresupuesto>& Declaracion();
  // The quote's own columns, read apart from the note's.
  static const TRegistroDocumento<TPresupuesto>& Propias();

  TPresupuesto();
  // The form of the remote methods: records `metodos` (not owned) when given.
  explicit TPresupuesto(THolvaneTavenorServerMethods* metodos);
  ~TPresupuesto() override;

  const TDeclaracionDocumento* DeclaracionDocumento() const override { return &Declaracion(); }

  TDateTime GetFechaVigencia() const { return FFechaVigencia; }
  void SetFechaVigencia(TDateTime v) { FFechaVigencia = v; }
  TDateTime GetFechaEntrega() const { return FFechaEntrega; }
  void SetFechaEntrega(TDateTime v) { FFechaEntrega = v; }
  std::int16_t GetEstadoPresupuesto() const { return FEstadoPresupuesto; }
  void SetEstadoPresupuesto(std::int16_t v) { FEstadoPresupuesto = v; }

  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  int TraspasarLinea(TLineaAlmacen*, TIBQuery&, double) override { return 0; }

 protected:
  const char* Titulo() const override { return "Presupuesto de Venta"; }
  void LeerFilaCabecera(TIBCustomStatement& fila) override;
  void LeerObjetosPropios(TIBCustomStatement& fila, TIBQuery& privada) override;
  void LeerNombres(TIBCustomStatement& fila) override;
  // The served state, then the ordered state.
  void TrasLeerLineas() override;
  // The ordered state; an update of a wholly ordered quote leaves the object's
  // state at 1.
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;

 private:
  TDateTime FFechaVigencia = 0;
  TDateTime FFechaEntrega = 0;
  std::int16_t FEstadoPresupuesto = 0;
};
