// TFormaEnvio: a shipping method, usually a carrier with its company data (table
// FORMAENVIO, text code of up to eight characters). Sales and purchase delivery
// notes own one, read from their own joined row.
//
// Reading needs FORMAENVIO_ and DESCRIPCION and takes the rest only when the row
// has it; of the province and country it reads the codes, never the names, while
// writing stores the names those objects hold.
#pragma once

#include <string>

#include "business/core/objeto_declarado.h"
#include "business/places/municipio.h"
#include "business/places/provincia_pais.h"

struct TDatosFormaEnvio {
  std::string FormaEnvio;
  std::string Descripcion;
  std::string RazonSocial;
  std::string Nif;
  std::string Direccion;
  std::string Poblacion;
  std::string CPostal;
  std::string Tlf1;
  std::string Tlf2;
  std::string Email;
  std::string Fax;
  std::string Ropo;
  TMunicipio Municipio;
};

class TFormaEnvio : public TObjetoDeclarado<TFormaEnvio, TDatosFormaEnvio>, public TProvinciaPais {
 public:
  static const TRegistro<TFormaEnvio>& Declaracion();

 protected:
  void TrasLimpiar() override { LimpiarProvinciaPais(); }
  void CopiarObjetos(const TFormaEnvio& origen) override { CopiarProvinciaPais(origen); }
};
