// TCliente's page load (TObjetoGestion::ConsultarPagina): what Consultar reads
// past the customer's row, for a page of customers; the notes and attached
// files when one of them first asks for them.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "business/core/consultar_distintos.h"
#include "business/core/ficheros.h"
#include "business/parties/centros_administrativos.h"
#include "business/parties/cliente.h"
#include "platform/db/ib_query.h"

// The customers of one page read still waiting for their notes and files (a
// page's own and the copies taken from them), read through the page's
// database and transaction for all of them at once.
class TCliente::TPendientesPagina {
 public:
  explicit TPendientesPagina(TIBQuery& pagina) : FQuery(pagina.Database(), pagina.Transaction()) {}
  void Agregar(TCliente& cliente) { FClientes.insert(&cliente); }
  void Quitar(TCliente& cliente) { FClientes.erase(&cliente); }
  void Leer() {
    if (FQuery.Database() == nullptr || FQuery.Transaction() == nullptr)
      throw std::logic_error("the notes of a page's customer are read after its database or transaction ended");
    std::vector<TCliente*> clientes(FClientes.begin(), FClientes.end());
    std::ranges::sort(clientes, {}, [](const TCliente* c) { return c->Datos().Cliente; });
    std::vector<TConjuntoDetalle<TObservacionSeguimiento>*> observaciones;
    std::vector<TConjuntoFicherosAdjuntos*> ficheros;
    for (TCliente* c : clientes) {
      observaciones.push_back(&c->FObservaciones);
      ficheros.push_back(c->TObjetoGestion::GetFicheros());
    }
    TConjuntoDetalle<TObservacionSeguimiento>::CargarSatelitesPagina(FQuery, observaciones);
    TConjuntoFicherosAdjuntos::CargarPagina(FQuery, ficheros);
    FClientes.clear();
    for (TCliente* c : clientes) {
      for (int i = 0; i < c->FObservaciones.GetCount(); ++i) c->FObservaciones.GetItem(i).SetCliente(c);
      c->FPendientes.reset();
    }
  }

 private:
  TIBQuery FQuery;
  std::unordered_set<TCliente*> FClientes;
};

void TCliente::LeerPendientesPagina() const {
  const std::shared_ptr<TPendientesPagina> pendientes = FPendientes;
  pendientes->Leer();
}

void TCliente::DejarPendientes() {
  if (!FPendientes) return;
  FPendientes->Quitar(*this);
  FPendientes.reset();
}

void TCliente::EsperarPendientes(const std::shared_ptr<TPendientesPagina>& pendientes) {
  DejarPendientes();
  FObservaciones.Limpiar();
  FPendientes = pendientes;
  FPendientes->Agregar(*this);
}

TObjetoGestion::TFilaPagina TCliente::FilaPagina() const { return {SqlFila(), {"C.CLIENTE_"}}; }

void TCliente::TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) {
  std::vector<TCentrosAdministrativos*> centros;
  std::vector<TProvincia*> provincias;
  std::vector<TPais*> paises;
  std::vector<TConjuntoDetalle<TDireccionEnvio>*> direcciones;
  std::vector<TConjuntoDetalle<TContactoCliente>*> contactos;
  for (TObjetoGestion* o : encontrados) {
    auto* c = static_cast<TCliente*>(o);
    centros.push_back(c->FCentros.get());
    provincias.push_back(&c->GetProvincia());
    paises.push_back(&c->GetPais());
    direcciones.push_back(&c->FDireccionesEnvio);
    contactos.push_back(&c->FContactos);
  }
  // Centres, provinces and countries: few distinct ones for many customers.
  ConsultarDistintos(query, centros);
  ConsultarDistintos(query, provincias);
  ConsultarDistintos(query, paises);
  TConjuntoDetalle<TDireccionEnvio>::CargarSatelitesPagina(query, direcciones);
  TConjuntoDetalle<TContactoCliente>::CargarSatelitesPagina(query, contactos);
  const auto pendientes = std::make_shared<TPendientesPagina>(query);
  for (TObjetoGestion* o : encontrados) {
    auto* c = static_cast<TCliente*>(o);
    c->FSubcuentas.SetCargado(false);
    c->FAutomovilesCargados = false;
    c->EsperarPendientes(pendientes);
  }
}
