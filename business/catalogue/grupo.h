// TGrupo: one course of a set menu (TMenuTPV): its position in the menu, its name
// (GRUPO on the stored point-of-sale lines), the limits of dishes a diner picks
// (stored and loaded, never enforced) and its dishes. A dish is an article copy
// that owns its classification objects and carries the line-only values of a dish
// (quantity per menu, price increment, order, kitchen marks, kitchen-order line
// number, −1 for none). The course owns its dishes; it points to its menu without
// owning it.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/articulo_con_objetos.h"
#include "business/core/lista_propia.h"

class TIBQuery;
class TMenuTPV;

struct TDatosGrupo {
  std::int32_t OrdGrupo = 0;  // position in the menu
  std::string Grupo;          // name
  std::int32_t MinPlatos = 0;
  std::int32_t MaxPlatos = 1;
};

class TGrupo {
 public:
  TGrupo();
  virtual ~TGrupo();
  TGrupo(const TGrupo&) = delete;
  TGrupo& operator=(const TGrupo&) = delete;

  TDatosGrupo& Datos() { return FDatos; }
  const TDatosGrupo& Datos() const { return FDatos; }
  TMenuTPV* GetMenu() const { return FMenu; }
  void SetMenu(TMenuTPV* menu) { FMenu = menu; }

  int GetCount() const { return FArticulos.GetCount(); }
  // Raises std::out_of_range outside 0..GetCount()-1.
  TArticulo& GetArticulo(int index) const { return FArticulos.GetItem(index).Articulo(); }
  // A new dish, with classification objects of its own, whose course is this one.
  TArticulo& NuevoArticulo();
  void LimpiarArticulos() { FArticulos.Limpiar(); }

  // Name, position and limits, and copies of the dishes (each with its record,
  // the increment included) whose course is this one; the menu stays.
  TGrupo& Copiar(const TGrupo& origen);

  // The first of base x 1000 + 1000, + 1001, … (as many as the course has
  // dishes) that no dish carries as its kitchen-order line number; past the
  // block (base x 1000 + 1000 + the number of dishes) when every one is taken.
  std::int32_t NuevoNumLinComanda(std::int32_t base) const;
  // The index of the first dish carrying that number, -1 when none.
  int BuscarNumLinComanda(std::int32_t numero) const;

  // Replaces the dishes by the ARTMENU rows of the menu's code and this course's
  // position joined with their articles: the first row gives the course's name and
  // limits; each row a dish with its quantity, increment and order, without course
  // reference. Without a menu, no dish and 0. Returns the rows read.
  virtual int CargarArticulos(TIBQuery& query);

 private:
  TDatosGrupo FDatos;
  TMenuTPV* FMenu = nullptr;
  TListaPropia<TArticuloConObjetos> FArticulos;
};
