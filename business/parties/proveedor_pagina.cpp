// TProveedor's page load (TObjetoGestion::ConsultarPagina): what Consultar reads
// past the supplier's row, for a page of suppliers.
#include <exception>
#include <vector>

#include "business/core/consultar_distintos.h"
#include "business/core/ficheros.h"
#include "business/parties/proveedor.h"
#include "platform/db/ib_query.h"

TObjetoGestion::TFilaPagina TProveedor::FilaPagina() const { return {SqlFila(), {"P.PROVEEDOR_"}}; }

void TProveedor::TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) {
  std::vector<TProvincia*> provincias;
  std::vector<TPais*> paises;
  std::vector<TConjuntoDetalle<TContactoProveedor>*> contactos;
  std::vector<TConjuntoFicherosAdjuntos*> ficheros;
  for (TObjetoGestion* o : encontrados) {
    auto* p = static_cast<TProveedor*>(o);
    provincias.push_back(&p->GetProvincia());
    paises.push_back(&p->GetPais());
    p->FijarPropietario();
    contactos.push_back(&p->FContactos);
    ficheros.push_back(p->GetFicheros());
  }
  // Provinces and countries: few distinct ones for many suppliers.
  ConsultarDistintos(query, provincias);
  ConsultarDistintos(query, paises);
  try {
    TConjuntoDetalle<TContactoProveedor>::CargarSatelitesPagina(query, contactos);
  } catch (const std::exception&) {
    // As Consultar: the suppliers load without the contacts they could not read.
    for (auto* c : contactos) c->Limpiar();
  }
  TConjuntoFicherosAdjuntos::CargarPagina(query, ficheros);
}
