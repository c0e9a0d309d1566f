// TPropuestaCompra: the purchase proposal (purchase quote, kind 8), a purchase
// delivery note that moves no stock. It loads, saves and deletes as the note
// does (albaran_compra.h; its delete takes the lines' child and reference rows and
// the attachments), on the note's declaration extended with what only a proposal
// has:
//   - a prospect supplier that stands in for the supplier
//     (compra_posible_proveedor.h);
//   - the reception and validity dates (FECHARECEPCION, FECHAVIGENCIA, NULL on
//     day 0);
//   - the proposal state (ESTADOPROPUESTA): an insert writes the one held, an
//     update 1 once the proposal is wholly ordered (a partly ordered one keeps
//     the state held);
//   - the ordered state (PEDIDO) recomputed from the lines at every write and
//     after every load of the lines.
// A number 0 takes the first free proposal number of its series through the
// core's routine, after the series, supplier and warehouse checks.
#pragma once

#include <cstdint>

#include "business/documents/compra_posible_proveedor.h"

class TPropuestaCompra : public TCompraPosibleProveedor {
 public:
  static const TRegistroDocumento<TPropuestaCompra>& Declaracion();

  TPropuestaCompra();
  ~TPropuestaCompra() override;

  const TDeclaracionDocumento* DeclaracionDocumento() const override { return &Declaracion(); }

  TDateTime GetFechaRecepcion() const { return FFechaRecepcion; }
  void SetFechaRecepcion(TDateTime v) { FFechaRecepcion = v; }
  TDateTime GetFechaVigencia() const { return FFechaVigencia; }
  void SetFechaVigencia(TDateTime v) { FFechaVigencia = v; }
  std::int16_t GetEstadoPropuesta() const { return FEstadoPropuesta; }
  void SetEstadoPropuesta(std::int16_t v) { FEstadoPropuesta = v; }

 protected:
  const char* Titulo() const override { return "Presupuesto de Compra"; }
  // The ordered state from the lines.
  void PrepararEscritura() override;
  // The ordered state; an update of a wholly ordered proposal leaves the
  // object's state at 1.
  void GuardarSatelites(TIBSQL& sql, TModoGuardado modo) override;

 private:
  TDateTime FFechaRecepcion = 0;
  TDateTime FFechaVigencia = 0;
  std::int16_t FEstadoPropuesta = 0;
};
