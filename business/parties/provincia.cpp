#include "business/parties/provincia.h"

#include "business/core/columnas.h"

struct TProvinciaColumnas {
  static const TColumnas<TProvincia>& Get() {
    static const TColumnas<TProvincia> columnas =
        TColumnas<TProvincia>("PROVINCIA")
            .ClaveEntera("PROVINCIA_", &TProvincia::FProvincia)
            .Texto("PROVINCIA", &TProvincia::FNombre)
            .CodigoEntero("AUTONOMIA_", &TProvincia::FAutonomia).Opcional()
            .Texto("AUTONOMIA", &TProvincia::FNombreAutonomia).Opcional().SoloLectura()
            .Texto("NUT_III", &TProvincia::FNutIII).Opcional()
            .Propia("PAIS_", [](TProvincia& o, const TField& f) { o.FPais.SetPais(f.AsInteger()); },
                    [](const TProvincia& o, TParam& p) { p.SetAsInteger(o.FPais.GetPais()); })
            .Opcional();
    return columnas;
  }
};

TProvincia::TProvincia()
    : TObjetoGestion({.nombre = "Provincia",
                      .codigoEntidad = "PROV",
                      .tabla = "PROVINCIA",
                      .columnaClave = "PROVINCIA_",
                      .claveEntera = true,
                      .longitudCodigo = 0}) {
  Limpiar();
}

void TProvincia::Limpiar() {
  FProvincia = 0;
  FNombre.clear();
  FAutonomia = 0;
  FNombreAutonomia.clear();
  FNutIII.clear();
  FPais.Limpiar();
  MarcarLimpio();
}

void TProvincia::LeerDeDataSet(TIBCustomStatement& dataset) {
  TProvinciaColumnas::Get().Leer(*this, dataset);
  MarcarCargado();
}

TProvincia& TProvincia::Copiar(const TProvincia& origen) {
  FProvincia = origen.FProvincia;
  FNombre = origen.FNombre;
  FAutonomia = origen.FAutonomia;
  FNombreAutonomia = origen.FNombreAutonomia;
  FNutIII = origen.FNutIII;
  return *this;
}
