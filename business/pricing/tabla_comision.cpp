#include "business/pricing/tabla_comision.h"

TTablaComision::TTablaComision()
    : TObjetoGestion({.nombre = "Tabla de comisiones",
                      .codigoEntidad = "TCOMIS",
                      .tabla = "COMISIONVENDEDOR",
                      .columnaClave = "TABLACOMISION_",
                      .claveEntera = true,
                      .longitudCodigo = 0}) {
  Limpiar();
}

void TTablaComision::Limpiar() {
  FTablaComision = 0;
  FLineas.clear();
  MarcarLimpio();
}

void TTablaComision::LeerDeDataSet(TIBCustomStatement& dataset) {
  FTablaComision = static_cast<std::int16_t>(dataset.FieldByName("TABLACOMISION_").AsInteger());
  MarcarCargado();
}

TTablaComision& TTablaComision::Copiar(const TTablaComision& origen) {
  FTablaComision = origen.FTablaComision;
  FLineas = origen.FLineas;
  return *this;
}
