// TItemProceso: a cost item of production processes and repair jobs besides
// labour: a machine (TItemMaquinaria, table MAQUINA) or another item
// (TItemProcesoVarios, table ITEMPROCESOVARIOS, "Items varios"), each with a
// text key of 14, a description, a unit cost, a rate and a unit of measure
// (owned). A machine or other-item cost line embeds one.
//
// Reading a row (the item's table alone, or joined with MAGNITUD as Consultar
// and the cost-line loads join it): the item's columns, then the unit, only when
// the row's MAGNITUD_ is not NULL: it reads itself from the same row and takes
// its description from DESCRIPCION1, the unit table's DESCRIPCION as the joined
// row names it, when the row has one (a bare item row has none, and the unit
// keeps what it read). A row whose MAGNITUD_ names no unit gives the code and an
// empty description. Writing: an empty unit code is written NULL.
//
// Consultar loads the item joined with its unit, and a page of items
// (ConsultarPagina) reads the same join; a key the table does not hold (or
// longer than 14) answers 0 and leaves the item as it was. A copy takes the
// unit with the record. Existe, Eliminar,
// Insertar and Modificar are the declared ones, keys bound. Database errors
// reach the caller.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/magnitud.h"
#include "business/core/objeto_declarado.h"

struct TDatosItemProceso {
  std::string Clave;  // MAQUINA_ or ITEMPROCESOVARIOS_
  std::string Descripcion;
  double Coste = 0;   // per unit
  double Tarifa = 0;  // rate per unit
};

class TItemProceso : public TObjetoGestion {
 public:
  // The columns both tables share: DESCRIPCION, COSTE, MAGNITUD_ and TARIFA.
  static const TRegistro<TItemProceso>& Columnas();

  ~TItemProceso() override;

  // 1 a machine, 2 another item.
  virtual std::int16_t GetTipoItem() const = 0;
  virtual TDatosItemProceso& DatosItem() = 0;
  virtual const TDatosItemProceso& DatosItem() const = 0;

  const std::string& GetClave() const { return DatosItem().Clave; }
  void SetClave(std::string clave) { DatosItem().Clave = std::move(clave); }
  const std::string& GetDescripcionItem() const { return DatosItem().Descripcion; }
  TMagnitud& GetMagnitud() { return FMagnitud; }
  const TMagnitud& GetMagnitud() const { return FMagnitud; }

  // The unit cleared (the record is the concrete class's).
  void Limpiar() override;
  int Consultar(TIBQuery& query) override;

 protected:
  explicit TItemProceso(const TDeclaracion& declaracion);

  void TrasLeer(TIBCustomStatement& dataset) override;
  TFilaPagina FilaPagina() const override;

 private:
  TMagnitud FMagnitud;
};

// A concrete item class T with its record D (a TDatosItemProceso).
template <class T, class D>
class TItemDeclarado : public TObjetoDeclarado<T, D, TItemProceso> {
 public:
  TDatosItemProceso& DatosItem() override { return this->Datos(); }
  const TDatosItemProceso& DatosItem() const override { return this->Datos(); }

 protected:
  void CopiarObjetos(const T& origen) override { this->GetMagnitud().Copiar(origen.GetMagnitud()); }
};
