// TGrupoExtraArticulo: a group of extras (table GRUPOEXTRA, text key GRUPOEXTRA_ of
// 8) with its extras (EXTRAART) and the number of them to choose. An article names
// the groups it offers (ARTGRUPOEXTRA) with its own order and, where it has them,
// its own limits: reading takes ORDENEXTRA, MINIMO, MAXIMO, MINEXTRAS and MAXEXTRAS
// when the row has them, in that order, so the article's limits win. A limit of 0
// is written NULL.
//
// Insertar also writes the extras; Modificar rewrites them all; Eliminar deletes
// the GRUPOEXTRA row only. Copiar keeps the group's own order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/catalogue/extra_articulo.h"
#include "business/core/lista_propia.h"
#include "business/core/objeto_declarado.h"

struct TDatosGrupoExtraArticulo {
  std::string GrupoExtra;
  std::string DescGrupoExtra;
  std::int32_t Orden = 1;  // ORDENEXTRA of the article's link row
  std::int32_t Minimo = 0;
  std::int32_t Maximo = 0;
};

class TGrupoExtraArticulo : public TObjetoDeclarado<TGrupoExtraArticulo, TDatosGrupoExtraArticulo> {
 public:
  static const TRegistro<TGrupoExtraArticulo>& Declaracion();

  TGrupoExtraArticulo();
  ~TGrupoExtraArticulo() override;

  // Loads the group and its extras; a code that does not exist gives 0 and no
  // extras.
  int Consultar(TIBQuery& query) override;
  TGrupoExtraArticulo& Copiar(const TGrupoExtraArticulo& origen);

  // Replaces the extras by the group's EXTRAART rows in ORDENEXTRA order, each with
  // its article read from the joined row (named DESCEXTRA when that is set) or its
  // comment; returns the rows read.
  int CargarExtras(TIBQuery& query);
  // One EXTRAART row per extra, in list order, with the extra's own number;
  // returns the number of extras.
  int InsertarExtras(TIBSQL& sql) const;
  // Deletes the group's EXTRAART rows; returns the rows deleted.
  int EliminarExtras(TIBSQL& sql);
  int LimpiarExtras();

  int GetCountExtras() const { return FExtras.GetCount(); }
  TExtraArticulo& GetExtra(int index) const { return FExtras.GetItem(index); }
  TExtraArticulo& AgregarExtra(std::unique_ptr<TExtraArticulo> extra) { return FExtras.Agregar(std::move(extra)); }

 protected:
  void TrasLimpiar() override { FExtras.Limpiar(); }
  void TrasConsultar(TIBQuery& query) override { CargarExtras(query); }
  void TrasInsertar(TIBSQL& sql) override { InsertarExtras(sql); }
  void TrasModificar(TIBSQL& sql) override;

 private:
  TListaPropia<TExtraArticulo> FExtras;
};
