// TDocumentoClave<Base>: a document of kind Base that only names another one. The
// ledgers and due dates hold invoices, tickets and stock documents by their keys
// (number, series, register, party, date) in the kind's record; whatever they do
// not set is the document's own business, and loading, saving, locking or moving
// stock through a key holder is a programming error (std::logic_error) that runs
// no statement.
#pragma once

#include <stdexcept>
#include <string>

#include "business/documents/documento.h"

[[noreturn]] inline void SinPersistencia(const TDocumento& documento, const char* operacion) {
  throw std::logic_error(documento.GetClassName() + "::" + operacion + ": el documento solo lleva su clave");
}

template <class Base, class D = typename Base::TDatos>
class TDocumentoClave : public TConDatos<D, Base> {
 public:
  int Eliminar(TIBSQL&) override { SinPersistencia(*this, "Eliminar"); }
  int Modificar(TIBSQL&) override { SinPersistencia(*this, "Modificar"); }
  int Insertar(TIBSQL&) override { SinPersistencia(*this, "Insertar"); }
  int Consultar(TIBQuery&) override { SinPersistencia(*this, "Consultar"); }
  int Bloquear(TIBQuery&) override { SinPersistencia(*this, "Bloquear"); }
  void LeerCabecera(TIBCustomStatement&) override { SinPersistencia(*this, "LeerCabecera"); }
  bool ExisteDocumento(TIBQuery&) override { SinPersistencia(*this, "ExisteDocumento"); }
  int CargarLineas(TIBQuery&) override { SinPersistencia(*this, "CargarLineas"); }
  int EliminarLineas(TIBSQL&) override { SinPersistencia(*this, "EliminarLineas"); }
  void ActualizarStock(TIBSQL&) override { SinPersistencia(*this, "ActualizarStock"); }
  void DeshacerStock(TIBSQL&) override { SinPersistencia(*this, "DeshacerStock"); }
};
