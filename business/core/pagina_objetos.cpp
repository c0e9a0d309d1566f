/*
 * Gathers the objects that a page's records name and reads them class by class through
 * ConsultarPagina. Both queues are emptied before reading, so a request made during a read waits
 * in a fresh queue. A failed read in LeerPedidos drops that class's objects and marks their codes
 * for separate reads, while one in LeerEnSitio reaches the caller.
 */
#include "business/core/pagina_objetos.h"

#include <exception>
#include <set>

#include "business/core/declaracion.h"

TPaginaObjetos::TPaginaObjetos() = default;
TPaginaObjetos::~TPaginaObjetos() = default;

void TPaginaObjetos::LeerPedidos(TIBQuery& query) {
  const auto pedidos = std::move(FPedidos);
  FPedidos.clear();
  for (const auto& [tipo, objetos] : pedidos) {
    try {
      TObjetoGestion::ConsultarPagina(query, objetos);
    } catch (const std::exception&) {
      // The kind's objects as far as the page read them are no one's own load.
      const std::set<const TObjetoGestion*> fallidos(objetos.begin(), objetos.end());
      for (auto it = FObjetos.begin(); it != FObjetos.end();)
        if (fallidos.contains(it->second.get())) {
          FPorSuCuenta.insert(it->first);
          it = FObjetos.erase(it);
        } else {
          ++it;
        }
    }
  }
}

// Grouped by the object's dynamic type; the pointer is borrowed and must stay valid until
// LeerEnSitio has run.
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
