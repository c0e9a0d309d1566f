// TDocumentoClave<Base>: a document of kind Base that only names another one. The
// ledgers and due dates hold invoices, tickets and stock documents by their keys
// (number, series, register, party, date); whatever they do not set is the
// document's own business, and loading or saving one through a key holder is a
// programming error (std::logic_error).
//
// The sales and purchase bases add header and line operations that the plain
// TDocumento lacks; declared here without `override`, they fill those slots where
// Base has them and are never called otherwise.
#pragma once

#include <stdexcept>
#include <string>

#include "business/documents/documento.h"

[[noreturn]] inline void SinPersistencia(const TDocumento& documento, const char* operacion) {
  throw std::logic_error(documento.GetClassName() + "::" + operacion + ": el documento solo lleva su clave");
}

template <class Base>
class TDocumentoClave : public Base {
 public:
  int Eliminar(TIBSQL&) override { SinPersistencia(*this, "Eliminar"); }
  int Modificar(TIBSQL&) override { SinPersistencia(*this, "Modificar"); }
  int Insertar(TIBSQL&) override { SinPersistencia(*this, "Insertar"); }
  int Consultar(TIBQuery&) override { SinPersistencia(*this, "Consultar"); }
  void LimpiarLineas() override {}
  std::string GetDescripcion() const override { return {}; }

  virtual void LeerCabecera(TIBCustomStatement&) { SinPersistencia(*this, "LeerCabecera"); }
  virtual bool ExisteDocumento(TIBQuery&) { SinPersistencia(*this, "ExisteDocumento"); }
  virtual int CargarLineas(TIBQuery&) { SinPersistencia(*this, "CargarLineas"); }
  virtual int EliminarLineas(TIBSQL&) { SinPersistencia(*this, "EliminarLineas"); }
};
