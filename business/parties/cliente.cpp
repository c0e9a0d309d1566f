#include "business/parties/cliente.h"

TCliente::TCliente()
    : TObjetoGestion({.nombre = "Cliente",
                      .codigoEntidad = "CLIENTE",
                      .tabla = "CLIENTE",
                      .columnaClave = "CLIENTE_",
                      .claveEntera = true,
                      .longitudCodigo = 0}) {}

void TCliente::Limpiar() {
  FCliente = 0;
  MarcarLimpio();
}

void TCliente::LeerDeDataSet(TIBCustomStatement& dataset) {
  FCliente = dataset.FieldByName("CLIENTE_").AsInteger();
  MarcarCargado();
}
