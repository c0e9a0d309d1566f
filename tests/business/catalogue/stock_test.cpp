// The stock row of one breakdown in one warehouse (DESG_ALMACEN) against a real
// company database: its three writes, with and without breakdown, stored or not.
#include "business/catalogue/stock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "business/catalogue/desglose.h"
#include "platform/db/ambito_punto_guardado.h"
#include "tests/business/catalogue/base_datos_catalogo.h"
#include "tests/support/manual_clock.h"

namespace {

// Equals the text `ahora` in the test below; the two have to change together.
const TDateTime kAhora = EncodeDateTime({2026, 5, 6, 7, 8, 9, 0});

class StockTest : public BaseDatosCatalogo {
 protected:
  void SetUp() override {
    BaseDatosCatalogo::SetUp();
    // GuardarDesglose stores breakdown 3 in warehouse 01, and the update gives that row the known
    // numbers 10/1/20. Warehouse 02 gets no row, which is what the "not stored" cases rely on.
    ArticuloConTallaYTono("CAM");
    GuardarDesglose("CAM", 3, "S", "R", {"01"});
    Exec("UPDATE DESG_ALMACEN SET STOCK = 10, EXMIN = 1, EXMAX = 20 WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 3");
    // A stock row takes article and breakdown from desglose_, so these two codes decide which
    // stored row a write reaches; the warehouse comes from the stock object.
    ao_.articulo.Datos().Articulo = "CAM";
    desglose_.SetArticulo(&ao_.articulo);
    desglose_.Datos().Desglose = 3;
  }

  // The stored row of `almacen` as "STOCK/EXMIN/EXMAX/DESGFECHAALTA", "<none>" without one.
  static std::string Guardada(const std::string& almacen) {
    return Fila("SELECT STOCK, EXMIN, EXMAX, CAST(DESGFECHAALTA AS VARCHAR(30)) FROM DESG_ALMACEN WHERE "
                "ARTICULO_ = 'CAM' AND DESGLOSE_ = 3 AND ALMACEN_ = '" + almacen + "'");
  }

  // The order matters: the clock scope refers to the clock, so the clock must be built before it
  // and destroyed after it.
  TManualClock reloj_{kAhora};
  TAmbitoReloj ambito_{reloj_};
  ArticuloConObjetos ao_;
  TDesglose desglose_;
};

TEST_F(StockTest, EachWriteWithAndWithoutItsBreakdownAndItsRow) {
  struct Caso {
    const char* nombre;
    std::string almacen;        // of the row written
    bool conDesglose;
    TDateTime fecha;            // the row's creation date
    std::function<int(TStock&, TIBSQL&)> escribir;
    int filas;                  // answered
    bool ejecuta;               // runs a statement
    std::string guardada;       // the row of `almacen` afterwards
  };
  const auto insertar = [](TStock& s, TIBSQL& sql) { return s.Insertar(sql); };
  const auto minimoMaximo = [](TStock& s, TIBSQL& sql) { return s.ModificarMinimoMaximo(sql); };
  // Returns a writer that holds its own copy of the quantity, so it stays valid once this outer
  // call has ended.
  const auto descontar = [](double q) { return [q](TStock& s, TIBSQL& sql) { return s.DescontarStock(sql, q); }; };
  const std::string ahora = "2026-05-06 07:08:09.0000";
  // The object carries 5/2/9 and the stored row 10/1/20, so a result shows where each number came
  // from. Minimum and maximum give 10/2/9. Taking out 4 gives 6, which is the stored 10 less 4 and
  // not the object's 5 less 4.
  const Caso casos[] = {
      {"insert, date 0: the moment of the clock", "02", true, 0, insertar, 1, true, "5/2/9/" + ahora},
      {"insert with its own date", "02", true, EncodeDateTime({2025, 1, 2, 3, 4, 5, 0}), insertar, 1, true,
       "5/2/9/2025-01-02 03:04:05.0000"},
      {"insert without breakdown", "02", false, 0, insertar, 0, false, "<none>"},
      {"minimum and maximum only, never the stock", "01", true, 0, minimoMaximo, 1, true,
       "10/2/9/" + ahora},
      {"minimum and maximum without breakdown", "01", false, 0, minimoMaximo, 0, false, "10/1/20/" + ahora},
      {"minimum and maximum of a row not stored", "02", true, 0, minimoMaximo, 0, true, "<none>"},
      {"a quantity out", "01", true, 0, descontar(4), 1, true, "6/1/20/" + ahora},
      {"a negative quantity adds", "01", true, 0, descontar(-4), 1, true, "14/1/20/" + ahora},
      {"out without breakdown", "01", false, 0, descontar(4), 0, false, "10/1/20/" + ahora},
      {"out of a row not stored", "02", true, 0, descontar(4), 0, true, "<none>"},
  };
  // The fixture's row was stored by GuardarDesglose at the same pinned moment.
  Exec("UPDATE DESG_ALMACEN SET DESGFECHAALTA = TIMESTAMP '2026-05-06 07:08:09' WHERE ARTICULO_ = 'CAM'");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Each case on the rows as the fixture left them.
    TStock fila;
    fila.GetAlmacen().Datos().Almacen = c.almacen;
    fila.Datos() = {5, 2, 9, c.fecha};
    if (c.conDesglose) fila.SetDesglose(&desglose_);
    // Two cases insert warehouse 02 and later ones expect it missing, so the end of this scope in
    // each pass has to take the case's write back.
    TAmbitoPuntoGuardado caso(Db().Transaction());
    // The answer 0 has two causes that the statement count tells apart: without a breakdown
    // nothing is run, while for a row not stored the statement runs and matches nothing.
    const std::uint64_t antes = SentenciasEjecutadas();
    EXPECT_EQ(c.escribir(fila, Sql()), c.filas);
    EXPECT_EQ(SentenciasEjecutadas() != antes, c.ejecuta);
    EXPECT_EQ(fila.Datos().Stock, 5) << "the object's stock is never changed";
    EXPECT_EQ(Guardada(c.almacen), c.guardada);
  }
}

TEST_F(StockTest, ACopyOwnsItsWarehouse) {
  TStock copia;
  {
    // The source is destroyed before the copy is read, so a warehouse shared between the two would
    // not survive to the checks below.
    TStock origen;
    origen.GetAlmacen().Datos().Almacen = "04";
    origen.GetAlmacen().Datos().Nombre = "Tienda";
    origen.Datos() = {3, 1, 8, kAhora};
    origen.SetDesglose(&desglose_);
    copia.Copiar(origen);
    EXPECT_NE(&copia.GetAlmacen(), &origen.GetAlmacen());
  }
  EXPECT_EQ(copia.GetCodigoAlmacen(), "04");
  EXPECT_EQ(copia.GetAlmacen().Datos().Nombre, "Tienda");
  EXPECT_EQ(copia.Datos().ExMax, 8);
  // Unlike the warehouse, the breakdown is shared by pointer. It belongs to the fixture, which
  // outlives both stock objects.
  EXPECT_EQ(copia.GetDesglose(), &desglose_);
}

}  // namespace
