// Booking stock counts and warehouse transfers into ARTALMACEN and DESG_ALMACEN,
// and undoing it, against a real company database; failures half-way and two
// connections booking at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/pack.h"
#include "business/core/bloqueo.h"
#include "platform/db/ambito_punto_guardado.h"
#include "platform/rtl/picture.h"
#include "tests/business/documents/firmas_muestra.h"
#include "tests/business/documents/partes_almacen_test.h"
#include "tests/business/sentencia_update.h"
#include "tests/support/sentencias_vistas.h"

using namespace partes_almacen_test;

namespace {

// Both kinds are handed out as the count type, because a transfer derives from it, so one test
// body can drive either. Parte supplies series 1, warehouse 01 (02 as a transfer's destination)
// and number 0, which leaves the number to the series on insertion.
std::unique_ptr<TParteInventario> Nuevo(bool transferencia) {
  if (transferencia) return Parte<TParteTransferencia>();
  return Parte<TParteInventario>();
}

// A new object of the document's kind holding its key.
std::unique_ptr<TParteInventario> Clave(const TParteInventario& p) {
  // The dynamic type has to survive the copy, since a count and a transfer are stored under
  // different TIPO_ values. Series 1 comes from Parte and only the number is copied, so a document
  // of another series would not be found. Lines and stock flag stay empty until Consultar or
  // Bloquear loads them.
  auto q = Nuevo(dynamic_cast<const TParteTransferencia*>(&p) != nullptr);
  q->Datos().Numero = p.Datos().Numero;
  return q;
}

class PartesAlmacenStockTest : public TPartesAlmacenBD {
 protected:
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    // The database refuses the breakdown rows of warehouse RX.
    Exec("CREATE EXCEPTION E_FILA_RECHAZADA 'Fila de desglose rechazada'");
    // The trigger names the exception, so the exception is created first. It looks only at the
    // warehouse, which lets the other tests write breakdown rows for 01 and 02 unhindered.
    Exec("CREATE TRIGGER DESG_ALMACEN_RX FOR DESG_ALMACEN BEFORE INSERT AS BEGIN "
         "IF (NEW.ALMACEN_ = 'RX') THEN EXCEPTION E_FILA_RECHAZADA; END");
    // The new exception and trigger take effect with the commit, and they then outlast any later
    // rollback. A transaction is opened again at once because the tests expect to find one
    // running.
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
  }

  static std::string EstadoGuardado(const TParteInventario& p) {
    return Valor("SELECT STOCK FROM PARTEALMACEN WHERE TIPO_ = " + std::to_string(p.Datos().Tipo) +
                 " AND SERIE_ = 1 AND NUMERO_ = " + std::to_string(p.Datos().Numero));
  }

  // Loads the pack by the line's article code and hands its ownership to the line. A failed ASSERT
  // here leaves only this function, so the calling test would go on with a line that has no kit.
  static void CargarPack(TLineaTransferencia& linea) {
    auto pack = std::make_unique<TPack>();
    pack->SetArticulo(linea.GetArticulo().Datos().Articulo);
    ASSERT_GT(pack->Consultar(Query()), 0);
    linea.SetKit(std::move(pack));
  }
};

std::string Art(const std::string& articulo, const std::string& almacen, double stock) {
  return "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('" + articulo + "', '" + almacen + "', " +
         std::to_string(stock) + ")";
}
// Writes the breakdown row alone. The article's total in ARTALMACEN is a separate row, which a
// case adds with Art when it wants the two to agree, as in 9 = 5 + 4 for CAMISA.
std::string Desg(const std::string& articulo, int desglose, const std::string& almacen, double stock) {
  return "INSERT INTO DESG_ALMACEN (ARTICULO_, DESGLOSE_, ALMACEN_, STOCK) VALUES ('" + articulo + "', " +
         std::to_string(desglose) + ", '" + almacen + "', " + std::to_string(stock) + ")";
}

// The values of CAMISA's breakdown 1 in the fixture, so lines using them also pass 1 as the
// breakdown number.
const std::vector<TValor> kRojaS = {{"COLOR", "ROJO", "Rojo"}, {"TALLA", "S", "Pequeña"}};
// The text "3" is what the stock formula reads as p1: with "p1 * 2" each unit of the line moves 3
// x 2 = 6 of stock.
const std::vector<TValor> kLote = {{"LOTE", "L-7", "3", true}};

TEST_F(PartesAlmacenStockTest, EachCaseBooksAndUndoes) {
  // Expected rows must be listed as StockGuardado sorts them: by article, then breakdown, then
  // warehouse. They stand for the whole content of both stock tables, so a row made by mistake
  // fails the case too.
  struct Caso {
    const char* nombre;
    bool transferencia;
    TLineaCliente linea;
    std::vector<std::string> previas;  // the stock stored before
    TFilas reservado;                  // article/warehouse/breakdown/stock after booking
    TFilas deshecho;                   // after undoing the document loaded again
  };
  // Counts book counted minus initial on top of the stored stock: 10 + (7 - 8) = 9. With a fixed
  // breakdown the article row becomes the sum of its breakdowns: CAMISA goes from 10 to 3 + 4 = 7,
  // not 13, and undoing leaves 0 + 4 = 4, not the former 10. A counted pack moves each component
  // by the plain difference, 5 - 3 = 2, whereas a transferred one multiplies by the component's
  // factor: 4 x 2 = 8 and 4 x 5 = 20. COMP5 has no row in 02, and none is made for it there.
  const Caso casos[] = {
      {"count 10/10/7", false, {"SIMPLE", 10, 7}, {Art("SIMPLE", "01", 10)}, {{"SIMPLE", "01", "0", "7"}},
       {{"SIMPLE", "01", "0", "10"}}},
      {"count 10/8/7: the difference", false, {"SIMPLE", 8, 7}, {Art("SIMPLE", "01", 10)},
       {{"SIMPLE", "01", "0", "9"}}, {{"SIMPLE", "01", "0", "10"}}},
      {"count without an ARTALMACEN row", false, {"SIMPLE", 2, 5}, {}, {{"SIMPLE", "01", "0", "3"}},
       {{"SIMPLE", "01", "0", "0"}}},
      {"count, fixed breakdown without its DESG_ALMACEN row: the article row is their sum", false,
       {"CAMISA", 3, 6, kRojaS, 1},
       {Art("CAMISA", "01", 10), Desg("CAMISA", 2, "01", 4)},
       {{"CAMISA", "01", "0", "7"}, {"CAMISA", "01", "1", "3"}, {"CAMISA", "01", "2", "4"}},
       {{"CAMISA", "01", "0", "4"}, {"CAMISA", "01", "1", "0"}, {"CAMISA", "01", "2", "4"}}},
      {"count, fixed breakdown with its row", false, {"CAMISA", 5, 2, kRojaS, 1},
       {Art("CAMISA", "01", 9), Desg("CAMISA", 1, "01", 5), Desg("CAMISA", 2, "01", 4)},
       {{"CAMISA", "01", "0", "6"}, {"CAMISA", "01", "1", "2"}, {"CAMISA", "01", "2", "4"}},
       {{"CAMISA", "01", "0", "9"}, {"CAMISA", "01", "1", "5"}, {"CAMISA", "01", "2", "4"}}},
      {"count of an article that does not move stock", false, {"NOSTOCK", 10, 7, {}, 0, false},
       {Art("NOSTOCK", "01", 10)}, {{"NOSTOCK", "01", "0", "10"}}, {{"NOSTOCK", "01", "0", "10"}}},
      {"count of a pack: components by the unconverted quantities", false, {"PACK1", 3, 5},
       {Art("PACK1", "01", 10), Art("COMP2", "01", 50), Art("COMP5", "01", 50)},
       {{"COMP2", "01", "0", "52"}, {"COMP5", "01", "0", "52"}, {"PACK1", "01", "0", "12"}},
       {{"COMP2", "01", "0", "50"}, {"COMP5", "01", "0", "50"}, {"PACK1", "01", "0", "10"}}},
      {"count, free breakdown by its formula (3 x 2)", false, {"TELA", 10, 12, kLote, 0, true, 1, "p1 * 2"},
       {Art("TELA", "01", 100)}, {{"TELA", "01", "0", "112"}}, {{"TELA", "01", "0", "100"}}},
      {"transfer of 3 units of factor 12", true, {"CAJA12", 0, 3, {}, 0, true, 12},
       {Art("CAJA12", "01", 100), Art("CAJA12", "02", 0)},
       {{"CAJA12", "01", "0", "64"}, {"CAJA12", "02", "0", "36"}},
       {{"CAJA12", "01", "0", "100"}, {"CAJA12", "02", "0", "0"}}},
      {"transfer of a pack of 2 and 5, quantity 4; a component without its row", true, {"PACK1", 0, 4},
       {Art("PACK1", "01", 10), Art("PACK1", "02", 0), Art("COMP2", "01", 50), Art("COMP2", "02", 0),
        Art("COMP5", "01", 50)},
       {{"COMP2", "01", "0", "42"}, {"COMP2", "02", "0", "8"}, {"COMP5", "01", "0", "30"}, {"PACK1", "01", "0", "6"},
        {"PACK1", "02", "0", "4"}},
       {{"COMP2", "01", "0", "50"}, {"COMP2", "02", "0", "0"}, {"COMP5", "01", "0", "50"}, {"PACK1", "01", "0", "10"},
        {"PACK1", "02", "0", "0"}}},
      {"transfer, fixed breakdown: rows made where there are none", true, {"CAMISA", 0, 2, kRojaS, 1},
       {Art("CAMISA", "01", 10), Desg("CAMISA", 1, "01", 5)},
       {{"CAMISA", "01", "0", "8"}, {"CAMISA", "02", "0", "2"}, {"CAMISA", "01", "1", "3"}, {"CAMISA", "02", "1", "2"}},
       {{"CAMISA", "01", "0", "10"}, {"CAMISA", "02", "0", "0"}, {"CAMISA", "01", "1", "5"},
        {"CAMISA", "02", "1", "0"}}},
      {"transfer, free breakdown by its formula (2 x 3 x 2)", true, {"TELA", 0, 2, kLote, 0, true, 1, "p1 * 2"},
       {Art("TELA", "01", 100), Art("TELA", "02", 10)}, {{"TELA", "01", "0", "88"}, {"TELA", "02", "0", "22"}},
       {{"TELA", "01", "0", "100"}, {"TELA", "02", "0", "10"}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Several cases insert the same keys, SIMPLE in 01 for one, so what a case stored must be
    // taken back before the next one starts.
    TAmbitoPuntoGuardado caso(db_->Transaction());
    for (const std::string& sql : c.previas) Exec(sql);
    auto p = Nuevo(c.transferencia);
    TLineaTransferencia& linea = AgregarLinea(*p, c.linea);
    // AgregarLinea sets the article's codes but no components, so a pack's kit is attached by hand
    // before the document is stored.
    if (c.linea.articulo == "PACK1") CargarPack(linea);
    ASSERT_EQ(p->Insertar(Sql()), 1);

    p->ActualizarStock(Sql());
    EXPECT_TRUE(p->Datos().Stock);
    EXPECT_EQ(EstadoGuardado(*p), "S");
    // Compares both tables entirely, once the flag has been checked in memory and in the header
    // row.
    EXPECT_EQ(StockGuardado(), c.reservado);
    // What the booking leaves on the line's warehouses.
    EXPECT_EQ(linea.GetAlmacenOrigen().GetArticulo(), nullptr);
    EXPECT_EQ(linea.GetAlmacenDestino().GetArticulo(), nullptr);
    if (c.linea.afectaStock) {
      EXPECT_FALSE(linea.GetAlmacenDestino().Datos().Sincronizado);
    }

    // Undone by a caller that locks and loads it first.
    auto q = Clave(*p);
    // The second object knows nothing but the key, so the undoing has to work from stored data
    // alone. For PACK1 that includes finding the components again, as CargarPack is not called for
    // it.
    ASSERT_EQ(q->Bloquear(Query()), 1);
    q->DeshacerStock(Sql());
    EXPECT_FALSE(q->Datos().Stock);
    EXPECT_EQ(EstadoGuardado(*q), "N");
    EXPECT_EQ(StockGuardado(), c.deshecho);
  }
}

TEST_F(PartesAlmacenStockTest, AStateAlreadyStoredBooksNothing) {
  Exec(Art("SIMPLE", "01", 10));
  auto p = Parte<TParteInventario>();
  AgregarLinea(*p, {"SIMPLE", 10, 7});
  ASSERT_EQ(p->Insertar(Sql()), 1);
  // This copy is loaded while the count is still unbooked and keeps that outdated state in memory
  // for the later check.
  auto antes = Clave(*p);
  ASSERT_EQ(antes->Consultar(Query()), 1);

  // An undo that ignored the mark would add the 3 units back and leave 13.
  p->DeshacerStock(Sql());
  EXPECT_EQ(StockGuardado(), (TFilas{{"SIMPLE", "01", "0", "10"}})) << "undoing what is not booked";
  p->ActualizarStock(Sql());
  // Taken after the first booking, so the difference covers the second call alone.
  const std::uint64_t sentencias = SentenciasEjecutadas();
  p->ActualizarStock(Sql());
  EXPECT_EQ(SentenciasEjecutadas(), sentencias) << "booked already: nothing runs";
  // Loaded before the booking, it takes the stored state and books nothing.
  antes->ActualizarStock(Sql());
  EXPECT_TRUE(antes->Datos().Stock);
  EXPECT_EQ(StockGuardado(), (TFilas{{"SIMPLE", "01", "0", "7"}}));

  // A document whose header is not stored books nothing and keeps its flag.
  auto suelto = Parte<TParteInventario>(9999);
  // Were this line booked, SIMPLE would rise by 50, from 7 to 57.
  AgregarLinea(*suelto, {"SIMPLE", 0, 50});
  suelto->ActualizarStock(Sql());
  EXPECT_FALSE(suelto->Datos().Stock);
  EXPECT_EQ(StockGuardado(), (TFilas{{"SIMPLE", "01", "0", "7"}}));
}

// Booking and undoing begin by switching the stored mark by the document's key,
// only from the other state, so that one of two bookings at once switches it.
TEST_F(PartesAlmacenStockTest, TheMarkSwitchesByTheKeyOnlyFromTheOtherState) {
  Exec(Art("SIMPLE", "01", 10));
  Exec(Art("SIMPLE", "02", 0));
  for (const bool transferencia : {false, true}) {
    SCOPED_TRACE(transferencia ? "transfer" : "count");
    auto p = Nuevo(transferencia);
    AgregarLinea(*p, {"SIMPLE", 0, 1});
    ASSERT_EQ(p->Insertar(Sql()), 1);
    // Booking comes first because the undo switches the mark only where it is already 'S'.
    for (const bool reservar : {true, false}) {
      const TSentenciasVistas vistas = SentenciasDe([&] {
        if (reservar)
          p->ActualizarStock(Sql());
        else
          p->DeshacerStock(Sql());
      });
      // Fatal on purpose: front() on an empty list would be undefined behaviour.
      ASSERT_FALSE(vistas.textos.empty());
      // The state it switches from is the last of the condition.
      const std::string texto = vistas.textos.front();
      // The fourth condition appears as a bare column name for the undo, which compares with "=",
      // but as its full text for the booking. The value behind "=" is therefore checked separately
      // on the statement's ending.
      EXPECT_EQ(PartesUpdate(texto),
                (TPartesUpdate{"PARTEALMACEN",
                               {"STOCK"},
                               {"TIPO_", "SERIE_", "NUMERO_", reservar ? "STOCK IS DISTINCT FROM 'S'" : "STOCK"}}));
      // IS DISTINCT FROM also matches a NULL mark, so such a header counts as not booked. With <>
      // the comparison would be unknown and no row would be switched.
      EXPECT_TRUE(texto.ends_with(reservar ? " AND STOCK IS DISTINCT FROM 'S'" : " AND STOCK = 'S'")) << texto;
      EXPECT_EQ(EstadoGuardado(*p), reservar ? "S" : "N");
      EXPECT_EQ(p->Datos().Stock, reservar);
    }
  }
}

// A transfer's booking reads once for all its lines which warehouse rows their
// articles have and writes per line its two stock rows alone: a row an article
// lacks is inserted once, and the transfer, whose lines the booking leaves as
// stored, is not written again.
TEST_F(PartesAlmacenStockTest, ATransferBooksWithTheStatementsItsRowsNeed) {
  Exec(Art("SIMPLE", "01", 100));
  Exec(Art("SIMPLE", "02", 0));
  Exec(Art("CAJA12", "01", 1000));
  // Covers both sides of the transfer, 'S' for the outgoing lines and 'E' for the incoming ones,
  // with the amounts and the time, so a rewrite that altered one of these would show.
  const auto lineasGuardadas = [] {
    return Filas("SELECT 'S', NUM_LIN, ARTICULO_, ALMACEN_, CANTIDAD, IMPORTETOTAL, HORA FROM LINEASALIDA UNION ALL "
                 "SELECT 'E', NUM_LIN, ARTICULO_, ALMACEN_, CANTIDAD, IMPORTETOTAL, HORA FROM LINEAENTRADA "
                 "ORDER BY 1, 2");
  };
  // Per transfer: its STOCK switched, the warehouse rows read, CAJA12's row in
  // 02 inserted (with two lines or more); per line: its two stock rows.
  const struct {
    int lineas;
    // One line needs 2 + 2 = 4 statements, fifty need 3 + 100 = 103. A read or an insert repeated
    // for each line would exceed the second figure.
    std::uint64_t sentencias;
  } casos[] = {{1, 2 + 2}, {50, 3 + 2 * 50}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.lineas);
    TAmbitoPuntoGuardado caso(db_->Transaction());
    auto p = Parte<TParteTransferencia>();
    // Even positions are SIMPLE and odd ones CAJA12, so a transfer of one line has no CAJA12 at
    // all and the missing row in 02 is not needed.
    for (int i = 0; i < c.lineas; ++i)
      AgregarLinea(*p, i % 2 == 0 ? TLineaCliente{"SIMPLE", 0, 1} : TLineaCliente{"CAJA12", 0, 1, {}, 0, true, 12});
    // Totals are worked out before the insertion, so the stored lines already carry them when the
    // booking runs.
    p->CalcularTotales(Query());
    ASSERT_EQ(p->Insertar(Sql()), 1);
    const TFilas lineas = lineasGuardadas();
    // The count starts after the lines were read and is compared before any further query, which
    // keeps the test's own reads out of it.
    const std::uint64_t antes = SentenciasEjecutadas();
    p->ActualizarStock(Sql());
    EXPECT_EQ(SentenciasEjecutadas() - antes, c.sentencias);
    EXPECT_EQ(EstadoGuardado(*p), "S");
    EXPECT_EQ(lineasGuardadas(), lineas);
    // One line gives 1 and 0, fifty give 25 and 25. Then SIMPLE ends at 75 and 25, and CAJA12 at
    // 1000 - 12 x 25 = 700 and 300.
    const int simples = (c.lineas + 1) / 2, cajas = c.lineas / 2;
    TFilas stock = {{"SIMPLE", "01", "0", std::to_string(100 - simples)}, {"SIMPLE", "02", "0", std::to_string(simples)}};
    // CAJA12 sorts before SIMPLE, so its rows go in front. The braced list copies both SIMPLE rows
    // before the assignment replaces the vector.
    if (cajas > 0)
      stock = {{"CAJA12", "01", "0", std::to_string(1000 - 12 * cajas)}, {"CAJA12", "02", "0", std::to_string(12 * cajas)},
               stock[0], stock[1]};
    else
      stock.insert(stock.begin(), std::vector<std::string>{"CAJA12", "01", "0", "1000"});
    EXPECT_EQ(StockGuardado(), stock);
  }
}

// A stored transfer loaded and changed before its booking keeps the change: a
// header changed (date, reference, remarks, seller, signature) is written with
// the booking in one statement, a line changed rewrites the transfer, and a
// transfer left as loaded writes nothing beyond its stock rows.
TEST_F(PartesAlmacenStockTest, ATransferChangedBeforeItsBookingStoresTheChange) {
  Exec(Art("SIMPLE", "01", 100));
  Exec(Art("SIMPLE", "02", 0));
  // The header and both line tables share these key columns, so one condition serves the three
  // queries.
  const std::string clave = " WHERE TIPO_ = 20 AND SERIE_ = 1 AND NUMERO_ = ";
  const struct {
    const char* nombre;
    std::function<void(TParteInventario&)> cambiar;
    TFilas cabecera, lineas;
    // Left as loaded, one line takes 4 statements: the mark, the read of the warehouse rows and
    // two stock rows. The changed header brings it to 5.
    std::uint64_t sentencias;  // 0: not counted
  } casos[] = {
      {"as loaded", [](TParteInventario&) {},
       {{"20/04/2026 11:15:30", "REF-0", "NULL", "01", "S", "NULL", "0"}},
       {{"S", "Línea de SIMPLE", "3"}, {"E", "Línea de SIMPLE", "3"}}, 4},
      {"its header",
       [](TParteInventario& p) {
         // Dates count in days, so taking 2 away moves 20/04 to 18/04 and keeps the time of day.
         p.Datos().Fecha = kAhora - 2;
         p.Datos().Referencia = "CAMBIADA";
         p.Datos().Observaciones = "Revisada";
         p.GetVendedor().DatosUsuario().Vendedor = "02";
         p.SetFirma(PictureFromStream(kFirmaPng));
         p.SetFechaFirma(kAhora - 1);
       },
       {{"18/04/2026 11:15:30", "CAMBIADA", "Revisada", "02", "S", "19/04/2026 11:15:30",
         std::to_string(kFirmaPng.size())}},
       {{"S", "Línea de SIMPLE", "3"}, {"E", "Línea de SIMPLE", "3"}}, 5},
      {"a line's text", [](TParteInventario& p) { p.Lineas().GetItem(0).Datos().Concepto = "Revisada"; },
       {{"20/04/2026 11:15:30", "REF-0", "NULL", "01", "S", "NULL", "0"}},
       {{"S", "Revisada", "3"}, {"E", "Revisada", "3"}}, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    TAmbitoPuntoGuardado caso(db_->Transaction());
    auto p = Parte<TParteTransferencia>();
    AgregarLinea(*p, {"SIMPLE", 0, 3});
    p->CalcularTotales(Query());
    ASSERT_EQ(p->Insertar(Sql()), 1);
    // Built only now because the series gives the number during the insertion.
    const std::string k = clave + std::to_string(p->Datos().Numero);
    auto cargado = Clave(*p);
    ASSERT_EQ(cargado->Consultar(Query()), 1);
    // The change is made after loading, otherwise Consultar would overwrite it.
    c.cambiar(*cargado);
    const std::uint64_t antes = SentenciasEjecutadas();
    cargado->ActualizarStock(Sql());
    if (c.sentencias > 0) {
      EXPECT_EQ(SentenciasEjecutadas() - antes, c.sentencias);
    }
    EXPECT_EQ(Filas("SELECT FECHA, REFERENCIA, OBSERVACIONES, VENDEDOR_, STOCK, PA_FECHAFIRMA, "
                    "COALESCE(OCTET_LENGTH(PA_FIRMA), 0) FROM PARTEALMACEN" + k),
              c.cabecera);
    // Descending order puts 'S' before 'E', as the expected rows are written.
    EXPECT_EQ(Filas("SELECT 'S', CONCEPTO, CANTIDAD FROM LINEASALIDA" + k +
                    " UNION ALL SELECT 'E', CONCEPTO, CANTIDAD FROM LINEAENTRADA" + k + " ORDER BY 1 DESC"),
              c.lineas);
    // The same in every case: whatever was changed, the 3 units are moved exactly once.
    EXPECT_EQ(StockGuardado(), (TFilas{{"SIMPLE", "01", "0", "97"}, {"SIMPLE", "02", "0", "3"}}));
  }
}

TEST_F(PartesAlmacenStockTest, FailuresReachTheCallerAndTheRollbackLeavesEverything) {
  Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('RX', 'Rechaza desgloses')");
  Exec(Art("SIMPLE", "01", 10));
  // Gathers stock, headers and the lines of both sides in one list, so that one comparison detects
  // anything a failed booking left behind.
  const auto guardado = [] {
    TFilas f = StockGuardado();
    for (auto& fila : Filas("SELECT TIPO_, NUMERO_, STOCK, NUMLINEAS FROM PARTEALMACEN UNION ALL "
                            "SELECT TIPO_, NUMERO_, NUM_LIN, CANTIDAD FROM LINEASALIDA UNION ALL "
                            "SELECT TIPO_, NUMERO_, NUM_LIN, CANTIDAD FROM LINEAENTRADA ORDER BY 1, 2, 3"))
      f.push_back(fila);
    return f;
  };

  // A count whose second line's breakdown row is refused half-way.
  auto cuenta = Parte<TParteInventario>();
  // This line comes before the refused one and can be booked. Without the rollback SIMPLE could be
  // left at 7.
  AgregarLinea(*cuenta, {"SIMPLE", 10, 7});
  // Breakdown 1 makes the booking insert a DESG_ALMACEN row for RX, which the suite's trigger
  // refuses.
  AgregarLinea(*cuenta, {"CAMISA", 0, 3, kRojaS, 1}, "RX", "RX");
  ASSERT_EQ(cuenta->Insertar(Sql()), 1);
  // A transfer whose closing rewrite fails once its stock is booked.
  auto traspaso = Parte<TParteTransferencia>();
  AgregarLinea(*traspaso, {"SIMPLE", 0, 3});
  ASSERT_EQ(traspaso->Insertar(Sql()), 1);
  auto cargado = Clave(*traspaso);
  // Loaded before the edits below, since loading afterwards would discard them.
  ASSERT_EQ(cargado->Bloquear(Query()), 1);
  // The booking gives the line the header's origin, so the transfer is rewritten.
  cargado->Lineas().GetItem(0).GetAlmacenOrigen().Datos().Almacen.clear();
  // The oversized text does no harm in memory and makes the rewrite fail when the line is stored.
  cargado->Lineas().GetItem(0).Datos().Comentario = std::string(300, 'x');

  const TFilas antes = guardado();
  const std::pair<const char*, std::function<void()>> casos[] = {
      {"breakdown row refused", [&] { cuenta->ActualizarStock(Sql()); }},
      {"closing rewrite refused", [&] { cargado->ActualizarStock(Sql()); }},
  };
  for (const auto& [nombre, validar] : casos) {
    SCOPED_TRACE(nombre);
    {
      // The inner block ends the savepoint before the comparison. The exception is caught inside
      // it, so the scope closes normally and takes back the partial booking.
      TAmbitoPuntoGuardado llamada(db_->Transaction());
      EXPECT_ANY_THROW(validar());
    }
    EXPECT_EQ(guardado(), antes);
  }
  // The flag in memory must stay false as well. An object that believed itself booked would skip a
  // later attempt without running anything.
  EXPECT_FALSE(cuenta->Datos().Stock);
  EXPECT_FALSE(cargado->Datos().Stock);
}

// Two connections on one database whose fixture is committed.
class PartesAlmacenConcurrenciaTest : public TEmpresaTest {
 protected:
  // The fixture is committed once for the suite because another connection sees only committed
  // rows. These rows, and whatever the tests commit, stay in the database, so each test works on
  // an article and warehouse of its own.
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    for (const std::string& sql : FilasFixture()) Exec(sql);
    Confirmar();
  }
  // Drops what a test left uncommitted, so its locks do not reach the next one. The check is there
  // because the tests end transactions themselves.
  void TearDown() override {
    if (db_->Transaction().InTransaction()) db_->Transaction().Rollback();
  }
  static void Confirmar() {
    db_->Transaction().Commit();
    db_->Transaction().StartTransaction();
  }
  static std::string Stock(const std::string& articulo, const std::string& almacen) {
    const TFilas f = Filas("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = '" + articulo + "' AND ALMACEN_ = '" +
                           almacen + "'");
    return f.empty() ? "<none>" : f.front().front();
  }

  // A count of `articulo` in `almacen` from `inicial` to `contada`, stored and committed.
  static std::unique_ptr<TParteInventario> Guardada(const std::string& articulo, const std::string& almacen,
                                                     double inicial, double contada) {
    auto p = Parte<TParteInventario>();
    // Must precede AgregarLinea, which copies the document's warehouse into the line as origin and
    // destination.
    p->GetAlmacen().Datos().Almacen = almacen;
    AgregarLinea(*p, {articulo, inicial, contada});
    p->Insertar(Sql());
    // Committed so that the other connection can find the document, and so that no lock from the
    // insertion remains.
    Confirmar();
    return p;
  }

  struct TConexion {
    explicit TConexion(std::unique_ptr<TIBDatabase> d)
        : db(std::move(d)), tr(db.get()), query(db.get(), &tr), sql(db.get(), &tr) {
      tr.StartTransaction();
    }
    // The order matters: members are built as declared, and the transaction and both statements
    // take a pointer to this database. Destruction runs backwards, so the database goes last.
    std::unique_ptr<TIBDatabase> db;
    TIBTransaction tr;
    TIBQuery query;
    TIBSQL sql;
  };

  // Declared before the scope that refers to it, so the clock exists first and is destroyed last.
  TManualClock reloj_{kAhora};
  TAmbitoReloj ambitoReloj_{reloj_};
};

TEST_F(PartesAlmacenConcurrenciaTest, OneStoredCountValidatedTwiceIsBookedOnce) {
  Exec(Art("SIMPLE", "01", 10));
  Confirmar();
  auto p = Guardada("SIMPLE", "01", 10, 7);

  // Loaded before the other connection books, so it goes on believing the count is unbooked.
  auto primera = Clave(*p);
  ASSERT_EQ(primera->Consultar(Query()), 1);
  TConexion otra(db_->Connect());
  auto segunda = Clave(*p);
  ASSERT_EQ(segunda->Bloquear(otra.query), 1);
  // Left uncommitted on purpose: the switched mark keeps the header row held while the first
  // connection tries.
  segunda->ActualizarStock(otra.sql);

  // While the other holds it: a clean failure at once.
  EXPECT_THROW(primera->ActualizarStock(Sql()), ERegistroOcupado);
  EXPECT_FALSE(primera->Datos().Stock);
  // The refused attempt is abandoned here, and the retry runs in a transaction started after the
  // other's commit, where the stored mark reads 'S'.
  db_->Transaction().Rollback();
  otra.tr.Commit();

  // Once the other committed: loaded before, it books nothing.
  db_->Transaction().StartTransaction();
  primera->ActualizarStock(Sql());
  EXPECT_TRUE(primera->Datos().Stock);
  Confirmar();
  // 10 - 3 booked once. A second booking would have left 4.
  EXPECT_EQ(Stock("SIMPLE", "01"), "7");
}

TEST_F(PartesAlmacenConcurrenciaTest, TwoCountsOfOneArticleAndWarehouseBookBothAmountsOrOneFailsCleanly) {
  Exec(Art("CAJA12", "02", 10));
  Confirmar();
  // The two counts differ by -3 and +2. Although CAJA12 has a sales factor of 12, a count books
  // its quantities unconverted, so the stock moves by 3 and 2 and not by 36 and 24.
  auto menos = Guardada("CAJA12", "02", 10, 7);
  auto mas = Guardada("CAJA12", "02", 10, 12);

  TConexion otra(db_->Connect());
  auto a = Clave(*menos);
  ASSERT_EQ(a->Bloquear(Query()), 1);
  a->ActualizarStock(Sql());
  auto b = Clave(*mas);
  // Locking succeeds because these are two separate documents. The connections meet only at the
  // ARTALMACEN row they share.
  ASSERT_EQ(b->Bloquear(otra.query), 1);
  EXPECT_THROW(b->ActualizarStock(otra.sql), ERegistroOcupado) << "the article's row is held by the first";
  // Rolling back also withdraws the mark the failed booking may have switched, so the second count
  // can be tried again.
  otra.tr.Rollback();
  Confirmar();

  otra.tr.StartTransaction();
  // A fresh object takes its state from the database after the rollback instead of reusing the one
  // whose booking failed.
  auto otraVez = Clave(*mas);
  ASSERT_EQ(otraVez->Bloquear(otra.query), 1);
  otraVez->ActualizarStock(otra.sql);
  otra.tr.Commit();
  // The second count adds its difference to the 7 the first one left. Storing the counted quantity
  // itself would have given 12 and lost the first booking.
  EXPECT_EQ(Stock("CAJA12", "02"), "9") << "10 - 3 + 2";
}

}  // namespace
