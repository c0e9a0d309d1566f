// The advances of the stock documents of both sides and their uses, on a company
// database: written, loaded, rewritten and deleted, as the ledger reads them, under
// failures and concurrent rewrites.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/core/bloqueo.h"
#include "business/ledger/anticipos.h"
#include "business/ledger/cartera.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "platform/db/ambito_punto_guardado.h"
#include "tests/business/documents/documentos_almacen_prueba.h"
#include "tests/business/ledger/cartera_filas.h"

namespace {

// What a side's tests need: its document kind and advance class, its tables and
// letters, its party.
struct TVenta {
  using TDoc = TSalidaPrueba;
  using TBase = TSalidaAlmacen;
  using TAnticipo = TVtoAnticipoCobro;
  // Written to REFERENCIASVTO.ES to tell the uses of one side from those of the other; the tests
  // also compare it with 'S' to choose between the SALIDAALMACEN and ENTRADAALMACEN header tables.
  static constexpr char kLetra = 'S';
  static constexpr char kVencimiento = 'A';
  // Goes into TIPO_ of the concepts and movements. It also decides the column of the amounts: with
  // 'C' the first movement of an advance is in DEBE and its settlements in HABER, with 'P' the
  // other way round.
  static constexpr char kMovimiento = 'C';
  static constexpr char kPartida = 'H';
  static constexpr const char* kVinculo = "VTOANTICOBRO";
  static constexpr const char* kNumero = "NUMEROSALIDA_";
  static constexpr const char* kColumnaTercero = "CLIENTE_";
  static constexpr const char* kTercero = "9001";
  static void Tercero(TDoc& d) { d.NumeroCliente() = 9001; }
};

// Must declare the same member names as TVenta, because the typed fixture and tests reach them
// through the type parameter. The values differ in kind as well: the supplier's key is text, the
// customer's a number.
struct TCompra {
  using TDoc = TEntradaPrueba;
  using TBase = TEntradaAlmacen;
  using TAnticipo = TVtoAnticipoPago;
  static constexpr char kLetra = 'E';
  static constexpr char kVencimiento = 'B';
  static constexpr char kMovimiento = 'P';
  static constexpr char kPartida = 'D';
  static constexpr const char* kVinculo = "VTOANTIPAGO";
  static constexpr const char* kNumero = "NUMEROENTRADA_";
  static constexpr const char* kColumnaTercero = "PROVEEDOR_";
  // Pasted into the SQL as it stands, so the quotes that a text key needs are part of the value;
  // the customer's 9001 goes without them.
  static constexpr const char* kTercero = "'P901'";
  static void Tercero(TDoc& d) { d.GetProveedor().Datos().Proveedor = "P901"; }
};

// Turns a letter into a std::string so that + joins text. Adding a bare char to a string literal
// would move the pointer instead.
std::string L(char c) { return std::string(1, c); }

// Fixture shared by both sides: S supplies the tables, letters and party, and the rows, series 2
// and advance keys are the same for each. Since the base class depends on the template parameter,
// the tests must reach inherited members through `this->`.
template <class S>
class AnticiposAlmacenTest : public TCarteraTest {
 protected:
  using TDoc = typename S::TDoc;
  using TAnticipo = typename S::TAnticipo;

  // Order 9/2/31 holds advance 4001 of 300 with two settlements (concepts 5 and 6,
  // sellers V2 and V3); delivery note 10/2/32 holds advance 4002 of 50. Advance
  // 4001 is used for 40 on the note and for 60 on invoice 77.
  void SetUp() override {
    TCarteraTest::SetUp();
    Terceros();
    // The settlement concepts differ in their CONTRAPARTIDA, '57000000' followed by the concept
    // number, so 570000005 in a stored movement shows that concept 5 was applied.
    for (int c : {5, 6})
      Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) VALUES (" +
           std::to_string(c) + ", '" + L(S::kMovimiento) + "', 'Cobro " + std::to_string(c) + "', '" +
           L(S::kPartida) + "', '57000000" + std::to_string(c) + "')");
    // Advance 4001 ends with three movements, the charge and two settlements, and 4002 with two.
    // The counts expected by the tests rest on these numbers.
    Guardado(4001, 300, 9, 31, {{2, 5, "V2"}, {3, 6, "V3"}});
    Guardado(4002, 50, 10, 32, {{2, 5, "V2"}});
    // Both uses come out of the order's advance: one is recorded on the delivery note, with no
    // invoice, and the other on invoice 77, with document number 0.
    Uso(4001, 10, 32, 0, 40);
    Uso(4001, 11, 0, 77, 60);
    Cabecera(9, 31);
    Cabecera(10, 32);
  }

  // The header row of a document (the payables ledger lists advances of stored
  // documents only).
  static void Cabecera(int tipo, int numero) {
    // The header carries only the key and a date, in the fixed series 2 that Documento also uses;
    // a document number must therefore be free within its type.
    Exec(std::string("INSERT INTO ") + (S::kLetra == 'S' ? "SALIDAALMACEN" : "ENTRADAALMACEN") + " (TIPO_, SERIE_, " +
         S::kNumero + ", FECHA) VALUES (" + std::to_string(tipo) + ", 2, " + std::to_string(numero) + ", '2026-03-01')");
  }

  // A settlement's movement number starts at 2 here, since Guardado gives number 1 to the charge.
  struct TLiquidacion {
    int numero, concepto;
    const char* vendedor;
  };
  // Writes an advance straight into the tables, without the classes under test. The VENCIMIENTO
  // row names seller V1 while the settlements name others, so a load that took the seller from the
  // wrong row would be noticed.
  static void Guardado(int vto, double importe, int tipo, int numero, const std::vector<TLiquidacion>& liquidaciones) {
    Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, TIPOPAGO, VENDEDOR_, REFERENCIA) "
         "VALUES (" + std::to_string(vto) + ", '" + L(S::kVencimiento) + "', '2026-03-01', 'Anticipo " +
         std::to_string(vto) + "', " + N(importe) + ", 'CH', 'V1', 'Ref " + std::to_string(vto) + "')");
    Exec(std::string("INSERT INTO ") + S::kVinculo + " (VENCIMIENTO_, " + S::kColumnaTercero + ", SERIE_, " +
         S::kNumero + ", TIPO_, NUMERO) VALUES (" + std::to_string(vto) + ", " + S::kTercero + ", 2, " +
         std::to_string(numero) + ", " + std::to_string(tipo) + ", 1)");
    // On the sales side, advance 4001 gives movement 1 with DEBE 300 and movements 2 and 3 with
    // HABER 300 each. Every settlement carries the full amount, not a share of it; on the purchase
    // side the columns swap.
    const bool cliente = S::kMovimiento == 'C';
    Movimiento(vto, 1, S::kMovimiento, cliente ? importe : 0, cliente ? 0 : importe, "A");
    for (const TLiquidacion& l : liquidaciones) {
      Movimiento(vto, l.numero, S::kMovimiento, cliente ? 0 : importe, cliente ? importe : 0, "A", 0, l.concepto);
      // The seller is set by a separate update, found by advance and movement number, because the
      // insert above is given none.
      Exec("UPDATE MOVIMIENTOCARTERA SET VENDEDOR_='" + std::string(l.vendedor) + "' WHERE VENCIMIENTO_=" +
           std::to_string(vto) + " AND NUMERO=" + std::to_string(l.numero));
    }
  }
  // The origin is fixed as order 9/2/31, so this fits only uses of advance 4001. An invoice of 0
  // is stored as NULL, whereas a document number of 0 stays 0.
  static void Uso(int vto, int tipoRef, int numDocRef, int facturaRef, double importe) {
    Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
         "FACTURA_REF, IMPORTE_REF, ES) VALUES (" + std::to_string(vto) + ", 2, 31, 9, " + std::to_string(tipoRef) +
         ", 2, " + std::to_string(numDocRef) + ", " + (facturaRef > 0 ? std::to_string(facturaRef) : "NULL") + ", " +
         N(importe) + ", '" + L(S::kLetra) + "')");
  }

  // Builds a document with just its key and party, and neither reads nor writes the database. A
  // test must call CargarAnticipos to see what is stored under that key.
  static std::unique_ptr<TDoc> Documento(int tipo, int numero) {
    auto d = std::make_unique<TDoc>(tipo);
    d->GetSerie().Datos().Serie = 2;
    d->Datos().Numero = numero;
    S::Tercero(*d);
    return d;
  }
  // Leaves the advance's key unset; the tests read it from Datos().Vencimiento once the document
  // has been saved. The default concept 5 is one that SetUp stores for this side.
  static std::unique_ptr<TAnticipo> Nuevo(double importe, int concepto = 5) {
    auto a = std::make_unique<TAnticipo>();
    a->Datos().Fecha = EncodeDate(2026, 3, 10);
    a->Datos().Importe = importe;
    a->Datos().TipoPago = "EF";
    a->Datos().Vendedor = "V1";
    a->SetConcepto(concepto);
    return a;
  }

  // The first column of the first row of `select` ("NULL" for NULL).
  static std::string Valor(const std::string& select) { return Filas(select).front().front(); }

  // Everything stored of the advances and uses of this side.
  static TFilas Todo() {
    // The snapshot is filtered by this side's letters and every query is ordered, so two calls can
    // be compared row by row with EXPECT_EQ.
    TFilas filas = Filas("SELECT VENCIMIENTO_, CONCEPTO, IMPORTE, REFERENCIA FROM VENCIMIENTO WHERE TIPO='" +
                         L(S::kVencimiento) + "' ORDER BY 1");
    for (const std::string& select :
         {"SELECT VENCIMIENTO_, NUMERO, CONCEPTO_, DEBE, HABER, USADO, VENDEDOR_ FROM MOVIMIENTOCARTERA WHERE TIPO_='" +
              L(S::kMovimiento) + "' ORDER BY 1, 2",
          std::string("SELECT VENCIMIENTO_, TIPO_, SERIE_, ") + S::kNumero + " FROM " + S::kVinculo + " ORDER BY 1",
          "SELECT VENCIMIENTO_, TIPODOC_, NUMERODOC_, TIPO_REF, NUMDOC_REF, FACTURA_REF, IMPORTE_REF FROM "
          "REFERENCIASVTO WHERE ES='" + L(S::kLetra) + "' ORDER BY 1, 4, 5, 6"}) {
      TFilas mas = Filas(select);
      // A marker row separates the tables, so that a row missing from one cannot be made up for by
      // a similar row in the next.
      filas.push_back({"--"});
      filas.insert(filas.end(), mas.begin(), mas.end());
    }
    return filas;
  }
};

using Lados = ::testing::Types<TVenta, TCompra>;
// Each TYPED_TEST below is instantiated twice, once with TVenta and once with TCompra as
// TypeParam.
TYPED_TEST_SUITE(AnticiposAlmacenTest, Lados);

TYPED_TEST(AnticiposAlmacenTest, LoadingAnOrderAndANoteGivesEachAdvanceOnceAndTheUsesThatConcernIt) {
  auto pedido = this->Documento(9, 31);
  // The result counts advances and uses together: 1 + 2 here, and 1 + 1 for the delivery note
  // further down.
  EXPECT_EQ(pedido->CargarAnticipos(this->Query()), 3);
  ASSERT_EQ(pedido->Anticipos().GetCount(), 1) << "two settlements, one advance";
  const auto& a = pedido->Anticipos().GetItem(0);
  EXPECT_EQ(a.Datos().Vencimiento, 4001);
  EXPECT_EQ(a.Datos().Importe, 300);
  EXPECT_EQ(a.GetConcepto(), 5) << "the first settlement's concept";
  EXPECT_EQ(a.Datos().Vendedor, "V2") << "the first settlement's seller";
  EXPECT_EQ(a.Datos().Referencia, "Ref 4001");
  EXPECT_EQ(a.Movimientos().GetCount(), 3);
  // The advance points back to the very document that loaded it and does not own it. The cast
  // brings both pointers to the same base type for the comparison.
  EXPECT_EQ(static_cast<const TDocumento*>(a.GetDocumento()), pedido.get());
  EXPECT_FALSE(a.GetDocumentoPropio());
  // An order's uses: those of its own advance.
  ASSERT_EQ(pedido->ReferenciasVto().GetCount(), 2);
  // Unlike an advance, a use owns its document object, which holds the key of the order the
  // advance came from and not that of the document the use is recorded on.
  for (int i = 0; i < 2; ++i) {
    const auto& uso = pedido->ReferenciasVto().GetItem(i);
    SCOPED_TRACE(i);
    EXPECT_EQ(uso.Datos().Vencimiento, 4001);
    EXPECT_TRUE(uso.GetDocumentoPropio());
    ASSERT_NE(uso.GetDocumento(), nullptr);
    EXPECT_EQ(uso.GetDocumento()->Datos().Tipo, 9);
    EXPECT_EQ(uso.GetDocumento()->GetSerie().Datos().Serie, 2);
    EXPECT_EQ(uso.GetDocumento()->Datos().Numero, 31);
    EXPECT_EQ(uso.Movimientos().GetCount(), 3);
  }
  // The uses are turned into text and sorted, so the test does not depend on the order in which
  // they are loaded. The NULL invoice of the first one reads back as 0, giving "10/32/0 40".
  std::vector<std::string> usos;
  for (const auto& uso : pedido->ReferenciasVto()) {
    const TReferenciaAnticipo& r = uso->GetReferencia();
    usos.push_back(std::to_string(r.TipoRef) + "/" + std::to_string(r.NumDocRef) + "/" + std::to_string(r.FacturaRef) +
                   " " + std::to_string(static_cast<int>(r.ImporteRef)));
  }
  std::sort(usos.begin(), usos.end());
  EXPECT_EQ(usos, (std::vector<std::string>{"10/32/0 40", "11/0/77 60"}));

  // A delivery note's uses: those recorded on it.
  auto albaran = this->Documento(10, 32);
  // The note loads its own advance 4002 plus the use of 40 drawn from the order's advance. The
  // order's 4001 is not among its advances, and the use still names document 31 as its origin.
  EXPECT_EQ(albaran->CargarAnticipos(this->Query()), 2);
  ASSERT_EQ(albaran->Anticipos().GetCount(), 1);
  EXPECT_EQ(albaran->Anticipos().GetItem(0).Datos().Vencimiento, 4002);
  ASSERT_EQ(albaran->ReferenciasVto().GetCount(), 1);
  EXPECT_EQ(albaran->ReferenciasVto().GetItem(0).GetReferencia().ImporteRef, 40);
  EXPECT_EQ(albaran->ReferenciasVto().GetItem(0).GetDocumento()->Datos().Numero, 31);

  // A second load replaces both lists.
  EXPECT_EQ(albaran->CargarAnticipos(this->Query()), 2);
  EXPECT_EQ(albaran->Anticipos().GetCount(), 1);
  EXPECT_EQ(albaran->ReferenciasVto().GetCount(), 1);
  // Each clearing call returns how many elements it removed; getting 1 and 1 confirms that the
  // second load did not add to the first.
  EXPECT_EQ(albaran->LimpiarReferenciasVto(), 1);
  EXPECT_EQ(albaran->LimpiarAnticipos(), 1);
}

// Rewritten after a load, an advance keeps its key, its uses and one settlement,
// whose USADO is what invoices used of it.
TYPED_TEST(AnticiposAlmacenTest, ARewriteKeepsEachAdvanceOnceUnderItsKey) {
  // The rewrite depends on the load: the list in memory carries key 4001 across the delete, and
  // the save stores the advance again under it.
  auto pedido = this->Documento(9, 31);
  pedido->CargarAnticipos(this->Query());
  pedido->EliminarAnticipos(this->Sql());
  EXPECT_EQ(pedido->GuardarAnticipos(this->Sql()), 1);
  const std::string vto = " FROM VENCIMIENTO WHERE VENCIMIENTO_=4001";
  EXPECT_EQ(this->Valor("SELECT CONCEPTO" + vto), "Anticipo Pedido 0002/0000031");
  const bool cliente = TypeParam::kMovimiento == 'C';
  // Three stored movements become two, because the loaded advance keeps one concept and one
  // seller, those of the first settlement, and the save writes a single settlement from them.
  EXPECT_EQ(this->Filas("SELECT NUMERO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=4001 ORDER BY NUMERO"),
            (TFilas{{"1"}, {"2"}}));
  // USADO is 60 and not 100: the use on invoice 77 counts, the 40 recorded on the delivery note
  // does not. The casts to integer keep the compared text free of decimals.
  EXPECT_EQ(this->Filas("SELECT CONCEPTO_, CONCEPTO, CAST(DEBE AS INTEGER), CAST(HABER AS INTEGER), "
                        "CAST(USADO AS INTEGER), VENDEDOR_, CONTRAPARTIDA FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=4001 "
                        "AND NUMERO=2"),
            (TFilas{{"5", "Anticipo Pedido 0002/0000031", cliente ? "0" : "300", cliente ? "300" : "0", "60", "V2",
                     "570000005"}}));
  // Deleting an order's advances without saving them again leaves no uses of 4001, so this count
  // shows that the save leaves both in place.
  EXPECT_EQ(this->Valor(std::string("SELECT COUNT(*) FROM REFERENCIASVTO WHERE VENCIMIENTO_=4001")), "2");

  auto leido = this->Documento(9, 31);
  EXPECT_EQ(leido->CargarAnticipos(this->Query()), 3);
  ASSERT_EQ(leido->Anticipos().GetCount(), 1);
  EXPECT_EQ(leido->Anticipos().GetItem(0).Datos().Vencimiento, 4001);
  EXPECT_EQ(this->Valor(std::string("SELECT COUNT(*) FROM ") + TypeParam::kVinculo + " WHERE " + TypeParam::kNumero +
                        "=31"),
            "1");
}

TYPED_TEST(AnticiposAlmacenTest, NewAdvancesNameTheirDocumentAndTheLedgerReadsThem) {
  struct TCaso {
    int tipo, numero;
    const char* concepto;
  };
  // Headers are needed for the ledger part at the end; types 9, 10 and 8 match the three cases
  // below.
  for (int n : {41, 42, 43})
    this->Cabecera(n == 41 ? 9 : n == 42 ? 10 : 8, n);
  // The document type chooses the wording of the concept: type 9 gives "Pedido", 10 gives
  // "Albarán" and 8 no word at all. The series is padded to four digits and the number to seven.
  for (const TCaso& c : {TCaso{9, 41, "Anticipo Pedido 0002/0000041"}, TCaso{10, 42, "Anticipo Albarán 0002/0000042"},
                         TCaso{8, 43, "Anticipo 0002/0000043"}}) {
    SCOPED_TRACE(c.concepto);
    auto d = this->Documento(c.tipo, c.numero);
    d->Anticipos().Agregar(this->Nuevo(25));
    // One that names a document not yet numbered.
    auto sinNumero = this->Nuevo(5);
    // This other document has a key without a number. The save is expected to point the advance at
    // `d` instead, which the loop below checks for both advances, in memory and in the link table.
    TDocumentoClave<typename TypeParam::TBase> otro;
    sinNumero->SetDocumento(&otro);
    d->Anticipos().Agregar(std::move(sinNumero));
    EXPECT_EQ(d->GuardarAnticipos(this->Sql()), 2);
    for (const auto& a : d->Anticipos()) {
      EXPECT_EQ(static_cast<const TDocumento*>(a->GetDocumento()), d.get());
      EXPECT_EQ(this->Filas("SELECT V.CONCEPTO, C.TIPO_, C." + std::string(TypeParam::kNumero) + " FROM VENCIMIENTO V JOIN " +
                            TypeParam::kVinculo + " C ON C.VENCIMIENTO_=V.VENCIMIENTO_ WHERE V.VENCIMIENTO_=" +
                            std::to_string(a->Datos().Vencimiento)),
                (TFilas{{c.concepto, std::to_string(c.tipo), std::to_string(c.numero)}}));
      EXPECT_EQ(this->Valor("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=" +
                            std::to_string(a->Datos().Vencimiento)),
                "2");
    }
  }
  // The party's ledger lists the receipts written here as it lists its own.
  std::vector<std::string> filas;
  // The two parties are different types with different keys, so the branch is chosen at compile
  // time. Both build the same text, movement number and document number, with 0 when the advance
  // has no document.
  if constexpr (TypeParam::kMovimiento == 'C') {
    TCliente cliente;
    cliente.Datos().Cliente = 9001;
    cliente.GetCartera().CargarMovimientosAnticipos(this->Query(), false);
    for (int i = 0; i < cliente.GetCartera().GetCount(); ++i) {
      const TMovimientoCartera& m = cliente.GetCartera().GetMovimiento(i);
      const auto& a = static_cast<const TVtoAnticipoCobro&>(*m.GetVencimiento());
      filas.push_back(std::to_string(m.Datos().Numero) + " " + std::to_string(a.GetDocumento() ? a.GetDocumento()->Datos().Numero : 0));
    }
  } else {
    TProveedor proveedor;
    proveedor.Datos().Proveedor = "P901";
    proveedor.GetCartera().CargarMovimientosAnticipos(this->Query(), false);
    for (int i = 0; i < proveedor.GetCartera().GetCount(); ++i) {
      const TMovimientoCartera& m = proveedor.GetCartera().GetMovimiento(i);
      const auto& a = static_cast<const TVtoAnticipoPago&>(*m.GetVencimiento());
      filas.push_back(std::to_string(m.Datos().Numero) + " " + std::to_string(a.GetDocumento() ? a.GetDocumento()->Datos().Numero : 0));
    }
  }
  // Sorting makes the comparison independent of the ledger's order. The charge, movement 1, does
  // not appear: advance 4001 shows as "2 31" and "3 31", and the two advances of type 8 as "2 0"
  // although their header is stored.
  std::sort(filas.begin(), filas.end());
  // The fixture's three settlements (two of 4001, one of 4002) and the six new receipts.
  // A quote's advance names no document the ledger knows.
  EXPECT_EQ(filas, (std::vector<std::string>{"2 0", "2 0", "2 31", "2 32", "2 41", "2 41", "2 42", "2 42", "3 31"}));
}

TYPED_TEST(AnticiposAlmacenTest, UsesWithoutAmountAreSkippedAndInvoiceZeroIsNull) {
  auto d = this->Documento(10, 50);
  struct TCaso {
    int numDocRef, facturaRef;
    double importe;
  };
  // In turn: a document with an amount, the same document with none, an invoice alone, and an
  // amount with neither document nor invoice.
  for (const TCaso& c : {TCaso{7, 0, 12.5}, TCaso{7, 0, 0}, TCaso{0, 88, 3}, TCaso{0, 0, 4}}) {
    auto uso = this->Nuevo(0);
    uso->Datos().Vencimiento = 4002;
    uso->SetTipoRef(10);
    uso->SetSerieRef(2);
    uso->SetNumDocRef(c.numDocRef);
    uso->SetFacturaRef(c.facturaRef);
    uso->SetImporteRef(c.importe);
    // The use's own document supplies NUMERODOC_, 32, while `d` is number 50. The final query
    // filters by 32, which leaves out the fixture's uses, whose origin is 31.
    uso->NuevoDocumentoPropio().Datos().Numero = 32;
    d->ReferenciasVto().Agregar(std::move(uso));
  }
  // A sales use names a document or an invoice; the purchase side writes any with
  // an amount.
  const bool venta = TypeParam::kLetra == 'S';
  // Sales stores the uses of 12.5 and 3; purchases stores the one of 4 as well. The use with
  // amount 0 is dropped on both sides.
  EXPECT_EQ(d->GuardarReferenciasVto(this->Sql()), venta ? 2 : 3);
  // The rows follow the query's order, with the NULL invoice ahead of 88 under document 0. The
  // first is the use without document or invoice, so it is the one removed for sales.
  TFilas esperadas = {{"0", "NULL", "4"}, {"0", "88", "3"}, {"7", "NULL", "12.5"}};
  if (venta) esperadas.erase(esperadas.begin());
  EXPECT_EQ(this->Filas("SELECT NUMDOC_REF, FACTURA_REF, IMPORTE_REF FROM REFERENCIASVTO WHERE NUMERODOC_=32 AND ES='" +
                        L(TypeParam::kLetra) + "' ORDER BY NUMDOC_REF, FACTURA_REF"),
            esperadas);
}

TYPED_TEST(AnticiposAlmacenTest, DeletingTheAdvancesLeavesNoOrphanRow) {
  auto pedido = this->Documento(9, 31);
  // The order is not loaded first: the delete finds the advance through the document's key alone.
  // It also takes the uses of 4001 recorded on the note and on invoice 77.
  pedido->EliminarAnticipos(this->Sql());
  for (const std::string& tabla : {std::string("VENCIMIENTO"), std::string("MOVIMIENTOCARTERA"), std::string(TypeParam::kVinculo),
                                   std::string("REFERENCIASVTO")})
    EXPECT_EQ(this->Valor("SELECT COUNT(*) FROM " + tabla + " WHERE VENCIMIENTO_=4001"), "0") << tabla;
  // The note's advance stays, and so does nothing of the order's.
  EXPECT_EQ(this->Valor("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=4002"), "2");
}

// The save sequence of a declared kind writes, rewrites and deletes the advances of
// a delivery note.
TYPED_TEST(AnticiposAlmacenTest, TheSaveSequenceRewritesTheAdvancesOfANote) {
  auto d = this->Documento(10, 60);
  d->Anticipos().Agregar(this->Nuevo(30));
  EXPECT_EQ(d->Insertar(this->Sql()), 1);
  // The insert writes the generated key back into the advance in memory. Keeping it lets the test
  // prove that the rewrite reuses the key, and still find the movements after the link row is
  // gone.
  const std::int32_t clave = d->Anticipos().GetItem(0).Datos().Vencimiento;
  const std::string del = std::string(" FROM ") + TypeParam::kVinculo + " WHERE TIPO_=10 AND SERIE_=2 AND " +
                          TypeParam::kNumero + "=60";
  EXPECT_EQ(this->Valor("SELECT VENCIMIENTO_" + del), std::to_string(clave));
  d->Anticipos().GetItem(0).Datos().Importe = 35;
  EXPECT_EQ(d->Modificar(this->Sql()), 1);
  EXPECT_EQ(this->Filas("SELECT V.VENCIMIENTO_, V.IMPORTE FROM VENCIMIENTO V WHERE V.VENCIMIENTO_ IN (SELECT VENCIMIENTO_" +
                        del + ")"),
            (TFilas{{std::to_string(clave), "35"}}));
  EXPECT_EQ(d->Eliminar(this->Sql()), 1);
  EXPECT_EQ(this->Valor("SELECT COUNT(*)" + del), "0");
  EXPECT_EQ(this->Valor("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=" + std::to_string(clave)), "0");
}

// An insert deletes what is stored under its key only when something is: a clean
// key keeps every other document's advances and uses; a key whose note was
// deleted without its advances loses them and the uses recorded on it.
TYPED_TEST(AnticiposAlmacenTest, AnInsertClearsOnlyWhatIsStoredUnderItsKey) {
  // The new note 60 has no advances and nothing stored under its key, so the insert must leave the
  // whole snapshot unchanged, uses of other documents included.
  const TFilas antes = this->Todo();
  EXPECT_EQ(this->Documento(10, 60)->Insertar(this->Sql()), 1);
  EXPECT_EQ(this->Todo(), antes);

  // Removing only the header leaves advance 4002 and the use of 40 stored under the key of note
  // 32, which the next insert has to clear.
  this->Exec(std::string("DELETE FROM ") + (TypeParam::kLetra == 'S' ? "SALIDAALMACEN" : "ENTRADAALMACEN") +
             " WHERE TIPO_=10 AND SERIE_=2 AND " + TypeParam::kNumero + "=32");
  EXPECT_EQ(this->Documento(10, 32)->Insertar(this->Sql()), 1);
  EXPECT_EQ(this->Valor(std::string("SELECT COUNT(*) FROM ") + TypeParam::kVinculo + " WHERE " + TypeParam::kNumero +
                        "=32"),
            "0");
  // Only the use on invoice 77 remains. The one recorded on note 32 went with the note's key even
  // though its advance belongs to the order, and that advance itself stays.
  EXPECT_EQ(this->Filas("SELECT TIPO_REF, NUMDOC_REF, FACTURA_REF FROM REFERENCIASVTO WHERE ES='" +
                        L(TypeParam::kLetra) + "' ORDER BY 1"),
            (TFilas{{"11", "0", "77"}}));
  EXPECT_EQ(this->Valor(std::string("SELECT VENCIMIENTO_ FROM ") + TypeParam::kVinculo + " WHERE " +
                        TypeParam::kNumero + "=31"),
            "4001");
}

// A rewrite whose advance the database refuses reaches the caller; after the
// caller's rollback everything is as it was.
TYPED_TEST(AnticiposAlmacenTest, ARefusedAdvanceLeavesEverythingAsItWasOnceRolledBack) {
  // The snapshot is taken before the load and compared after the rollback, so it covers the
  // original three movements of 4001 and not the two a successful rewrite would leave.
  const TFilas antes = this->Todo();
  auto pedido = this->Documento(9, 31);
  pedido->CargarAnticipos(this->Query());
  auto malo = this->Nuevo(10);
  // The 80-character reference is what makes this advance fail; it joins the valid 4001, so the
  // save has both a good and a bad advance to deal with.
  malo->Datos().Referencia = std::string(80, 'x');
  pedido->Anticipos().Agregar(std::move(malo));
  {
    // The savepoint is opened before the delete, so leaving the block undoes the delete and
    // whatever the save wrote before throwing, while the fixture's rows from the same transaction
    // survive.
    TAmbitoPuntoGuardado punto(this->db_->Transaction());
    pedido->EliminarAnticipos(this->Sql());
    EXPECT_ANY_THROW(pedido->GuardarAnticipos(this->Sql()));
  }
  EXPECT_EQ(this->Todo(), antes);
}

TYPED_TEST(AnticiposAlmacenTest, AHostileReferenceIsStoredAndReadBackVerbatim) {
  // The quotes, the comment marker and the line break would each change a statement if the text
  // were pasted into it, so equality after the load shows that the value travels whole.
  const std::string referencia = "O'Brien \"x') OR 1=1 --\nsegunda";
  auto d = this->Documento(9, 70);
  auto a = this->Nuevo(10);
  a->Datos().Referencia = referencia;
  d->Anticipos().Agregar(std::move(a));
  d->GuardarAnticipos(this->Sql());
  auto leido = this->Documento(9, 70);
  // One advance and no uses. No header row was stored for document 70, so the load does not need
  // one.
  EXPECT_EQ(leido->CargarAnticipos(this->Query()), 1);
  ASSERT_EQ(leido->Anticipos().GetCount(), 1);
  EXPECT_EQ(leido->Anticipos().GetItem(0).Datos().Referencia, referencia);
  EXPECT_EQ(this->Valor("SELECT COUNT(*) FROM VENCIMIENTO WHERE VENCIMIENTO_=4001"), "1");
}

// Two transactions rewrite the advances of one order at once: the second fails at
// once with the lock-conflict text and what is stored is wholly the first's.
TYPED_TEST(AnticiposAlmacenTest, OfTwoRewritesOfOnesAdvancesOneWinsWhole) {
  // The fixture's rows must be committed before the second connection can see them. From here on
  // they outlast a rollback, which is why the test deletes them itself at the end.
  this->db_->Transaction().Commit();
  this->db_->Transaction().StartTransaction();
  auto otra = this->db_->Connect();
  TIBTransaction t2(otra.get());
  t2.StartTransaction();
  TIBSQL sql2(otra.get(), &t2);
  TIBQuery query2(otra.get(), &t2);

  // Both documents are loaded before either writes, so each starts from the same stored state. The
  // amounts 310 and 320 and the second document's extra advance make a mixture of the two rewrites
  // visible.
  auto primero = this->Documento(9, 31);
  primero->CargarAnticipos(this->Query());
  primero->Anticipos().GetItem(0).Datos().Importe = 310;
  auto segundo = this->Documento(9, 31);
  segundo->CargarAnticipos(query2);
  segundo->Anticipos().GetItem(0).Datos().Importe = 320;
  segundo->Anticipos().Agregar(this->Nuevo(1));

  primero->EliminarAnticipos(this->Sql());
  primero->GuardarAnticipos(this->Sql());
  // The first rewrite is still uncommitted here. Both transactions run on one thread, so the
  // second has to fail without waiting: a wait for the first to finish would never end.
  try {
    segundo->EliminarAnticipos(sql2);
    segundo->GuardarAnticipos(sql2);
    ADD_FAILURE() << "the second rewrite went through";
  } catch (const ERegistroOcupado& e) {
    EXPECT_STREQ(e.what(), kTextoConflictoDeBloqueo);
  }
  // The second transaction is undone before the first commits, so the checks below read only what
  // the first one wrote.
  t2.Rollback();
  this->db_->Transaction().Commit();
  this->db_->Transaction().StartTransaction();
  // Filtering by type 9 takes in every advance of an order, so the second document's extra advance
  // of 1 would appear as another row.
  EXPECT_EQ(this->Filas(std::string("SELECT V.VENCIMIENTO_, V.IMPORTE FROM VENCIMIENTO V JOIN ") + TypeParam::kVinculo +
                        " C ON C.VENCIMIENTO_=V.VENCIMIENTO_ WHERE C.TIPO_=9 ORDER BY 1"),
            (TFilas{{"4001", "310"}}));
  // The charge and one settlement, as after any rewrite of 4001; the fixture had stored three
  // movements.
  EXPECT_EQ(this->Valor("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=4001"), "2");
  // What this test committed goes, so the suite's next test starts clean.
  for (const std::string& borrar :
       {std::string("DELETE FROM REFERENCIASVTO WHERE VENCIMIENTO_ IN (4001, 4002)"),
        std::string("DELETE FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ IN (4001, 4002)"),
        std::string("DELETE FROM ") + TypeParam::kVinculo + " WHERE VENCIMIENTO_ IN (4001, 4002)",
        std::string("DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_ IN (4001, 4002)"),
        std::string("DELETE FROM ") + (TypeParam::kLetra == 'S' ? "SALIDAALMACEN" : "ENTRADAALMACEN") + " WHERE SERIE_=2",
        std::string("DELETE FROM CONCEPTOCARTERA WHERE CONCEPTO_ IN (5, 6)"),
        std::string("DELETE FROM CLIENTE WHERE CLIENTE_=9001"), std::string("DELETE FROM PROVEEDOR WHERE PROVEEDOR_='P901'")})
    this->Exec(borrar);
  // The deletes above count only once committed. A new transaction is then started, as after the
  // earlier commits, so the connection is not left without one.
  this->db_->Transaction().Commit();
  this->db_->Transaction().StartTransaction();
}

}  // namespace
