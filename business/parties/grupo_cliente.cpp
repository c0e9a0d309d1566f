/*
 * Ties the three GRUPO_CLIENTE columns to a group's fields, in a declaration built on the first
 * call and then shared.
 */
#include "business/parties/grupo_cliente.h"

const TRegistro<TGrupoCliente>& TGrupoCliente::Declaracion() {
  using D = TDatosGrupoCliente;
  static const auto d = TRegistro<TGrupoCliente>({.longitudCodigo = 8}, "GRUPO_CLIENTE")
                            .Clave("GRUPO_CLIENTE_", &D::GrupoCliente).Opcional()
                            .Texto("DESC_GRUPO_CLIENTE", &D::DescGrupoCliente).Opcional().EsDescripcion()
                            .Texto("OBS_GRUPO_CLIENTE", &D::ObsGrupoCliente).Opcional();
  return d;
}
