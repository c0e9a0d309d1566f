#include "business/parties/proveedor.h"

TProveedor::TProveedor()
    : TObjetoGestion({.nombre = "Proveedor",
                      .codigoEntidad = "PROVEEDOR",
                      .tabla = "PROVEEDOR",
                      .columnaClave = "PROVEEDOR_",
                      .claveEntera = false,
                      .longitudCodigo = 8}) {}

void TProveedor::Limpiar() {
  FProveedor.clear();
  MarcarLimpio();
}

void TProveedor::LeerDeDataSet(TIBCustomStatement& dataset) {
  FProveedor = dataset.FieldByName("PROVEEDOR_").AsString();
  MarcarCargado();
}
