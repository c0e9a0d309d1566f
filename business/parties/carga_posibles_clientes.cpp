/*
 * Builds one prospect per row and collects the seller codes in the same pass, then fetches the
 * sellers together and puts their stored codes into the prospects.
 */
#include "business/parties/carga_posibles_clientes.h"

#include "business/parties/posible_cliente.h"
#include "business/users/codigos_vendedor.h"
#include "business/users/vendedor.h"
#include "platform/db/ibx.h"

TPaginaPosiblesClientes::TPaginaPosiblesClientes() = default;

TPaginaPosiblesClientes::~TPaginaPosiblesClientes() = default;

void TPaginaPosiblesClientes::Cargar(TIBSQL& filas) {
  TCodigosVendedor vendedores;
  for (; !filas.Eof(); filas.Next()) {
    TPosibleCliente& posible = *FPosibles.emplace_back(std::make_unique<TPosibleCliente>());
    posible.LeerDeDataSet(filas);
    vendedores.Pedir(posible.GetVendedor().DatosUsuario().Vendedor);
  }
  // The rows must be used up and closed first, because the sellers' query runs on this same
  // statement.
  filas.Close();
  vendedores.Cargar(filas);
  for (const auto& posible : FPosibles) vendedores.Aplicar(posible->GetVendedor().DatosUsuario().Vendedor);
}
