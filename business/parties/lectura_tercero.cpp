/*
 * Wraps the reading of a row so that a standard exception ends as a reading error on the object,
 * and passes such an error from a related object to its holder.
 */
#include "business/parties/lectura_tercero.h"

#include <exception>

void LeerConMarca(TObjetoGestion& objeto, TIBCustomStatement& dataset, const std::string& nombre, bool conservarEstado) {
  const bool nuevo = objeto.GetNuevo(), modificado = objeto.GetModificado(), cargado = objeto.GetCargado();
  try {
    // The qualified name bypasses virtual dispatch: an override of LeerDeDataSet that calls this
    // function would otherwise call itself without end.
    objeto.TObjetoGestion::LeerDeDataSet(dataset);
  } catch (const std::exception& e) {
    objeto.MarcarErrorLectura(nombre + ": " + e.what());
  }
  // Tested outside the catch, so an error marked without an exception restores the flags too.
  if (conservarEstado && !objeto.GetErrorLectura().empty()) {
    objeto.SetNuevo(nuevo);
    objeto.SetModificado(modificado);
    objeto.SetCargado(cargado);
  }
}

void LeerRelacionado(TObjetoGestion& titular, TObjetoGestion& relacionado, TIBCustomStatement& dataset) {
  relacionado.LeerDeDataSet(dataset);
  if (!relacionado.GetErrorLectura().empty()) titular.MarcarErrorLectura(relacionado.GetErrorLectura());
}
