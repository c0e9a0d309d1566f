// What the repair-order benchmarks share: the company's workshop rows, an order of
// 20 jobs, each with 10 lines of each kind (800 lines), stored through the business
// objects, and the raw inserts of the same jobs and lines through Firebird's API.
#pragma once

#include <string>
#include <vector>

#include "bench/support/banco_servicio.h"

namespace Firebird {
class ITransaction;
}

namespace orden_banco {

constexpr int kTrabajos = 20;
constexpr int kPorTipo = 10;
constexpr int kLineas = kTrabajos * kPorTipo * 4;
constexpr int kMateriasPrimas = kTrabajos * kPorTipo;

// Series 5, warehouse 01, customer 901, the articles MAT (stock 1,000,000 in 01)
// and MO (labour), the machine MAQ, the item ITEM and the jobs 1 to 20.
std::vector<std::string> SentenciasTaller();

// Stores the order `serie`/`numero` of customer 901 in warehouse 01: `trabajos`
// jobs, each with `porTipo` lines of each kind: raw materials MAT of 1 to
// `porTipo` units, machine lines, labour lines of operator 01 and item lines.
// Committed.
void GuardarOrden(TConexionEmpresa& c, int serie, int numero, int trabajos = kTrabajos, int porTipo = kPorTipo);

// Inserts the order's jobs and their lines under `clave` (TIPO_, SERIE_, NUMERO_)
// in `tra`, as GuardarOrden stores them; with `stock`, each raw material's stock
// update after its line. Returns the statements run.
int InsertarTrabajos(TConexionCruda& crudo, Firebird::ITransaction* tra, const std::vector<std::string>& clave,
                     bool stock, int trabajos = kTrabajos, int porTipo = kPorTipo);

}  // namespace orden_banco
