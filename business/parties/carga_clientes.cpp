/*
 * Loads a page of customers in two rounds: first their rows, then the lookups and satellite keys,
 * whose codes are known only once the rows are read. In both rounds the keys are queued with
 * Pedir, fetched with Cargar and only then searched with Buscar. The results are written into the
 * TCliente objects held by FClientes, and Cliente hands out pointers to those same objects, which
 * the page keeps owning.
 */
#include "business/parties/carga_clientes.h"

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "business/parties/cliente.h"
#include "business/parties/automovil.h"
#include "business/users/codigos_vendedor.h"
#include "business/users/vendedor.h"
#include "platform/db/ibx.h"

namespace {

// The keys of the rows of a satellite table (`select` gives the owner's
// CLIENTE_ and the row's key), by customer.
template <class K>
TRegistrosPorCodigo<std::vector<K>> Satelites(std::string select) {
  // The select must give the customer first and the key second, since the key is taken by
  // position. Rows of one customer add to the same vector, as text or integer according to K.
  return {std::move(select), "CLIENTE_", {}, [](std::vector<K>& claves, TIBCustomStatement& fila) {
            if constexpr (std::is_same_v<K, std::string>)
              claves.push_back(fila.Fields(1).AsString());
            else
              claves.push_back(fila.Fields(1).AsInteger());
          }};
}

}  // namespace

TPaginaClientes::TFila::TFila() = default;

// Here TCliente is a complete type, which the unique_ptr in the row needs to free it.
TPaginaClientes::TFila::~TFila() = default;

TPaginaClientes::TPaginaClientes()
    : FClientes(TCliente::SqlFila("GC.GRUPO_CLIENTE_, GC.DESC_GRUPO_CLIENTE"), "C.CLIENTE_", {},
                [](TFila& fila, TIBCustomStatement& dataset) {
                  // A province number found in two countries makes the join return the customer
                  // twice; without this return the second row would replace the object read from
                  // the first.
                  if (fila.cliente) return;
                  fila.cliente = std::make_unique<TCliente>();
                  fila.cliente->LeerDeDataSet(dataset);
                }) {}

TPaginaClientes::~TPaginaClientes() = default;

void TPaginaClientes::Cargar(TIBSQL& sql, const std::vector<std::int32_t>& numeros) {
  for (const std::int32_t n : numeros) FClientes.Pedir(n);
  FClientes.Cargar(sql);

  // Maps each province number to the set of countries that have it, because the number alone does
  // not identify a province.
  TRegistrosPorCodigo<std::set<std::int32_t>> provincias(
      "SELECT PROVINCIA_, PAIS_ FROM PROVINCIA", "PROVINCIA_", {},
      [](std::set<std::int32_t>& paises, TIBCustomStatement& f) { paises.insert(f.Fields(1).AsInteger()); });
  TRegistrosPorCodigo<bool> paises("SELECT PAIS_ FROM PAIS", "PAIS_", {},
                                   [](bool& existe, TIBCustomStatement&) { existe = true; });
  TCodigosVendedor vendedores;
  auto contactos = Satelites<std::int32_t>("SELECT CLIENTE_, NUMEROCONT_ FROM CONTACTOCLI");
  auto subcuentas = Satelites<std::int32_t>("SELECT CLIENTE_, NUMERO FROM SUBCUENTA");
  auto automoviles = Satelites<std::string>("SELECT CLIENTE_, MATRICULA_ FROM AUTOMOVIL");
  // Each customer found, once.
  std::map<std::int32_t, TCliente*> clientes;
  // Numbers without a row are left out, and emplace ignores a repeated one. If 7 came twice and
  // were handled twice, its contacts, sub-accounts and vehicles would be appended twice.
  for (const std::int32_t n : numeros)
    if (const TFila* fila = FClientes.Buscar(n)) clientes.emplace(n, fila->cliente.get());
  for (const auto& [numero, cliente] : clientes) {
    provincias.Pedir(cliente->GetProvincia().Datos().Provincia);
    paises.Pedir(cliente->GetPais().Datos().Pais);
    vendedores.Pedir(cliente->GetVendedor().DatosUsuario().Vendedor);
    contactos.Pedir(numero);
    subcuentas.Pedir(numero);
    automoviles.Pedir(numero);
  }
  provincias.Cargar(sql);
  paises.Cargar(sql);
  vendedores.Cargar(sql);
  contactos.Cargar(sql);
  subcuentas.Cargar(sql);
  automoviles.Cargar(sql);

  for (const auto& [numero, cliente] : clientes) {
    // A province is numbered within its country: the province's own country
    // (the customer's PAIS_) completes its key.
    TProvincia& provincia = cliente->GetProvincia();
    const std::set<std::int32_t>* suyos = provincias.Buscar(provincia.Datos().Provincia);
    // Province 5 with country 2 stays only if the set read for 5 contains 2. Otherwise the whole
    // province record is reset, not just its number.
    if (suyos == nullptr || !suyos->contains(provincia.GetPais().Datos().Pais)) provincia.Datos() = TDatosProvincia{};
    // An unknown country goes back to the initial values of TDatosPais, so no part of the
    // unmatched one remains.
    if (paises.Buscar(cliente->GetPais().Datos().Pais) == nullptr) cliente->GetPais().Datos() = TDatosPais{};
    vendedores.Aplicar(cliente->GetVendedor().DatosUsuario().Vendedor);
    // Keys are appended to the customer's lists, not put in their place: a second load naming the
    // same customer would duplicate them.
    if (const auto* k = contactos.Buscar(numero))
      for (const std::int32_t n : *k) cliente->Contactos().Agregar(std::make_unique<TContactoCliente>()).DatosContacto().NumeroCont = n;
    if (const auto* s = subcuentas.Buscar(numero))
      for (const std::int32_t n : *s) {
        TSubcuenta& subcuenta = cliente->Subcuentas().Agregar(std::make_unique<TSubcuenta>());
        subcuenta.Datos().Numero = n;
        subcuenta.NumeroCliente() = numero;
      }
    if (const auto* a = automoviles.Buscar(numero))
      for (const std::string& m : *a) cliente->Automoviles().Agregar(std::make_unique<TAutomovil>()).Datos().Matricula = m;
  }
}

const TCliente* TPaginaClientes::Cliente(std::int32_t numero) const {
  // The row is checked before its customer is read, as Buscar gives null for a number it does not
  // hold.
  const TFila* fila = FClientes.Buscar(numero);
  return fila != nullptr ? fila->cliente.get() : nullptr;
}
