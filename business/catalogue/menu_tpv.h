// TMenuTPV: a set menu (table MENU, key MENU_ of 14, an article code: the menu is
// a kit whose kit article carries its code, name and price): its courses
// (TGrupo), which it owns in order (a course's position in the list is its
// position in the menu), with one ARTMENU row per dish of each course. The menu's
// own article has family "MEN", subfamily "MENU", VAT 10 and unit "U" when new or
// cleared.
//
// Insertar and Modificar store the menu's article (inserted when its code is not
// in ARTICULO; Modificar updates a stored one without stock), the MENU row and,
// Modificar after deleting the stored ones, the dish rows with each course's
// position and each dish's place in it (GORDART), inserting a dish's new selected
// breakdown first. Modificar locks the MENU row first: a second writer fails at
// once with ERegistroOcupado and writes nothing. Eliminar deletes the dish rows
// and the MENU row; the menu's ARTICULO row stays. A failure raises, leaving what
// was written in the caller's transaction, which rolls back.
//
// Consultar loads the header, the courses and their dishes in one joined select
// (dishes whose article was dropped left out; a dish with a breakdown comes with
// it selected, named after it), then the menu's article with its warehouse rows.
// Limpiar keeps the fixed and individual-articles flags.
//
// Flags: construction and Limpiar new; LeerDeDataSet, LeerCabecera, Modificar and
// Eliminar loaded; Insertar none.
#pragma once

#include <cstdint>
#include <string>

#include "business/catalogue/grupo.h"
#include "business/catalogue/kit.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"

struct TDatosMenu {
  std::int32_t NPlatos = 0;  // number of courses
  bool Fijo = false;
  bool ArtIndividual = false;
};

class TMenuTPV : public TObjetoDeclarado<TMenuTPV, TDatosMenu, TKit> {
 public:
  static const TRegistro<TMenuTPV>& Declaracion();

  TMenuTPV();
  ~TMenuTPV() override;

  void Limpiar() override;
  int Consultar(TIBQuery& query) override;
  // The joined select of Consultar (parameter :menu_).
  static const std::string& TextoConsulta();
  int Insertar(TIBSQL& sql) override;
  int Modificar(TIBSQL& sql) override;
  int Eliminar(TIBSQL& sql) override;
  // A menu has courses, not components: nothing.
  int CargarComponentes(TIBQuery& query) override;
  // Code and name into the kit alone, and the number of courses; flags loaded.
  void LeerCabecera(TIBCustomStatement& dataset) override;
  // For each course with dishes, the average of cost x quantity over its dishes;
  // their sum is the menu article's cost, returned.
  double CalcularCoste() override;
  // The extra groups of every dish; returns the dishes visited.
  int CargarGruposExtra(TIBQuery& query);

  int GetCountGrupos() const { return FGrupos.GetCount(); }
  // Raises std::out_of_range outside 0..GetCountGrupos()-1.
  TGrupo& GetGrupo(int index) const { return FGrupos.GetItem(index); }
  // A new course appended, whose menu is this one.
  TGrupo& NuevoGrupo();
  void LimpiarGrupos() { FGrupos.Limpiar(); }
  // Moves the course at `desde` to `hasta`.
  void MoverGrupo(int desde, int hasta);

  // A deep copy: code, name and price, the menu's article, the record, and new
  // courses, copies of the source's, whose menu is this one.
  TMenuTPV& Copiar(const TMenuTPV& origen);

 protected:
  TDefectosArticulo Defectos() const override { return {"MEN", "MENU", 10, "U"}; }
  const char* TablaComponentes() const override { return "ARTMENU"; }

 private:
  // The dish rows of every course, each course taking its position in the list.
  void InsertarPlatos(TIBSQL& sql);

  TListaPropia<TGrupo> FGrupos;
};
