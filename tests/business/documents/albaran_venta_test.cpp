// The sales delivery note on a company database: its insert statement and
// refusals, numbering, advances, NULL rules, the header and line loads with their
// mended cases, hostile texts and what a rollback leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "business/catalogue/conjunto_desgloses.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/kit.h"
#include "business/catalogue/tipo_venta.h"
#include "business/core/ficheros.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/ledger/anticipos.h"
#include "business/lines/oferta_linea.h"
#include "business/parties/contacto.h"
#include "business/parties/direccion_envio.h"
#include "business/parties/forma_envio.h"
#include "business/parties/subcuenta.h"
#include "tests/business/documents/albaran_venta_prueba.h"

using namespace albaran_venta_test;

namespace {

using AlbaranVentaTest = TAlbaranVentaBD;

// Reads the column list of an INSERT: the text between the first '(' and the first ')', split at
// commas, stripped of blanks and put in upper case. "INSERT INTO T (a, b) VALUES (:a, :b)" gives A
// and B. Both parentheses must be present. Being a set, the result ignores order and would hide a
// column named twice.
std::set<std::string> ColumnasInsert(const std::string& sql) {
  const auto a = sql.find('('), b = sql.find(')');
  std::set<std::string> columnas;
  std::stringstream s(sql.substr(a + 1, b - a - 1));
  for (std::string c; std::getline(s, c, ',');) {
    // The character is taken as unsigned because isspace and toupper are undefined for negative
    // values, which a signed char can hold.
    c.erase(std::remove_if(c.begin(), c.end(), [](unsigned char x) { return std::isspace(x); }), c.end());
    std::transform(c.begin(), c.end(), c.begin(), [](unsigned char x) { return std::toupper(x); });
    columnas.insert(c);
  }
  return columnas;
}

}  // namespace

TEST(AlbaranVentaDeclaracion, TheInsertCarriesExactlyTheHeaderColumnsOfTheNote) {
  // Sets are compared, so both an absent and an extra column fail. A change to the header's insert
  // statement has to be matched in this list.
  const std::set<std::string> esperadas = {
      "NUMEROSALIDA_", "SERIE_", "TIPO_", "CLIENTE_", "ALMACEN_", "VENDEDOR_", "NOMVENDEDOR", "FECHA", "NUMLINEAS",
      "NOMCLI", "PORDTO", "IMPORTEDTO", "PORRECFINANCIERO", "IMPORTERECFINANCIERO", "BASE1", "BASE2", "BASE3",
      "BASEEXENTA", "IVA1", "IVA2", "IVA3", "RECARGO1", "RECARGO2", "RECARGO3", "TOTALBASE", "TOTALIVA",
      "TOTALRECARGO", "TOTAL", "STOCK", "REFERENCIA", "FACTURADO", "NUMBULTOS", "SUBTOTAL", "PORTES", "CODIVAPORTES",
      "CAJA_", "COBRADO", "IVAPORTES", "RECPORTES", "FORMAPAGO_", "SERVIDO", "PEDIDO", "COMPRADO", "ENVIO_DIRECCION",
      "ENVIO_POBLACION", "ENVIO_PROVINCIA", "ENVIO_CPOSTAL", "ENVIO_PAIS", "ENVIO_TELEFONO1", "ENVIO_TELEFONO2",
      "ENVIO_FAX", "ENVIO_EMAIL", "ENVIO_OBRA", "FORMAENVIO_", "REPARTIDOR", "NOMREPARTIDOR", "TRANSPORTISTA",
      "CONDUCTOR", "MATRICULA", "OBSERVACIONES", "NOMCOMERCIALCLI", "NIFCLI", "DIRECCIONCLI", "CPOSTALCLI",
      "POBLACIONCLI", "PROVINCIACLI", "PORRETENCION", "IMPRETENCION", "TOTALTASAS", "ANTICIPO", "CCARTANTICIPO",
      "ANTICIPOTOTAL", "FINALIZADO", "SUBCUENTA", "TOTALIVA_TASAS", "TOTALRECARGO_TASAS", "SA_FIRMA",
      "SA_FECHAFIRMA", "NUMEROCONT_", "AUTORIZADO_", "ID_TERMINAL", "ENVIADO_EMAIL", "TIPOVENTA_", "DESCTIPOVENTA",
      "TFIDE_NUMERO_", "TFIDE_MOV_PUNTOS", "SINCRONIZADO"};
  EXPECT_EQ(ColumnasInsert(TAlbaranVenta::Declaracion().SqlInsertar()), esperadas);
}

TEST(AlbaranVentaDeclaracion, TheTwoConstructorsDifferOnlyInTheRecordedMethods) {
  TAlbaranVenta a;
  // The address of the first note serves merely as a recognisable non-null pointer; the test
  // compares it and never reads through it.
  auto* metodos = reinterpret_cast<THolvaneTavenorServerMethods*>(&a);
  TAlbaranVenta b(metodos);
  for (const TAlbaranVenta* n : {&a, &b}) {
    EXPECT_EQ(n->Datos().Tipo, 10);
    EXPECT_EQ(n->GetClassName(), "TAlbaranVenta");
    EXPECT_EQ(n->GetNombre(), "Albarán Venta");
    EXPECT_EQ(n->GetCodigoEntidad(), "ALBV");
    EXPECT_EQ(n->GetOmitirPuntos(), 0);
    // The parts must point back to the very note that holds them, whichever constructor built it;
    // a constructor that skipped this wiring would show here.
    EXPECT_EQ(n->GetDireccionEnvio().GetCliente(), &n->GetCliente());
    EXPECT_EQ(n->GetSubcuenta().GetDocumento(), n);
  }
  EXPECT_EQ(a.GetMetodos(), nullptr);
  EXPECT_EQ(b.GetMetodos(), metodos);
  EXPECT_EQ(TAlbaranVenta(nullptr).GetMetodos(), nullptr);
}

// --- Insertion ------------------------------------------------------------------------------

struct TCasoRechazo {
  // Each case starts from a note that can be stored and spoils one thing through preparar, so the
  // text expected can come from that one cause.
  const char* nombre;
  std::function<void(TAlbaranVenta&)> preparar;
  const char* mensaje;
};

TEST_F(AlbaranVentaTest, EachRefusalRaisesItsTextBeforeAnythingIsNumberedOrWritten) {
  const TCasoRechazo casos[] = {
      {"series", [](TAlbaranVenta& a) { a.GetSerie().Datos().Serie = 91; }, "¡La serie indicada no existe!"},
      {"payment", [](TAlbaranVenta& a) { a.GetFormaPago().Datos().FormaPago = 99; },
       "¡La forma de pago indicada no existe!"},
      {"customer 0", [](TAlbaranVenta& a) { a.NumeroCliente() = 0; }, "¡El cliente indicado no existe!"},
      {"customer", [](TAlbaranVenta& a) { a.NumeroCliente() = 9999; }, "¡El cliente indicado no existe!"},
      {"warehouse", [](TAlbaranVenta& a) { a.GetAlmacen().Datos().Almacen = "ZZ"; }, "¡El almacén indicado no existe!"},
      {"advance", [](TAlbaranVenta& a) { a.Datos().AnticipoTotal = 50; },
       "El anticipo no puede superar el total del documento"},
  };
  for (const TCasoRechazo& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The note is built without a number, so the 0 checked below shows that the refusal came
    // before numbering.
    auto a = Nota();
    Linea(*a, "SIMPLE");
    c.preparar(*a);
    // Mensaje turns the raised exception into its text, and gives "<ninguno>" when nothing was
    // raised.
    EXPECT_EQ(Mensaje([&] { a->Insertar(Sql()); }), c.mensaje);
    EXPECT_EQ(a->Datos().Numero, 0);
    // The counts cover the whole series and not just this note, so a row left by an earlier case
    // would fail a later one too.
    EXPECT_EQ(Contar("FROM SALIDAALMACEN WHERE SERIE_ = 90"), 0);
    EXPECT_EQ(Contar("FROM LINEASALIDA WHERE SERIE_ = 90"), 0);
    // The counter must still be at 5: a number taken by a refused insertion would leave a gap in
    // the series.
    EXPECT_EQ(Valor("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 90"), "5");
  }
}

TEST_F(AlbaranVentaTest, NumbersFromTheCounterAndTheStartFloorAndKeepsAGivenNumber) {
  // The counter is put below the start number, so the larger of the two, 7, is used and the
  // counter goes on from there to 8.
  Exec("UPDATE SERIE SET SIGALBARANVENTA = 2, INIALBARANVENTA = 7 WHERE SERIE_ = 90");
  auto a = Nota();
  EXPECT_EQ(a->Insertar(Sql()), 1);
  EXPECT_EQ(a->Datos().Numero, 7);  // the start number is the floor
  EXPECT_EQ(Valor("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 90"), "8");
  // Now the counter, at 8, is above the start number and decides; it moves on to 9.
  auto b = Nota();
  b->Insertar(Sql());
  EXPECT_EQ(b->Datos().Numero, 8);
  EXPECT_EQ(Valor("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 90"), "9");

  // A number set beforehand is kept and the counter is not consulted or moved, so it stays at 9
  // although 57 is higher.
  auto propio = Nota(57);
  propio->Insertar(Sql());
  EXPECT_EQ(propio->Datos().Numero, 57);
  EXPECT_EQ(Valor("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 90"), "9");
  EXPECT_FALSE(propio->GetNuevo());

  // An order is numbered from a counter of its own, so the note's counter plays no part in it.
  auto pedido = Nota(0, TDocumento::kTipoPedido);
  pedido->Insertar(Sql());
  EXPECT_EQ(pedido->Datos().Numero, 1);
  EXPECT_EQ(Valor("SELECT SIGPEDIDOVENTA FROM SERIE WHERE SERIE_ = 90"), "2");

  // Repeating a given number is not caught by the numbering, which accepts it as it is; the
  // insertion itself raises.
  auto otra57 = Nota(57);
  EXPECT_THROW(otra57->Insertar(Sql()), std::exception);  // the header's key
}

struct TCasoAnticipo {
  double anticipo;
  double total;
  bool cobradoAntes;
  // An empty text means that the insertion is expected to succeed; only then is the collected mark
  // below it compared.
  std::string error;
  const char* cobrado;
};

TEST_F(AlbaranVentaTest, TheAdvanceIsComparedWithTheTotalAtTwoDecimals) {
  // 100.004 rounds to 100.00, so it does not exceed the total and, being equal to it, marks the
  // note as collected. At 29.99 of 30 the note stays uncollected. With no advance the mark is 'S'
  // only if it was set beforehand. An advance of 50 on a total of 0 is refused.
  const TCasoAnticipo casos[] = {
      {100.004, 100.00, false, "", "S"},
      {50, 0, false, "El anticipo no puede superar el total del documento", ""},
      {0, 30, true, "", "S"},
      {0, 30, false, "", "N"},
      {29.99, 30, false, "", "N"},
  };
  std::int32_t numero = 60;
  for (const TCasoAnticipo& c : casos) {
    SCOPED_TRACE(c.anticipo);
    auto a = Nota(numero);
    a->Datos().AnticipoTotal = c.anticipo;
    // The total is set by hand on a note without lines, so the comparison can be driven with exact
    // amounts.
    a->Datos().ImporteTotal = c.total;
    a->Datos().Cobrado = c.cobradoAntes;
    const std::string error = Mensaje([&] { a->Insertar(Sql()); });
    if (!c.error.empty()) {
      EXPECT_EQ(error, c.error);
      // A refused note stored nothing, so its number is left for the next case and the counter
      // below moves only after a success.
      continue;
    }
    EXPECT_EQ(error, "<ninguno>");
    EXPECT_EQ(Valor("SELECT COBRADO FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = " +
                    std::to_string(numero)),
              c.cobrado);
    ++numero;
  }
}

TEST_F(AlbaranVentaTest, TheParameterTableWritesItsNullsAndConstants) {
  auto vacia = Nota(20);
  // A terminal made up of blanks is stored as NULL, just like the values that were not set at all.
  vacia->Datos().IdTerminal = "   ";
  vacia->Insertar(Sql());
  // The expected row follows this column order: sixteen NULLs down to CCARTANTICIPO, then five
  // zeros from CAJA_ to COMPRADO, and NULL for the signature. Adding a column here means adding
  // its value at the same place in the result.
  EXPECT_EQ(Filas("SELECT FORMAPAGO_, FORMAENVIO_, REPARTIDOR, NOMREPARTIDOR, TRANSPORTISTA, CONDUCTOR, MATRICULA, "
                  "SUBCUENTA, NUMEROCONT_, AUTORIZADO_, ID_TERMINAL, TIPOVENTA_, DESCTIPOVENTA, TFIDE_NUMERO_, "
                  "TFIDE_MOV_PUNTOS, CCARTANTICIPO, CAJA_, PORRETENCION, SERVIDO, PEDIDO, COMPRADO, SA_FIRMA "
                  "FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 20"),
            (TFilas{{"NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL",
                     "NULL", "NULL", "NULL", "NULL", "0", "0", "0", "0", "0", "NULL"}}));

  // The shipping form and the sale type are stored first, so the codes the note names below exist.
  Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('FE1', 'Mensajería')");
  Exec("INSERT INTO TIPOVENTA (TIPOVENTA_, DESCTIPOVENTA) VALUES ('TV1', 'Contado')");
  auto llena = Nota(21);
  llena->GetFormaPago().Datos().FormaPago = 1;
  llena->GetFormaEnvio().Datos().FormaEnvio = "FE1";
  llena->GetRepartidor().DatosUsuario().Vendedor = "R1";
  llena->GetRepartidor().Datos().Nombre = "Repartidor";
  llena->Datos().Transportista = "Trans";
  llena->GetContacto().DatosContacto().NumeroCont = 2;
  llena->GetAutorizado().DatosContacto().NumeroCont = 1;
  llena->GetTipoVenta().Datos().TipoVenta = "TV1";
  llena->GetTipoVenta().Datos().DescTipoVenta = "Contado";
  llena->Datos().TfideNumero = "";
  // The withholding of 15 and the served state of 2 are set only to show that they are not
  // written: both columns come out as 0 whatever the object holds.
  llena->Datos().PorRetencion = 15;
  llena->Datos().Servido = 2;
  llena->Insertar(Sql());
  // CONDUCTOR is NULL between filled columns, so each value decides for itself whether it becomes
  // NULL.
  EXPECT_EQ(Filas("SELECT FORMAPAGO_, FORMAENVIO_, REPARTIDOR, NOMREPARTIDOR, TRANSPORTISTA, CONDUCTOR, NUMEROCONT_, "
                  "AUTORIZADO_, TIPOVENTA_, DESCTIPOVENTA, PORRETENCION, SERVIDO "
                  "FROM SALIDAALMACEN WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 21"),
            (TFilas{{"1", "FE1", "R1", "Repartidor", "Trans", "NULL", "2", "1", "TV1", "Contado", "0", "0"}}));
}

TEST_F(AlbaranVentaTest, QuotesGetNoAdvancesAndEachAdvanceReferenceIsWrittenOnce) {
  // The quote carries an advance in memory, yet its insertion must leave the advances table
  // without any row for the series.
  auto presupuesto = Nota(30, TDocumento::kTipoPresupuesto);
  auto anticipo = std::make_unique<TVtoAnticipoCobro>();
  anticipo->Datos().Importe = 10;
  presupuesto->Anticipos().Agregar(std::move(anticipo));
  presupuesto->Insertar(Sql());
  EXPECT_EQ(Contar("FROM VTOANTICOBRO WHERE SERIE_ = 90"), 0);

  // With advances and without, each use of an advance is written once.
  for (const bool conAnticipo : {false, true}) {
    // The note is stored once without an advance of its own and once with one. The second run
    // would show a reference written both with the advances and with the list of uses, as a count
    // of 2.
    SCOPED_TRACE(conAnticipo);
    const std::int32_t numero = conAnticipo ? 32 : 31;
    auto nota = Nota(numero);
    nota->Datos().ImporteTotal = 100;
    if (conAnticipo) {
      auto anticipo = std::make_unique<TVtoAnticipoCobro>();
      anticipo->Datos().Importe = 30;
      nota->Anticipos().Agregar(std::move(anticipo));
    }
    auto uso = std::make_unique<TVtoAnticipoCobro>();
    uso->Datos().Vencimiento = 7;
    // The reference side names this note by type, series and number, while the use belongs to
    // another document, number 9. The count below filters by the reference side, so it finds
    // exactly this use.
    uso->SetTipoRef(10);
    uso->SetSerieRef(90);
    uso->SetNumDocRef(numero);
    uso->SetImporteRef(25);
    uso->NuevoDocumentoPropio().Datos().Numero = 9;
    nota->ReferenciasVto().Agregar(std::move(uso));
    nota->Insertar(Sql());
    EXPECT_EQ(Contar("FROM REFERENCIASVTO WHERE ES = 'S' AND SERIE_REF = 90 AND NUMDOC_REF = " +
                     std::to_string(numero)),
              1);
    EXPECT_EQ(Contar("FROM VTOANTICOBRO WHERE SERIE_ = 90 AND NUMEROSALIDA_ = " + std::to_string(numero)),
              conAnticipo ? 1 : 0);
  }
}

// --- Loading --------------------------------------------------------------------------------

TEST_F(AlbaranVentaTest, AStoredNoteLoadsItsHeaderWithTheCustomerDataItPrinted) {
  auto a = Nota(40);
  // These values differ from those in the customer's own record. The load has to bring back what
  // the note stored, so that an old note still shows what was printed on it.
  a->GetCliente().Datos().Nif = "B-IMPRESO";
  a->GetCliente().Datos().Direccion = "Calle Vieja 9";
  a->GetCliente().Datos().Poblacion = "Aldea";
  // Only the contact's number is set; the name expected after loading, "Luis", has to come from
  // the contact's record.
  a->GetContacto().DatosContacto().NumeroCont = 2;
  a->Datos().Referencia = "REF-40";
  a->Datos().Observaciones = "Primera línea\nSegunda";
  a->GetDireccionEnvio().Datos().Direccion = "Muelle 3";
  Linea(*a, "SIMPLE");
  a->Insertar(Sql());

  int filas = 0;
  // The third argument receives the number of header rows read. It is 1 here; a sub-account with
  // several vehicles gives more, as a later test shows.
  auto b = Cargada(40, TDocumento::kTipoAlbaran, &filas);
  EXPECT_EQ(filas, 1);
  EXPECT_FALSE(b->GetNuevo());
  EXPECT_EQ(b->GetCliente().Datos().Nombre, "Cliente Impreso");
  EXPECT_EQ(b->GetCliente().Datos().Nif, "B-IMPRESO");
  EXPECT_EQ(b->GetCliente().Datos().Direccion, "Calle Vieja 9");
  EXPECT_EQ(b->GetCliente().Datos().Poblacion, "Aldea");
  EXPECT_EQ(b->GetContacto().DatosContacto().Nombre, "Luis");
  // No authorised person was set, so his number stays 0 and the contact's 2 does not spill over
  // into it.
  EXPECT_EQ(b->GetAutorizado().DatosContacto().NumeroCont, 0);
  EXPECT_EQ(b->Datos().Referencia, "REF-40");
  EXPECT_EQ(b->Datos().Observaciones, "Primera línea\nSegunda");
  EXPECT_EQ(b->GetDireccionEnvio().Datos().Direccion, "Muelle 3");
  EXPECT_EQ(b->GetAlmacen().Datos().Nombre, "Central");
  ASSERT_EQ(b->Lineas().GetCount(), 1);
  EXPECT_EQ(b->Lineas().GetItem(0).Datos().Concepto, "Línea 0");
}

TEST_F(AlbaranVentaTest, AContactNumberNullOrUnknownLeavesTheContactAsItWas) {
  for (const char* numero : {"NULL", "7"}) {
    SCOPED_TRACE(numero);
    Nota(41)->Insertar(Sql());
    // The number is written by SQL after a normal insertion, so each case differs in this column
    // alone.
    Exec(std::string("UPDATE SALIDAALMACEN SET NUMEROCONT_ = ") + numero + " WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 41");
    TAlbaranVenta b;
    b.GetSerie().Datos().Serie = kSerie;
    b.Datos().Numero = 41;
    // A name is set before the load, so a load that cleared or overwrote the contact would be
    // noticed.
    b.GetContacto().DatosContacto().Nombre = "Previo";
    b.Consultar(Query());
    EXPECT_EQ(b.GetContacto().DatosContacto().Nombre, "Previo");
    // Undoing the work and setting up again lets the second round insert note 41 once more;
    // otherwise its key would already be taken.
    Deshacer();
    SetUp();
  }
}

TEST_F(AlbaranVentaTest, AnInvoicedNoteTakesTheInvoiceOfItsHolder) {
  auto a = Nota(42);
  a->Datos().Facturado = true;
  a->Insertar(Sql());
  // The insert statement carries FACTURADO but not the invoice's series, number and date, so these
  // are written separately.
  Exec("UPDATE SALIDAALMACEN SET SERIEFAC_ = 3, NUMEROFAC_ = 33, FECHAFAC = '2026-01-02' "
       "WHERE SERIE_ = 90 AND NUMEROSALIDA_ = 42");
  // Loaded with no invoice holding it, the note shows the stored invoice, 3/33.
  auto sola = Cargada(42);
  EXPECT_EQ(sola->Datos().SerieFac, 3);
  EXPECT_EQ(sola->Datos().NumeroFac, 33);

  TFacturaSalidaAlmacen factura;
  factura.GetSerie().Datos().Serie = 5;
  factura.Datos().Numero = 55;
  factura.Datos().FechaCierre = 46000;
  TAlbaranVenta b;
  // The holder is set before the read, because the read is where the note chooses between the
  // holder's data and the stored columns.
  b.SetFactura(&factura);
  b.GetSerie().Datos().Serie = kSerie;
  b.Datos().Numero = 42;
  b.Consultar(Query());
  // The holder's 5/55 replaces the stored 3/33, and the invoice date is the holder's closing date,
  // not the stored 2026-01-02.
  EXPECT_EQ(b.Datos().SerieFac, 5);
  EXPECT_EQ(b.Datos().NumeroFac, 55);
  EXPECT_EQ(b.Datos().FechaFac, 46000);
}

TEST_F(AlbaranVentaTest, QuotesAndOrdersReadNoAdvancesAndAMissingDocumentEndsWithoutLines) {
  for (const std::int32_t tipo : {TDocumento::kTipoPresupuesto, TDocumento::kTipoPedido}) {
    // Both kinds use number 43 without clashing, since the type is part of the key.
    auto a = Nota(43, tipo);
    a->Datos().Anticipo = 5;
    a->Datos().AnticipoTotal = 6;
    a->Insertar(Sql());
    TAlbaranVenta b;
    b.Datos().SetTipoAlmacen(tipo);
    b.GetSerie().Datos().Serie = kSerie;
    b.Datos().Numero = 43;
    // The object starts with 1 and 2 while the row was given 5 and 6. Finding 1 and 2 after the
    // read shows that the advances were not taken from the row.
    b.Datos().Anticipo = 1;
    b.Datos().AnticipoTotal = 2;
    EXPECT_EQ(b.Consultar(Query()), 1);
    EXPECT_EQ(b.Datos().Anticipo, 1);
    EXPECT_EQ(b.Datos().AnticipoTotal, 2);
    if (tipo == TDocumento::kTipoPedido) Query().Close();
  }

  TAlbaranVenta falta;
  falta.GetSerie().Datos().Serie = kSerie;
  falta.Datos().Numero = 999;
  falta.Datos().Referencia = "igual";
  // The object gets a line before a read that finds nothing. The read clears the lines and gives
  // 0, but leaves the header fields as they were and the object not marked as new.
  Linea(falta, "SIMPLE");
  EXPECT_EQ(falta.Consultar(Query()), 0);
  EXPECT_EQ(falta.Lineas().GetCount(), 0);
  EXPECT_EQ(falta.Datos().Referencia, "igual");
  EXPECT_FALSE(falta.GetNuevo());
}

TEST_F(AlbaranVentaTest, ASubAccountWithTwoVehiclesGivesTwoRows) {
  Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (900, 1, 'Obra norte')");
  // Both vehicles belong to the same sub-account, so the header read returns one row for each of
  // them.
  Exec("INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO) VALUES ('1111AAA', 900, 1)");
  Exec("INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO) VALUES ('2222BBB', 900, 1)");
  auto a = Nota(44);
  a->GetSubcuenta().Datos().Numero = 1;
  a->Insertar(Sql());
  int filas = 0;
  auto b = Cargada(44, TDocumento::kTipoAlbaran, &filas);
  // Two rows still describe one note: the sub-account is read as usual and the read error stays
  // empty, so extra rows must not be taken for a failure.
  EXPECT_EQ(filas, 2);
  EXPECT_EQ(b->GetSubcuenta().Datos().Numero, 1);
  EXPECT_EQ(b->GetSubcuenta().Datos().Descripcion, "Obra norte");
  EXPECT_EQ(b->GetErrorLectura(), "");
}

TEST_F(AlbaranVentaTest, CopiarLineasDeAppendsEachTime) {
  auto origen = Nota();
  // The order and served marks are set on the source lines because the copies must not inherit
  // them.
  Linea(*origen, "SIMPLE").Datos().Pedido = 1;
  Linea(*origen, "CAMISA").Datos().Servido = 1;
  origen->Datos().Portes = 7;
  origen->GetContacto().DatosContacto().NumeroCont = 2;
  origen->GetTipoVenta().Datos().TipoVenta = "TV";
  TAlbaranVenta destino;
  // The calls can be chained because each returns the target. Two lines copied twice give four, as
  // the second call adds and does not replace.
  destino.CopiarLineasDe(*origen).CopiarLineasDe(*origen);
  ASSERT_EQ(destino.Lineas().GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const TLineaAlmacen& l = destino.Lineas().GetItem(i);
    // Each copy must point to its new document; one still pointing to the source would work with
    // the wrong note.
    EXPECT_EQ(l.GetSalidaAlmacen(), &destino);
    EXPECT_EQ(l.Datos().Pedido, 0);
    EXPECT_EQ(l.Datos().Servido, 0);
  }
  // The header data is taken over, not added up: after two copies the carriage is 7 and not 14.
  EXPECT_EQ(destino.Datos().Portes, 7);
  EXPECT_EQ(destino.GetContacto().DatosContacto().NumeroCont, 2);
  EXPECT_EQ(destino.GetTipoVenta().Datos().TipoVenta, "TV");
  EXPECT_EQ(destino.GetAlmacen().Datos().Almacen, "01");
}


// --- The lines -----------------------------------------------------------------------------

// Lines as other programs store them: (NUM_LIN, article, CANTIDAD, CANT_SERVIDA,
// CANT_PEDIDA, PEDIDO), all in warehouse 02.
std::vector<std::string> SqlLineas(std::int32_t tipo, std::int32_t numero,
                                   const std::vector<std::tuple<int, std::string, double, double, double, int>>& filas) {
  // The statements are only built here and the caller runs them. The article goes between quotes
  // as it stands, so it must not contain a quote itself. Warehouse 02 is fixed on purpose: the
  // documents use 01, so a load that took the line's own warehouse would show.
  std::vector<std::string> sentencias;
  for (const auto& [numLin, articulo, cantidad, servida, pedida, pedido] : filas) {
    std::ostringstream s;
    s << "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, ALMACEN_, CANTIDAD, "
         "CANT_SERVIDA, CANT_PEDIDA, PEDIDO) VALUES ("
      << tipo << ", 90, " << numero << ", " << numLin << ", '" << articulo << "', 'L" << numLin << "', '02', "
      << cantidad << ", " << servida << ", " << pedida << ", " << pedido << ")";
    sentencias.push_back(s.str());
  }
  return sentencias;
}

// One row holds the value of one property of one line, so a line with three properties needs three
// calls. The type and series are those of a note of series 90, and the same value fills VALOR_ and
// VALOR_LIN.
std::string FilaValor(std::int32_t numero, int numLin, const std::string& articulo, const std::string& propiedad,
                      const std::string& valor, int desglose) {
  std::ostringstream s;
  s << "INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_, "
       "VALOR_LIN) VALUES (10, 90, "
    << numero << ", " << numLin << ", '" << propiedad << "', " << desglose << ", '" << articulo << "', '" << valor
    << "', '" << valor << "')";
  return s.str();
}

TEST_F(AlbaranVentaTest, LinesTakeTheQuantityAndOrderedStateOfTheirKindAndTheDocumentsWarehouse) {
  struct TCaso {
    std::int32_t tipo;
    double cantidad, servida, pedida;
    int pedido;
    double esperada;
    int pedidoEsperado;
  };
  // A note takes CANT_SERVIDA when it is not zero, so 5 with 2 served loads as 2, and otherwise
  // CANTIDAD. An order does the same with CANT_PEDIDA: 5 with 3 ordered loads as 3. A quote keeps
  // its 5 whatever the others say. The ordered state becomes 1 for notes and orders, even over a
  // stored 2, while a quote keeps the stored one.
  const TCaso casos[] = {
      {10, 5, 0, 0, 0, 5, 1}, {10, 5, 2, 0, 0, 2, 1}, {9, 5, 0, 3, 0, 3, 1},
      {9, 5, 0, 0, 2, 5, 1},  {8, 5, 2, 3, 2, 5, 2},  {8, 5, 0, 0, 0, 5, 0},
  };
  // Each case gets a number of its own, so no document meets the lines of an earlier one.
  std::int32_t numero = 70;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(numero);
    Nota(numero, c.tipo)->Insertar(Sql());
    for (const std::string& s : SqlLineas(c.tipo, numero, {{0, "SIMPLE", c.cantidad, c.servida, c.pedida, c.pedido}})) Exec(s);
    auto a = Cargada(numero, c.tipo);
    ASSERT_EQ(a->Lineas().GetCount(), 1);
    const TLineaAlmacen& l = a->Lineas().GetItem(0);
    EXPECT_EQ(l.Datos().Cantidad, c.esperada);
    EXPECT_EQ(l.Datos().Pedido, c.pedidoEsperado);
    // The line was stored with warehouse 02, yet it shows the 01 of its document.
    EXPECT_EQ(l.GetAlmacen().Datos().Almacen, "01");
    EXPECT_EQ(l.GetSalidaAlmacen(), a.get());
    // An order's loader goes on reading the line query; Consultar closes it.
    EXPECT_FALSE(Query().Active());
    EXPECT_EQ(a->CargarLineas(Query()), 1);
    // Called directly, the line loader leaves the query open for an order and closed for the other
    // two kinds, so whoever calls it has to be ready for both.
    EXPECT_EQ(Query().Active(), c.tipo == 9);
    // Closed here so that the next case starts with a free query.
    Query().Close();
    ++numero;
  }
}

TEST_F(AlbaranVentaTest, EveryRowOfOneLineFeedsOneLineAndCountsInTheResult) {
  Nota(80)->Insertar(Sql());
  for (const std::string& s : SqlLineas(10, 80, {{0, "CAMISA", 1, 0, 0, 0}, {1, "SIMPLE", 1, 0, 0, 0}, {2, "NOEXISTE", 1, 0, 0, 0},
                         {3, "", 1, 0, 0, 0}})) Exec(s);
  // CAMISA gets a third property, so its breakdown spans three value rows that must gather in one
  // line.
  Exec("INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('MANGA', 'Manga')");
  Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAMISA', 'MANGA')");
  Exec(FilaValor(80, 0, "CAMISA", "COLOR", "ROJO", 1));
  Exec(FilaValor(80, 0, "CAMISA", "MANGA", "LARGA", 1));
  Exec(FilaValor(80, 0, "CAMISA", "TALLA", "S", 1));
  // Value rows of an article without properties.
  Exec(FilaValor(80, 1, "SIMPLE", "COLOR", "ROJO", 0));
  Exec(FilaValor(80, 1, "SIMPLE", "TALLA", "S", 0));
  auto a = std::make_unique<TAlbaranVenta>();
  a->GetSerie().Datos().Serie = kSerie;
  a->Datos().Numero = 80;
  EXPECT_EQ(a->CargarLineas(Query()), 7);
  ASSERT_EQ(a->Lineas().GetCount(), 4);
  std::vector<int> numeros;
  for (int i = 0; i < 4; ++i) numeros.push_back(a->Lineas().GetItem(i).Datos().NumLin);
  EXPECT_EQ(numeros, (std::vector<int>{0, 1, 2, 3}));
  const TDesglose* d = a->Lineas().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado();
  ASSERT_NE(d, nullptr);
  // The three values come in the order COLOR, MANGA, TALLA, so MANGA is at index 1 below.
  ASSERT_EQ(d->Valores().GetCount(), 3);
  EXPECT_EQ(d->GetValorPropiedad(1).GetPropiedad()->Datos().Propiedad, "MANGA");
  EXPECT_EQ(d->GetValorPropiedad(1).GetPropiedad()->Datos().Nombre, "Manga");
  // SIMPLE has value rows but no properties, so no breakdown is selected; its two rows still end
  // up in one line.
  EXPECT_EQ(a->Lineas().GetItem(1).GetArticulo().GetDesgloses().GetSeleccionado(), nullptr);
  EXPECT_EQ(a->Lineas().GetItem(2).GetArticulo().Datos().Articulo, "NOEXISTE");
  EXPECT_EQ(a->Lineas().GetItem(3).Datos().Concepto, "L3");

  // Saved back, the stored lines stay four.
  a->NumeroCliente() = kCliente;
  a->GetAlmacen().Datos().Almacen = "01";
  a->Lineas().GetItem(0).GetArticulo().GetDesgloses().GetSeleccionado()->SetNuevo(false);
  EXPECT_EQ(a->EliminarLineasQuitadas(Sql()), 4);
  // The four loaded lines match the four stored ones, so nothing may be deleted or doubled; adding
  // a line per row read would have left more.
  EXPECT_EQ(Contar("FROM LINEASALIDA WHERE SERIE_ = 90 AND NUMERO_ = 80"), 4);

  TAlbaranVenta vacia;
  vacia.GetSerie().Datos().Serie = kSerie;
  vacia.Datos().Numero = 81;
  // The served state is set to 2 first, to show that reading a document without lines puts it back
  // to 0.
  vacia.Datos().Servido = 2;
  EXPECT_EQ(vacia.CargarLineas(Query()), 0);
  EXPECT_EQ(vacia.Lineas().GetCount(), 0);
  EXPECT_EQ(vacia.Datos().Servido, 0);
}

TEST_F(AlbaranVentaTest, ALineReadsItsOfferPackEInvoiceBarCodeAndLabourData) {
  Nota(82)->Insertar(Sql());
  for (const std::string& s : SqlLineas(10, 82, {{0, "SIMPLE", 1, 0, 0, 0}, {1, "PK1", 1, 0, 0, 0}, {2, "SIMPLE", 1, 0, 0, 0}})) Exec(s);
  Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('PK1', 'Pack', 'UD')");
  Exec("INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PK1', 'Pack')");
  Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PK1', 'SIMPLE', 1)");
  Exec("INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PK1', 'CALCETIN', 3)");
  // The offer code has no row behind it. The line must load all the same, with no offer but with
  // its bar code and labour data.
  Exec("UPDATE LINEASALIDA SET OFERTA_ = 4242, CODBARRAS = '8400000000001', ES_MANO_OBRA = 'S', VENDEDOR_ = 'V9' "
       "WHERE SERIE_ = 90 AND NUMERO_ = 82 AND NUM_LIN = 0");
  Exec("INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_OPE_EMI, INDICAR_NUM_ALB) "
       "VALUES (10, 90, 82, 2, 'OP-1', 'N')");
  auto a = Cargada(82);
  ASSERT_EQ(a->Lineas().GetCount(), 3);
  const TLineaAlmacen& l0 = a->Lineas().GetItem(0);
  EXPECT_EQ(l0.GetOferta(), nullptr);  // its offer is gone from OFERTA
  EXPECT_EQ(l0.Datos().Comercial->CodBarrasAlmacen, "8400000000001");
  EXPECT_TRUE(l0.Datos().Comercial->EsManoObra);
  EXPECT_EQ(l0.Datos().Comercial->VendedorManoObra, "V9");
  // The line's article is also a pack with two components, so the load gives the line a kit; the
  // SIMPLE line has none and keeps a null one.
  const TKit* kit = a->Lineas().GetItem(1).GetKit();
  ASSERT_NE(kit, nullptr);
  EXPECT_EQ(kit->GetCountComponentes(), 2);
  EXPECT_EQ(a->Lineas().GetItem(0).GetKit(), nullptr);
  const TLineaAlmacen& l2 = a->Lineas().GetItem(2);
  EXPECT_EQ(l2.Datos().FACe->RefOpeEmi, "OP-1");
  EXPECT_TRUE(l2.Datos().FACe->IndicarNumAlb);
  EXPECT_FALSE(l2.Datos().FACe->IndicarRefAlb);
}
