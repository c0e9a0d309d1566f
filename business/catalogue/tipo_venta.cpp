/*
 * Declares the columns of a sale type and compares two sale types by code and description.
 */
#include "business/catalogue/tipo_venta.h"

#include "platform/rtl/text_helpers.h"

const TRegistro<TTipoVenta>& TTipoVenta::Declaracion() {
  using D = TDatosTipoVenta;
  static const auto d =
      TRegistro<TTipoVenta>({.nombre = "Tipo venta", .codigoEntidad = "TIPVEN", .longitudCodigo = 8}, "TIPOVENTA")
          .Clave("TIPOVENTA_", &D::TipoVenta).MayusculasAlInsertar()
          .Texto("DESCTIPOVENTA", &D::DescTipoVenta).EsDescripcion();
  return d;
}

// Codes are compared untrimmed: "A" and "A " differ as codes but match as descriptions.
bool TTipoVenta::Distinto(const TTipoVenta& otro) const {
  if (Datos().TipoVenta != otro.Datos().TipoVenta) return true;
  return Trim(Datos().DescTipoVenta) != Trim(otro.Datos().DescTipoVenta);
}
