// The rows of the cost lines: under a report's or a formula's process (no line
// number) and under a repair job (NUMLIN, the sale side).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "business/production/linea_mano_obra.h"
#include "business/production/linea_maquinaria.h"
#include "business/production/linea_otros.h"
#include "tests/business/production/produccion_test.h"

using namespace produccion_test;

namespace {

using FilasCosteTest = TProduccionBD;

// Describes one kind of cost line, so the same tests can run over labour, machinery and other
// costs.
struct TTipoCoste {
  const char* proceso;  // the suffix of PARTE_PROCESO_ and FORMULA_PROCESO_
  const char* trabajo;  // of ORDEN_TRABAJO_
  const char* columnaItem;
  const char* item;  // the value it holds
  // Builds a line with its item already set. That has to happen here, while the concrete type is
  // known, because the tests only hold the base class.
  std::function<std::unique_ptr<TLineaCoste>()> nueva;
};

// The machinery suffix differs between the two families of tables, MA under a process and MAQ
// under a job, so one cannot be derived from the other.
const TTipoCoste kTipos[] = {
    {"MO", "MO", "VENDEDOR_", "02",
     [] {
       auto l = std::make_unique<TLineaManoObra>();
       l->GetOperario().DatosUsuario().Vendedor = "02";
       return l;
     }},
    {"MA", "MAQ", "MAQUINA_", "ELEVADOR",
     [] {
       auto l = std::make_unique<TLineaMaquinaria>();
       l->GetItem().SetClave("ELEVADOR");
       return l;
     }},
    {"OT", "OT", "ITEMPROCESOVARIOS_", "GRUA",
     [] {
       auto l = std::make_unique<TLineaOtros>();
       l->GetItem().SetClave("GRUA");
       return l;
     }},
};

// A line of the kind: 2 x 10 = 20 of cost, "Uso" as comment.
std::unique_ptr<TLineaCoste> Linea(const TTipoCoste& t) {
  auto l = t.nueva();
  l->Datos().Cantidad = 2;
  l->Datos().Comentario = "Uso";
  l->Fabricacion().CosteUd = 10;
  // Has to follow the assignments: the total of 20 is computed from quantity and unit cost at this
  // moment and does not follow later changes.
  l->CalcularImportes();
  return l;
}

TEST_F(FilasCosteTest, AProcessLineGoesToItsReportOrElseToItsFormula) {
  struct TCaso {
    const char* nombre;
    bool parte, formula;
    const char* tabla;  // PARTE or FORMULA; null: no row
  };
  // The report is looked at first and the formula only when there is none. With both set, a single
  // row goes to the report's table and the formula's stays empty.
  const TCaso casos[] = {
      {"under a report", true, false, "PARTE"},
      {"under a formula", false, true, "FORMULA"},
      {"a process with both takes the report", true, true, "PARTE"},
      {"a process with neither writes nothing", false, false, nullptr},
  };
  for (const TTipoCoste& t : kTipos)
    for (const TCaso& c : casos) {
      SCOPED_TRACE(std::string(t.proceso) + ": " + c.nombre);
      // Declared before the line, so it is destroyed after it: the line only keeps a pointer to
      // the process.
      TDuenos d;
      // Null is passed explicitly, so that the process has exactly the owners this case names.
      d.proceso.SetParte(c.parte ? &d.parte : nullptr);
      d.proceso.SetFormula(c.formula ? &d.formula : nullptr);
      // Cost lines belong to a stored step.
      if (c.parte)
        Exec("INSERT INTO PARTE_PROCESO (TIPO_, SERIE_, NUMERO_, PROCESOFABRICACION_) VALUES (22, 1, 5, 4)");
      if (c.formula) Exec("INSERT INTO FORMULA_PROCESO (SERIE_, NUMERO_, PROCESOFABRICACION_) VALUES (1, 3, 4)");
      auto l = Linea(t);
      l->SetProceso(&d.proceso);
      EXPECT_EQ(l->InsertarLineaProceso(Sql()), c.tabla != nullptr ? 1 : 0);
      const std::string parte = std::string("PARTE_PROCESO_") + t.proceso;
      const std::string formula = std::string("FORMULA_PROCESO_") + t.proceso;
      const std::string columnas = std::string("SERIE_, NUMERO_, PROCESOFABRICACION_, ") + t.columnaItem +
                                   ", CANTIDAD, COSTEUD, COSTETOTAL, COMENTARIO FROM ";
      const std::string item = t.item;
      // The rows written here have series 1; the filter keeps those of series 2 out of the
      // comparison.
      const TFilas parteFilas = Filas("SELECT TIPO_, " + columnas + parte + " WHERE SERIE_ <> 2");
      const TFilas formulaFilas = Filas("SELECT " + columnas + formula + " WHERE SERIE_ <> 2");
      // Compared as a string_view because comparing two char pointers would compare addresses, not
      // text.
      if (c.tabla != nullptr && std::string_view(c.tabla) == "PARTE") {
        EXPECT_EQ(parteFilas, (TFilas{{"22", "1", "5", "4", item, "2", "10", "20", "Uso"}}));
        EXPECT_EQ(formulaFilas, TFilas{});
      } else if (c.tabla != nullptr) {
        EXPECT_EQ(parteFilas, TFilas{});
        EXPECT_EQ(formulaFilas, (TFilas{{"1", "3", "4", item, "2", "10", "20", "Uso"}}));
      } else {
        EXPECT_EQ(parteFilas, TFilas{});
        EXPECT_EQ(formulaFilas, TFilas{});
      }
      // Undoes the step and the lines of this case, so the next combination finds the tables as
      // this one did.
      Deshacer();
    }
}

TEST_F(FilasCosteTest, AJobLineCarriesItsNumberAndItsSaleSide) {
  for (const TTipoCoste& t : kTipos) {
    SCOPED_TRACE(t.trabajo);
    TDuenos d;
    // The surcharge depends on the customer; without this flag the 5.2 % would not be charged.
    d.Cliente().ConRecargo = true;
    auto l = Linea(t);
    EXPECT_EQ(l->InsertarLineaTrabajo(Sql()), 0) << "a line without a job writes nothing";
    l->SetTrabajo(&d.trabajo);
    // VAT code 0 is stored as NULL, yet the rates 21 and 5.2 are used and stored.
    l->GetIva().Datos() = {0, 21, 5.2};
    l->Datos().VentaUd = 30;
    l->Datos().PorDto = 10;
    l->Datos().Facturable = false;
    l->Datos().Observaciones = "Sin cargo";
    // This is the value that ends up in the NUMLIN column.
    l->Fabricacion().NumLinFormula = 7003;
    // Recomputed because the sale data came after the first calculation. 2 x 30 = 60, less 10 % is
    // a base of 54; VAT at 21 % is 11.34 and the surcharge at 5.2 % is 2.808, so the total is
    // 68.148. The line is not billable, but its amounts are worked out all the same.
    l->CalcularImportes();
    EXPECT_EQ(l->InsertarLineaTrabajo(Sql()), 1);
    const std::string tabla = std::string("ORDEN_TRABAJO_") + t.trabajo;
    // The consumption date was never set and is written as day zero, 30/12/1899, not as NULL.
    EXPECT_EQ(Filas("SELECT TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN, " + std::string(t.columnaItem) +
                    ", CANTIDAD, COSTEUD, COSTETOTAL, COMENTARIO, FECHA_CONSUMO, VENTAUD, VENTATOTAL, FACTURABLE, "
                    "OBSERVACIONES, PORDTO, BASE, IVA_, IVA, IMPORTEIVA, RECARGO, IMPORTERECARGO FROM " + tabla +
                    " WHERE NUMERO_ = 7"),
              (TFilas{{"24", "2", "7", "7", "7003", t.item,
                       "2", "10", "20", "Uso", "30/12/1899", "30", "68.148", "N", "Sin cargo", "10", "54",
                       "NULL", "21", "11.34", "5.2", "2.808"}}));
    if (t.trabajo == std::string("MO")) {
      // Unset start and end times do become NULL, unlike the consumption date, and the operator
      // number defaults to 1.
      EXPECT_EQ(Filas("SELECT MAG_OPERARIO, INICIO, FIN FROM ORDEN_TRABAJO_MO WHERE NUMERO_ = 7"), (TFilas{{"1", "NULL", "NULL"}}));
      auto conHoras = Linea(t);
      // The cast is valid because only the labour kind reaches this branch and its factory creates
      // a TLineaManoObra.
      auto& mo = static_cast<TLineaManoObra&>(*conHoras);
      mo.SetTrabajo(&d.trabajo);
      mo.Datos().MagOperario = 3;
      mo.Datos().Inicio = EncodeDateTime({2026, 3, 14, 8, 0, 0, 0});
      // Half a day after day zero is noon on 30/12/1899. Only a value of exactly 0 may count as
      // unset, so testing the day part alone would lose this time.
      mo.Datos().Fin = 0.5;  // a time without a day is still a moment
      mo.GetIva().Datos().Iva = 31;
      mo.InsertarLineaTrabajo(Sql());
      // Operator number 3 singles out this line from the first one, which has 1. VAT code 31 is
      // stored as given, where 0 became NULL.
      EXPECT_EQ(Filas("SELECT MAG_OPERARIO, INICIO, FIN, IVA_ FROM ORDEN_TRABAJO_MO WHERE MAG_OPERARIO = 3"),
                (TFilas{{"3", "14/03/2026 08:00:00", "30/12/1899 12:00:00", "31"}}));
    }
    Deshacer();
  }
}

}  // namespace
