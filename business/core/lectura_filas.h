// Small reading patterns the business classes share.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "business/core/objeto_gestion.h"

// Runs `leer` (a read of the current row into `objeto`). When it raises or leaves
// a value that did not convert, the object's flags are put back and the result is
// false; the fields read before the failure keep their new values.
template <class F>
bool LeerSinFallo(TObjetoGestion& objeto, F leer) {
  const bool nuevo = objeto.GetNuevo(), modificado = objeto.GetModificado(), cargado = objeto.GetCargado();
  try {
    leer();
    if (objeto.GetErrorLectura().empty()) return true;
  } catch (const std::exception&) {
  }
  objeto.SetNuevo(nuevo);
  objeto.SetModificado(modificado);
  objeto.SetCargado(cargado);
  return false;
}

// Opens `query` (its SQL set and bound), runs `leer` with the query on its first
// row when there is one, closes it and returns the rows of the result.
template <class F>
int AbrirYLeer(TIBQuery& query, F leer) {
  query.Open();
  const int filas = query.RecordCount();
  if (filas > 0) {
    query.First();
    leer();
  }
  query.Close();
  return filas;
}

// The first number from 1 missing from the single ordered column `sql` selects
// (numbers below 1 and repeats are stepped over). Raises std::runtime_error with
// `agotados` when every number up to `ultimo` is taken.
std::int32_t PrimerNumeroLibre(TIBQuery& query, const std::string& sql, std::int32_t ultimo, const char* agotados);
