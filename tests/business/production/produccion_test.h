// Helpers of the production and workshop tests: the owners of the lines built in
// memory (repair order 24/2/7 with its job 7, report 22/1/5, formula 26/1/3 and
// process 4) and, for the database suites, the demo company with its workshop rows
// and the business clock pinned.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/parties/cliente.h"
#include "business/production/formula_fabricacion.h"
#include "business/production/orden_reparacion.h"
#include "business/production/parte_fabricacion.h"
#include "business/production/proceso.h"
#include "business/production/trabajo_reparacion.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "platform/rtl/clock.h"
#include "tests/business/empresa_test.h"
#include "tests/business/lines/lineas_almacen_test.h"
#include "tests/support/manual_clock.h"

namespace produccion_test {

using lineas_almacen_test::Articulo;
using lineas_almacen_test::Desglose;
using lineas_almacen_test::TValor;

// The keys of a JSON object, in order.
inline std::vector<std::string> Claves(const nlohmann::ordered_json& j) {
  std::vector<std::string> r;
  for (auto it = j.begin(); it != j.end(); ++it) r.push_back(it.key());
  return r;
}

inline const TDateTime kAhora = EncodeDateTime({2026, 3, 14, 10, 20, 30, 0});

struct TDuenos {
  TOrdenReparacion orden;
  TTrabajoReparacion trabajo;
  TParteFabricacion parte;
  TFormulaFabricacion formula;
  TProceso proceso;

  TDuenos() {
    orden.GetSerie().Datos().Serie = 2;
    orden.Datos().Numero = 7;
    orden.NumeroCliente() = 1;
    trabajo.SetTrabajo(7);
    trabajo.SetOrden(&orden);
    parte.GetSerie().Datos().Serie = 1;
    parte.Datos().Numero = 5;
    formula.GetSerie().Datos().Serie = 1;
    formula.Datos().Numero = 3;
    proceso.Datos().ProcesoFabricacion = 4;
  }
  TDatosCliente& Cliente() { return orden.GetCliente().Datos(); }
  TDatosSerie& Serie() { return orden.GetSerie().Datos(); }
};

// Adds the workshop demo rows to a demo company; commits what its transaction held.
inline void AnadirTaller(TIBDatabase& database, TIBTransaction& transaccion) {
  if (transaccion.InTransaction()) transaccion.Commit();
  RunSqlScript(database, CompanyWorkshopDemoScript());
}

// The stored headers of the orders the in-memory owners name (24/2/7 and 24/2/8),
// whose job and line rows need their order.
inline void AnadirOrdenesDuenos(TIBDatabase& database) {
  RunSqlScript(database,
               "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, FECHA) VALUES (24, 2, 7, '2026-03-14 10:00:00');\n"
               "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, FECHA) VALUES (24, 2, 8, '2026-03-14 10:00:00');\n");
}

class TProduccionBD : public TEmpresaTest {
 protected:
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    AnadirTaller(db_->Database(), db_->Transaction());
    AnadirOrdenesDuenos(db_->Database());
  }

  // The first column of the first row of `select` ("NULL" for NULL, "<none>" without a row).
  static std::string Valor(const std::string& select) {
    const TFilas f = Filas(select);
    return f.empty() ? "<none>" : f.front().front();
  }
  static int Contar(const std::string& desde) { return std::stoi(Valor("SELECT COUNT(*) " + desde)); }

  TManualClock reloj_{kAhora};
  TAmbitoReloj ambitoReloj_{reloj_};
};

}  // namespace produccion_test
