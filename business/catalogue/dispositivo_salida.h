// TDispositivoSalida: the base of the output devices (printers, kitchen monitors)
// and of allergens: a code of up to 8 characters, a description, the name of the
// table that links the device to articles and a list of articles it owns. Each
// derived class declares its own table and columns over DatosDispositivo().
//
// Nothing fills the article list from the database: the article-to-device links
// are rows of the link table, which the article writes. Whoever fills the list
// hands over article copies that own their classification objects.
//
// Delete touches the device's own table only: link rows are left as they are.
#pragma once

#include <string>
#include <string_view>

#include "business/core/lista_propia.h"
#include "business/core/objeto_gestion.h"

class TArticulo;
class TArticuloConObjetos;

struct TDatosDispositivo {
  std::string Codigo;
  std::string Descripcion;
};

class TDispositivoSalida : public TObjetoGestion {
 public:
  ~TDispositivoSalida() override;

  // Empty code and description, no articles, flags new.
  void Limpiar() override;
  // Empties the article list, then loads the device by code; returns the rows
  // found (0 leaves the fields and flags).
  int Consultar(TIBQuery& query) override;
  // Looks the device up by code, or by its name when `porNombre`; when found, the
  // code becomes the key of the first match in code order and the answer is true.
  // Not found leaves the code. The flags never change.
  virtual bool Buscar(TIBQuery& query, bool porNombre) = 0;

  // Code and description; the own article list is emptied (the source's is not
  // copied). The flags are not touched.
  void Copiar(const TDispositivoSalida& origen);

  TDatosDispositivo& DatosDispositivo() { return FDispositivo; }
  const TDatosDispositivo& DatosDispositivo() const { return FDispositivo; }
  const std::string& GetTablaArticulos() const { return FTablaArticulos; }

  // The articles the device owns, each with its subfamily, family, unit, VAT type
  // and supplier.
  TListaPropia<TArticuloConObjetos>& Articulos() { return FArticulos; }
  const TListaPropia<TArticuloConObjetos>& Articulos() const { return FArticulos; }
  // Raises std::out_of_range outside 0..Articulos().GetCount()-1.
  TArticulo& GetArticulo(int index) const;
  // Frees every article with its objects; returns how many there were.
  int LimpiarArticulos();

 protected:
  explicit TDispositivoSalida(const TDeclaracion& declaracion);
  // For the derived constructors: the table that links the device to articles
  // ("ARTALER").
  void SetTablaArticulos(std::string tabla) { FTablaArticulos = std::move(tabla); }
  // Buscar over the declared column `columnaNombre` (which the object binds) when
  // `porNombre`, over the key otherwise.
  bool BuscarPor(TIBQuery& query, bool porNombre, std::string_view columnaNombre);

 private:
  TDatosDispositivo FDispositivo;
  std::string FTablaArticulos;
  TListaPropia<TArticuloConObjetos> FArticulos;
};
