// The cashier shift, its counts and cash movements, a register's shifts and the
// sales documents under a locator: who owns what (run under AddressSanitizer and
// LeakSanitizer, a leak or a double free fails).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "business/documents/caja.h"
#include "business/documents/conjunto_docs_venta.h"
#include "business/documents/turno.h"
#include "business/invoices/factura_tpv.h"
#include "business/pos/movimiento_caja.h"
#include "business/pos/ticket.h"
#include "business/users/vendedor.h"

namespace {

// Checks ownership among shifts, registers, movements and sales documents purely in memory, with
// no database. Owned objects sit in unique_ptr lists and borrowed ones in lists of raw pointers.
// Much of the proof lies in destruction: several objects are added with no assertion on them, and
// are there to be freed when their owner goes out of scope.
TEST(TurnoTest, AShiftOwnsItsRegisterCountsAndMovements) {
  {
    TTurno sinCaja;  // never asked for its register or sellers
    EXPECT_EQ(sinCaja.GetTurno(), 0);
    EXPECT_EQ(sinCaja.GetFechaApertura(), 0);
    EXPECT_EQ(sinCaja.GetMovimientos().GetTurno(), &sinCaja);
  }
  TTurno turno;
  turno.SetTurno(4);
  turno.GetCaja().Datos().Caja = 3;
  turno.GetCaja().GetSerie().Datos().Serie = 1;
  turno.GetCaja().GetAlmacen().Datos().Almacen = "01";
  EXPECT_EQ(&turno.GetCaja(), &turno.GetCaja()) << "built once";
  // Reading V2 back through a second call shows that the getter returns the same seller each time.
  turno.GetVendedor(1).DatosUsuario().Vendedor = "V2";
  EXPECT_EQ(turno.GetVendedor(1).DatosUsuario().Vendedor, "V2");
  EXPECT_THROW(turno.GetVendedor(2), std::out_of_range);
  // Left in place on purpose, for the shift's destructor to free.
  turno.GetMovimientos().Movimientos().push_back(std::make_unique<TMovimientoCaja>());
  turno.GetPrimerRecuento().Datos().Cant050E = 3;
  EXPECT_EQ(turno.GetCaja().GetMovimientos().GetTurno(), nullptr) << "a register's own collection has no shift";
}

TEST(TurnoTest, ACountIsClearedWhole) {
  TRecuentoSaldoFinal r;
  TDatosRecuento& d = r.Datos();
  // Every counter starts at a nonzero value, so one that Limpiar forgets shows up. A new counter
  // has to be added to this list to be tested.
  for (std::int32_t* c : {&d.Cant001C, &d.Cant002C, &d.Cant005C, &d.Cant010C, &d.Cant020C, &d.Cant050C, &d.Cant001E,
                          &d.Cant002E, &d.Cant005E, &d.Cant010E, &d.Cant020E, &d.Cant050E, &d.Cant100E, &d.Cant200E,
                          &d.Cant500E})
    *c = 7;
  r.Limpiar();
  const TDatosRecuento cero;
  // Compares the bytes of the whole struct with a default one, which works only while it holds
  // plain values.
  EXPECT_EQ(std::memcmp(&r.Datos(), &cero, sizeof cero), 0);
}

TEST(TurnoTest, ARegistersShiftsEachHaveARegisterOfTheirOwn) {
  auto caja = std::make_unique<TCaja>();
  EXPECT_EQ(caja->Turnos().GetCount(), 0) << "building a register builds no shift";
  for (int i = 1; i <= 3; ++i) {
    TTurno& t = caja->Turnos().Agregar(std::make_unique<TTurno>());
    t.SetTurno(i);
    // The register owns its shifts and a shift owns its register, so sharing one object would make
    // each the owner of the other.
    EXPECT_NE(&t.GetCaja(), caja.get());
  }
  // Adds a second level: clearing the outer list must also free this shift, held by the first
  // shift's own register.
  caja->Turnos().GetItem(0).GetCaja().Turnos().Agregar(std::make_unique<TTurno>());
  caja->LimpiarTurnos();
  EXPECT_EQ(caja->Turnos().GetCount(), 0);
  caja->Turnos().Agregar(std::make_unique<TTurno>());
  caja.reset();  // frees the shift left in the list
}

TEST(TurnoTest, ClearingACollectionFreesOnlyItsOwnMovements) {
  TTurno turno;
  TConjuntoMovimientosCaja& c = turno.GetMovimientos();
  auto ajeno = std::make_unique<TMovimientoCaja>();
  c.Movimientos().push_back(std::make_unique<TMovimientoCaja>());
  // A null entry between two movements must not stop the clearing.
  c.Movimientos().push_back(nullptr);
  c.Movimientos().push_back(std::make_unique<TMovimientoCaja>());
  // The same borrowed movement goes into both reference lists, so freeing through either would
  // free it more than once.
  c.Referencias1().push_back(ajeno.get());
  c.Referencias2().push_back(ajeno.get());
  // This one is owned and referenced at once; it must be freed through Movimientos alone.
  c.Referencias2().push_back(c.Movimientos().front().get());
  c.Limpiar();
  EXPECT_TRUE(c.Movimientos().empty());
  EXPECT_TRUE(c.Referencias1().empty());
  EXPECT_TRUE(c.Referencias2().empty());
  // Clearing empties the lists but keeps the link back to the shift.
  EXPECT_EQ(c.GetTurno(), &turno);
  ajeno.reset();  // still alive until here: the collection did not free it
}

TEST(TurnoTest, TheSalesDocumentCollectionCountsItsEntries) {
  TConjuntoDocsVenta c;
  EXPECT_EQ(c.Limpiar(), 0);
  c.Documentos().push_back(std::make_unique<TTicket>());
  c.Documentos().push_back(nullptr);
  c.Documentos().push_back(std::make_unique<TFacturaTPV>());
  c.Documentos().push_back(nullptr);
  // Null entries count too: two documents and two nulls give 4.
  EXPECT_EQ(c.Limpiar(), 4);
  EXPECT_TRUE(c.Documentos().empty());
  c.Documentos().push_back(std::make_unique<TTicket>());  // filled again, freed by the destructor
}

}  // namespace
