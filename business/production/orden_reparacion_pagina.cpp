// TOrdenReparacion's page load (CargarDocumentos): the headers, the advances
// with their movements, the linked delivery notes' dates, the jobs with their
// four kinds of lines and the attachments of a page in statements bound by the
// page's keys; what the headers, jobs and lines name read once for the page
// (TPaginaVenta), on a query of their own so that the caller's stays free.
#include <vector>

#include "business/catalogue/desglose.h"
#include "business/core/ficheros.h"
#include "business/core/pagina_claves.h"
#include "business/documents/documento_declarado.h"
#include "business/documents/pagina_venta.h"
#include "business/production/orden_reparacion.h"
#include "platform/db/ibx.h"

void TOrdenReparacion::LeerFilaPagina(TIBCustomStatement& fila) { LeerClavePagina(*this, fila); }

std::vector<bool> TOrdenReparacion::CargarPagina(TIBQuery& query, std::span<TDocumento* const> pagina) {
  std::vector<bool> encontrados(pagina.size(), false);
  if (pagina.empty()) return encontrados;
  TPaginaVenta memo;
  std::vector<TOrdenReparacion*> ordenes;
  for (TDocumento* d : pagina) {
    auto* orden = static_cast<TOrdenReparacion*>(d);
    orden->LimpiarTrabajos();
    orden->LimpiarAnticipos();
    ordenes.push_back(orden);
  }
  const TClavesPagina claves = ClavesPagina(pagina);

  // The headers: every order's own values first, then, once the objects they
  // all name are read together (one kind at a time), those objects.
  TIBQuery objetos(query.Database(), query.Transaction());
  const TPaginaClaves cabeceras = claves.Pagina("H");
  for (const TConsulta& consulta :
       cabeceras.Consultas("SELECT * FROM " + Declaracion().Tabla() + " H", "WHERE", "")) {
    consulta.Abrir(query);
    std::vector<TOrdenReparacion*> conObjetos;
    for (; !query.Eof(); query.Next()) {
      const int i = cabeceras.Dueno(query);
      if (i < 0 || encontrados[static_cast<std::size_t>(i)]) continue;
      encontrados[static_cast<std::size_t>(i)] = true;
      TOrdenReparacion& orden = *ordenes[static_cast<std::size_t>(i)];
      if (!orden.LeerDatosCabecera(query)) continue;
      PedirNombrados(memo, Declaracion(), orden);
      conObjetos.push_back(&orden);
    }
    query.Close();
    memo.LeerPedidos(objetos);
    for (TOrdenReparacion* orden : conObjetos) orden->LeerObjetosCabecera(objetos, false, &memo);
  }

  std::vector<TOrdenReparacion*> leidas;
  std::vector<std::vector<TValorSQL>> clavesLeidas;
  for (std::size_t i = 0; i < ordenes.size(); ++i)
    if (encontrados[i]) {
      leidas.push_back(ordenes[i]);
      clavesLeidas.push_back(claves.valores[i]);
    }
  CargarAnticiposPagina(query, leidas, clavesLeidas);
  // The advances' movements, which the order's mapper reads (and then finds read).
  CargarMovimientosAnticiposPagina(query, leidas);
  CargarFechasAlbaran(query, leidas);
  CargarTrabajosPagina(query, leidas, clavesLeidas, memo);
  TDesglose::CargarStockPagina(query, memo.DesglosesConStock());

  TIBQuery privada(query.Database(), query.Transaction());
  for (std::size_t i = 0; i < ordenes.size(); ++i) {
    if (encontrados[i]) ordenes[i]->CompletarTrabajos(privada, &memo);
    ordenes[i]->SetNuevo(false);
    ordenes[i]->SetModificado(false);
  }
  std::vector<TConjuntoFicherosAdjuntos*> ficheros;
  for (TOrdenReparacion* orden : ordenes) ficheros.push_back(orden->GetFicheros());
  TConjuntoFicherosAdjuntos::CargarPagina(query, ficheros);
  return encontrados;
}
