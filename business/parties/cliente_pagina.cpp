// TCliente's page load (TObjetoGestion::ConsultarPagina): what Consultar reads
// past the customer's row, for a page of customers.
#include <vector>

#include "business/core/consultar_distintos.h"
#include "business/core/ficheros.h"
#include "business/parties/centros_administrativos.h"
#include "business/parties/cliente.h"

TObjetoGestion::TFilaPagina TCliente::FilaPagina() const { return {SqlFila(), {"C.CLIENTE_"}}; }

void TCliente::TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) {
  std::vector<TCentrosAdministrativos*> centros;
  std::vector<TProvincia*> provincias;
  std::vector<TPais*> paises;
  std::vector<TConjuntoDetalle<TDireccionEnvio>*> direcciones;
  std::vector<TConjuntoDetalle<TContactoCliente>*> contactos;
  std::vector<TConjuntoDetalle<TObservacionSeguimiento>*> observaciones;
  std::vector<TConjuntoFicherosAdjuntos*> ficheros;
  for (TObjetoGestion* o : encontrados) {
    auto* c = static_cast<TCliente*>(o);
    centros.push_back(c->FCentros.get());
    provincias.push_back(&c->GetProvincia());
    paises.push_back(&c->GetPais());
    direcciones.push_back(&c->FDireccionesEnvio);
    contactos.push_back(&c->FContactos);
    observaciones.push_back(&c->FObservaciones);
    ficheros.push_back(c->GetFicheros());
  }
  // Centres, provinces and countries: few distinct ones for many customers.
  ConsultarDistintos(query, centros);
  ConsultarDistintos(query, provincias);
  ConsultarDistintos(query, paises);
  TConjuntoDetalle<TDireccionEnvio>::CargarSatelitesPagina(query, direcciones);
  TConjuntoDetalle<TContactoCliente>::CargarSatelitesPagina(query, contactos);
  TConjuntoDetalle<TObservacionSeguimiento>::CargarSatelitesPagina(query, observaciones);
  for (TObjetoGestion* o : encontrados) {
    auto* c = static_cast<TCliente*>(o);
    c->FSubcuentas.SetCargado(false);
    c->FAutomovilesCargados = false;
    for (int i = 0; i < c->FObservaciones.GetCount(); ++i) c->FObservaciones.GetItem(i).SetCliente(c);
  }
  TConjuntoFicherosAdjuntos::CargarPagina(query, ficheros);
}
