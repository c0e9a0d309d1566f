#include "business/core/pagina_objetos.h"

#include "business/core/declaracion.h"

TPaginaObjetos::TPaginaObjetos() = default;
TPaginaObjetos::~TPaginaObjetos() = default;

void TPaginaObjetos::LeerPedidos(TIBQuery& query) {
  const auto pedidos = std::move(FPedidos);
  FPedidos.clear();
  for (const auto& [tipo, objetos] : pedidos) TObjetoGestion::ConsultarPagina(query, objetos);
}

void TPaginaObjetos::PedirEnSitio(TObjetoGestion& objeto) { FEnSitio[typeid(objeto)].push_back(&objeto); }

void TPaginaObjetos::LeerEnSitio(TIBQuery& query) {
  const auto pedidos = std::move(FEnSitio);
  FEnSitio.clear();
  for (const auto& [tipo, objetos] : pedidos) TObjetoGestion::ConsultarPagina(query, objetos);
}

void PedirNombrados(TPaginaObjetos& pagina, const TDeclaracion& d, TPortadorDatos& objeto) {
  for (const TNombrado& n : d.Nombrados()) n.pedir(pagina, objeto);
}

void CargarNombrados(TPaginaObjetos* pagina, const TDeclaracion& d, TPortadorDatos& objeto, TIBQuery& query) {
  for (const TNombrado& n : d.Nombrados()) n.cargar(pagina, objeto, query);
}
