/*
 * Maps a permission to PERMISO and reads it from plain or prefixed columns, marking it loaded
 * either way.
 */
#include "business/users/permiso.h"

const TRegistro<TPermiso>& TPermiso::Declaracion() {
  using D = TDatosPermiso;
  static const auto d =
      TRegistro<TPermiso>({.nombre = "Permiso", .codigoEntidad = "PERMISO", .longitudCodigo = 10}, "PERMISO")
          .Clave("PERMISO_", &D::Permiso)
          .Texto("NOMBRE", &D::Nombre).EsDescripcion()
          .Texto("DESCRIPCION", &D::Descripcion)
          .Texto("CATEGORIA", &D::Categoria).SoloLectura()
          .Entero("VALORACTIVO", &D::ValorActivo).SoloLectura()
          .Entero("VALOR", &D::Valor).SoloLectura().Opcional();
  return d;
}

void TPermiso::LeerDeDataSet(TIBCustomStatement& dataset) {
  // One column decides for the whole row, so a joined row's plain NOMBRE is not mistaken for the
  // permission's.
  const bool prefijadas = dataset.FindField(std::string(kPrefijo) + "PERMISO_") != nullptr;
  Declaracion().Leer(*this, dataset, prefijadas ? kPrefijo : "");
  MarcarCargado();
}
