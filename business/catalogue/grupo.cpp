/*
 * Builds and fills the dish list of one menu course. Copiar and CargarArticulos both empty the
 * list and refill it through NuevoArticulo, so references to earlier dishes end with either call.
 * A load uses the menu's code and the course's position as its key, so both must be set
 * beforehand.
 */
#include "business/catalogue/grupo.h"

#include "business/catalogue/menu_tpv.h"
#include "platform/db/ibx.h"

TGrupo::TGrupo() = default;

TGrupo::~TGrupo() = default;

TArticulo& TGrupo::NuevoArticulo() {
  TArticulo& plato = FArticulos.Agregar(std::make_unique<TArticuloConObjetos>()).Articulo();
  plato.SetGrupoMenu(this);
  return plato;
}

TGrupo& TGrupo::Copiar(const TGrupo& origen) {
  // Without this guard LimpiarArticulos would empty the source before the loop reads it.
  if (&origen == this) return *this;
  FDatos = origen.FDatos;
  LimpiarArticulos();
  for (const auto& fuente : origen.FArticulos) {
    // The article's copy takes the dish's record but keeps its own increment.
    TArticulo& plato = NuevoArticulo();
    plato.Copiar(fuente->Articulo());
    plato.Datos().IncPrecio = fuente->Articulo().Datos().IncPrecio;
  }
  return *this;
}

int TGrupo::BuscarNumLinComanda(std::int32_t numero) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetArticulo(i).Datos().NumLinComanda == numero) return i;
  return -1;
}

// With base 2 and three dishes the candidates are 3000, 3001 and 3002; if 3000 is taken the result
// is 3001. When all candidates are taken, each dish holds one of them, so the number after the
// block is free too.
std::int32_t TGrupo::NuevoNumLinComanda(std::int32_t base) const {
  const std::int32_t primero = base * 1000 + 1000;
  for (std::int32_t i = 0; i < GetCount(); ++i)
    if (BuscarNumLinComanda(primero + i) < 0) return primero + i;
  return primero + GetCount();
}

int TGrupo::CargarArticulos(TIBQuery& query) {
  LimpiarArticulos();
  if (FMenu == nullptr) return 0;
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(
      "SELECT AM.MENU_, AM.ORDGRUPO, AM.ARTICULO_, AM.CANTIDAD, AM.DESCRIPCION, AM.INCPRECIO, AM.MINPLATOS, "
      "AM.MAXPLATOS, MORDART, A.*");
  query.SQL().Add("FROM ARTMENU AM JOIN ARTICULO A ON AM.ARTICULO_=A.ARTICULO_");
  query.SQL().Add("WHERE AM.menu_ = :menu_ AND AM.ordgrupo = :ordgrupo");
  query.SQL().Add("ORDER BY AM.menu_, AM.ordgrupo");
  query.ParamByName("menu_").SetAsString(FMenu->DatosKit().Codigo);
  query.ParamByName("ordgrupo").SetAsInteger(FDatos.OrdGrupo);
  query.Open();
  const int filas = query.RecordCount();
  // With no rows the course keeps its previous name and limits.
  if (filas > 0) {
    FDatos.Grupo = query.FieldByName("descripcion").AsString();
    FDatos.MinPlatos = query.FieldByName("MINPLATOS").AsInteger();
    FDatos.MaxPlatos = query.FieldByName("MAXPLATOS").AsInteger();
  }
  for (; !query.Eof(); query.Next()) {
    TArticulo& plato = NuevoArticulo();
    // Undoes the course reference NuevoArticulo has just set.
    plato.SetGrupoMenu(nullptr);
    plato.LeerDeDataSet(query);
    // Assigned after LeerDeDataSet so the menu row's values replace whatever the article read put
    // there.
    plato.Datos().Cantidad = query.FieldByName("cantidad").AsDouble();
    plato.Datos().IncPrecio = query.FieldByName("INCPRECIO").AsDouble();
    plato.Datos().OrdArt = static_cast<std::int16_t>(query.FieldByName("MORDART").AsInteger());
  }
  query.Close();
  return filas;
}
