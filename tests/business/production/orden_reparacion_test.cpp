// The repair order against the demo company with its workshop rows: orders 2/1
// (job 1 with a tyre of breakdown 1, the brake pack, a labour, a machine and an
// other-item line), 2/2, 2/3 and 5/1 (two advances, signed, one file). Orders
// the tests write use series 2 from number 90 and series 5 from 5.
#include <cfenv>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/pack.h"
#include "business/core/ficheros.h"
#include "business/documents/albaran_venta.h"
#include "business/ledger/anticipos.h"
#include "business/parties/automovil.h"
#include "business/parties/cliente.h"
#include "business/parties/subcuenta.h"
#include "business/production/estado_orden_rep.h"
#include "business/production/redondeo_produccion.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "tests/business/production/produccion_test.h"
#include "tests/business/sentencia_update.h"
#include "tests/support/sentencias_vistas.h"

using namespace produccion_test;

namespace {

// The two helpers are static members, not free functions, because they call the fixture's own
// query helpers. They are defined further down, next to the tests that rely on them most.
class OrdenReparacionTest : public TProduccionBD {
 public:
  // The rows of an order in each table that hangs on it.
  static std::vector<std::vector<std::string>> Hijas(std::int32_t serie, std::int32_t numero);
  static double Stock(const std::string& articulo, const std::string& almacen = "01");
};

std::unique_ptr<TOrdenReparacion> Orden(std::int32_t serie, std::int32_t numero) {
  // Only the key is set; nothing is read until `Consultar` is called. The same object serves to
  // load an order, to insert one and to stand for one that does not exist.
  auto o = std::make_unique<TOrdenReparacion>();
  o->GetSerie().Datos().Serie = serie;
  o->Datos().Numero = numero;
  return o;
}

// A new order of customer 41 in warehouse 01.
std::unique_ptr<TOrdenReparacion> Nueva(std::int32_t serie, std::int32_t numero) {
  // These two fields are the smallest header the tests save with: without a customer the save is
  // refused, and the warehouse is what lines without one of their own fall back on when stock is
  // booked.
  auto o = Orden(serie, numero);
  o->NumeroCliente() = 41;
  o->GetAlmacen().Datos().Almacen = "01";
  return o;
}

// The stored demo order 2/1, then taken as a new order of `numero`.
std::unique_ptr<TOrdenReparacion> CopiaDemo(TIBQuery& q, std::int32_t numero) {
  // The copy keeps the jobs, lines and flags of the demo order, and the new flag turns the next
  // save into an insert under the other number. That includes the flag for booked stock, which a
  // test has to clear before it can book the copy.
  auto o = Orden(2, 1);
  EXPECT_EQ(o->Consultar(q), 1);
  o->Datos().Numero = numero;
  o->SetNuevo(true);
  return o;
}

TLineaMateriaPrima& MateriaPrima(TTrabajoReparacion& t, TIBQuery& q, const std::string& articulo, double cantidad,
                                 const std::string& almacen = "01") {
  // The line is owned by the job and the reference points into it. The full load of the article
  // comes before the line is used, since its factor, properties and stock settings drive the
  // booking. The sale price of 10 keeps the totals easy to check.
  TLineaMateriaPrima& l = t.NuevaLineaMateriaPrima();
  l.GetArticulo().Datos().Articulo = articulo;
  l.GetArticulo().ConsultarCompleto(q, true);
  l.Datos().Cantidad = cantidad;
  l.Datos().PrecioVenta = 10;
  l.GetAlmacen().Datos().Almacen = almacen;
  return l;
}

// The text starts with a space because it is appended straight to a table name. It fits the tables
// keyed by TIPO_, SERIE_ and NUMERO_; the advances' table calls its number NUMEROSALIDA_ and needs
// a condition of its own.
std::string Clave(std::int32_t serie, std::int32_t numero) {
  return " WHERE TIPO_ = 24 AND SERIE_ = " + std::to_string(serie) + " AND NUMERO_ = " + std::to_string(numero);
}

std::string ErrorDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<none>";
}

TEST_F(OrdenReparacionTest, TheDemoOrdersLoadWithWhatTheyName) {
  auto o = Orden(2, 1);
  EXPECT_EQ(o->Consultar(Query()), 1);
  EXPECT_EQ(o->GetErrorLectura(), "");
  EXPECT_FALSE(o->GetNuevo());
  EXPECT_EQ(o->GetDescripcion(), "Orden de Reparación : 0002/0000001");
  EXPECT_EQ(o->GetCliente().Datos().Nombre, "Ferretería López");
  EXPECT_EQ(o->GetAutomovil().Datos().Modelo, "Transit");
  EXPECT_EQ(o->GetEstado().Datos().Descripcion, "En reparación");
  EXPECT_EQ(o->GetAlmacen().Datos().Almacen, "01");
  EXPECT_TRUE(o->Datos().Stock);
  EXPECT_EQ(o->Datos().NumLineas, 1);
  ASSERT_EQ(o->Trabajos().GetCount(), 1);
  TTrabajoReparacion& t = o->GetTrabajo(0);
  EXPECT_EQ(t.Datos().Descripcion, "Cambio de neumáticos");
  EXPECT_EQ(t.Datos().ConceptoFactura, "Cambio de neumáticos y frenos");
  // The loaded job must point back at the very order object that holds it, not at a copy.
  EXPECT_EQ(t.GetOrden(), o.get());
  // The five are the tyre, the brake pack and one line each of labour, machine and other items.
  EXPECT_EQ(t.LineasMateriaPrima().GetCount() + t.LineasManoObra().GetCount() + t.LineasMaquinaria().GetCount() +
                t.LineasOtros().GetCount(),
            5);
  EXPECT_EQ(t.GetArticulo().Datos().Nombre, "Mano de obra de taller");

  auto conAnticipos = Orden(5, 1);
  EXPECT_EQ(conAnticipos->Consultar(Query()), 1);
  ASSERT_EQ(conAnticipos->Anticipos().GetCount(), 2);
  EXPECT_EQ(conAnticipos->Anticipos().GetItem(0).GetConcepto(), 240);
  EXPECT_DOUBLE_EQ(conAnticipos->Anticipos().GetItem(1).Datos().Importe, 20);
  ASSERT_NE(conAnticipos->GetFirma(), nullptr);
  EXPECT_EQ(conAnticipos->GetFicheros()->GetCount(), 1);
  EXPECT_EQ(conAnticipos->Datos().IdTerminal, "TAB-TALLER-1");
  EXPECT_EQ(conAnticipos->Datos().NomPerito, "Marta Gil");

  // A key without a row is no error: the load returns 0, leaves the order without jobs and does
  // not mark it as new, so a later save would still be an update.
  auto falta = Orden(2, 89);
  EXPECT_EQ(falta->Consultar(Query()), 0);
  EXPECT_EQ(falta->Trabajos().GetCount(), 0);
  EXPECT_FALSE(falta->GetNuevo());
}

// Insert, load, update, load: each column as each write stores it.
TEST_F(OrdenReparacionTest, TheRoundTripStoresEachColumnInItsForm) {
  // The delivery note needs a real row, because the order's link is stored only when the note
  // exists. The test later links first to a number that is missing and then to this one.
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA) VALUES (10, 2, 9001, '2024-05-01')");
  auto o = CopiaDemo(Query(), 90);
  TDatosOrdenReparacion& d = o->Datos();
  // 0.75 is a time of day, 18:00, with no date in front of it. The column must take it as no date
  // at all, that is NULL.
  d.FechaPrevista = 0.75;
  d.Observaciones = d.ObsPerito = d.IdTerminal = d.Referencia = "";
  o->GetVendedor().DatosUsuario().Vendedor = "";
  o->GetEstado().Datos().Estado = "";
  o->GetAutomovil().Datos().Matricula = "";
  o->GetAlmacen().Datos().Almacen = "";
  // A wrong count on purpose: the stored NUMLINEAS is taken from the jobs the order holds, one
  // here, and not from this field.
  d.NumLineas = 7;
  EXPECT_EQ(o->Insertar(Sql()), 1);
  const std::string columnas =
      "SELECT FECHA_PREVISTA, OBSERVACIONES, OBSPERITO, VENDEDOR_, ESTADO_, MATRICULA_, ID_TERMINAL, REFERENCIA, "
      "ALMACENDESTINO_, TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_, NUMLINEAS, CCARTANTICIPO, CLIENTE_ FROM ORDEN_REPARACION" +
      Clave(2, 90);
  // Empty texts are not all stored alike: REFERENCIA and ALMACENDESTINO_ keep an empty string,
  // while the observations, seller, state, plate and terminal become NULL. A change that treated
  // them uniformly would fail on this row.
  EXPECT_EQ(Filas(columnas), (TFilas{{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "", "", "NULL", "NULL",
                                      "NULL", "1", "NULL", "41"}}));

  auto cargada = Orden(2, 90);
  ASSERT_EQ(cargada->Consultar(Query()), 1);
  TDatosOrdenReparacion& c = cargada->Datos();
  c.FechaPrevista = EncodeDateTime({2024, 5, 9, 0, 0, 0, 0});
  c.Observaciones = "Ruido al frenar";
  c.IdTerminal = "T1";
  c.Referencia = "R";
  cargada->GetEstado().Datos().Estado = "PTE";
  cargada->GetAlmacen().Datos().Almacen = "01";
  // The save goes through and leaves the three link columns NULL, so an unknown note does not
  // block the order.
  cargada->GetAlbaran().Datos().Numero = 99999;  // a note that does not exist
  cargada->GetAlbaran().GetSerie().Datos().Serie = 2;
  EXPECT_EQ(cargada->Modificar(Sql()), 1);
  EXPECT_EQ(Filas(columnas), (TFilas{{"09/05/2024", "Ruido al frenar", "NULL", "NULL", "PTE", "NULL", "T1",
                                      "R", "01", "NULL", "NULL", "NULL", "1", "NULL", "41"}}));
  cargada->GetAlbaran().Datos().Numero = 9001;
  EXPECT_EQ(cargada->Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_ FROM ORDEN_REPARACION" + Clave(2, 90)),
            (TFilas{{"10", "2", "9001"}}));
  // Reading into a fresh object makes sure the values come from the row, and that the state's
  // description is found again from its code alone.
  auto otra = Orden(2, 90);
  otra->Consultar(Query());
  EXPECT_EQ(otra->GetAlbaran().Datos().Numero, 9001);
  EXPECT_EQ(otra->GetEstado().Datos().Descripcion, "Pendiente");
  EXPECT_EQ(otra->Datos().Observaciones, "Ruido al frenar");
}

TEST_F(OrdenReparacionTest, ANewOrderTakesTheFirstFreeNumberFromTheCounter) {
  // The counter points at 5, and 5, 6 and 8 are taken. The save must step over 5 and 6, use 7 and
  // leave the counter at 8; that 8 is taken too is left for the next numbering to find.
  Exec("UPDATE SERIE SET SIGORDENREPARACION = 5 WHERE SERIE_ = 5");
  for (int n : {5, 6, 8})
    Exec("INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_) VALUES (24, 5, " + std::to_string(n) + ")");
  // The number 0 asks for one to be assigned. The order receives it during the insert, so its
  // description is right straight after.
  auto o = Nueva(5, 0);
  EXPECT_EQ(o->Insertar(Sql()), 1);
  EXPECT_EQ(o->Datos().Numero, 7);
  EXPECT_EQ(Valor("SELECT SIGORDENREPARACION FROM SERIE WHERE SERIE_ = 5"), "8");
  EXPECT_EQ(o->GetDescripcion(), "Orden de Reparación : 0005/0000007");
}

TEST_F(OrdenReparacionTest, SavesAreRefusedBeforeAnythingIsWritten) {
  // One case per refusal, plus two that must pass. An empty `error` stands for a save that
  // succeeds, and it also decides the number of header rows expected.
  struct TCaso {
    const char* nombre;
    double anticipo, venta;
    std::int32_t cliente;
    std::vector<std::int32_t> trabajos;
    std::string error;  // empty: saved
  };
  // The advance is compared after rounding to cents: 100.004 becomes 100.00 and passes against
  // 100, 100.01 does not. Without an advance the comparison does not apply, or the total of -5
  // would be refused because 0 is greater.
  const std::vector<TCaso> casos = {
      {"advance rounding to the total", 100.004, 100, 41, {}, ""},
      {"advance above the total", 100.01, 100, 41, {}, "El anticipo no puede superar el total del documento"},
      {"no advance", 0, -5, 41, {}, ""},
      {"no customer", 0, 0, 0, {}, "¡Indique un cliente!"},
      {"unknown customer", 0, 0, 999, {}, "¡El cliente indicado no existe!"},
      {"a job twice", 0, 0, 41, {1, 7, 1}, "La orden de reparación incluye el trabajo 1 más de una vez."},
  };
  std::int32_t numero = 90;
  // Each case takes the next number, so a row left by one case can't be counted for another.
  for (const TCaso& caso : casos) {
    auto o = Nueva(2, ++numero);
    o->NumeroCliente() = caso.cliente;
    o->Datos().AnticipoTotal = caso.anticipo;
    o->Datos().VentaTotal = caso.venta;
    for (std::int32_t codigo : caso.trabajos) o->NuevoTrabajo().SetTrabajo(codigo);
    const std::string error = ErrorDe([&] { o->Insertar(Sql()); });
    EXPECT_EQ(error, caso.error.empty() ? "<none>" : caso.error) << caso.nombre;
    EXPECT_EQ(Contar("FROM ORDEN_REPARACION" + Clave(2, numero)), caso.error.empty() ? 1 : 0) << caso.nombre;
    // Zero holds in both outcomes: the cases that are saved have no jobs, and the one that repeats
    // job 1 must fail before its first job row is written.
    EXPECT_EQ(Contar("FROM ORDEN_TRABAJO" + Clave(2, numero)), 0) << caso.nombre;
  }
}

TFilas OrdenReparacionTest::Hijas(std::int32_t serie, std::int32_t numero) {
  const std::string k = Clave(serie, numero);
  // Due dates and ledger movements do not carry the order's key. They are reached through the
  // advances' table, which ties each VENCIMIENTO_ to the order.
  const std::string anticipos = "(SELECT VENCIMIENTO_ FROM VTOANTICOBRO WHERE TIPO_ = 24 AND SERIE_ = " +
                                std::to_string(serie) + " AND NUMEROSALIDA_ = " + std::to_string(numero) + ")";
  TFilas filas;
  // The order of these tables is repeated in `Cuentas`, and the results are compared as whole
  // lists, so a table added here needs its name there and a count in each call. The name shown is
  // the text up to the first space.
  for (const std::string& desde :
       {"ORDEN_TRABAJO" + k, "LINEASALIDA" + k, "VAL_PROP_LIN_SAL" + k, "ORDEN_TRABAJO_MO" + k,
        "ORDEN_TRABAJO_MAQ" + k, "ORDEN_TRABAJO_OT" + k, "VENCIMIENTO WHERE VENCIMIENTO_ IN " + anticipos,
        "MOVIMIENTOCARTERA WHERE VENCIMIENTO_ IN " + anticipos, "FICHERO_ORDENREPARACION" + k})
    filas.push_back({desde.substr(0, desde.find(' ')), std::to_string(Contar("FROM " + desde))});
  return filas;
}

TFilas Cuentas(std::initializer_list<int> n) {
  // Same tables in the same order as `Hijas`. The counts are matched by position, so a list of up
  // to nine values is expected, and a shorter one would not equal what `Hijas` returns.
  const char* tablas[] = {"ORDEN_TRABAJO",     "LINEASALIDA", "VAL_PROP_LIN_SAL", "ORDEN_TRABAJO_MO",       "ORDEN_TRABAJO_MAQ",
                          "ORDEN_TRABAJO_OT", "VENCIMIENTO", "MOVIMIENTOCARTERA", "FICHERO_ORDENREPARACION"};
  TFilas filas;
  int i = 0;
  for (int v : n) filas.push_back({tablas[i++], std::to_string(v)});
  return filas;
}

TEST_F(OrdenReparacionTest, EachSaveRewritesTheChildrenAndDeleteLeavesNone) {
  auto o = CopiaDemo(Query(), 90);
  TVtoAnticipoCobro& a = o->NuevoAnticipo();
  a.Datos().Fecha = kAhora;
  a.Datos().Importe = 30;
  a.SetConcepto(240);
  // The insert refuses an advance above the document's total, so both amounts are set by hand to
  // agree: 30 against 735.92.
  o->Datos().AnticipoTotal = 30;
  o->Datos().VentaTotal = 735.92;
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("foto.jpg");
  o->GetFicheros()->Agregar(std::move(f));
  o->Insertar(Sql());
  // One job, two raw-material lines, one property value for the tyre, one labour, one machine and
  // one other-item row, one due date with two movements, and one file.
  const TFilas unaVez = Cuentas({1, 2, 1, 1, 1, 1, 1, 2, 1});
  EXPECT_EQ(Hijas(2, 90), unaVez);
  // Saving replaces the children, so repeating it must give the same counts. Rows added on top of
  // the old ones would show as doubled at the second save.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(o->Modificar(Sql()), 1);
    EXPECT_EQ(Hijas(2, 90), unaVez) << "save " << i + 2;
  }
  // The delete is made by an object that learned about the children from the database, not by the
  // one that wrote them.
  auto cargada = Orden(2, 90);
  cargada->Consultar(Query());
  EXPECT_EQ(cargada->Anticipos().GetCount(), 1);
  EXPECT_EQ(cargada->Eliminar(Sql()), 1);
  EXPECT_EQ(Hijas(2, 90), Cuentas({0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Contar("FROM ORDEN_REPARACION" + Clave(2, 90)), 0);

  // Takes the same number again. File rows hang on the order's key alone, so any that outlived the
  // delete would turn up in this new order.
  auto nueva = Nueva(2, 90);
  nueva->Insertar(Sql());
  auto leida = Orden(2, 90);
  leida->Consultar(Query());
  EXPECT_EQ(leida->GetFicheros()->GetCount(), 0) << "the freed number inherits no files";
}

// Files stored meanwhile by another path stay: the update writes the set only
// when it changed since the load.
TEST_F(OrdenReparacionTest, AnUpdateLeavesTheStoredFilesAloneUnlessItsSetChanged) {
  auto o = Orden(5, 1);
  o->Consultar(Query());
  // Written straight to the table after the load, so the order in memory does not know about this
  // file. The save that follows has an unchanged set and must not touch either row.
  Exec("INSERT INTO FICHERO_ORDENREPARACION (TIPO_, SERIE_, NUMERO_, DESCRIPCION, PATH, DOCUMENTO) "
       "VALUES (24, 5, 1, 'Foto', 'foto.jpg', 'x')");
  EXPECT_EQ(o->Modificar(Sql()), 1);
  EXPECT_EQ(Contar("FROM FICHERO_ORDENREPARACION" + Clave(5, 1)), 2);
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("nuevo.pdf");
  // Adding a file marks the set as changed, and now the save writes what the order holds: the file
  // it loaded and the new one. foto.jpg, which was never in that set, is gone from the table.
  o->GetFicheros()->Agregar(std::move(f));
  EXPECT_EQ(o->Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT LIST(PATH, ',') FROM (SELECT PATH FROM FICHERO_ORDENREPARACION" + Clave(5, 1) +
                  " ORDER BY PATH)"),
            (TFilas{{"nuevo.pdf,peritacion.txt"}}));
}

TEST_F(OrdenReparacionTest, TheNarrowUpdatesWriteTheLinkAndTheKey) {
  auto o = Orden(2, 2);
  o->Consultar(Query());
  o->GetAlbaran().Datos().Numero = 802;
  o->GetAlbaran().GetSerie().Datos().Serie = 1;
  // The flags are set opposite to each other to tell their sources apart: FINALIZADA follows from
  // the link to the note, and the save also sets it in memory, while FACTURADA takes the order's
  // own value.
  o->Datos().Facturado = true;
  o->Datos().Finalizada = false;
  EXPECT_EQ(o->ActualizarAlbaran(Sql()), 1);
  // Reads the statement still held by the SQL object and splits it into its table, the columns it
  // sets and the columns of its condition. This pins how narrow the update is: another column here
  // could overwrite somebody else's change.
  EXPECT_EQ(PartesUpdate(Sql().SQL().Text()),
            (TPartesUpdate{"ORDEN_REPARACION",
                           {"TIPO_ALB_", "SERIE_ALB_", "NUMERO_ALB_", "FINALIZADA", "FACTURADA", "TIMEUPDATE"},
                           {"TIPO_", "SERIE_", "NUMERO_"}}));
  const std::string enlace = "SELECT TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_, FINALIZADA, FACTURADA, TIMEUPDATE FROM "
                             "ORDEN_REPARACION" + Clave(2, 2);
  // The timestamp can be compared with a fixed text because the tests run with a fixed current
  // time.
  EXPECT_EQ(Filas(enlace), (TFilas{{"10", "1", "802", "S", "S", "14/03/2026 10:20:30"}}));
  EXPECT_TRUE(o->Datos().Finalizada);
  // Number and series 0 remove the link. The row then stores N in both flags even though the order
  // in memory is still marked as invoiced, so the stored flags depend on having a note.
  o->GetAlbaran().Datos().Numero = 0;
  o->GetAlbaran().GetSerie().Datos().Serie = 0;
  EXPECT_EQ(o->ActualizarAlbaran(Sql()), 1);
  EXPECT_EQ(Filas(enlace), (TFilas{{"NULL", "NULL", "NULL", "N", "N", "14/03/2026 10:20:30"}}));
  EXPECT_TRUE(o->Datos().Facturado) << "the order's own flags stay";

  auto sinTrabajos = Nueva(2, 90);
  sinTrabajos->Insertar(Sql());
  sinTrabajos->GetSerie().Datos().Serie = 5;
  sinTrabajos->Datos().Numero = 40;
  // The object already carries the new key, 5/40, so the old one has to be passed in for the rows
  // to be found. The same call again finds nothing at 2/90 and returns 0.
  EXPECT_EQ(sinTrabajos->ActualizarNumeracion(Sql(), 2, 90), 1);
  EXPECT_EQ(Contar("FROM ORDEN_REPARACION" + Clave(2, 90)), 0);
  EXPECT_EQ(Contar("FROM ORDEN_REPARACION" + Clave(5, 40)), 1);
  EXPECT_EQ(sinTrabajos->ActualizarNumeracion(Sql(), 2, 90), 0) << "no order at the old key";
}

// Renumbering moves the whole order: its jobs with their raw-material lines and
// property values, labour, machine and other-item rows, its advance with the
// reference of its use, its files and the header; nothing stays at the old key.
TEST_F(OrdenReparacionTest, RenumberingMovesEveryRowOfTheOrder) {
  auto o = CopiaDemo(Query(), 90);
  TVtoAnticipoCobro& a = o->NuevoAnticipo();
  a.Datos().Fecha = kAhora;
  a.Datos().Importe = 30;
  a.SetConcepto(240);
  o->Datos().AnticipoTotal = 30;
  o->Datos().VentaTotal = 735.92;
  auto f = std::make_unique<TFicheroAdjunto>();
  f->SetPath("foto.jpg");
  o->GetFicheros()->Agregar(std::move(f));
  o->Insertar(Sql());
  // The identifier of the advance is assigned by the save, so it is read back here to attach a use
  // to it and to find that use after the move.
  const std::string anticipo =
      Valor("SELECT VENCIMIENTO_ FROM VTOANTICOBRO WHERE TIPO_ = 24 AND SERIE_ = 2 AND NUMEROSALIDA_ = 90");
  // This row names the order as the document that took the advance, in SERIE_ and NUMERODOC_. The
  // next insert names it in the columns ending in REF instead, so the two cover both places where
  // an old key could stay behind.
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, SERIE_REF, FACTURA_REF, IMPORTE_REF, "
       "ES) VALUES (" + anticipo + ", 2, 90, 24, 3, 7, 30, 'S')");
  // A use the order made of another document's advance names the order.
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
       "IMPORTE_REF, ES) VALUES (2401, 1, 5, 10, 24, 2, 90, 12, 'S')");
  const TFilas todas = Cuentas({1, 2, 1, 1, 1, 1, 1, 2, 1});
  // If the starting rows were incomplete, the comparison after the move would prove little, so the
  // test stops here.
  ASSERT_EQ(Hijas(2, 90), todas);

  o->GetSerie().Datos().Serie = 5;
  o->Datos().Numero = 40;
  EXPECT_EQ(o->ActualizarNumeracion(Sql(), 2, 90), 1);
  EXPECT_EQ(Hijas(2, 90), Cuentas({0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Hijas(5, 40), todas);
  EXPECT_EQ(Contar("FROM ORDEN_REPARACION" + Clave(2, 90)), 0);
  EXPECT_EQ(Filas("SELECT SERIE_, NUMERODOC_ FROM REFERENCIASVTO WHERE VENCIMIENTO_ = " + anticipo),
            (TFilas{{"5", "40"}}));
  // The amount 12 picks out the row inserted above among the uses of advance 2401. Its document is
  // another one, and only the three columns that refer to the order may change.
  EXPECT_EQ(Filas("SELECT TIPO_REF, SERIE_REF, NUMDOC_REF FROM REFERENCIASVTO WHERE VENCIMIENTO_ = 2401 AND "
                  "IMPORTE_REF = 12"),
            (TFilas{{"24", "5", "40"}}));
  auto movida = Orden(5, 40);
  ASSERT_EQ(movida->Consultar(Query()), 1);
  ASSERT_EQ(movida->Trabajos().GetCount(), 1);
  EXPECT_EQ(movida->GetTrabajo(0).LineasMateriaPrima().GetCount(), 2);
  EXPECT_EQ(movida->Anticipos().GetCount(), 1);
}

TEST_F(OrdenReparacionTest, AnUpdateOfAMissingOrderWritesNothing) {
  auto o = CopiaDemo(Query(), 90);
  // Without the new flag the save is an update, and no order 90 exists. It must return 0 before
  // writing the copied jobs and lines, which would otherwise be left without a header.
  o->SetNuevo(false);
  EXPECT_EQ(o->Modificar(Sql()), 0);
  EXPECT_EQ(Hijas(2, 90), Cuentas({0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(OrdenReparacionTest, JobsKeepTheirOrderAndSurviveTheirCatalogue) {
  auto o = Nueva(2, 90);
  // The jobs go in from 12 down to 1, so their position can't be mistaken for an order by code,
  // whether numeric or as text.
  for (std::int32_t codigo = 12; codigo >= 1; --codigo) o->NuevoTrabajo().SetTrabajo(codigo);
  o->Insertar(Sql());
  // Two rows without a position, as if written by other means. They must load after the numbered
  // jobs and, once saved, get positions of their own.
  Exec("INSERT INTO ORDEN_TRABAJO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN) VALUES (24, 2, 90, 50, NULL)");
  Exec("INSERT INTO ORDEN_TRABAJO (TIPO_, SERIE_, NUMERO_, TRABAJO_, NUMLIN) VALUES (24, 2, 90, 51, NULL)");
  // The jobs of an order outlive their catalogue entry: job 5 keeps its place and only its
  // description comes back empty. At index 7 the code is 12 - 7 = 5.
  Exec("DELETE FROM TRABAJO_REPARACION WHERE TRABAJO_ = 5");
  const auto codigos = [](const TOrdenReparacion& orden) {
    std::vector<std::int32_t> v;
    for (const auto& t : orden.Trabajos()) v.push_back(t->Datos().Trabajo);
    return v;
  };
  const std::vector<std::int32_t> esperados = {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 50, 51};
  auto cargada = Orden(2, 90);
  cargada->Consultar(Query());
  EXPECT_EQ(codigos(*cargada), esperados);
  EXPECT_EQ(cargada->GetTrabajo(7).Datos().Descripcion, "") << "job 5 lost its catalogue row";
  EXPECT_EQ(cargada->GetTrabajo(10).Datos().Descripcion, "Revisión de frenos");
  cargada->Modificar(Sql());
  EXPECT_EQ(Filas("SELECT LIST(TRABAJO_, ',') FROM (SELECT TRABAJO_ FROM ORDEN_TRABAJO" + Clave(2, 90) +
                  " ORDER BY NUMLIN)"),
            (TFilas{{"12,11,10,9,8,7,6,5,4,3,2,1,50,51"}}));
  // 12 jobs plus the 2 without a position: the save counts what it loaded, so nothing was dropped
  // on the way.
  EXPECT_EQ(Valor("SELECT NUMLINEAS FROM ORDEN_REPARACION" + Clave(2, 90)), "14");
  auto otra = Orden(2, 90);
  otra->Consultar(Query());
  EXPECT_EQ(codigos(*otra), esperados);
}

// An order's load reads its operators' units once, whatever its labour lines:
// orders of 2 and of 8 labour lines of operators 02 (units HR, UD) and 03 (UD,
// CJ) in turn load in the same statements, each line's units complete.
TEST_F(OrdenReparacionTest, TheOperatorsUnitsAreReadOncePerLoad) {
  const auto cargar = [&](std::int32_t numero, int lineas) {
    auto o = Nueva(2, numero);
    TTrabajoReparacion& t = o->NuevoTrabajo();
    t.SetTrabajo(1);
    for (int i = 0; i < lineas; ++i) {
      TLineaManoObra& l = t.NuevaLineaManoObra();
      // Alternating the operators puts both units and second units in play even with two lines,
      // and makes a unit handed to the wrong line visible.
      l.GetOperario().DatosUsuario().Vendedor = i % 2 == 0 ? "02" : "03";
      l.Datos().Cantidad = 1;
    }
    o->Insertar(Sql());
    auto cargada = Orden(2, numero);
    // The watch starts after the insert and after the second order object is built, so it sees the
    // statements of the load alone. They are copied right after it, before anything else can add
    // to them.
    TVigiaSentencias vigia;
    EXPECT_EQ(cargada->Consultar(Query()), 1);
    const TSentenciasVistas sentencias = vigia.Vistas();
    const auto& leidas = cargada->GetTrabajo(0).LineasManoObra();
    EXPECT_EQ(leidas.GetCount(), lineas);
    for (int i = 0; i < leidas.GetCount(); ++i) {
      const TVendedor& operario = leidas.GetItem(i).GetOperario();
      const bool luis = i % 2 == 0;
      EXPECT_EQ(operario.GetMagnitud().Datos().Descripcion, luis ? "Horas" : "Unidades") << i;
      EXPECT_EQ(operario.GetMagnitud().Datos().Sexagesimal, luis) << i;
      EXPECT_EQ(operario.GetMagnitud2().Datos().Descripcion, luis ? "Unidades" : "Cajas") << i;
      EXPECT_EQ(operario.GetMagnitud2().Datos().PorCajas, !luis) << i;
    }
    return sentencias;
  };
  // Four times as many lines must need the same statements. A query for each line would make the
  // larger order's list longer.
  EXPECT_EQ(cargar(90, 8), cargar(91, 2));
}

// The cost lines of a load that name one operator, machine or item hold it once
// between them. Changed through one line (a new code, a new name), it becomes
// that line's own, copied whole with what the load set, and the other lines,
// loaded and saved, keep theirs.
TEST_F(OrdenReparacionTest, CostLinesShareTheirOperatorOrItemAndAChangeStaysOnItsLine) {
  auto o = Nueva(2, 92);
  TTrabajoReparacion& nuevo = o->NuevoTrabajo();
  nuevo.SetTrabajo(1);
  for (int i = 0; i < 2; ++i) {
    // Both lines of each kind name the same code, which is the condition for the load to share one
    // object between them.
    nuevo.NuevaLineaManoObra().GetOperario().DatosUsuario().Vendedor = "02";
    nuevo.NuevaLineaMaquinaria().GetItem().SetClave("ELEVADOR");
    nuevo.NuevaLineaOtros().GetItem().SetClave("GRUA");
  }
  o->Insertar(Sql());

  auto cargada = Orden(2, 92);
  ASSERT_EQ(cargada->Consultar(Query()), 1);
  TTrabajoReparacion& t = cargada->GetTrabajo(0);
  ASSERT_EQ(t.LineasManoObra().GetCount(), 2);
  ASSERT_EQ(t.LineasMaquinaria().GetCount(), 2);
  ASSERT_EQ(t.LineasOtros().GetCount(), 2);
  // The lines as the answer's writers see them.
  const auto leida = [](const auto& lista, int i) -> const auto& { return lista.GetItem(i); };
  // Addresses are compared, not contents: two equal copies would pass a comparison by value and
  // still not be shared.
  EXPECT_EQ(&leida(t.LineasManoObra(), 0).GetOperario(), &leida(t.LineasManoObra(), 1).GetOperario());
  EXPECT_EQ(&leida(t.LineasMaquinaria(), 0).GetItem(), &leida(t.LineasMaquinaria(), 1).GetItem());
  EXPECT_EQ(&leida(t.LineasOtros(), 0).GetItem(), &leida(t.LineasOtros(), 1).GetItem());

  TVendedor& operario = t.LineasManoObra().GetItem(0).GetOperario();
  EXPECT_EQ(operario.Datos().Nombre, "Luis");
  EXPECT_EQ(operario.GetMagnitud().Datos().Descripcion, "Horas");
  EXPECT_TRUE(operario.GetCargado());
  operario.DatosUsuario().Vendedor = "03";
  operario.Datos().Nombre = "Otro";
  TItemMaquinaria& maquina = t.LineasMaquinaria().GetItem(0).GetItem();
  EXPECT_EQ(maquina.GetDescripcionItem(), "Elevador de dos columnas");
  EXPECT_EQ(maquina.GetMagnitud().Datos().Descripcion, "Horas");
  // Only the code changes; nothing is read again for COMPRESOR. That is enough for the save, which
  // writes the item's code in the line's row.
  maquina.SetClave("COMPRESOR");
  t.LineasOtros().GetItem(0).GetItem().SetClave("RESIDUOS");

  // The second lines are read through the const getter again, so that looking at them does not
  // separate them from the object they loaded.
  EXPECT_EQ(leida(t.LineasManoObra(), 1).GetOperario().DatosUsuario().Vendedor, "02");
  EXPECT_EQ(leida(t.LineasManoObra(), 1).GetOperario().Datos().Nombre, "Luis");
  EXPECT_EQ(leida(t.LineasMaquinaria(), 1).GetItem().GetClave(), "ELEVADOR");
  EXPECT_EQ(leida(t.LineasOtros(), 1).GetItem().GetClave(), "GRUA");
  // Saves the order with one changed and one untouched line of each kind. In the rows ordered by
  // NUMLIN the first must hold the new code and the second the old one.
  EXPECT_EQ(cargada->Modificar(Sql()), 1);
  for (const auto& [tabla, columna, cambiada, igual] :
       {std::tuple{"ORDEN_TRABAJO_MO", "VENDEDOR_", "03", "02"},
        std::tuple{"ORDEN_TRABAJO_MAQ", "MAQUINA_", "COMPRESOR", "ELEVADOR"},
        std::tuple{"ORDEN_TRABAJO_OT", "ITEMPROCESOVARIOS_", "RESIDUOS", "GRUA"}})
    EXPECT_EQ(Filas(std::string("SELECT ") + columna + " FROM " + tabla + Clave(2, 92) + " ORDER BY NUMLIN"),
              (TFilas{{cambiada}, {igual}}))
        << tabla;
}

// A page's jobs of one article hold it once between them, loaded complete; one
// changed through its job becomes that job's own.
TEST_F(OrdenReparacionTest, APagesJobsShareTheirArticleAndAChangeStaysOnItsJob) {
  // `ordenes` owns the orders and `pagina` only borrows them, as the page load takes plain
  // document pointers. Growing the first vector moves its smart pointers, not the orders, so the
  // borrowed pointers stay good.
  std::vector<std::unique_ptr<TOrdenReparacion>> ordenes;
  std::vector<TDocumento*> pagina;
  for (std::int32_t numero : {93, 94}) {
    auto o = Nueva(2, numero);
    o->NuevoTrabajo().SetTrabajo(1);
    o->NuevoTrabajo().SetTrabajo(2);
    o->Insertar(Sql());
    ordenes.push_back(Orden(2, numero));
    pagina.push_back(ordenes.back().get());
  }
  // The result has one entry for each order of the page, in order, telling whether it was found.
  // The orders go in with nothing but their keys.
  EXPECT_EQ(TDocumento::CargarPagina(Query(), pagina, TOrdenReparacion::CargaPagina()), (std::vector<bool>{true, true}));
  // `as_const` picks the read-only getter, which leaves the article shared. The reference is used
  // to the end of the test, and it holds because this job keeps the shared article while another
  // one is changed.
  const TArticulo& primero = std::as_const(ordenes[0]->GetTrabajo(0)).GetArticulo();
  EXPECT_EQ(primero.Datos().Articulo, "TLR-MO");
  EXPECT_FALSE(primero.Datos().Nombre.empty()) << "loaded complete";
  // Jobs 1 and 2 both use the article TLR-MO, so the three remaining jobs, on the same order and
  // on the other one, must all show the same address.
  for (const auto& [orden, trabajo] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}})
    EXPECT_EQ(&std::as_const(ordenes[orden]->GetTrabajo(trabajo)).GetArticulo(), &primero) << orden << trabajo;

  // The writable getter separates the article of this job. Its name still equals the shared one's,
  // so it is a copy of what was loaded and not an empty article.
  TArticulo& cambiado = ordenes[1]->GetTrabajo(1).GetArticulo();
  EXPECT_EQ(cambiado.Datos().Nombre, primero.Datos().Nombre);
  cambiado.Datos().Articulo = "OTRO";
  EXPECT_EQ(primero.Datos().Articulo, "TLR-MO");
  EXPECT_EQ(std::as_const(ordenes[1]->GetTrabajo(0)).GetArticulo().Datos().Articulo, "TLR-MO");
}

// A page's raw materials whose rows name the same article, VAT and breakdown
// (or none) hold one article between them, across orders; a stored VAT of its
// own keeps a line's article apart. One changed through its line becomes that
// line's own, copied with what the load set; saved, only its row takes the
// change.
TEST_F(OrdenReparacionTest, APagesRawMaterialsShareTheirArticleAndAChangeStaysOnItsLine) {
  std::vector<std::unique_ptr<TOrdenReparacion>> ordenes;
  std::vector<TDocumento*> pagina;
  for (std::int32_t numero : {97, 98}) {
    // Order 97 gets two filter lines and the tyre, order 98 three filter lines and the tyre. That
    // makes seven rows, and the extra filter is the one that will receive a VAT of its own.
    auto o = Nueva(2, numero);
    TTrabajoReparacion& t = o->NuevoTrabajo();
    t.SetTrabajo(1);
    MateriaPrima(t, Query(), "TLR-FILTRO", 1);
    MateriaPrima(t, Query(), "TLR-FILTRO", 2);
    if (numero == 98) MateriaPrima(t, Query(), "TLR-FILTRO", 3);
    Desglose(MateriaPrima(t, Query(), "TLR-NEUMATICO", 1).GetArticulo(), 1, {{"MEDIDA", "205/55R16", "205/55 R16"}});
    o->Insertar(Sql());
    ordenes.push_back(Orden(2, numero));
    pagina.push_back(ordenes.back().get());
  }
  // 1003 is the third line of job 1. The change goes straight to the table, before the page is
  // loaded, because the sharing is decided by what the rows say.
  Exec("UPDATE LINEASALIDA SET IVA = 10" + Clave(2, 98) + " AND NUM_LIN = 1003");
  const std::string filas =
      "SELECT NUMERO_, NUM_LIN, ARTICULO_, PRECIOCOSTE, IVA_, IVA, RECARGO FROM LINEASALIDA WHERE TIPO_ = 24 AND "
      "SERIE_ = 2 AND NUMERO_ IN (97, 98) ORDER BY NUMERO_, NUM_LIN";
  // A snapshot of the rows as they stand before any change made through the objects. At the end it
  // is compared with the table again, with a single cell replaced.
  TFilas guardadas = Filas(filas);
  ASSERT_EQ(guardadas.size(), 7u);
  EXPECT_EQ(TDocumento::CargarPagina(Query(), pagina, TOrdenReparacion::CargaPagina()), (std::vector<bool>{true, true}));

  const auto materia = [&](int orden, int i) -> TLineaMateriaPrima& {
    return ordenes[static_cast<std::size_t>(orden)]->GetTrabajo(0).LineasMateriaPrima().GetItem(i);
  };
  // The article as the answer's writers see it.
  const auto leido = [&](int orden, int i) -> const TArticulo& { return std::as_const(materia(orden, i)).GetArticulo(); };
  const TArticulo& filtro = leido(0, 0);
  const TArticulo& neumatico = leido(0, 2);
  EXPECT_EQ(filtro.Datos().Articulo, "TLR-FILTRO");
  EXPECT_FALSE(filtro.Datos().Nombre.empty()) << "loaded complete";
  ASSERT_NE(neumatico.GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(neumatico.GetDesgloses().GetSeleccionado()->Datos().Desglose, 1);
  const double porIva = filtro.GetIva()->Datos().PorIva;
  // If the filter's usual VAT were already 10, the row changed above would not differ and the case
  // of the separate article would prove nothing.
  EXPECT_NE(porIva, 10);
  struct TCaso {
    int orden, linea;
    const TArticulo* con;
    bool compartido;
    const char* porque;
  };
  // `compartido` says whether the line must hold the very same object as `con`. The two false
  // cases show the limits of sharing: the same article with another VAT, and a different article.
  for (const TCaso& c : {TCaso{0, 1, &filtro, true, "same article and VAT"},
                         TCaso{1, 0, &filtro, true, "on another order"}, TCaso{1, 1, &filtro, true, "on another order"},
                         TCaso{1, 2, &filtro, false, "a VAT of its own"}, TCaso{0, 2, &filtro, false, "another article"},
                         TCaso{1, 3, &neumatico, true, "the same breakdown"}})
    EXPECT_EQ(&leido(c.orden, c.linea) == c.con, c.compartido) << c.orden << "/" << c.linea << ": " << c.porque;
  EXPECT_EQ(leido(1, 2).GetIva()->Datos().PorIva, 10);
  EXPECT_EQ(leido(1, 2).Datos().Nombre, filtro.Datos().Nombre);

  // The first filter line of order 98, shared until this call with lines of both orders.
  TArticulo& cambiado = materia(1, 0).GetArticulo();
  EXPECT_NE(&std::as_const(cambiado), &filtro);
  EXPECT_EQ(cambiado.Datos().Nombre, filtro.Datos().Nombre);
  EXPECT_EQ(cambiado.GetIva()->Datos().PorIva, porIva);
  EXPECT_EQ(cambiado.GetCargado(), filtro.GetCargado());
  const double coste = filtro.Datos().PrecioCoste;
  // 7 is added to the loaded cost, so the change is visible whatever that cost is, and the shared
  // article must keep its own.
  cambiado.Datos().PrecioCoste = coste + 7;
  EXPECT_EQ(filtro.Datos().PrecioCoste, coste);
  for (const auto& [orden, i] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 1}})
    EXPECT_EQ(&leido(orden, i), &filtro) << orden << "/" << i;
  // A shared breakdown changed through one line stays on it too.
  TDesglose* propio = materia(1, 3).GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(propio, nullptr) << "the copy keeps the selected breakdown";
  // The breakdown is nested inside the article, so a copy that duplicated only the outer object
  // would let this write reach the tyre of the other order.
  propio->Datos().Factor = 4;
  EXPECT_NE(neumatico.GetDesgloses().GetSeleccionado()->Datos().Factor, 4);

  EXPECT_EQ(ordenes[1]->Modificar(Sql()), 1);
  // The untouched order is saved as well: a change that had leaked into the shared article would
  // be written into its rows now.
  EXPECT_EQ(ordenes[0]->Modificar(Sql()), 1);
  const std::string antes = guardadas[3][3];
  // Row 3 is the first line of order 98, after the three of order 97, and column 3 is PRECIOCOSTE.
  // The database does the sum so that the expected text has the same format as the value it will
  // return.
  guardadas[3][3] = Valor("SELECT CAST(" + antes + " + 7 AS DOUBLE PRECISION) FROM RDB$DATABASE");
  EXPECT_EQ(Filas(filas), guardadas);
}

// A page's orders that name the same customer, sub-account, vehicle, warehouse,
// seller, payment form and state hold each of them once between them, loaded
// whole. One changed through its order becomes that order's own, copied with
// what the load set, and the other order, loaded and saved, keeps its own.
TEST_F(OrdenReparacionTest, APagesOrdersShareTheirHeaderObjectsAndAChangeStaysOnItsOrder) {
  std::vector<std::unique_ptr<TOrdenReparacion>> ordenes;
  std::vector<TDocumento*> pagina;
  for (std::int32_t numero : {95, 96}) {
    auto o = Nueva(2, numero);
    // Unlike `Nueva`'s customer 41, this one is given a sub-account, and each of the header's
    // other links is filled too, with equal values on both orders so that each can be shared.
    o->NumeroCliente() = 1;
    o->GetSubcuenta().Datos().Numero = 4;
    o->GetAutomovil().Datos().Matricula = "1234ABC";
    o->GetVendedor().DatosUsuario().Vendedor = "02";
    o->GetFormaPago().Datos().FormaPago = 2;
    o->GetEstado().Datos().Estado = "PTE";
    o->Insertar(Sql());
    ordenes.push_back(Orden(2, numero));
    pagina.push_back(ordenes.back().get());
  }
  EXPECT_EQ(TDocumento::CargarPagina(Query(), pagina, TOrdenReparacion::CargaPagina()), (std::vector<bool>{true, true}));

  using O = TOrdenReparacion;
  // Per kind: the order's object as the answer's writers see it, its loaded
  // text, and a change through the order.
  struct TCaso {
    const char* nombre;
    // The const parameter of `objeto` and `leido` makes them use the read-only getters, while
    // `cambiar` takes a writable order and so triggers the separation. The address is returned as
    // an untyped pointer because the kinds have unrelated types.
    std::function<const void*(const O&)> objeto;
    std::function<std::string(const O&)> leido;
    std::function<void(O&)> cambiar;
  };
  const std::vector<TCaso> casos{
      {"customer", [](const O& o) { return &o.GetCliente(); },
       [](const O& o) { return o.GetCliente().Datos().Nombre; },
       [](O& o) { o.GetCliente().Datos().Nombre = "Otro"; }},
      {"sub-account", [](const O& o) { return &o.GetSubcuenta(); },
       [](const O& o) { return o.GetSubcuenta().Datos().Descripcion; },
       [](O& o) { o.GetSubcuenta().Datos().Descripcion = "Otra"; }},
      {"vehicle", [](const O& o) { return &o.GetAutomovil(); },
       [](const O& o) { return o.GetAutomovil().Datos().Modelo; },
       [](O& o) { o.GetAutomovil().Datos().Modelo = "Otro"; }},
      {"warehouse", [](const O& o) { return &o.GetAlmacen(); },
       [](const O& o) { return o.GetAlmacen().Datos().Almacen; },
       [](O& o) { o.GetAlmacen().Datos().Almacen = "02"; }},
      {"seller", [](const O& o) { return &o.GetVendedor(); },
       [](const O& o) { return o.GetVendedor().DatosUsuario().Vendedor + " " + o.GetVendedor().Datos().Nombre; },
       [](O& o) { o.GetVendedor().DatosUsuario().Vendedor = "03"; }},
      {"payment form", [](const O& o) { return &o.GetFormaPago(); },
       [](const O& o) { return o.GetFormaPago().Datos().Descripcion; },
       [](O& o) { o.GetFormaPago().Datos().Descripcion = "Otra"; }},
      {"state", [](const O& o) { return &o.GetEstado(); },
       [](const O& o) { return o.GetEstado().Datos().Estado + " " + o.GetEstado().Datos().Descripcion; },
       [](O& o) { o.GetEstado().Datos().Estado = "REP"; }},
  };
  // The first order is seen as const from here on, so no later line can separate its objects by
  // accident. The second stays writable and is wrapped in `as_const` wherever it is only read.
  const O& primera = *ordenes[0];
  O& segunda = *ordenes[1];
  std::vector<std::string> leidos;
  for (const TCaso& c : casos) {
    EXPECT_EQ(c.objeto(primera), c.objeto(std::as_const(segunda))) << c.nombre;
    // Keeps the loaded text of each kind, first to check that the objects were read whole and then
    // as the value that must change on one order and stay on the other.
    leidos.push_back(c.leido(primera));
  }
  EXPECT_EQ(leidos, (std::vector<std::string>{"Bar Pepe", "Bar Pepe Playa", "Transit", "01", "02 Luis",
                                              "Recibo a 30 días", "PTE Pendiente"}));

  for (std::size_t i = 0; i < casos.size(); ++i) {
    const TCaso& c = casos[i];
    c.cambiar(segunda);
    // After the change the addresses must differ, the second order must show the new text and the
    // first the old one. The three together rule out a change that was shared and one that was
    // lost.
    EXPECT_NE(c.objeto(primera), c.objeto(std::as_const(segunda))) << c.nombre;
    EXPECT_NE(c.leido(std::as_const(segunda)), leidos[i]) << c.nombre;
    EXPECT_EQ(c.leido(primera), leidos[i]) << c.nombre;
  }
  // The copy is the loaded object: what the change did not touch came along.
  EXPECT_EQ(std::as_const(segunda).GetVendedor().Datos().Nombre, primera.GetVendedor().Datos().Nombre);
  EXPECT_EQ(std::as_const(segunda).GetCliente().Datos().Cliente, 1);
  EXPECT_TRUE(std::as_const(segunda).GetCliente().GetCargado());

  EXPECT_EQ(segunda.Modificar(Sql()), 1);
  EXPECT_EQ(ordenes[0]->Modificar(Sql()), 1);
  // Only the codes live in the order's row: the warehouse, the seller and the state differ for
  // order 96, while the new names of its customer, sub-account, vehicle and payment form leave
  // CLIENTE_, SUBCUENTA, MATRICULA_ and FORMAPAGO_ alone.
  EXPECT_EQ(Filas("SELECT NUMERO_, CLIENTE_, SUBCUENTA, MATRICULA_, ALMACENDESTINO_, VENDEDOR_, FORMAPAGO_, ESTADO_ "
                  "FROM ORDEN_REPARACION WHERE TIPO_ = 24 AND SERIE_ = 2 AND NUMERO_ IN (95, 96) ORDER BY NUMERO_"),
            (TFilas{{"95", "1", "4", "1234ABC", "01", "02", "2", "PTE"}, {"96", "1", "4", "1234ABC", "02", "03", "2", "REP"}}));
}

// --- Advances ---------------------------------------------------------------------------

TEST_F(OrdenReparacionTest, AnAdvanceWithSeveralRowsLoadsAndSavesOnce) {
  // With two uses and one more movement on the same advance, a load that joined these tables would
  // see advance 2401 several times. It must still count as one.
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPO_REF, SERIE_REF, NUMDOC_REF, IMPORTE_REF, ES) "
       "VALUES (2401, 10, 1, 5, 10, 'S')");
  Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPO_REF, SERIE_REF, NUMDOC_REF, IMPORTE_REF, ES) "
       "VALUES (2401, 10, 1, 6, 5, 'S')");
  Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, FECHA, TIPO_, CONCEPTO, DEBE, HABER, SUBTIPO, CONCEPTO_) "
       "VALUES (2401, 3, '2024-05-15', 'C', 'Otro', 0, 0, 'A', 241)");
  auto o = Orden(5, 1);
  ASSERT_EQ(o->Consultar(Query()), 1);
  ASSERT_EQ(o->Anticipos().GetCount(), 2);
  const TVtoAnticipoCobro& primero = o->Anticipos().GetItem(0);
  EXPECT_EQ(primero.GetConcepto(), 240) << "the first later movement's";
  EXPECT_EQ(primero.GetReferencia().NumDocRef, 5) << "the first row's";
  EXPECT_EQ(o->Modificar(Sql()), 1);
  // Two advances with a sum of 50, that is 30 and 20. A repeated advance would have raised both
  // figures when the order was saved.
  EXPECT_EQ(Filas("SELECT COUNT(*), SUM(V.IMPORTE) FROM VTOANTICOBRO C JOIN VENCIMIENTO V ON "
                  "V.VENCIMIENTO_ = C.VENCIMIENTO_ WHERE C.TIPO_ = 24 AND C.SERIE_ = 5 AND C.NUMEROSALIDA_ = 1"),
            (TFilas{{"2", "50"}}));
  EXPECT_EQ(Contar("FROM REFERENCIASVTO WHERE VENCIMIENTO_ = 2401"), 2) << "an update keeps the advance's uses";
}

TEST_F(OrdenReparacionTest, TheAdvanceConceptNamesTheOrder) {
  // The series is padded to four digits and the number to seven, so 12 and 345 give 0012/0000345.
  for (const auto& [serie, numero, texto] : {std::tuple{1, 42, "Anticipo Orden 0001/0000042"},
                                            std::tuple{12, 345, "Anticipo Orden 0012/0000345"}})
    EXPECT_EQ(Orden(serie, numero)->ConceptoAnticipo(), texto);
}

TEST_F(OrdenReparacionTest, TheReceiptGoesOnItsConceptsSide) {
  struct TCaso {
    std::int32_t concepto;
    // The row is expected as text in the order of the query: the debit, the credit and the
    // concept's code.
    TFilas movimiento;  // DEBE, HABER, CONCEPTO_ of movement 2
  };
  std::int32_t numero = 90;
  // Concept 241 puts the 30 on the debit side, 240 on the credit side. Without a concept it goes
  // to the credit side too, and the code is stored as NULL, not as 0.
  for (const TCaso& caso : {TCaso{241, {{"30", "0", "241"}}}, TCaso{240, {{"0", "30", "240"}}},
                            TCaso{0, {{"0", "30", "NULL"}}}}) {
    auto o = Nueva(2, ++numero);
    TVtoAnticipoCobro& a = o->NuevoAnticipo();
    a.Datos().Fecha = kAhora;
    a.Datos().Importe = 30;
    a.SetConcepto(caso.concepto);
    o->Insertar(Sql());
    EXPECT_EQ(Filas("SELECT M.DEBE, M.HABER, M.CONCEPTO_ FROM MOVIMIENTOCARTERA M JOIN VTOANTICOBRO C ON "
                    "C.VENCIMIENTO_ = M.VENCIMIENTO_ WHERE M.NUMERO = 2 AND C.TIPO_ = 24 AND C.SERIE_ = 2 AND "
                    "C.NUMEROSALIDA_ = " + std::to_string(numero)),
              caso.movimiento)
        << caso.concepto;
    // The advance was given no text, so the save builds it from the order's key. Five zeros in
    // front of a two-digit number make up the seven digits.
    EXPECT_EQ(Valor("SELECT V.CONCEPTO FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON C.VENCIMIENTO_ = V.VENCIMIENTO_ "
                    "WHERE C.TIPO_ = 24 AND C.SERIE_ = 2 AND C.NUMEROSALIDA_ = " + std::to_string(numero)),
              "Anticipo Orden 0002/00000" + std::to_string(numero));
  }
}

// --- Totals -----------------------------------------------------------------------------

TEST_F(OrdenReparacionTest, TotalsRunUpwardAndLeaveTheThreadAtNearest) {
  struct TCaso {
    const char* nombre;
    // A negative `ventaUd` stands for an order without jobs. The second group of figures is what
    // is expected after the discount, the VAT and the rounding.
    double porDto, ventaUd, iva;
    double impDto, base, totalIva, ventaTotal;
  };
  // Half a cent: 5 % of 100.10 is 5.005, which upward arithmetic rounds to 5.01
  // and nearest to 5.00.
  for (const TCaso& caso : {TCaso{"no jobs", 0, -1, 0, 0, 0, 0, 0},
                            TCaso{"PORDTO 10", 10, 200, 21, 20, 180, 37.8, 217.8},
                            TCaso{"half a cent", 5, 100.1, 0, 5.01, 95.09, 0, 95.09}}) {
    TOrdenReparacion o;
    o.Datos().PorDto = caso.porDto;
    if (caso.ventaUd >= 0) {
      TTrabajoReparacion& t = o.NuevoTrabajo();
      t.SetTrabajo(1);
      // The VAT rate is set on the job's article, not on the labour line: the order's totals take
      // it from there.
      t.GetArticulo().GetIva()->Datos() = {31, caso.iva, 0};
      TLineaManoObra& l = t.NuevaLineaManoObra();
      l.Datos().Cantidad = 1;
      l.Datos().VentaUd = caso.ventaUd;
    }
    // For the 10 % case: the discount is 200 x 10 / 100 = 20, the base 180, the VAT 180 x 21 / 100
    // = 37.8 and the total 217.8. In the half-cent case the 5.01 comes off 100.10 and leaves
    // 95.09.
    o.CalcularTotales(Query());
    const TDatosOrdenReparacion& d = o.Datos();
    EXPECT_DOUBLE_EQ(d.ImpDto, caso.impDto) << caso.nombre;
    EXPECT_NEAR(d.Base, caso.base, 1e-9) << caso.nombre;
    EXPECT_DOUBLE_EQ(d.TotalIva, caso.totalIva) << caso.nombre;
    EXPECT_NEAR(d.VentaTotal, caso.ventaTotal, 1e-9) << caso.nombre;
    EXPECT_DOUBLE_EQ(d.ImporteTotal, d.VentaTotal) << caso.nombre;
    // The totals compute upward inside, and the order without jobs must restore the mode just like
    // the others.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST) << caso.nombre;
  }
  // The same discount rounded to nearest gives 5.00, so the 5.01 expected above can only come from
  // the upward direction.
  EXPECT_DOUBLE_EQ(RedondearProduccion(5 * 100.1 / 100, RoundingDirection::Nearest), 5.00) << "the case shows the direction";
}

// --- Stock ------------------------------------------------------------------------------

double OrdenReparacionTest::Stock(const std::string& articulo, const std::string& almacen) {
  // An article without a row in the warehouse and one whose stock is NULL both count as 0, so a
  // test can subtract before and after without caring whether the booking created the row.
  const std::string v = Valor("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = '" + articulo +
                                                    "' AND ALMACEN_ = '" + almacen + "'");
  return v == "<none>" || v == "NULL" ? 0 : std::stod(v);
}

TEST_F(OrdenReparacionTest, BookingTakesTheRawMaterialsOutOnceAndUndoPutsThemBack) {
  // The factor of 2 makes the stock taken differ from the quantity sold: 3 filters take 6 units.
  // The sale base further down still counts 3, so the factor must not reach the price.
  Exec("UPDATE ARTICULO SET FACTOR = 2 WHERE ARTICULO_ = 'TLR-FILTRO'");
  // The pack then moves stock of its own besides that of its parts, and both movements are
  // checked.
  Exec("UPDATE ARTICULO SET AFECTA_STOCK = 'S' WHERE ARTICULO_ = 'TLR-KITFRENO'");
  for (const char* a : {"TLR-PASTILLA", "TLR-DISCO"})
    Exec(std::string("UPDATE OR INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('") + a +
         "', '01', 100) MATCHING (ARTICULO_, ALMACEN_)");
  auto o = Nueva(2, 90);
  TTrabajoReparacion& t = o->NuevoTrabajo();
  t.SetTrabajo(1);
  MateriaPrima(t, Query(), "TLR-FILTRO", 3);
  TLineaMateriaPrima& kit = MateriaPrima(t, Query(), "TLR-KITFRENO", 3);
  auto pack = std::make_unique<TPack>();
  pack->SetArticulo("TLR-KITFRENO");
  pack->Consultar(Query());
  // The line takes ownership of the pack. Its parts are taken out in proportion to the 3 packs: 12
  // pads and 6 discs, so 4 and 2 for each pack.
  kit.SetKit(std::move(pack));
  MateriaPrima(t, Query(), "TLR-ACEITE", 2, "");  // books in the order's warehouse
  MateriaPrima(t, Query(), "TLR-MO", 5);          // moves no stock
  MateriaPrima(t, Query(), "TLR-NEUMATICO", 1);   // properties, no breakdown chosen
  TLineaMateriaPrima& manguera = MateriaPrima(t, Query(), "TLR-MANGUERA", 2);
  manguera.GetArticulo().Datos().FormulaStock = "p1";
  Desglose(manguera.GetArticulo(), 0, {{"LARGO", "", "1.5", true}});  // a freely typed length: 2 x 1.5 by the formula
  o->Insertar(Sql());
  const std::vector<std::string> articulos = {"TLR-FILTRO", "TLR-KITFRENO", "TLR-PASTILLA", "TLR-DISCO", "TLR-ACEITE",
                                              "TLR-MO", "TLR-NEUMATICO", "TLR-MANGUERA"};
  std::map<std::string, double> antes;
  // The stock is noted after the insert, which shows that the later difference comes from the
  // booking and not from saving the order.
  for (const auto& a : articulos) antes[a] = Stock(a);
  const std::string desgloses = "SELECT LIST(DESGLOSE_ || ':' || STOCK) FROM DESG_ALMACEN WHERE ARTICULO_ = 'TLR-NEUMATICO'";
  const std::string desglosesAntes = Valor(desgloses);

  o->ActualizarStock(Sql());
  const std::map<std::string, double> tomado = {{"TLR-FILTRO", 6},   {"TLR-KITFRENO", 3}, {"TLR-PASTILLA", 12},
                                                {"TLR-DISCO", 6},    {"TLR-ACEITE", 2},   {"TLR-MO", 0},
                                                {"TLR-NEUMATICO", 1}, {"TLR-MANGUERA", 3}};
  // Differences are checked, not final stocks, so the demo company's starting figures do not
  // matter. TLR-MO must show 0, and the tyre 1 from its article row although no breakdown was
  // chosen.
  for (const auto& a : articulos) EXPECT_DOUBLE_EQ(antes[a] - Stock(a), tomado.at(a)) << a;
  EXPECT_EQ(Valor("SELECT STOCK FROM ORDEN_REPARACION" + Clave(2, 90)), "S");
  // The oil line was added without a warehouse and its row ends with the order's, so the row names
  // the place its stock came from.
  EXPECT_EQ(Filas("SELECT ARTICULO_, ALMACEN_ FROM LINEASALIDA" + Clave(2, 90) + " AND ARTICULO_ = 'TLR-ACEITE'"),
            (TFilas{{"TLR-ACEITE", "01"}}));
  EXPECT_GT(o->Datos().VentaTotal, 0);
  const double conMo = o->Datos().Base;
  // The sum is 10 x 17 = 170: the quantities 3, 3, 2, 5 and 1, plus 3 metres from 2 hoses of 1.5.
  // The length formula enters the sale, the filter's factor does not.
  EXPECT_DOUBLE_EQ(conMo, 10.0 * (3 + 3 + 2 + 5 + 1 + 2 * 1.5)) << "the line that moves no stock still counts";

  const std::string fila = "SELECT TIMEUPDATE, STOCK FROM ORDEN_REPARACION" + Clave(2, 90);
  // An old date is planted so that a write would give itself away: if the second booking updated
  // the header, the timestamp would move even if its stock figures came out right.
  Exec("UPDATE ORDEN_REPARACION SET TIMEUPDATE = '2000-01-01'" + Clave(2, 90));
  o->ActualizarStock(Sql());
  EXPECT_EQ(Filas(fila), (TFilas{{"01/01/2000", "S"}})) << "a second booking writes nothing";
  for (const auto& a : articulos) EXPECT_DOUBLE_EQ(antes[a] - Stock(a), tomado.at(a)) << a;

  // The undo must reverse each kind of movement, pack parts and the formula length included, and
  // leave the breakdown rows and the order's flag as they were before the booking.
  o->DeshacerStock(Sql());
  for (const auto& a : articulos) EXPECT_DOUBLE_EQ(Stock(a), antes[a]) << a;
  EXPECT_EQ(Valor(desgloses), desglosesAntes);
  EXPECT_EQ(Valor("SELECT STOCK FROM ORDEN_REPARACION" + Clave(2, 90)), "N");
}

TEST_F(OrdenReparacionTest, ABreakdownBooksItsOwnStockRow) {
  auto o = CopiaDemo(Query(), 90);  // the tyre of breakdown 1, the pack (no stock)
  // The copied demo order comes marked as booked. Left so, the booking would find nothing to do,
  // as a second booking writes nothing.
  o->Datos().Stock = false;
  o->Insertar(Sql());
  const std::string fila = "SELECT STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'TLR-NEUMATICO' AND DESGLOSE_ = 1";
  const std::string antes = Valor(fila);
  o->ActualizarStock(Sql());
  EXPECT_DOUBLE_EQ(std::stod(Valor(fila)), (antes == "<none>" ? 0 : std::stod(antes)) - 4);
  o->DeshacerStock(Sql());
  EXPECT_DOUBLE_EQ(std::stod(Valor(fila)), antes == "<none>" ? 0 : std::stod(antes));
}

TEST_F(OrdenReparacionTest, ALineWithoutAnyWarehouseIsRefusedBeforeStockMoves) {
  auto o = Nueva(2, 90);
  // The order has no warehouse to fall back on. The filter line names 01 and is fine; the disc
  // line names none, so it is the one that has to be refused.
  o->GetAlmacen().Datos().Almacen = "";
  TTrabajoReparacion& t = o->NuevoTrabajo();
  t.SetTrabajo(1);
  MateriaPrima(t, Query(), "TLR-FILTRO", 1);
  MateriaPrima(t, Query(), "TLR-DISCO", 1, "");
  o->Insertar(Sql());
  // The filter comes first, so its unchanged stock shows that the warehouses of the lines are
  // checked before the first one is booked.
  const double filtro = Stock("TLR-FILTRO");
  EXPECT_EQ(ErrorDe([&] { o->ActualizarStock(Sql()); }),
            "La línea 1002 (artículo TLR-DISCO) no tiene almacén: no se puede mover su stock.");
  EXPECT_DOUBLE_EQ(Stock("TLR-FILTRO"), filtro);
  EXPECT_EQ(Valor("SELECT STOCK FROM ORDEN_REPARACION" + Clave(2, 90)), "N");
}

}  // namespace

// --- Own companies ----------------------------------------------------------------------

namespace {

// These tests alter tables and commit, or need a second connection, so each builds a company of
// its own under a separate name and does not use the one the fixture provides.
struct TEmpresaTaller {
  TCompanyTestDatabase db;
  explicit TEmpresaTaller(const char* nombre) : db(nombre) {
    // The workshop rows are added before the transaction starts, so a test finds them in place and
    // its own work begins with an open transaction.
    AnadirTaller(db.Database(), db.Transaction());
    db.Transaction().StartTransaction();
  }
  std::string Valor(const std::string& select) { return db.Valor(select); }
};

}  // namespace

// A company whose state table lost a column the state's load reads: the header
// read stops there, the order is served as read and refuses every write.
TEST(OrdenReparacionLecturaParcialTest, AnOrderReadInPartIsServedButNeverWritten) {
  TEmpresaTaller e("orden_lectura_parcial");
  e.db.Exec("ALTER TABLE ORDEN_REPARACION_ESTADO DROP COLOR");
  // The change of the table is committed and a new transaction opened before the load, so the load
  // works with the table as it is without the column.
  e.db.Transaction().Commit();
  e.db.Transaction().StartTransaction();
  const std::string fila = "SELECT TIMEUPDATE, ID_TERMINAL, STOCK, ESTADO_, OR_FECHAFIRMA FROM ORDEN_REPARACION "
                           "WHERE SERIE_ = 5 AND NUMERO_ = 1";
  const std::string antes = e.db.Fila(fila);
  TOrdenReparacion o;
  o.GetSerie().Datos().Serie = 5;
  o.Datos().Numero = 1;
  // The load still returns 1: the order was found, and only `GetErrorLectura` tells that part of
  // it is missing.
  EXPECT_EQ(o.Consultar(e.db.Query()), 1);
  const std::string error = o.GetErrorLectura();
  EXPECT_NE(error, "");
  EXPECT_EQ(o.GetCliente().Datos().Nombre, "Ferretería López") << "what was read is served";
  EXPECT_EQ(o.Anticipos().GetCount(), 2);
  EXPECT_EQ(o.Trabajos().GetCount(), 1);
  // Each write must throw the load's own message. Saving an order read in part would overwrite
  // good columns with the empty values that took their place.
  EXPECT_EQ(ErrorDe([&] { o.Modificar(e.db.Sql()); }), error);
  EXPECT_EQ(ErrorDe([&] { o.ActualizarStock(e.db.Sql()); }), error);
  // Marks the order as booked so that the undo has something to do; on an order without booked
  // stock, a refusal could not be told from having no work.
  o.Datos().Stock = true;
  EXPECT_EQ(ErrorDe([&] { o.DeshacerStock(e.db.Sql()); }), error);
  EXPECT_EQ(ErrorDe([&] { o.Eliminar(e.db.Sql()); }), error);
  EXPECT_EQ(e.db.Fila(fila), antes);
  e.db.Transaction().Rollback();
}

// A booking that fails half-way (a DESG_ALMACEN row the database refuses):
// after the rollback nothing of it is left.
TEST(OrdenReparacionTransaccionTest, ABookingThatFailsHalfWayLeavesNothingAfterTheRollback) {
  TEmpresaTaller e("orden_reserva_fallida");
  // The constraint refuses new breakdown rows in warehouse 01. With the tyre's existing rows
  // deleted next, the booking has to insert one and fails there, after its first stock movement.
  e.db.Exec("ALTER TABLE DESG_ALMACEN ADD CONSTRAINT CK_SIN_NUEVAS CHECK (ALMACEN_ <> '01')");
  e.db.Exec("DELETE FROM DESG_ALMACEN WHERE ARTICULO_ = 'TLR-NEUMATICO'");
  e.db.Transaction().Commit();
  e.db.Transaction().StartTransaction();
  auto o = CopiaDemo(e.db.Query(), 90);  // the tyre (breakdown 1, no row in 01 now) takes its article row first
  o->Datos().Stock = false;
  o->Insertar(e.db.Sql());
  // The order is committed before the booking, so the rollback further down undoes the booking
  // alone and the order can still be read afterwards.
  e.db.Transaction().Commit();
  e.db.Transaction().StartTransaction();
  const std::string stock = "SELECT LIST(ARTICULO_ || ':' || STOCK) FROM (SELECT ARTICULO_, STOCK FROM ARTALMACEN "
                            "ORDER BY ARTICULO_)";
  const std::string antes = e.Valor(stock);
  const std::string desgloses = e.Valor("SELECT COUNT(*) FROM DESG_ALMACEN");
  // The kind of exception does not matter here, only that the failure reaches the caller, who then
  // has to roll back.
  EXPECT_ANY_THROW(o->ActualizarStock(e.db.Sql()));
  e.db.Transaction().Rollback();
  e.db.Transaction().StartTransaction();
  EXPECT_EQ(e.Valor(stock), antes);
  EXPECT_EQ(e.Valor("SELECT COUNT(*) FROM DESG_ALMACEN"), desgloses);
  EXPECT_EQ(e.Valor("SELECT STOCK FROM ORDEN_REPARACION WHERE SERIE_ = 2 AND NUMERO_ = 90"), "N");
  // The rollback can't reach the object in memory, so the failed booking must not have set this
  // flag itself. Otherwise a retry with the same order would do nothing.
  EXPECT_FALSE(o->Datos().Stock);
  e.db.Transaction().Rollback();
}

// Two transactions at once on one company.
TEST(OrdenReparacionConcurrenciaTest, TwoWritersNeverLoseOrOverwriteEachOther) {
  TEmpresaTaller e("orden_concurrencia");
  e.db.Exec("UPDATE OR INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('TLR-FILTRO', '01', 100) "
            "MATCHING (ARTICULO_, ALMACEN_)");
  // Different quantities, 3 and 4, make the final stock tell which bookings took effect: 7 for
  // both, 3 for the first alone.
  for (int n : {90, 91}) {
    auto o = Nueva(2, n);
    TTrabajoReparacion& t = o->NuevoTrabajo();
    t.SetTrabajo(1);
    MateriaPrima(t, e.db.Query(), "TLR-FILTRO", n == 90 ? 3 : 4);
    o->Insertar(e.db.Sql());
  }
  e.db.Transaction().Commit();
  // A second connection with its own transaction plays the other user. Both run on this one
  // thread, so the outcome depends on the order of the statements and not on timing.
  auto otraBD = e.db.Connect();
  TIBTransaction otra(otraBD.get());
  TIBSQL otraSql(otraBD.get(), &otra);
  TIBQuery otraQuery(otraBD.get(), &otra);

  // Numbering one series at once: two numbers, or one clean error.
  e.db.Transaction().StartTransaction();
  otra.StartTransaction();
  auto a = Nueva(2, 0);
  // The first insert has changed the series' counter without committing, so the second one meets a
  // locked row. It must fail with the message for the user and not wait, since nothing here would
  // ever release it.
  a->Insertar(e.db.Sql());
  auto b = Nueva(2, 0);
  const std::string numeracion = ErrorDe([&] { b->Insertar(otraSql); });
  EXPECT_EQ(numeracion, "La serie 2 está siendo numerada por otra operación. Vuelva a intentarlo.");
  otra.Rollback();
  e.db.Transaction().Commit();

  // Locking one order: the second fails at once and rewrites nothing.
  e.db.Transaction().StartTransaction();
  otra.StartTransaction();
  auto primera = Orden(2, 90);
  EXPECT_EQ(primera->Bloquear(e.db.Query()), 1);
  auto segunda = Orden(2, 90);
  // The second transaction must be refused at once, before it loads an order that the first is
  // about to rewrite. After its rollback the first writes and commits as if alone.
  EXPECT_THROW(segunda->Bloquear(otraQuery), EDocumentoOcupado);
  otra.Rollback();
  primera->Datos().Referencia = "primera";
  primera->Modificar(e.db.Sql());
  e.db.Transaction().Commit();

  // Booking two orders of one article at once: both decrements, or one clean error.
  e.db.Transaction().StartTransaction();
  EXPECT_EQ(e.Valor("SELECT REFERENCIA FROM ORDEN_REPARACION WHERE SERIE_ = 2 AND NUMERO_ = 90"), "primera");
  // Added over the warehouses, so the result does not depend on which one the booking uses.
  const double antes = std::stod(e.Valor("SELECT COALESCE(SUM(STOCK), 0) FROM ARTALMACEN WHERE ARTICULO_ = 'TLR-FILTRO'"));
  e.db.Transaction().Commit();
  e.db.Transaction().StartTransaction();
  otra.StartTransaction();
  auto r1 = Orden(2, 90);
  // Both orders are loaded before either books. The second therefore works from a view taken
  // before the first one's change, which is when a decrement could be lost.
  r1->Consultar(e.db.Query());
  auto r2 = Orden(2, 91);
  r2->Consultar(otraQuery);
  r1->ActualizarStock(e.db.Sql());
  // Two outcomes are accepted: the second booking goes through, or it throws `ERegistroOcupado`.
  // Any other exception makes the test fail.
  bool segundaReservada = true;
  try {
    r2->ActualizarStock(otraSql);
  } catch (const ERegistroOcupado&) {
    segundaReservada = false;
  }
  // The second transaction ends here in either case, before the first commits, so no lock is left
  // for the final reading.
  if (segundaReservada)
    otra.Commit();
  else
    otra.Rollback();
  e.db.Transaction().Commit();
  e.db.Transaction().StartTransaction();
  const double despues = std::stod(e.Valor("SELECT SUM(STOCK) FROM ARTALMACEN WHERE ARTICULO_ = 'TLR-FILTRO'"));
  // 3 + 4 = 7 when both were booked, 3 when the second was refused. A result of 4, or of 3 after a
  // reported success, would mean that one overwrote the other.
  EXPECT_DOUBLE_EQ(antes - despues, segundaReservada ? 7 : 3);
  e.db.Transaction().Rollback();
}

// The receivables ledger's advance on an order still saves with the full class.
TEST_F(OrdenReparacionTest, TheLedgerSavesAnAdvanceTakenOnAnOrder) {
  auto o = Orden(5, 1);
  o->Consultar(Query());
  TVtoAnticipoCobro a;
  // The advance takes its series, number, type and customer from the order it is given. The test
  // sets only the date, the amount and the text, and the stored row shows the rest.
  a.SetOrdenReparacion(o.get());
  a.Datos().Fecha = kAhora;
  a.Datos().Importe = 12;
  a.Datos().Concepto = o->ConceptoAnticipo();
  EXPECT_EQ(a.Insertar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_ FROM VTOANTICOBRO WHERE VENCIMIENTO_ = " +
                  std::to_string(a.Datos().Vencimiento)),
            (TFilas{{"41", "5", "1", "24"}}));
}
