// Concrete documents for the tests of the document bases: the persistence of each
// kind belongs to its own subsystem, so these record the calls they receive and
// do nothing else. TDocumentoPuntos accrues loyalty points on lines the test gives
// it.
#pragma once

#include <string>
#include <vector>

#include "business/documents/documento.h"

template <class Base>
class TDocumentoPrueba : public TConDatos<typename Base::TDatos, Base> {
 public:
  std::vector<std::string> llamadas;
  TIBTransaction* transaccionTotales = nullptr;

  int Eliminar(TIBSQL&) override { return Anotar("Eliminar"); }
  int Modificar(TIBSQL&) override { return Anotar("Modificar"); }
  int Insertar(TIBSQL&) override { return Anotar("Insertar"); }
  int Consultar(TIBQuery&) override { return Anotar("Consultar"); }
  void LimpiarLineas() override { Anotar("LimpiarLineas"); }
  void CalcularTotales(TIBQuery& query) override {
    transaccionTotales = query.Transaction();
    Anotar("CalcularTotales");
  }
  std::string GetDescripcion() const override { return "prueba"; }
  void LeerCabecera(TIBCustomStatement&) override { Anotar("LeerCabecera"); }
  bool ExisteDocumento(TIBQuery&) override { return Anotar("ExisteDocumento") != 0; }
  int CargarLineas(TIBQuery&) override { return Anotar("CargarLineas"); }
  int EliminarLineas(TIBSQL&) override { return Anotar("EliminarLineas"); }

 private:
  int Anotar(const char* llamada) {
    llamadas.emplace_back(llamada);
    return 1;
  }
};

class TDocumentoPuntos : public TDocumentoPrueba<TDocumento> {
 public:
  std::vector<TLineaPuntos> lineas;
  std::vector<TLineaPuntos> LineasPuntos() const override { return lineas; }
};
