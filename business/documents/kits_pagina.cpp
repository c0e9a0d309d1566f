// The kits a page's lines name, read together (TArticulosPagina::LeerKitsPagina).
#include <cstddef>
#include <string>
#include <vector>

#include "business/catalogue/articulo.h"
#include "business/catalogue/articulo_completo.h"
#include "business/catalogue/kit.h"
#include "business/core/ficheros.h"
#include "business/core/pagina_claves.h"
#include "business/documents/articulos_pagina.h"
#include "platform/db/ibx.h"

// The lists run in parallel: codigos[i] is the code to look up for kits[i], and the indexes the
// key pages give back are used to reach the kits. There must be at least one kit, as the property
// profile is taken from the first.
void TArticulosPagina::LeerKitsPagina(TIBQuery& query, const std::vector<std::string>& codigos,
                                      const std::vector<TKit*>& kits, const TKit::TSelectKit& select) {
  std::vector<std::vector<TValorSQL>> claves;
  for (const std::string& c : codigos) claves.push_back({TValorSQL::Texto(c)});
  PrecargarPropiedades(query, codigos);

  // The kit articles as their complete load reads them (TArticulo::Consultar),
  // the files of those found after their rows.
  std::vector<TConjuntoFicherosAdjuntos*> ficheros;
  {
    std::vector<bool> leido(kits.size(), false);
    const TPaginaClaves articulos({"A.ARTICULO_"}, claves);
    const std::string perfil = PerfilArticuloCompleto(kits.front()->GetArticulo());
    // The rows get a query of their own because `query` is passed on to complete each article
    // while these rows are still being walked.
    TIBQuery filas(query.Database(), query.Transaction());
    for (const TConsulta& c : articulos.Consultas(kSqlArticuloCompleto, "WHERE", "")) {
      filas.Close();
      c.Preparar(filas);
      filas.ParamByName("PERFIL_").SetAsString(perfil);
      filas.Open();
      for (; !filas.Eof(); filas.Next())
        for (const int i : articulos.Duenos(filas)) {
          const auto k = static_cast<std::size_t>(i);
          // One row can belong to several kits, and each kit takes only the first row that matches
          // it.
          if (leido[k]) continue;
          leido[k] = true;
          TArticulo& articulo = kits[k]->GetArticulo();
          CompletarArticulo(
              articulo, filas, query, false, [&](TArticulo& a) { CargarPropiedades(a, query); }, false);
          ficheros.push_back(articulo.GetFicheros());
        }
      filas.Close();
    }
  }
  TConjuntoFicherosAdjuntos::CargarPagina(query, ficheros);

  // Their stock rows, by the code each article holds now.
  {
    std::vector<std::vector<TValorSQL>> articulos;
    for (TKit* k : kits) {
      // Cleared for every kit, so one without stock rows does not keep those of an earlier read.
      k->GetArticulo().LimpiarAlmacenes();
      articulos.push_back({TValorSQL::Texto(k->GetArticulo().Datos().Articulo)});
    }
    const TPaginaClaves almacenes({"AA.ARTICULO_"}, articulos);
    for (const TConsulta& c :
         almacenes.Consultas("SELECT * FROM ALMACEN A JOIN ARTALMACEN AA ON A.ALMACEN_ = AA.ALMACEN_", "WHERE",
                             "ORDER BY AA.ARTICULO_, A.ALMACEN_ ASC")) {
      c.Abrir(query);
      for (; !query.Eof(); query.Next())
        for (const int i : almacenes.Duenos(query)) kits[static_cast<std::size_t>(i)]->GetArticulo().LeerAlmacen(query);
      query.Close();
    }
  }

  // The kind's joined rows, each kit's together and in the order its own read gives them.
  const TPaginaClaves cabeceras({select.clave}, claves, {select.codigo});
  // Ordering by the key first keeps a kit's rows together, so one LeerFilasKit call can take them
  // as a run.
  for (const TConsulta& c : cabeceras.Consultas(TKit::TextoSelect(select), "WHERE",
                                                "ORDER BY " + select.clave + ", " + select.orden)) {
    c.Abrir(query);
    while (!query.Eof()) {
      // LeerFilasKit has to move the query past the rows it takes, since this branch does not
      // advance it; rows without an owner are skipped one at a time.
      if (const int i = cabeceras.Dueno(query); i >= 0)
        kits[static_cast<std::size_t>(i)]->LeerFilasKit(query, select);
      else
        query.Next();
    }
    query.Close();
  }
}
