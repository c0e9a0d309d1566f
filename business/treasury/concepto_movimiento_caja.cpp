/*
 * Maps a cash movement concept to its table through a single declaration, built on the first call
 * and shared afterwards, which names the integer key, kind of movement, description and ledger
 * account.
 */
#include "business/treasury/concepto_movimiento_caja.h"

const TRegistro<TConceptoMovimientoCaja>& TConceptoMovimientoCaja::Declaracion() {
  using D = TDatosConceptoMovimientoCaja;
  static const auto d =
      TRegistro<TConceptoMovimientoCaja>({.nombre = "Concepto Movimiento Caja", .codigoEntidad = "CONMOVCAJA"},
                                         "CONCEPTOMOVIMIENTOCAJA")
          .ClaveEntera("CONCEPTO_", &D::Concepto)
          .Entero("TIPOMOVIMIENTO", &D::TipoMovimiento)
          .Texto("DESCRIPCIONCONCEPTO", &D::DescripcionConcepto).EsDescripcion()
          .Texto("CTACONTABLE", &D::CtaContable);
  return d;
}
