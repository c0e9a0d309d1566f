#include "business/catalogue/magnitud.h"

#include "business/core/columnas.h"

struct TMagnitudColumnas {
  static const TColumnas<TMagnitud>& Get() {
    static const TColumnas<TMagnitud> columnas = TColumnas<TMagnitud>("MAGNITUD")
                                                     .Clave("MAGNITUD_", &TMagnitud::FMagnitud)
                                                     .Texto("DESCRIPCION", &TMagnitud::FDescripcion)
                                                     .FlagSN("SEXAGESIMAL", &TMagnitud::FSexagesimal)
                                                     .FlagSN("PORCAJAS", &TMagnitud::FPorCajas)
                                                     .Texto("RETO_CODUD", &TMagnitud::FRetoCodUd);
    return columnas;
  }
};

TMagnitud::TMagnitud()
    : TObjetoGestion({.nombre = "Magnitud",
                      .codigoEntidad = "MAGNITUD",
                      .tabla = "MAGNITUD",
                      .columnaClave = "MAGNITUD_",
                      .claveEntera = false,
                      .longitudCodigo = 2}) {
  Limpiar();
}

void TMagnitud::Limpiar() {
  FMagnitud.clear();
  FDescripcion.clear();
  FSexagesimal = false;
  FPorCajas = false;
  FRetoCodUd.clear();
  MarcarLimpio();
}

void TMagnitud::LeerDeDataSet(TIBCustomStatement& dataset) {
  TMagnitudColumnas::Get().Leer(*this, dataset);
  MarcarCargado();
}

int TMagnitud::Consultar(TIBQuery& query) { return TMagnitudColumnas::Get().Consultar(*this, query); }

TMagnitud& TMagnitud::Copiar(const TMagnitud& origen) {
  FMagnitud = origen.FMagnitud;
  FDescripcion = origen.FDescripcion;
  FSexagesimal = origen.FSexagesimal;
  FPorCajas = origen.FPorCajas;
  FRetoCodUd = origen.FRetoCodUd;
  return *this;
}
