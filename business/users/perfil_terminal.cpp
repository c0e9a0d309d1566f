/*
 * Maps a terminal profile to its PERFIL_TERM row, with a key code declared 10 long and DESCPERFIL
 * as its descriptive text.
 */
#include "business/users/perfil_terminal.h"

const TRegistro<TPerfilTerminal>& TPerfilTerminal::Declaracion() {
  using D = TDatosPerfilTerminal;
  static const auto d =
      TRegistro<TPerfilTerminal>({.nombre = "Perfil Terminal", .codigoEntidad = "PERTER", .longitudCodigo = 10},
                                 "PERFIL_TERM")
          .Clave("PERFIL_", &D::Perfil)
          .Texto("DESCPERFIL", &D::DescPerfil).EsDescripcion();
  return d;
}
