// TDispositivoSalida: the base of the output devices (printers, kitchen monitors)
// and of allergens: a code of up to 8 characters, a description, the name of the
// table that links the device to articles and a list of articles it owns. Each
// derived class declares its own table and columns over DatosDispositivo().
#pragma once

#include <memory>
#include <string>

#include "business/core/lista_propia.h"
#include "business/core/objeto_gestion.h"

class TArticulo;

struct TDatosDispositivo {
  std::string Codigo;
  std::string Descripcion;
};

class TDispositivoSalida : public TObjetoGestion {
 public:
  ~TDispositivoSalida() override;

  // Empty code and description, no articles.
  void Limpiar() override;
  // Empties the article list, then loads the device by code; returns the rows found.
  int Consultar(TIBQuery& query) override;

  // Code and description.
  void Copiar(const TDispositivoSalida& origen) { FDispositivo = origen.FDispositivo; }

  TDatosDispositivo& DatosDispositivo() { return FDispositivo; }
  const TDatosDispositivo& DatosDispositivo() const { return FDispositivo; }
  const std::string& GetTablaArticulos() const { return FTablaArticulos; }

  // The articles the device owns.
  TListaPropia<TArticulo>& Articulos() { return FArticulos; }
  const TListaPropia<TArticulo>& Articulos() const { return FArticulos; }

 protected:
  explicit TDispositivoSalida(const TDeclaracion& declaracion);
  // For the derived constructors: the table that links the device to articles
  // ("ARTALER").
  void SetTablaArticulos(std::string tabla) { FTablaArticulos = std::move(tabla); }

 private:
  TDatosDispositivo FDispositivo;
  std::string FTablaArticulos;
  TListaPropia<TArticulo> FArticulos;
};
