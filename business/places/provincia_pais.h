// TProvinciaPais: the province and the country that a holder of an address embeds
// (addresses, contacts, sub-accounts, shipping methods, banks), with the clear and
// the copy the holders make of them. Their columns: columnas_direccion.h.
#pragma once

#include <string>

#include "business/places/pais.h"
#include "business/places/provincia.h"

class TProvinciaPais {
 public:
  TProvincia& GetProvincia() { return FProvincia; }
  const TProvincia& GetProvincia() const { return FProvincia; }
  TPais& GetPais() { return FPais; }
  const TPais& GetPais() const { return FPais; }

 protected:
  // Province code 0, country Spain.
  void LimpiarProvinciaPais() {
    FProvincia.Limpiar();
    FPais.Limpiar();
  }
  // Each with its own Copiar: the province's own country is not copied.
  void CopiarProvinciaPais(const TProvinciaPais& origen) {
    FProvincia.Copiar(origen.FProvincia);
    FPais.Copiar(origen.FPais);
  }

 private:
  TProvincia FProvincia;
  TPais FPais;
};
