// The load of a page of offers of one kind (TObjetoGestion::ConsultarPagina),
// as ConsultarOferta loads each.
#include <cstddef>
#include <vector>

#include "business/core/pagina_claves.h"
#include "business/pricing/oferta.h"

TObjetoGestion::TFilaPagina TOferta::FilaPagina() const {
  return {"SELECT * FROM OFERTA O LEFT OUTER JOIN " + Identidad().tabla + " K ON K.OFERTA_=O.OFERTA_ ", {"O.OFERTA_"}};
}

// Each pointer must really be a TOferta, because the cast is unchecked. The lists are emptied
// first since rows are appended, so loading an object again does not duplicate its entries.
void TOferta::ConsultarAmbitosPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados, bool conMarcas) {
  std::vector<TOferta*> ofertas;
  std::vector<std::vector<TValorSQL>> claves;
  for (TObjetoGestion* o : encontrados) {
    auto* oferta = static_cast<TOferta*>(o);
    oferta->LimpiarAmbitoYHorarios();
    ofertas.push_back(oferta);
    // Keeps claves in step with ofertas: the positions Duenos returns index both ofertas and
    // conAmbito.
    claves.push_back({TValorSQL::Entero(oferta->DatosOferta().Oferta)});
  }
  // An offer without scope rows has no windows read either.
  std::vector<bool> conAmbito(ofertas.size(), false);
  // The scope loop must finish before the windows are read, because conAmbito decides there which
  // offers receive them.
  const TPaginaClaves ambitos({"O.OFERTA_"}, claves);
  for (const TConsulta& consulta : ambitos.Consultas(SqlAmbito(conMarcas), "WHERE", "")) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : ambitos.Duenos(query)) {
        conAmbito[static_cast<std::size_t>(i)] = true;
        ofertas[static_cast<std::size_t>(i)]->AgregarAmbito(query, conMarcas);
      }
    query.Close();
  }
  const TPaginaClaves horarios({"OFERTA_"}, claves);
  for (const TConsulta& consulta : horarios.Consultas("SELECT * FROM OFERTAHORARIO", "WHERE", "ORDER BY DESDE, HASTA")) {
    consulta.Abrir(query);
    for (; !query.Eof(); query.Next())
      for (const int i : horarios.Duenos(query))
        if (conAmbito[static_cast<std::size_t>(i)]) ofertas[static_cast<std::size_t>(i)]->AgregarHorario(query);
    query.Close();
  }
}
