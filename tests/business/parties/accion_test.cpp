// CRM actions against the demo company: the forms the insert and update store,
// the next free key, a load with its related objects, a failed update that
// reaches the caller, parent chains that loop in the stored data, and the
// periodic series.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "business/core/ficheros.h"
#include "business/parties/accion.h"
#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "business/parties/maestros_codificados.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "business/parties/subcuenta.h"
#include "business/users/vendedor.h"
#include "platform/rtl/datetime.h"
#include "tests/business/empresa_test.h"

namespace {

class AccionTest : public TEmpresaTest {
 protected:
  // The select ends open so that Fila can append the key. The column order is the order of the
  // sixteen values in every esperado list below, so a column added or moved here changes all the
  // cases.
  static constexpr const char* kColumnas =
      "SELECT CANAL_, ESTADO_, EMPLEADO_ORIGEN_, EMPLEADO_DESTINO_, CLIENTE_, SUBCUENTA_, PROVEEDOR_, "
      "ACCION_PADRE_, CONTACTO_, POSIBLE_CLIENTE_, POSIBLE_PROVEEDOR_, FECHA_BAJA, FECHA_RESOL, MEDIDA_RESOL, "
      "VALIDADO, ASUNTO FROM CERM_ACCION WHERE ACCION_ = ";

  static std::vector<std::string> Fila(int accion) { return Filas(kColumnas + std::to_string(accion))[0]; }
};

TEST_F(AccionTest, NextKeyIsTheFirstGapFromOne) {
  struct Caso {
    const char* que;
    std::vector<int> claves;
    int libre;
  } casos[] = {
      {"empty", {}, 1}, {"1, 2, 3", {1, 2, 3}, 4}, {"2, 3", {2, 3}, 1}, {"negative keys do not count", {-5, -1, 1}, 2},
  };
  for (const Caso& caso : casos) {
    // The demo rows go first so that the case's keys are the only ones; Deshacer brings them back.
    // The key given is the lowest unused one from 1 up: with 2 and 3 taken it is 1, not 4, and
    // with -5, -1 and 1 taken it is 2.
    Exec("DELETE FROM CERM_ACCION");
    for (int k : caso.claves) Exec("INSERT INTO CERM_ACCION (ACCION_) VALUES (" + std::to_string(k) + ")");
    TAccion a;
    EXPECT_EQ(a.NuevoCodigo(Query()).AsInt64(), caso.libre) << caso.que;
    Deshacer();
  }
}

TEST_F(AccionTest, InsertAndUpdateStoreTheBindingForms) {
  const TDateTime hoy = Today();
  struct Caso {
    const char* que;
    std::function<void(TAccion&)> rellenar;
    std::vector<std::string> esperado;  // the row as kColumnas reads it
  };
  // The database formats the date itself, so the expected text has the same form as the timestamp
  // Fila reads back, whatever that form is.
  const std::string hoyTexto = Filas("SELECT CAST(CURRENT_DATE AS TIMESTAMP) FROM RDB$DATABASE")[0][0];
  const std::vector<Caso> casos = {
      {"nothing set: NULL foreign keys and dates, the letter and the flag as held",
       [](TAccion&) {},
       {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "S",
        "N", "Asunto"}},
      {"customer and supplier contacts both 3: the customer's",
       [](TAccion& a) {
         // The row has one contact column for both parties. With a customer and a supplier set,
         // the customer's contact 3 is stored and the supplier's 7 is dropped.
         a.GetCliente().Datos().Cliente = 1;
         a.GetProveedor().Datos().Proveedor = "P001";
         a.GetContactoCliente().DatosContacto().NumeroCont = 3;
         a.GetContactoProveedor().DatosContacto().NumeroCont = 7;
         a.GetSubcuenta().Datos().Numero = 4;
       },
       {"NULL", "NULL", "NULL", "NULL", "1", "4", "P001", "NULL", "3", "NULL", "NULL", "NULL", "NULL", "S", "N",
        "Asunto"}},
      {"no customer: the supplier's contact",
       [](TAccion& a) {
         a.GetProveedor().Datos().Proveedor = "P001";
         // Contact 3 belongs to a customer that is not set, so it is ignored and the supplier's 2
         // is stored.
         a.GetContactoCliente().DatosContacto().NumeroCont = 3;
         a.GetContactoProveedor().DatosContacto().NumeroCont = 2;
       },
       {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "P001", "NULL", "2", "NULL", "NULL", "NULL", "NULL", "S", "N",
        "Asunto"}},
      {"no party: no contact whatever number is held",
       [](TAccion& a) {
         a.GetContactoCliente().DatosContacto().NumeroCont = 3;
         a.GetContactoProveedor().DatosContacto().NumeroCont = 2;
       },
       {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "S",
        "N", "Asunto"}},
      {"every key, a parent, dates, no letter and validated",
       [hoy](TAccion& a) {
         a.GetCanal().Datos().Codigo = "TEL";
         a.GetEstado().Datos().Codigo = "PTE";
         a.GetEmpleadoOrigen().DatosUsuario().Vendedor = "01";
         a.GetEmpleadoDestino().DatosUsuario().Vendedor = "03";
         a.GetPosibleCliente().Datos().PosibleCliente = 1;
         a.GetPosibleProveedor().Datos().PosibleProveedor = "PP01";
         a.SetAccionPadre(2);
         // Zero is the empty date and is stored as NULL, as is the null letter below; the case
         // with nothing set stores 'S' instead, the letter Limpiar leaves.
         a.Datos().FechaBaja = 0;
         a.Datos().FechaResol = hoy;
         a.Datos().MedidaResol = '\0';
         a.Datos().Validado = true;
       },
       {"TEL", "PTE", "01", "03", "NULL", "NULL", "NULL", "2", "NULL", "1", "PP01", "NULL", hoyTexto, "NULL", "S",
        "Asunto"}},
      {"a parent without a key is no parent",
       [](TAccion& a) { a.SetAccionPadre(0); },
       {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "S",
        "N", "Asunto"}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.que);
    TAccion a;
    a.Limpiar();
    // Insertar replaces this key: the demo company holds actions 1 to 6, so the first gap is 7,
    // and the object is updated with it.
    a.Datos().Accion = 57;
    a.Datos().Asunto = "Asunto";
    caso.rellenar(a);
    ASSERT_EQ(a.Insertar(Sql()), 1);
    EXPECT_EQ(a.Datos().Accion, 7) << "the first free key, whatever was set";
    EXPECT_EQ(Fila(7), caso.esperado);

    // Loaded and written back unchanged, the row stays as it is.
    TAccion leida;
    // A second object reads the row back, so the comparison catches a load that turns NULL into a
    // zero or an empty text which the update would then store.
    leida.Datos().Accion = 7;
    ASSERT_EQ(leida.Consultar(Query()), 1);
    EXPECT_EQ(leida.Modificar(Sql()), 1);
    EXPECT_EQ(Fila(7), caso.esperado);
    // Without the rollback key 7 would stay taken, and the next case would get 8.
    Deshacer();
  }
}

TEST_F(AccionTest, LoadsTheRelatedObjectsAndUpdates) {
  Exec("UPDATE CERM_ACCION SET VALIDADO = 's' WHERE ACCION_ = 2");
  TAccion a;
  a.Datos().Accion = 2;
  ASSERT_EQ(a.Consultar(Query()), 1);
  EXPECT_TRUE(a.GetCargado());
  EXPECT_EQ(a.Datos().Asunto, "Llamar");
  EXPECT_FALSE(a.Datos().Validado) << "only 'S' is validated";
  EXPECT_EQ(a.GetCanal().Datos().Descripcion, "Teléfono");
  EXPECT_EQ(a.GetEstado().Datos().Descripcion, "Pendiente");
  EXPECT_EQ(a.GetEmpleadoOrigen().Datos().Nombre, "Marta");
  EXPECT_EQ(a.GetEmpleadoDestino().Datos().Nombre, "Ana");
  EXPECT_EQ(a.GetProveedor().Datos().Nombre, "Distribuciones Levante S.A.");
  EXPECT_EQ(a.GetContactoProveedor().DatosContacto().Nombre, "Andrés") << "copied from the supplier's contacts";
  EXPECT_EQ(a.GetContactoCliente().DatosContacto().NumeroCont, 0) << "no customer";
  ASSERT_NE(a.GetAccionPadre(), nullptr);
  EXPECT_EQ(a.GetAccionPadre()->Datos().Asunto, "Visita") << "the parent loads in full";
  const TAccion& padre = *a.GetAccionPadre();
  EXPECT_EQ(padre.GetCliente().Datos().Nombre, "Bar Pepe");
  EXPECT_EQ(padre.GetSubcuenta().Datos().Descripcion, "Bar Pepe Centro");
  EXPECT_EQ(padre.GetContactoCliente().DatosContacto().Nombre, "Pepe");
  EXPECT_EQ(padre.GetFicheros()->GetCount(), 1);
  EXPECT_EQ(padre.Datos().MedidaResol, 'H');

  a.Datos().Resultado = "Precio recibido";
  // Dates count in days, so 0.5 is noon and 0.75 is 18:00; a write or a load that dropped the time
  // of day would fail the checks below.
  a.Datos().FechaResol = EncodeDate(2024, 7, 2) + 0.5;
  a.Evento().TimeUpdate = EncodeDate(2024, 7, 2) + 0.75;
  EXPECT_EQ(a.Modificar(Sql()), 1);
  TAccion otra;
  otra.Datos().Accion = 2;
  ASSERT_EQ(otra.Consultar(Query()), 1);
  EXPECT_EQ(otra.Datos().Resultado, "Precio recibido");
  EXPECT_DOUBLE_EQ(otra.Datos().FechaResol, EncodeDate(2024, 7, 2) + 0.5);
  EXPECT_DOUBLE_EQ(otra.Evento().TimeUpdate, EncodeDate(2024, 7, 2) + 0.75);

  TAccion ausente;
  ausente.Datos().Accion = 999;
  // A load that finds no row returns 0 and must leave the object as it was.
  ausente.Datos().Asunto = "sin tocar";
  EXPECT_EQ(ausente.Consultar(Query()), 0);
  EXPECT_EQ(ausente.Datos().Asunto, "sin tocar");
}

TEST_F(AccionTest, AFailedUpdateReachesTheCallerAndTheRollbackKeepsTheRow) {
  const auto antes = Filas("SELECT * FROM CERM_ACCION WHERE ACCION_ = 1");
  const auto ficheros = Filas("SELECT DESCRIPCION, PATH FROM FICHERO_ACCION WHERE ACCION_ = 1");
  TAccion a;
  a.Datos().Accion = 1;
  ASSERT_EQ(a.Consultar(Query()), 1);
  a.GetCanal().Datos().Codigo = "LARGO";  // longer than CANAL_
  // Clearing the files gives the update two things to write, the row and its FICHERO_ACCION rows.
  // The channel code makes it fail, and after the caller's rollback both tables must match their
  // snapshots.
  a.GetFicheros()->Limpiar();
  EXPECT_ANY_THROW(a.Modificar(Sql()));
  Deshacer();
  EXPECT_EQ(Filas("SELECT * FROM CERM_ACCION WHERE ACCION_ = 1"), antes);
  EXPECT_EQ(Filas("SELECT DESCRIPCION, PATH FROM FICHERO_ACCION WHERE ACCION_ = 1"), ficheros);
}

TEST_F(AccionTest, AttachedFilesAreRewrittenOnlyWhenChanged) {
  TAccion a;
  a.Datos().Accion = 1;
  ASSERT_EQ(a.Consultar(Query()), 1);
  // Compares the ids and not the number of files, since files deleted and inserted again could
  // give the same count under new ids.
  const std::string ids = "SELECT LIST(ID) FROM FICHERO_ACCION WHERE ACCION_ = 1";
  const auto antes = Filas(ids);
  a.Modificar(Sql());
  EXPECT_EQ(Filas(ids), antes) << "unchanged files are left alone";
  a.GetFicheros()->Limpiar();
  a.Modificar(Sql());
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FICHERO_ACCION WHERE ACCION_ = 1")[0][0], "0");
}

TEST_F(AccionTest, ParentChainsThatLoopLoadEachActionOnce) {
  struct Caso {
    const char* que;
    std::vector<std::string> sentencias;
    std::vector<int> cadena;  // the keys met from action 1 upward, the last one with its key only
  } casos[] = {
      {"its own parent", {"UPDATE CERM_ACCION SET ACCION_PADRE_ = 1 WHERE ACCION_ = 1"}, {1, 1}},
      {"A -> B -> A",
       {"UPDATE CERM_ACCION SET ACCION_PADRE_ = 2 WHERE ACCION_ = 1",
        "UPDATE CERM_ACCION SET ACCION_PADRE_ = 1 WHERE ACCION_ = 2"},
       {1, 2, 1}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.que);
    for (const std::string& s : caso.sentencias) Exec(s);
    TAccion a;
    a.Datos().Accion = 1;
    ASSERT_EQ(a.Consultar(Query()), 1);
    std::vector<int> cadena;
    const TAccion* paso = &a;
    // The walk ends because the load stops at a key it has already met: for A -> B -> A it gives
    // 1, 2 and a last 1 with no parent of its own. If the load followed the loop, Consultar would
    // not finish.
    for (; paso != nullptr; paso = paso->GetAccionPadre()) cadena.push_back(paso->Datos().Accion);
    EXPECT_EQ(cadena, caso.cadena);
    // The repeated action was not loaded again: it holds its key only.
    const TAccion* ultima = &a;
    while (ultima->GetAccionPadre() != nullptr) ultima = ultima->GetAccionPadre();
    EXPECT_EQ(ultima->Datos().Asunto, "");
    EXPECT_FALSE(ultima->GetCargado());
    Deshacer();
  }
}

TEST_F(AccionTest, PeriodicSeries) {
  TAccion a;
  a.Datos().Accion = 4;
  ASSERT_EQ(a.Consultar(Query()), 1);
  std::vector<std::int32_t> serie = a.ListarPeriodicas(Query());
  std::sort(serie.begin(), serie.end());
  EXPECT_EQ(serie, (std::vector<std::int32_t>{3, 4, 5}));
  // The loaded action 4 is kept while 3 and 5 are deleted, so 2 is returned. Action 4 still
  // carries 3 as its series key although action 3 is gone.
  EXPECT_EQ(a.EliminarOtrasPeriodicas(Sql()), 2);
  EXPECT_EQ(Filas("SELECT LIST(ACCION_) FROM CERM_ACCION WHERE ACCION_PERIODICA_ = 3")[0][0], "4");

  TAccion suelta;
  suelta.Datos().Accion = 1;
  ASSERT_EQ(suelta.Consultar(Query()), 1);
  // Action 1 has no series, so nothing must match; 4 rows remain of the 6 demo actions, the two
  // deleted above being the only loss.
  EXPECT_EQ(suelta.EliminarOtrasPeriodicas(Sql()), 0) << "no series";
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CERM_ACCION")[0][0], "4");
}

TEST_F(AccionTest, ValidationAndCalendarFieldsAreWrittenAlone) {
  TAccion a;
  a.Datos().Accion = 2;
  ASSERT_EQ(a.Consultar(Query()), 1);
  // Changed in memory alone: each of the two writers below stores its own columns, so ASUNTO must
  // still read Llamar.
  a.Datos().Asunto = "no se guarda";
  a.Datos().Validado = true;
  a.Evento().TimeUpdate = EncodeDate(2024, 8, 1);
  EXPECT_EQ(a.GuardarValidado(Sql()), 1);
  // The fields are filled by position, so their order matters. The current TimeUpdate is read
  // before the assignment replaces the object, which keeps 1 August 2024.
  a.Evento() = {"ev1", "", "cal@example", 4, a.Evento().TimeUpdate};
  EXPECT_EQ(a.GuardarEventoGoogle(Sql()), 1);
  EXPECT_EQ(Filas("SELECT ASUNTO, VALIDADO, TIMEUPDATE, GOOCAL_EVENTID, GOOCAL_EVENTSEQUENCE, "
                  "GOOCAL_EVENTCALENDARID, GOOCAL_EVENTRECURRINGID FROM CERM_ACCION WHERE ACCION_ = 2"),
            (TFilas{{"Llamar", "S", "01/08/2024", "ev1", "4", "cal@example", ""}}));
  // Limpiar resets the key to -1 and the letter to 'S' but not the event, so an object reused for
  // another action still carries the old event id unless the caller replaces it.
  a.Limpiar();
  EXPECT_EQ(a.Evento().EventId, "ev1") << "Limpiar keeps the calendar fields";
  EXPECT_EQ(a.Datos().Accion, -1);
  EXPECT_EQ(a.Datos().MedidaResol, 'S');
}

}  // namespace
