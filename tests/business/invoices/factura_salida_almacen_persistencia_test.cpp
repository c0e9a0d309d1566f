// The sales invoice against its FACTURA row and the delivery notes it links in
// SALIDAALMACEN: insert, load, update and delete, the NULL rules, the update's
// conditional COBRADO, and the delete's refusal on collected or remitted
// instalments.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/iva.h"
#include "business/catalogue/tipo_venta.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/caja.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/vencimientos_factura.h"
#include "business/parties/cliente.h"
#include "business/parties/contacto.h"
#include "business/treasury/banco.h"
#include "business/treasury/cuenta_bancaria.h"
#include "business/users/vendedor.h"
#include "platform/db/ib_error.h"
#include "tests/business/empresa_test.h"
#include "tests/business/sentencia_update.h"
#include "tests/support/sentencias_vistas.h"

namespace {

constexpr std::int32_t kSerie = 73;
// The order by number makes the rows comparable as a whole list, and a NULL comes back from Filas
// as the text NULL.
const std::string kNotas = "SELECT NUMEROSALIDA_, SERIEFAC_, NUMEROFAC_, FACTURADO, FINALIZADO, COBRADO "
                           "FROM SALIDAALMACEN WHERE SERIE_ = 73 ORDER BY NUMEROSALIDA_";

class FacturaPersistenciaTest : public TEmpresaTest {
 protected:
  static std::unique_ptr<TAlbaranVenta> NotaGuardada(std::int32_t numero, bool cobrada);
};

// A stored delivery note of customer 900 in series 73, number `numero`.
std::unique_ptr<TAlbaranVenta> FacturaPersistenciaTest::NotaGuardada(std::int32_t numero, bool cobrada) {
  // The row has to exist before an invoice links it, since linking is seen in these tests as a
  // change to a stored note.
  Exec(
      "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, COBRADO, FACTURADO, FINALIZADO, FECHA) "
      "VALUES (10, 73, " + std::to_string(numero) + ", 900, '" + (cobrada ? "S" : "N") + "', 'N', 'N', '2026-01-05')");
  // The object is filled by hand rather than loaded, so its kind, series and number must repeat
  // the key of the row just written.
  auto a = std::make_unique<TAlbaranVenta>();
  a->SetTipoAlbaran();
  a->GetSerie().Datos().Serie = kSerie;
  a->Datos().Numero = numero;
  // The flag in memory must agree with the row, because the insert works out the invoice's own
  // collected flag from the notes it holds.
  a->Datos().Cobrado = cobrada;
  a->Datos().Fecha = 46027;  // 2026-01-05
  a->NumeroCliente() = 900;
  a->Datos().AnticipoTotal = 0.5;  // no repair-order lookup
  return a;
}

// An invoice of series 73 numbered `numero`, its fields set apart from the notes.
void Rellenar(TFacturaSalidaAlmacen& f, std::int32_t numero) {
  // Call this after the notes are added: the first note sets the series, customer, name and
  // closing date, and would overwrite what is written here.
  f.GetSerie().Datos().Serie = kSerie;
  f.Datos().Numero = numero;
  // The fraction is the time of day: 46030 is 2026-01-08 and .75 is 18:00. It lets a test tell a
  // stored date from a stored date and time.
  f.Datos().FechaCierre = 46030.75;
  f.Datos().NomCli = "Cliente Novecientos";
  f.NumeroCliente() = 900;
  f.Datos().ImporteTotal = 121;
  f.Datos().Base = 100;
  f.Datos().Referencia = "REF-1";
  f.Datos().AnticipoFac = 3;
  f.Datos().Observaciones = "";
}

TEST_F(FacturaPersistenciaTest, InsertWritesTheNullRulesAndLoadsBack) {
  struct TCaso {
    const char* nombre;
    std::int32_t caja, contacto;
    const char *vendedor, *terminal, *tipoVenta;
    // A date whose whole part is 0 has no day, so 0.75 counts as unset although it is not zero.
    TDateTime recepcion;
    double cuenta;
    const char* esperado;  // CAJA_|VENDEDOR_|NUMEROCONT_|ID_TERMINAL|TIPOVENTA_|DESCTIPOVENTA|FECHA_RECEP_FACE|CUENTA_COBRO
  };
  // The first row holds what counts as empty for each column: zero for the numbers, an empty text,
  // a terminal of blanks alone, and a time without a day. In the second row 45000.5 is noon of
  // 2023-03-15.
  const std::vector<TCaso> casos = {
      {"empty values write NULL", 0, 0, "", "   ", "", 0.75, 0, "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
      {"values write themselves", 3, 2, "V1", "T-9", "TV1", 45000.5, 1234567890,
       "3|V1|2|T-9|TV1|Mostrador|2023-03-15 12:00:00.0000|1234567890"},
  };
  // Both cases stay in the same transaction, so each needs its own invoice number; the NULL case
  // is number 1.
  std::int32_t numero = 0;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ++numero;
    TFacturaSalidaAlmacen f(c.caja);
    Rellenar(f, numero);
    f.GetContacto().DatosContacto().NumeroCont = c.contacto;
    f.GetVendedor().DatosUsuario().Vendedor = c.vendedor;
    f.Datos().IdTerminal = c.terminal;
    f.GetTipoVenta().Datos() = {c.tipoVenta, "Mostrador"};
    f.Datos().FechaRecepFace = c.recepcion;
    f.GetBanco().Datos().Entidad = 2100;
    f.GetBanco().Datos().Sucursal = 418;
    f.GetCuentaBancaria().Datos().Cuenta = c.cuenta;
    // The insert stores this flag as it stands, unlike the update, which writes 'N' whatever the
    // invoice holds.
    f.Datos().Sincronizado = true;
    ASSERT_EQ(f.Insertar(Sql()), 1);
    EXPECT_FALSE(f.GetNuevo());
    // The nullable columns are joined into one text to compare them at once, and the till is
    // selected again by itself because it has no COALESCE around it.
    const auto filas = Filas(
        "SELECT CAJA_ || '|' || COALESCE(VENDEDOR_, 'NULL') || '|' || COALESCE(NUMEROCONT_, 'NULL') || '|' || "
        "COALESCE(ID_TERMINAL, 'NULL') || '|' || COALESCE(TIPOVENTA_, 'NULL') || '|' || COALESCE(DESCTIPOVENTA, 'NULL') "
        "|| '|' || COALESCE(FECHA_RECEP_FACE, 'NULL') || '|' || COALESCE(CUENTA_COBRO, 'NULL'), CAJA_, NUMLINEAS, "
        "COBRADO, SINCRONIZADO, PORRETENCION, CCARTANTICIPO, TIPO_FACTURA, FECHA_APERTURA, OBSERVACIONES "
        "FROM FACTURA WHERE SERIE_ = 73 AND FACTURA_ = " + std::to_string(numero));
    ASSERT_EQ(filas.size(), 1u);
    // CAJA_ NULL makes the concatenation NULL: checked apart.
    if (c.caja == 0) {
      EXPECT_EQ(filas[0][1], "NULL");
    } else {
      EXPECT_EQ(filas[0][0], c.esperado);
    }
    EXPECT_EQ(filas[0][2], "0");
    EXPECT_EQ(filas[0][3], "S") << "no notes: collected";
    EXPECT_EQ(filas[0][4], "S") << "the insert writes the flag";
    EXPECT_EQ(filas[0][5], "0");
    EXPECT_EQ(filas[0][6], "0");
    EXPECT_EQ(filas[0][7], "2");
    EXPECT_EQ(filas[0][8].substr(0, 10), "08/01/2026") << "the closing date's day";
    EXPECT_EQ(filas[0][9], "") << "an empty text stays empty";
    if (c.caja == 0) {
      EXPECT_EQ(Filas("SELECT VENDEDOR_, NUMEROCONT_, ID_TERMINAL, TIPOVENTA_, DESCTIPOVENTA, FECHA_RECEP_FACE, "
                      "CUENTA_COBRO FROM FACTURA WHERE SERIE_ = 73 AND FACTURA_ = 1")[0],
                (std::vector<std::string>(7, "NULL")));
    }

    // A fresh invoice with nothing but its key set, so that whatever is compared below can have
    // come from the row alone.
    TFacturaSalidaAlmacen leida;
    leida.GetSerie().Datos().Serie = kSerie;
    leida.Datos().Numero = numero;
    ASSERT_EQ(leida.Consultar(Query()), 1);
    EXPECT_FALSE(leida.GetNuevo());
    // A NULL till reads back as 0, the same value that was written as NULL, so the round trip
    // loses nothing.
    EXPECT_EQ(leida.GetTurno().GetCaja().Datos().Caja, c.caja);
    EXPECT_EQ(leida.NumeroCliente(), 900);
    EXPECT_EQ(leida.Datos().NomCli, "Cliente Novecientos");
    EXPECT_EQ(leida.Datos().FechaCierre, 46030.75);
    EXPECT_EQ(leida.Datos().ImporteTotal, 121);
    EXPECT_EQ(leida.Datos().Base, 100);
    EXPECT_EQ(leida.Datos().Referencia, "REF-1");
    EXPECT_EQ(leida.Datos().AnticipoFac, 3);
    // Blanks do not survive the round trip: the three spaces were stored as NULL and come back as
    // an empty text.
    EXPECT_EQ(leida.Datos().IdTerminal, c.caja == 0 ? "" : c.terminal);
    EXPECT_EQ(leida.GetVendedor().DatosUsuario().Vendedor, c.vendedor);
    EXPECT_EQ(leida.GetTipoVenta().Datos().TipoVenta, c.tipoVenta);
    // The time without a day is dropped in the same way, so 0.75 comes back as 0.
    EXPECT_EQ(leida.Datos().FechaRecepFace, c.caja == 0 ? 0 : c.recepcion);
    EXPECT_EQ(leida.GetCuentaBancaria().Datos().Cuenta, c.cuenta);
    EXPECT_EQ(leida.GetBanco().Datos().Entidad, 2100);
    EXPECT_TRUE(leida.Datos().Sincronizado);
    EXPECT_TRUE(leida.Datos().Cobrado);
    EXPECT_EQ(leida.Albaranes().GetCount(), 0);
  }
}

// What the ERP stored in ANTICIPOFAC, CCARTANTICIPO and PORRETENCION comes back
// from a load and is written back by the update, on both sides (a NULL account
// stays NULL).
TEST_F(FacturaPersistenciaTest, StoredAdvanceAccountAndWithholdingSurviveALoadAndAnUpdate) {
  struct TCaso {
    const char* nombre;
    // Table name and key condition together, appended as they are to the SELECT below.
    const char* tabla;
    const char* fila;  // the row's key, party and the three columns
    // Loads the row and updates it at once; gives the update's row count, or 0 when the load did
    // not find exactly one row.
    std::function<int()> cargarYModificar;
  };
  const auto venta = [] {
    TFacturaSalidaAlmacen f;
    f.GetSerie().Datos().Serie = kSerie;
    f.Datos().Numero = 70;
    if (f.Consultar(Query()) != 1) return 0;
    // The loaded fields are checked as well, because an update that left these columns out would
    // also keep them unchanged in the table.
    EXPECT_EQ(f.Datos().AnticipoFac, 7.5);
    EXPECT_EQ(f.Datos().CCartAnticipo, "4380001");
    EXPECT_EQ(f.Datos().PorRetencion, 15);
    return f.Modificar(Sql());
  };
  const auto compra = [] {
    TFacturaEntradaAlmacen f;
    f.GetSerie().Datos().Serie = kSerie;
    f.Datos().Numero = 70;
    if (f.Consultar(Query()) != 1) return 0;
    return f.Modificar(Sql());
  };
  const std::vector<TCaso> casos = {
      {"sales", "FACTURA WHERE SERIE_ = 73 AND FACTURA_ = 70",
       "INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_, ANTICIPOFAC, CCARTANTICIPO, PORRETENCION) "
       "VALUES (73, 70, 900, 7.5, '4380001', 15)",
       venta},
      {"purchase", "FACTURACOMPRA WHERE SERIEFAC_ = 73 AND FACTURA_ = 70",
       "INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_, ANTICIPOFAC, CCARTANTICIPO, PORRETENCION) "
       "VALUES (73, 70, 'P56', 7.5, '4380001', 15)",
       compra},
      {"purchase without an account", "FACTURACOMPRA WHERE SERIEFAC_ = 73 AND FACTURA_ = 70",
       "INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, PROVEEDOR_, ANTICIPOFAC, CCARTANTICIPO, PORRETENCION) "
       "VALUES (73, 70, 'P56', 7.5, NULL, 15)",
       compra},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The two purchase cases use the same key, so the rows of the case before must be undone
    // before the next insert.
    Deshacer();
    Exec(c.fila);
    const std::string select = std::string("SELECT ANTICIPOFAC, CCARTANTICIPO, PORRETENCION FROM ") + c.tabla;
    // Comparing with what the table returned before the update, rather than with literals, keeps
    // number formatting and the NULL account out of the matter.
    const auto guardado = Filas(select);
    EXPECT_EQ(c.cargarYModificar(), 1);
    EXPECT_EQ(Filas(select), guardado);
  }
}

TEST_F(FacturaPersistenciaTest, InsertLinksItsNotesAndRecomputesCollected) {
  // One collected and one uncollected note: a single uncollected one is enough to make the invoice
  // uncollected.
  auto cobrada = NotaGuardada(1, true);
  auto pendiente = NotaGuardada(2, false);
  TFacturaSalidaAlmacen f;
  ASSERT_EQ(f.AnadirAlbaran(cobrada.get(), Query()), 1);
  ASSERT_EQ(f.AnadirAlbaran(pendiente.get(), Query()), 1);
  Rellenar(f, 10);
  // Set to the opposite of the expected result, so that a flag merely copied to the row would
  // show.
  f.Datos().Cobrado = true;
  ASSERT_EQ(f.Insertar(Sql()), 1);
  EXPECT_FALSE(f.Datos().Cobrado) << "recomputed from the notes and kept";
  EXPECT_EQ(Filas("SELECT NUMLINEAS, COBRADO FROM FACTURA WHERE SERIE_ = 73 AND FACTURA_ = 10")[0],
            (std::vector<std::string>{"2", "N"}));
  // The insert writes the link and FACTURADO, but leaves each note's own COBRADO as it was and
  // FINALIZADO at 'N', even though adding a note marks it finished in memory.
  EXPECT_EQ(Filas(kNotas), (std::vector<std::vector<std::string>>{{"1", "73", "10", "S", "N", "S"},
                                                                   {"2", "73", "10", "S", "N", "N"}}));
}

TEST_F(FacturaPersistenciaTest, UpdateRelinksTheNotesAndWritesCollectedOnlyWithoutInstalmentsOrAdvance) {
  struct TCaso {
    const char* nombre;
    double anticipo;
    bool vencimiento;
    const char* cobrado;  // stored 'N' before, the invoice's flag true
  };
  // The invoice's flag reaches its row when it has neither an advance nor an instalment; with
  // either of them the stored 'N' stays, though the flag in memory is true.
  for (const TCaso& c : std::vector<TCaso>{{"neither", 0, false, "S"},
                                           {"an advance", 5, false, "N"},
                                           {"an instalment", 0, true, "N"}}) {
    SCOPED_TRACE(c.nombre);
    // Each case stores notes 1 and 2 and invoice 20 again, which would collide with the rows of
    // the case before.
    Deshacer();
    auto primera = NotaGuardada(1, false);
    auto segunda = NotaGuardada(2, false);
    TFacturaSalidaAlmacen f;
    ASSERT_EQ(f.AnadirAlbaran(primera.get(), Query()), 1);
    ASSERT_EQ(f.AnadirAlbaran(segunda.get(), Query()), 1);
    Rellenar(f, 20);
    f.Datos().Sincronizado = true;
    ASSERT_EQ(f.Insertar(Sql()), 1);

    // Loaded again, the second note left out.
    TFacturaSalidaAlmacen leida;
    leida.GetSerie().Datos().Serie = kSerie;
    leida.Datos().Numero = 20;
    ASSERT_EQ(leida.Consultar(Query()), 1);
    ASSERT_EQ(leida.Albaranes().GetCount(), 2);
    // This empties the list of both loaded notes, so the update finds 1 and 2 linked in the table
    // but no longer listed, and note 3 as a new one.
    leida.LimpiarLineas();
    auto sola = NotaGuardada(3, false);
    sola->Datos().AnticipoTotal = c.anticipo;
    ASSERT_EQ(leida.AnadirAlbaran(sola.get(), Query()), 1);
    // Set outright, so the case does not depend on how the load and the added note build up the
    // advance.
    leida.Datos().AnticipoTotal = c.anticipo;
    // An instalment with no data will do, since what counts is that the list is not empty.
    if (c.vencimiento) leida.Vencimientos().Agregar(std::make_unique<TVencimientoCobro>());
    leida.Datos().Cobrado = true;
    EXPECT_EQ(leida.Modificar(Sql()), 1);
    // The update also resets SINCRONIZADO to 'N', keeps the advance of 3 that the load read, and
    // counts the one note now listed.
    EXPECT_EQ(Filas("SELECT COBRADO, SINCRONIZADO, ANTICIPOFAC, NUMLINEAS FROM FACTURA WHERE SERIE_ = 73 AND "
                    "FACTURA_ = 20")[0],
              (std::vector<std::string>{c.cobrado, "N", "3", "1"}));
    // Notes 1 and 2 lose their link and are open again. Note 3 becomes collected in all three
    // cases, even where the invoice's row stays 'N': the condition guards the invoice's column,
    // not the notes'.
    EXPECT_EQ(Filas(kNotas), (std::vector<std::vector<std::string>>{{"1", "NULL", "NULL", "N", "N", "N"},
                                                                     {"2", "NULL", "NULL", "N", "N", "N"},
                                                                     {"3", "73", "20", "S", "N", "S"}}));
  }
}

// An update unlinks only the notes it no longer lists (not finished any more);
// the notes it keeps stay finished as they were.
TEST_F(FacturaPersistenciaTest, AnUpdateLeavesTheKeptNotesFinishedAsItFoundThem) {
  auto primera = NotaGuardada(1, false);
  auto segunda = NotaGuardada(2, false);
  TFacturaSalidaAlmacen f;
  ASSERT_EQ(f.AnadirAlbaran(primera.get(), Query()), 1);
  ASSERT_EQ(f.AnadirAlbaran(segunda.get(), Query()), 1);
  Rellenar(f, 21);
  ASSERT_EQ(f.Insertar(Sql()), 1);
  // Done directly in the table, so the objects do not know of it and the update has to respect
  // what is stored.
  Exec("UPDATE SALIDAALMACEN SET FINALIZADO = 'S' WHERE SERIE_ = 73");

  // The first note kept, the second left out.
  f.LimpiarLineas();
  // Adding the note the first time marked it as invoiced, and an invoiced note is refused; without
  // this reset the next call would return 0.
  primera->Datos().Facturado = false;
  ASSERT_EQ(f.AnadirAlbaran(primera.get(), Query()), 1);
  EXPECT_EQ(f.Modificar(Sql()), 1);
  // Note 1 keeps its 'S' in FINALIZADO, which an update that unlinked every note and linked the
  // listed ones again would have turned into 'N'.
  EXPECT_EQ(Filas(kNotas), (std::vector<std::vector<std::string>>{{"1", "73", "21", "S", "S", "N"},
                                                                   {"2", "NULL", "NULL", "N", "N", "N"}}));
}

TEST_F(FacturaPersistenciaTest, ALoadedInvoiceUpdatedKeepsItsAdvanceAndTerminal) {
  TFacturaSalidaAlmacen f;
  Rellenar(f, 30);
  f.Datos().IdTerminal = "TERM-7";
  ASSERT_EQ(f.Insertar(Sql()), 1);
  TFacturaSalidaAlmacen leida;
  leida.GetSerie().Datos().Serie = kSerie;
  leida.Datos().Numero = 30;
  // Nothing is changed between load and update, so a column the load fails to read would be
  // written back empty here.
  ASSERT_EQ(leida.Consultar(Query()), 1);
  ASSERT_EQ(leida.Modificar(Sql()), 1);
  EXPECT_EQ(Filas("SELECT ANTICIPOFAC, ID_TERMINAL FROM FACTURA WHERE SERIE_ = 73 AND FACTURA_ = 30")[0],
            (std::vector<std::string>{"3", "TERM-7"}));
}

TEST_F(FacturaPersistenciaTest, UpdatingAMissingInvoiceLinksNothing) {
  auto nota = NotaGuardada(1, false);
  TFacturaSalidaAlmacen f;
  ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
  Rellenar(f, 40);
  // The invoice was never inserted, so its row is not there: the result is 0 and the notes must
  // not be linked, or they would name an invoice that does not exist.
  EXPECT_EQ(f.Modificar(Sql()), 0);
  EXPECT_EQ(Filas(kNotas), (std::vector<std::vector<std::string>>{{"1", "NULL", "NULL", "N", "N", "N"}}));
  EXPECT_TRUE(Filas("SELECT * FROM FACTURA WHERE SERIE_ = 73").empty());
}

TEST_F(FacturaPersistenciaTest, DeleteRefusesCollectedOrRemittedInstalmentsChangingNothing) {
  struct TCaso {
    const char* nombre;
    const char *cobrado, *remesado;
    int esperado;
  };
  // Either flag alone is enough to refuse the delete; an instalment with both at 'N' does not
  // stand in its way.
  for (const TCaso& c : std::vector<TCaso>{{"collected", "S", "N", 0},
                                           {"remitted, not collected", "N", "S", 0},
                                           {"neither", "N", "N", 1}}) {
    SCOPED_TRACE(c.nombre);
    Deshacer();
    auto nota = NotaGuardada(1, false);
    TFacturaSalidaAlmacen f;
    ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
    Rellenar(f, 50);
    ASSERT_EQ(f.Insertar(Sql()), 1);
    // An instalment is spread over two rows with one key: REMESADO is in the general one, COBRADO
    // in the one that names the invoice.
    Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, REMESADO) VALUES (9501, '" + std::string(c.remesado) + "')");
    Exec("INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, SERIE_, FACTURA_, COBRADO) VALUES (9501, 73, 50, '" +
         std::string(c.cobrado) + "')");
    // Raised by hand so that both outcomes can be told apart: a refusal leaves it set, a delete
    // clears it.
    f.SetModificado(true);
    const auto antes = Filas(kNotas);
    EXPECT_EQ(f.Eliminar(Sql()), c.esperado);
    const std::string factura = Filas("SELECT COUNT(*) FROM FACTURA WHERE SERIE_ = 73 AND FACTURA_ = 50")[0][0];
    // Read after the delete in both branches, which works because deleting the invoice does not
    // empty its list in memory.
    const TDatosSalidaAlmacen& copia = f.Albaranes().GetItem(0).Datos();
    if (c.esperado == 0) {
      EXPECT_EQ(factura, "1");
      EXPECT_EQ(Filas(kNotas), antes);
      EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = 9501")[0][0], "1");
      EXPECT_TRUE(f.GetModificado()) << "the flags stay";
      EXPECT_EQ(f.Albaranes().GetItem(0).GetFactura(), &f);
    } else {
      EXPECT_EQ(factura, "0");
      EXPECT_EQ(Filas(kNotas), (std::vector<std::vector<std::string>>{{"1", "NULL", "NULL", "N", "N", "N"}}))
          << "no note points at a deleted invoice";
      EXPECT_FALSE(f.GetModificado());
      // The copies in memory are unlinked along with the rows, 0 standing for no invoice.
      EXPECT_EQ(copia.NumeroFac, 0);
      EXPECT_EQ(copia.SerieFac, 0);
    }
  }
}

TEST_F(FacturaPersistenciaTest, ACorrectiveInvoiceDeletesItsNotes) {
  auto nota = NotaGuardada(1, false);
  // The corrected invoice needs a row of its own, since the corrective one refers to it by series
  // and number.
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (73, 59)");
  TFacturaSalidaAlmacen corregida;
  corregida.GetSerie().Datos().Serie = kSerie;
  corregida.Datos().Numero = 59;
  TFacturaSalidaRectificativa f;
  f.SetRectificada(&corregida);
  ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
  Rellenar(f, 60);
  ASSERT_EQ(f.Insertar(Sql()), 1);
  // An order that names the invoice is unlinked after the notes are gone.
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, COBRADO, FACTURADO, FINALIZADO, "
       "SERIEFAC_, NUMEROFAC_) VALUES (9, 73, 1, 900, 'N', 'S', 'S', 73, 60)");
  int filas = 0;
  // Records the statements run inside the call, so their form and their number can be checked as
  // well as the result.
  const TSentenciasVistas vistas = SentenciasDe([&] { filas = f.Eliminar(Sql()); });
  EXPECT_EQ(filas, 1);
  // The note of kind 10 is gone, unlike with an ordinary invoice, where it is kept and unlinked.
  // The order of kind 9 shares its series and number and survives with its link cleared, so the
  // delete must go by kind too.
  EXPECT_EQ(Filas("SELECT TIPO_, SERIEFAC_, NUMEROFAC_, FACTURADO, FINALIZADO FROM SALIDAALMACEN WHERE SERIE_ = 73"),
            (std::vector<std::vector<std::string>>{{"9", "NULL", "NULL", "N", "N"}}));
  EXPECT_EQ(Filas("SELECT FACTURA_ FROM FACTURA WHERE SERIE_ = 73"), (std::vector<std::vector<std::string>>{{"59"}}));
  // Table, columns set and columns of the condition; a statement is matched by these parts and not
  // by its exact text.
  const TPartesUpdate desvinculo{"SALIDAALMACEN", {"SERIEFAC_", "NUMEROFAC_", "FECHAFAC", "FACTURADO", "FINALIZADO"},
                                 {"NUMEROFAC_", "SERIEFAC_"}};
  EXPECT_EQ(std::count_if(vistas.textos.begin(), vistas.textos.end(),
                          [&](const std::string& t) { return PartesUpdate(t) == desvinculo; }),
            1)
      << testing::PrintToString(vistas);
  // The total for the whole delete: a query added to or removed from that path changes it, and
  // this number has to follow.
  EXPECT_EQ(vistas, 33u);
}

TEST_F(FacturaPersistenciaTest, LoadsExistenceAndTheNotesOfEachKind) {
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO) VALUES (73, 70, 'N')");
  // Two corrective invoices point at 70: the row comes twice.
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, SERIEFRA_RECTIFICADA_, NUMFRA_RECTIFICADA_) VALUES (73, 71, 73, 70)");
  Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, SERIEFRA_RECTIFICADA_, NUMFRA_RECTIFICADA_) VALUES (73, 72, 73, 70)");
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, SERIEFAC_, NUMEROFAC_, FACTURADO) "
       "VALUES (10, 73, 5, 73, 70, 'S')");
  Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, SERIEFAC_, NUMEROFAC_) VALUES (9, 73, 6, 73, 70)");
  // Fields of this side table, OP_CODIGO and SUBVEN_IMP, are read into the invoice by the same
  // load.
  Exec("INSERT INTO FACE_AMP_CABE_FAC (SERIE_, FACTURA_, OP_CODIGO, SUBVEN_IMP) VALUES (73, 70, 'OP1', 15)");

  TFacturaSalidaAlmacen f;
  f.GetSerie().Datos().Serie = kSerie;
  f.Datos().Numero = 70;
  EXPECT_TRUE(f.ExisteDocumento(Query()));
  // The result is the number of rows read and not a yes or no: the two corrective invoices double
  // the row of 70, so a caller testing for exactly 1 would miss it.
  EXPECT_EQ(f.Consultar(Query()), 2);
  // Corrected because others point at it, not corrective because its own two reference columns are
  // NULL; 71 below is the reverse.
  EXPECT_TRUE(f.Datos().FraRectificada);
  EXPECT_FALSE(f.Datos().FraRectificativa);
  EXPECT_EQ(f.Datos().OpCodigo, "OP1");
  EXPECT_EQ(f.Datos().SubvenImp, 15);
  ASSERT_EQ(f.Albaranes().GetCount(), 1) << "the kind-9 row is counted, not loaded";
  EXPECT_EQ(f.Albaranes().GetItem(0).Datos().Numero, 5);
  EXPECT_EQ(f.Albaranes().GetItem(0).GetFactura(), &f);
  // Called again by itself it also returns the rows seen, 2, although one note ends up in the
  // list.
  EXPECT_EQ(f.CargarAlbaranes(Query()), 2);

  TFacturaSalidaAlmacen rectificativa;
  rectificativa.GetSerie().Datos().Serie = kSerie;
  rectificativa.Datos().Numero = 71;
  EXPECT_EQ(rectificativa.Consultar(Query()), 1);
  EXPECT_TRUE(rectificativa.Datos().FraRectificativa);

  TFacturaSalidaAlmacen falta;
  falta.GetSerie().Datos().Serie = kSerie;
  falta.Datos().Numero = 99;
  EXPECT_FALSE(falta.ExisteDocumento(Query()));
  EXPECT_EQ(falta.Consultar(Query()), 0);
  EXPECT_EQ(falta.Albaranes().GetCount(), 0);
}

// A load that fails half-way (a row without the invoice's columns) raises and
// leaves an invoice that frees what it holds and loads again.
TEST_F(FacturaPersistenciaTest, ALoadThatFailsHalfWayRaisesAndLeavesASoundInvoice) {
  auto nota = NotaGuardada(1, true);
  TFacturaSalidaAlmacen f;
  ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
  Rellenar(f, 80);
  ASSERT_EQ(f.Insertar(Sql()), 1);
  // Gives the invoice an advance and an instalment of its own, so the failed load has something to
  // free or keep without losing track of it.
  f.AgregarAnticipo(std::make_unique<TVtoAnticipoCobro>());
  f.Vencimientos().Agregar(std::make_unique<TVencimientoCobro>());
  // The shared query is left open on a row with three columns, and reading the heading from it
  // fails at a column it lacks.
  Abrir("SELECT SERIE_, FACTURA_, FDIRECTA FROM FACTURA WHERE SERIE_ = 73 AND FACTURA_ = 80");
  EXPECT_THROW(f.LeerCabecera(Query()), EIBError);
  // The failed read leaves the query open, and the load below uses the same one.
  Query().Close();
  EXPECT_EQ(f.Consultar(Query()), 1);
  ASSERT_EQ(f.Albaranes().GetCount(), 1);
  EXPECT_NE(&f.Albaranes().GetItem(0), nota.get()) << "the list holds loaded notes, not the one passed in";
  // Reloading replaces the copies and does not touch the note passed in, which still points at the
  // invoice until the link is cleared.
  EXPECT_EQ(nota->GetFactura(), &f);
  nota->SetFactura(nullptr);
}

// A failure while the instalments are written (the customer's row held by another
// transaction) rolls the whole insert back: no invoice, its note not linked, no
// instalment, and the customer's balance as it was.
TEST_F(FacturaPersistenciaTest, AnInsertFailingAtItsInstalmentsLeavesNothingAfterTheRollback) {
  Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (978, 'Retenido', 10, 0, 10)");
  auto nota = NotaGuardada(31, false);
  // Committed so that a second connection can see the customer's row and lock it; work left
  // uncommitted here would be invisible to it.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  auto otraBase = db_->Connect();
  TIBTransaction otraTransaccion(otraBase.get());
  TIBSQL otraSql(otraBase.get(), &otraTransaccion);
  otraTransaccion.StartTransaction();
  // The update changes no value, but it holds the row until its transaction ends; closing the
  // statement does not release it.
  otraSql.SQL().SetText("UPDATE CLIENTE SET DEBE = DEBE WHERE CLIENTE_ = 978");
  otraSql.ExecQuery();
  otraSql.Close();

  TFacturaSalidaAlmacen f;
  ASSERT_EQ(f.AnadirAlbaran(nota.get(), Query()), 1);
  Rellenar(f, 31);
  // The note belongs to customer 900; the invoice is moved to 978 so that its instalment touches
  // the locked row.
  f.NumeroCliente() = 978;
  auto plazo = std::make_unique<TVencimientoCobro>();
  plazo->Datos().Fecha = 46030;
  plazo->Datos().Importe = 121;
  plazo->Datos().Numero = 1;
  plazo->Datos().Concepto = "Vto. 1";
  f.Vencimientos().Agregar(std::move(plazo));
  // The invoice and its link come before the instalments, so by the time this raises there is work
  // that must be undone.
  EXPECT_ANY_THROW(f.Insertar(Sql()));
  // This undoes the insert first; the other transaction then lets go of the customer, and a new
  // transaction reads what was really committed.
  db_->Transaction().Rollback();
  otraTransaccion.Rollback();
  db_->Transaction().StartTransaction();

  EXPECT_EQ(Filas("SELECT COUNT(*) FROM FACTURA WHERE SERIE_ = 73 AND FACTURA_ = 31")[0][0], "0");
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM SALIDAALMACEN WHERE SERIE_ = 73 AND NUMEROSALIDA_ = 31 "
                  "AND NUMEROFAC_ IS NULL AND FACTURADO = 'N'")[0][0],
            "1");
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM VENCIMIENTOCOBRO WHERE SERIE_ = 73 AND FACTURA_ = 31")[0][0], "0");
  EXPECT_EQ(Filas("SELECT DEBE, HABER, SALDO FROM CLIENTE WHERE CLIENTE_ = 978"),
            (std::vector<std::vector<std::string>>{{"10", "0", "10"}}));
  nota->SetFactura(nullptr);

  // The committed rows go.
  Exec("DELETE FROM SALIDAALMACEN WHERE SERIE_ = 73 AND NUMEROSALIDA_ = 31");
  Exec("DELETE FROM CLIENTE WHERE CLIENTE_ = 978");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

}  // namespace
