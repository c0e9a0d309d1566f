// TFacturaConVencimientos<F, L>: what a sales and a purchase invoice (F) do alike
// with their instalments and what their load reads beside the header, declared
// once for both, on the side L
// (kVencimientosCobro, kVencimientosPago). The bodies are
// vencimientos_factura_plantillas.h's, instantiated where each side's classes are
// known (its own .cpp); F offers what that header names.
#pragma once

#include <span>

#include "business/invoices/vencimientos_factura_lado.h"
#include "platform/db/ibx.h"

template <class F, const TLadoVencimientos& L>
class TFacturaConVencimientos {
 public:
  // Replaces the instalments by those of the delivery notes (each note's
  // payment method, for what the notes before left uncovered). With `agrupar`,
  // notes of one payment method share one set of instalments (their amounts
  // summed), numbered on after the advance's, and an advance adds its own
  // instalment (the side's concept), last. The amounts then add up to the total:
  // the advance taken off the others with its instalment, any other difference
  // on the last. Returns the instalments the notes made.
  int GenerarVencimientos(TIBQuery& query, bool agrupar);
  // Replaces the instalments held (and the applied advances) by the stored ones,
  // in number order, each pointing at the invoice; returns how many.
  int CargarVencimientos(TIBQuery& query);
  // The same for each of `facturas`, in one statement per slice of them.
  static int CargarVencimientosPagina(TIBQuery& query, std::span<F* const> facturas);
  // Replaces the advances of each of `facturas` by those referred to it, then
  // those of orders passed on to its delivery notes, each with a header of its
  // document of its own (F::AgregarAnticipo), in two statements per slice of
  // invoices; returns the rows read.
  static int CargarAnticiposPagina(TIBQuery& query, std::span<F* const> facturas);
  // What the invoice's load reads beside its header (its declared .Extras),
  // for each of `facturas`: its advances and TicketBAI record, then its
  // delivery notes (a page load of them) and its instalments, each in a few
  // statements per slice of invoices.
  static void CargarExtras(TIBQuery& query, std::span<F* const> facturas);
  // Replaces the list by the delivery notes (kind 10) that point at the
  // invoice, loaded; returns the rows pointing at it, every kind counted.
  int CargarAlbaranes(TIBQuery& query);
  // The same for each of `facturas`, their notes' keys read in one statement
  // per slice of invoices; returns the rows of all of them.
  static int CargarAlbaranesPagina(TIBQuery& query, std::span<F* const> facturas);
  // Gives every advance movement back what the instalments' settlements used (a
  // NULL used amount counting as 0) and the party what they charged and settled,
  // then deletes the instalments' movements, their own rows and their due dates,
  // and frees those held; returns the due dates deleted.
  int EliminarVencimientos(TIBSQL& sql);
  // A reference (the side's ES) to the invoice for each applied advance with an
  // amount; returns how many.
  int GuardarReferenciasVto(TIBSQL& sql);
  // Deletes the references the side's advances hold to the invoice.
  int EliminarReferenciasVto(TIBSQL& sql);

 protected:
  TFacturaConVencimientos() = default;

 private:
  F& Factura() { return static_cast<F&>(*this); }
};
