// TConjuntoConexiones: the ERP's list of company databases (CONEXIONBD of the
// system database), in ascending ORDEN.
#pragma once

#include <string>

#include "business/config/conexion_bd.h"
#include "business/core/conjunto_base.h"

class TConjuntoConexiones : public TConjuntoObjetos<TConexionBD> {
 public:
  // Replaces the entries with the rows of CONEXIONBD; returns the record count the
  // query reports. Database errors reach the caller (entries read so far stay).
  int Cargar(TIBQuery& query) override;

  // The last entry whose description equals `descripcion` compared in upper case,
  // or nullptr.
  TConexionBD* BuscarPorDescripcion(const std::string& descripcion) const;
};
