// The stock-document bases of both sides on a company database: numbering, the
// states of the lines, titles, the sent flag, defaults, copies, the line
// synchronisation with its child and reference rows, its failures and its
// concurrency.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/core/bloqueo.h"
#include "business/documents/documento_clave.h"
#include "business/documents/numeracion.h"
#include "business/documents/pedido_cliente.h"
#include "business/documents/presupuesto.h"
#include "business/parties/cliente.h"
#include "business/parties/proveedor.h"
#include "business/treasury/forma_pago.h"
#include "business/users/vendedor.h"
#include "platform/db/ambito_punto_guardado.h"
#include "tests/business/documents/documentos_almacen_prueba.h"
#include "tests/business/lines/lineas_almacen_bd_test.h"
#include "tests/business/sentencia_update.h"

using namespace lineas_almacen_test;

namespace {

// One side as the tests see it.
struct TLadoPrueba {
  TLado lado;
  // Goes into the trace text alone, so a failure tells which side it belongs to; no query reads
  // it.
  const char* nombre;
  const char* lineas;
  const char* valores;
  const char* referencias;
  // The value of ES, and of ES_REF, for a line of this side. Both sides store their declarations
  // in INTST_DECLARACION, so two documents with the same kind, series and number are told apart
  // there by this letter.
  char letra;
};

const TLadoPrueba kLados[] = {
    {TLado::Venta, "sales", "LINEASALIDA", "VAL_PROP_LIN_SAL", "REFERENCIASSALIDA", 'S'},
    {TLado::Compra, "purchases", "LINEAENTRADA", "VAL_PROP_LIN_ENT", "REFERENCIASENTRADA", 'E'},
};

// A declared document of the side, kind 10, series 1, number `numero`, whose party
// trades within the European Union and whose warehouse is 01.
std::unique_ptr<TDocumentoAlmacen> Documento(TLado lado, std::int32_t numero) {
  // The side's own type is built first because the party hangs from it, a customer on one side and
  // a supplier on the other; after that the document is handled through the common base.
  std::unique_ptr<TDocumentoAlmacen> d;
  if (lado == TLado::Venta) {
    auto s = std::make_unique<TSalidaPrueba>();
    s->GetCliente().Datos().Cee = 'S';
    d = std::move(s);
  } else {
    auto e = std::make_unique<TEntradaPrueba>();
    e->GetProveedor().Datos().Cee = 'S';
    d = std::move(e);
  }
  // DelDocumento selects by the literals TIPO_=10 and SERIE_=1, so the series set here and the
  // default kind of the two test classes must stay in step with it.
  d->GetSerie().Datos().Serie = 1;
  d->Datos().Numero = numero;
  d->GetAlmacen().Datos().Almacen = "01";
  return d;
}

// The intrastat code a test line of concept `c` carries: "L3" 103, "N7" 207.
int Cn8(const std::string& c) { return (c[0] == 'L' ? 100 : 200) + std::stoi(c.substr(1)); }

// A line of `d` of concept `concepto`: a shirt in breakdown 1 (two value rows)
// with its intrastat code, or a plain article without either.
std::unique_ptr<TLineaAlmacen> Linea(TDocumentoAlmacen& d, const std::string& concepto, bool conFilas = true) {
  // The line is tied to `d` but not put in its list: the caller owns it until it passes it to
  // Agregar or AgregarEn, which lets a test alter it first or choose its position.
  auto l = std::make_unique<TLineaAlmacen>();
  d.VincularLinea(*l);
  // The two articles must exist where the lines are stored. A test that leaves the common fixture
  // data behind has to insert the one it uses, as the concurrency test does with SIMPLE.
  Articulo(l->GetArticulo(), conFilas ? "CAMISA" : "SIMPLE");
  if (conFilas) {
    DesgloseCamisa(*l, 1, "ROJO", "S");
    l->GetArticulo().Datos().IntstCn8 = Cn8(concepto);
  }
  l->GetAlmacen().Datos().Almacen = "01";
  l->Datos().Concepto = concepto;
  l->Datos().Cantidad = 2;
  l->Datos().Precio = 10;
  return l;
}

// Shared queries and builders for both sides. The readers return rows as text in line order, so a
// test compares a whole document with one expected list, and a row too many fails just as a
// missing one does.
class DocumentosAlmacenTest : public TLineasAlmacenBD {
 protected:
  // Fits the tables of the lines and their child rows, whose number column is NUMERO_. The header
  // tables name that column by side, so queries on them use ColumnaNumeroAlmacen or spell it out.
  static std::string DelDocumento(std::int32_t numero) {
    return " WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=" + std::to_string(numero);
  }
  static TFilas Lineas(const TLadoPrueba& l, std::int32_t numero) {
    return Filas(std::string("SELECT NUM_LIN, CONCEPTO FROM ") + l.lineas + DelDocumento(numero) + " ORDER BY NUM_LIN");
  }
  static TFilas Intrastat(const TLadoPrueba& l, std::int32_t numero) {
    // Without the ES condition the rows of the other side's document with the same number would be
    // mixed in, as several tests use one number for both sides.
    return Filas(std::string("SELECT NUM_LIN, CN8_ FROM INTST_DECLARACION") + DelDocumento(numero) + " AND ES='" +
                 l.letra + "' ORDER BY NUM_LIN");
  }
  static TFilas Valores(const TLadoPrueba& l, std::int32_t numero) {
    // A line without value rows gives no group at all rather than a count of 0, so plain lines do
    // not show up in this result.
    return Filas(std::string("SELECT NUM_LIN, COUNT(*) FROM ") + l.valores + DelDocumento(numero) +
                 " GROUP BY NUM_LIN ORDER BY NUM_LIN");
  }
  // The rows a document whose lines are `conceptos`, in order, stores.
  static void EsperarFilas(const TLadoPrueba& l, std::int32_t numero, const std::vector<std::string>& conceptos) {
    // Expected numbers are positions in the list, with no gaps. For {"L0", "L2"} the lines are (0,
    // L0) and (1, L2), the intrastat codes (0, 100) and (1, 102), and the value counts (0, 2) and
    // (1, 2). This suits lines built with conFilas true only; an empty list demands that all three
    // tables hold nothing for the document.
    TFilas lineas, intrastat, valores;
    for (std::size_t i = 0; i < conceptos.size(); ++i) {
      lineas.push_back({std::to_string(i), conceptos[i]});
      intrastat.push_back({std::to_string(i), std::to_string(Cn8(conceptos[i]))});
      valores.push_back({std::to_string(i), "2"});
    }
    EXPECT_EQ(Lineas(l, numero), lineas);
    EXPECT_EQ(Intrastat(l, numero), intrastat);
    EXPECT_EQ(Valores(l, numero), valores);
  }
  // A document of `numero` whose lines L0…Ln-1 are stored (InsertarLineas).
  static std::unique_ptr<TDocumentoAlmacen> Guardado(TLado lado, std::int32_t numero, int n, bool conFilas = true) {
    // Only the lines are written, through InsertarLineas and not Insertar, so tests built on this
    // exercise the line synchronisation apart from the header save. The returned document still
    // holds the lines it stored.
    auto d = Documento(lado, numero);
    for (int i = 0; i < n; ++i) d->Lineas().Agregar(Linea(*d, "L" + std::to_string(i), conFilas));
    // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_EQ(d->InsertarLineas(Sql()), n);
    return d;
  }
};

// Numbering -----------------------------------------------------------------------------

struct TCasoNumero {
  const char* nombre;
  std::int32_t tipo;
  int contador;                 // the kind's counter in the series
  // When empty, the column is left out of the INSERT of the series.
  std::optional<int> inicio;    // the kind's start number (delivery note, order)
  std::vector<int> guardados;   // numbers of the kind in the side's table
  // Rows that must not influence the result; they are there to show which table is searched.
  std::vector<int> enPartes;    // numbers of the kind in PARTEALMACEN
  // Checked twice: as the value NuevoNumero returns and as the number it leaves in the document.
  int esperado;
};

// The counters of a kind on a side, as the series keeps them.
std::pair<TContadorSerie, std::optional<TContadorSerie>> Contadores(TLado lado, std::int32_t tipo) {
  using C = TContadorSerie;
  const bool v = lado == TLado::Venta;
  switch (tipo) {
    case 8: return {v ? C::SigPresupuestoVenta : C::SigPresupuestoCompra, v ? C::IniOfertaCli : C::IniOfertaCli};
    case 9: return {v ? C::SigPedidoVenta : C::SigPedidoCompra, v ? C::IniPedidoCli : C::IniPedidoCom};
    case 10: return {v ? C::SigAlbaranVenta : C::SigAlbaranCompra, v ? C::IniAlbaranVenta : C::IniAlbaranCompra};
    case 20: return {C::SigParteTransferencia, std::nullopt};
    case 21: return {C::SigParteInventario, std::nullopt};
    case 22: return {C::SigParteFabricacion, std::nullopt};
    // Kind 11 ends here. Its case needs some column to put the 50 in, and the sales order counter
    // serves; the expected 3, after stored 1 and 2, shows that this counter plays no part.
    default: return {C::SigPedidoVenta, std::nullopt};
  }
}

TEST_F(DocumentosAlmacenTest, NuevoNumeroTakesTheFirstFreeNumberOfItsOwnTableFromTheKindsStart) {
  // The search begins at the counter and goes up to the first gap: from 5 with 5, 6 and 8 stored
  // the result is 7, while stored numbers below the counter, such as 1 and 3, are ignored. For a
  // delivery note it begins at the higher of counter and start number: 3 and 100 give 100, 120 and
  // 100 give 120. An order with counter 7 and start 40 still gives 7.
  const TCasoNumero casos[] = {
      {"start 5 with 5, 6 and 8 stored", 9, 5, std::nullopt, {5, 6, 8}, {}, 7},
      {"start 5, nothing stored at or above it", 9, 5, std::nullopt, {1, 3}, {}, 5},
      {"delivery note: counter 3, start 100", 10, 3, 100, {}, {}, 100},
      {"delivery note: counter 120, start 100", 10, 120, 100, {}, {}, 120},
      {"order: its start number is not read", 9, 7, 40, {}, {}, 7},
      {"quote", 8, 4, std::nullopt, {4}, {}, 5},
      {"a kind outside the table counts from 1", 11, 50, std::nullopt, {1, 2}, {}, 3},
      {"a counter of 0 gives 1", 9, 0, std::nullopt, {}, {}, 1},
      {"stock count: its own table, not PARTEALMACEN", 21, 4, std::nullopt, {}, {4, 5}, 4},
      {"transfer", 20, 2, std::nullopt, {2}, {}, 3},
      {"production report", 22, 6, std::nullopt, {}, {}, 6},
  };
  // Every case on every side gets a series of its own, 301 to 322, so the numbers stored for one
  // case cannot fill a gap that another one counts on.
  int serie = 300;
  for (const TLadoPrueba& l : kLados) {
    for (const TCasoNumero& c : casos) {
      SCOPED_TRACE(std::string(l.nombre) + ": " + c.nombre);
      ++serie;
      const auto [contador, inicio] = Contadores(l.lado, c.tipo);
      std::string cols = std::string("SERIE_, ") + ColumnaContador(contador);
      std::string vals = std::to_string(serie) + ", " + std::to_string(c.contador);
      if (c.inicio) {
        cols += std::string(", ") + ColumnaContador(*inicio);
        vals += ", " + std::to_string(*c.inicio);
      }
      Exec("INSERT INTO SERIE (" + cols + ") VALUES (" + vals + ")");
      const std::string tabla = TablaAlmacen(l.lado);
      for (int n : c.guardados)
        Exec("INSERT INTO " + tabla + " (TIPO_, SERIE_, " + ColumnaNumeroAlmacen(l.lado) + ") VALUES (" +
             std::to_string(c.tipo) + ", " + std::to_string(serie) + ", " + std::to_string(n) + ")");
      // For the stock count these are 4 and 5 with the counter at 4. The expected result is still
      // 4, which it could not be if this table were searched.
      for (int n : c.enPartes)
        Exec("INSERT INTO PARTEALMACEN (TIPO_, SERIE_, NUMERO_) VALUES (" + std::to_string(c.tipo) + ", " +
             std::to_string(serie) + ", " + std::to_string(n) + ")");
      std::unique_ptr<TDocumentoAlmacen> d;
      if (l.lado == TLado::Venta)
        d = std::make_unique<TDocumentoClave<TSalidaAlmacen>>();
      else
        d = std::make_unique<TDocumentoClave<TEntradaAlmacen>>();
      // The key-only document lets the kind be set freely, so one loop covers kinds 8 to 22,
      // including one that has no counter.
      d->Datos().Tipo = c.tipo;
      d->GetSerie().Datos().Serie = serie;
      // The series has to be read before the number is asked for, so that the document holds the
      // counter and start number just inserted. If the row is not found the test stops here, since
      // the checks below would mean nothing.
      ASSERT_EQ(d->GetSerie().Consultar(Query()), 1);
      EXPECT_EQ(d->NuevoNumero(Query()), c.esperado);
      EXPECT_EQ(d->Datos().Numero, c.esperado);
      // The counter must read the same afterwards. The number is found from what is stored, so
      // asking for one without saving the document uses nothing up.
      EXPECT_EQ(Valor(std::string("SELECT ") + ColumnaContador(contador) + " FROM SERIE WHERE SERIE_=" +
                      std::to_string(serie)),
                std::to_string(c.contador))
          << "no counter is written";
    }
  }
}

// The states of the lines, the title, the defaults ----------------------------------------

TEST_F(DocumentosAlmacenTest, TheStatesOfTheLinesFollowTheirRules) {
  // Each state is given to Servido, Pedido and Comprado of one line alike. `servido` is the
  // expected result for both CalcularServido and CalcularPedido.
  struct TCaso {
    std::vector<std::int32_t> estados;
    std::int32_t servido, comprado;
  };
  // Served and ordered: lines that all share a state give that state, any mixture gives 2, and no
  // lines give 0. Purchased follows another order: a single 1 gives 1, otherwise a single 0 gives
  // 0, otherwise 2, also for no lines. So {2, 0} is 2 as served and 0 as purchased, and {0, 1, 2}
  // is 2 and 1.
  const TCaso casos[] = {
      {{}, 0, 2},        {{1, 1}, 1, 1}, {{1, 0}, 2, 1}, {{2, 2}, 2, 2},
      {{2, 1}, 2, 1},    {{2, 0}, 2, 0}, {{0, 0}, 0, 0}, {{0, 1, 2}, 2, 1},
  };
  for (const TCaso& c : casos) {
    TDocumentoClave<TSalidaAlmacen> venta;
    TDocumentoClave<TEntradaAlmacen> compra;
    for (std::int32_t e : c.estados) {
      // The casts give both elements the same pointer type; without them the braced list has no
      // single type for the loop to deduce.
      for (TDocumentoAlmacen* d : {static_cast<TDocumentoAlmacen*>(&venta), static_cast<TDocumentoAlmacen*>(&compra)}) {
        auto l = std::make_unique<TLineaAlmacen>();
        l->Datos().Servido = l->Datos().Pedido = e;
        l->Datos().Comercial.Cambiar().Comprado = e;
        d->Lineas().Agregar(std::move(l));
      }
    }
    SCOPED_TRACE(::testing::PrintToString(c.estados));
    for (const TDocumentoAlmacen* d : {static_cast<TDocumentoAlmacen*>(&venta), static_cast<TDocumentoAlmacen*>(&compra)}) {
      EXPECT_EQ(d->CalcularServido(), c.servido);
      EXPECT_EQ(d->CalcularPedido(), c.servido);
    }
    // Asked of the sales document alone, outside the loop over the common base.
    EXPECT_EQ(venta.CalcularComprado(), c.comprado);
  }
}

TEST_F(DocumentosAlmacenTest, TitlesAndTheValuesOfANewDocument) {
  TDocumentoClave<TSalidaAlmacen> venta;
  TDocumentoClave<TEntradaAlmacen> compra;
  for (TDocumentoAlmacen* d : {static_cast<TDocumentoAlmacen*>(&venta), static_cast<TDocumentoAlmacen*>(&compra)}) {
    SCOPED_TRACE(d->GetClassName());
    const TDatosDocumentoAlmacen& v = d->Datos();
    EXPECT_EQ(v.NumBultos, 1);
    EXPECT_FALSE(v.Cobrado);
    // An exact comparison of a date and time with a constant: it holds only while the current time
    // is pinned to kAhora during the test.
    EXPECT_EQ(v.Fecha, kAhora);
    EXPECT_EQ(v.Tipo, 0);
    EXPECT_TRUE(v.AfectaStock);
    EXPECT_TRUE(v.EsAlbaran);
    EXPECT_EQ(d->Lineas().GetCount(), 0);
    d->GetSerie().Datos().Serie = 1;
    d->Datos().Numero = 25;
  }
  // The series is padded to four digits and the number to seven, so 1 and 25 become 0001/0000025.
  // The kind is still 0 here, so the wording does not depend on a kind having been set.
  EXPECT_EQ(venta.GetDescripcion(), "Albarán de Venta : 0001/0000025");
  EXPECT_EQ(compra.GetDescripcion(), "Albarán de Compra : 0001/0000025");
  EXPECT_EQ(venta.Anticipos().GetCount(), 0);
  EXPECT_EQ(venta.GetFactura(), nullptr);
  EXPECT_EQ(compra.GetVencimientosPropios(), nullptr);
}

// The sent flag of every outgoing kind is one UPDATE of its row by the whole
// key (the same number of another kind stays); a number not stored writes nothing.
TEST_F(DocumentosAlmacenTest, GuardarEnviadoEmailWritesTheFlagOfAStoredDocumentOnly) {
  struct TCaso {
    const char* nombre;
    std::function<std::unique_ptr<TSalidaAlmacen>()> crear;
  };
  const TCaso casos[] = {
      {"a declared outgoing kind", [] { return std::make_unique<TSalidaPrueba>(); }},
      {"a sales note", [] { return std::make_unique<TAlbaranVenta>(); }},
      {"a customer order", [] { return std::make_unique<TPedidoCliente>(); }},
      {"a quote", [] { return std::make_unique<TPresupuesto>(); }},
  };
  int numero = 900;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Steps of two, because each case uses its number for the stored rows and the next one as the
    // number that is not stored: 902 and 903, then 904 and 905, and so on.
    numero += 2;
    std::unique_ptr<TSalidaAlmacen> d = c.crear();
    const std::string tipo = std::to_string(d->Datos().Tipo);
    // A second row with the same series and number but the next kind. An update that left TIPO_
    // out of its condition would change this one too.
    const std::string otro = std::to_string(d->Datos().Tipo + 1);
    const std::string n = std::to_string(numero);
    Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (" + tipo + ", 1, " + n + ")");
    Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, ENVIADO_EMAIL) VALUES (" + otro + ", 1, " + n +
         ", 'N')");
    d->GetSerie().Datos().Serie = 1;
    d->Datos().Numero = numero;
    // The last step sets the flag again after it was cleared, so both directions of the change are
    // seen on the same row.
    for (const auto& [enviado, letra] : {std::pair{true, "S"}, std::pair{false, "N"}, std::pair{true, "S"}}) {
      d->Datos().EnviadoEmail = enviado;
      // The count is taken right around the call, before the checking query runs, so that the
      // difference is what GuardarEnviadoEmail itself executed.
      const std::uint64_t antes = SentenciasEjecutadas();
      EXPECT_EQ(d->GuardarEnviadoEmail(Sql()), 1);
      EXPECT_EQ(SentenciasEjecutadas() - antes, 1u);
      // Reads the text the call left in Sql(), so it has to come before anything else uses that
      // object. One column is set and the three key columns form the condition; a further column
      // would overwrite header data that this document never loaded.
      EXPECT_EQ(PartesUpdate(Sql().SQL().Text()),
                (TPartesUpdate{"SALIDAALMACEN", {"ENVIADO_EMAIL"}, {"TIPO_", "SERIE_", "NUMEROSALIDA_"}}));
      EXPECT_EQ(Valor("SELECT ENVIADO_EMAIL FROM SALIDAALMACEN WHERE TIPO_ = " + tipo + " AND NUMEROSALIDA_ = " + n),
                letra);
    }
    EXPECT_EQ(Valor("SELECT ENVIADO_EMAIL FROM SALIDAALMACEN WHERE TIPO_ = " + otro + " AND NUMEROSALIDA_ = " + n), "N")
        << "another kind's document of the number stays";
    d->Datos().Numero = numero + 1;
    // Zero rows and still no row of that number afterwards: the call updates and does not fall
    // back to inserting.
    EXPECT_EQ(d->GuardarEnviadoEmail(Sql()), 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM SALIDAALMACEN WHERE NUMEROSALIDA_ = " + std::to_string(numero + 1)), "0");
  }
}

// A bare base holds a document's key: it loads and writes neither header nor lines.
TEST_F(DocumentosAlmacenTest, ABareBaseRefusesToStoreItsHeaderOrItsLinesWritingNothing) {
  TDocumentoClave<TSalidaAlmacen> venta;
  TDocumentoClave<TEntradaAlmacen> compra;
  for (TDocumentoAlmacen* d : {static_cast<TDocumentoAlmacen*>(&venta), static_cast<TDocumentoAlmacen*>(&compra)}) {
    SCOPED_TRACE(d->GetClassName());
    // Kind, series and number are all set and the list holds a line, so a refusal cannot be put
    // down to an incomplete key or to having nothing to write.
    d->Datos().SetTipoAlmacen(10);
    d->GetSerie().Datos().Serie = 1;
    d->Datos().Numero = 7;
    d->Lineas().Agregar(Linea(*d, "L0"));
    // The functions capture `d` by reference and run within this same pass of the loop, while it
    // still points to the current document.
    const std::vector<std::pair<const char*, std::function<void()>>> operaciones = {
        {"Guardar", [&] { d->Guardar(Sql()); }},
        {"Insertar", [&] { d->Insertar(Sql()); }},
        {"Modificar", [&] { d->Modificar(Sql()); }},
        {"Eliminar", [&] { d->Eliminar(Sql()); }},
        {"Consultar", [&] { d->Consultar(Query()); }},
        {"InsertarLineas", [&] { d->InsertarLineas(Sql()); }},
        {"EliminarLineasQuitadas", [&] { d->EliminarLineasQuitadas(Sql()); }},
        {"EliminarLineas", [&] { d->EliminarLineas(Sql()); }},
        {"CargarLineas", [&] { d->CargarLineas(Query()); }},
    };
    for (const auto& [nombre, op] : operaciones) {
      SCOPED_TRACE(nombre);
      const std::uint64_t antes = SentenciasEjecutadas();
      EXPECT_THROW(op(), std::logic_error);
      // The unchanged count shows that the refusal comes before the first statement, so there is
      // nothing for the caller to undo.
      EXPECT_EQ(SentenciasEjecutadas(), antes);
    }
  }
}

// Copies ----------------------------------------------------------------------------------

TEST_F(DocumentosAlmacenTest, ACopyTakesTheListedFieldsAndLinesBoundToItself) {
  for (const TLadoPrueba& l : kLados) {
    SCOPED_TRACE(l.nombre);
    std::unique_ptr<TDocumentoAlmacen> origen, destino;
    if (l.lado == TLado::Venta) {
      origen = std::make_unique<TDocumentoClave<TSalidaAlmacen>>();
      destino = std::make_unique<TDocumentoClave<TSalidaAlmacen>>();
    } else {
      origen = std::make_unique<TDocumentoClave<TEntradaAlmacen>>();
      destino = std::make_unique<TDocumentoClave<TEntradaAlmacen>>();
    }
    TDatosDocumentoAlmacen& o = origen->Datos();
    o.SetTipoAlmacen(10);
    o.Numero = 12;
    o.Fecha = 46000.5;
    o.ImporteTotal = 121;
    o.TotalBase = 100;
    o.Bases = {100, 0, 0};
    o.Referencia = "REF";
    o.NumBultos = 3;
    // From here on copied and uncopied fields are mixed on purpose. Each gets a value different
    // from its default, so a field that ought to stay behind shows up if it is carried over.
    o.Facturado = o.Finalizado = o.Stock = o.Cobrado = true;
    o.ImpRetencion = 1.5;
    o.Anticipo = o.AnticipoTotal = 50;
    o.FechaFac = 46001;
    o.SerieFac = 2;
    o.Servido = o.Pedido = 1;
    o.Validado = o.EnviadoEmail = o.Sincronizado = true;
    o.IdTerminal = "T1";
    o.Observaciones = "del origen";
    origen->GetSerie().Datos().Serie = 4;
    origen->GetAlmacen().Datos().Almacen = "02";
    origen->GetVendedor().DatosUsuario().Vendedor = "V1";
    origen->GetFormaPago().Datos().FormaPago = 3;
    origen->GetIvaPortes().Datos().Iva = 2;
    for (const char* c : {"L0", "L1", "L2"}) origen->Lineas().Agregar(Linea(*origen, c));
    // Five lines against the three of the original: if the copy added to the list or replaced only
    // the first positions, the count of 3 checked below would fail.
    for (const char* c : {"N0", "N1", "N2", "N3", "N4"}) destino->Lineas().Agregar(Linea(*destino, c));
    // The destination's own values. The terminal survives the copy on both sides; the remarks
    // survive on the purchase side, while a sales copy replaces them with those of the original.
    destino->Datos().Observaciones = "del destino";
    destino->Datos().IdTerminal = "T9";

    if (l.lado == TLado::Venta) {
      // Copiar is called through the side's own type, because each side adds its own party and tax
      // fields to the common ones.
      auto& s = static_cast<TSalidaAlmacen&>(*origen);
      s.NumeroCliente() = 9001;
      s.Datos().NomCli = "Cliente";
      s.Datos().NumeroFac = 77;
      static_cast<TSalidaAlmacen&>(*destino).Copiar(s);
    } else {
      auto& e = static_cast<TEntradaAlmacen&>(*origen);
      e.GetProveedor().Datos().Proveedor = "P1";
      e.Datos().NomProveedor = "Proveedor";
      e.Datos().Factura = 77;
      // Of the special tax, the total and the VAT reference travel with the copy and this field
      // does not: 8 and 5 arrive, while the 7 becomes 0.
      e.Datos().PorImpEspecial = 7;
      e.Datos().TotalImpEspecial = 8;
      e.GetIvaImpEspecial().Datos().Iva = 5;
      static_cast<TEntradaAlmacen&>(*destino).Copiar(e);
    }

    const TDatosDocumentoAlmacen& d = destino->Datos();
    EXPECT_EQ(d.Tipo, 10);
    EXPECT_EQ(d.Numero, 12);
    EXPECT_EQ(d.Fecha, 46000.5);
    EXPECT_EQ(d.ImporteTotal, 121);
    EXPECT_EQ(d.Bases[0], 100);
    EXPECT_EQ(d.Referencia, "REF");
    EXPECT_EQ(d.NumBultos, 3);
    EXPECT_TRUE(d.Facturado && d.Finalizado && d.Stock && d.Cobrado);
    EXPECT_EQ(d.ImpRetencion, 1.5);
    EXPECT_EQ(destino->GetSerie().Datos().Serie, 4);
    EXPECT_EQ(destino->GetAlmacen().Datos().Almacen, "02");
    EXPECT_EQ(destino->GetVendedor().DatosUsuario().Vendedor, "V1");
    EXPECT_EQ(destino->GetFormaPago().Datos().FormaPago, 3);
    EXPECT_EQ(destino->GetIvaPortes().Datos().Iva, 2);
    // Not copied.
    EXPECT_EQ(d.Anticipo, 0);
    EXPECT_EQ(d.AnticipoTotal, 0);
    EXPECT_EQ(d.FechaFac, 0);
    EXPECT_EQ(d.SerieFac, 0);
    EXPECT_EQ(d.Servido, 0);
    EXPECT_EQ(d.Pedido, 0);
    EXPECT_FALSE(d.Validado || d.EnviadoEmail || d.Sincronizado);
    EXPECT_EQ(d.IdTerminal, "T9");
    // The copy carries number 12 of the original and yet counts as new, that is, as not stored.
    EXPECT_TRUE(destino->GetNuevo());
    ASSERT_EQ(destino->Lineas().GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
      const TLineaAlmacen& linea = destino->Lineas().GetItem(i);
      EXPECT_EQ(linea.Datos().Concepto, "L" + std::to_string(i));
      // The lines must point to the copy. A line still bound to the original would be left with a
      // dangling pointer once that is freed at the end of this test.
      EXPECT_EQ(linea.Documento(), destino.get());
      EXPECT_EQ(l.lado == TLado::Venta ? linea.GetEntradaAlmacen() : linea.GetSalidaAlmacen(), nullptr);
      EXPECT_NE(&linea, &origen->Lineas().GetItem(i));
    }
    if (l.lado == TLado::Venta) {
      const auto& s = static_cast<TSalidaAlmacen&>(*destino);
      EXPECT_EQ(s.GetCliente().Datos().Cliente, 9001);
      EXPECT_EQ(s.Datos().NomCli, "Cliente");
      EXPECT_EQ(s.Datos().Observaciones, "del origen");
      EXPECT_EQ(s.Datos().NumeroFac, 0);
    } else {
      const auto& e = static_cast<TEntradaAlmacen&>(*destino);
      EXPECT_EQ(e.GetProveedor().Datos().Proveedor, "P1");
      EXPECT_EQ(e.Datos().NomProveedor, "Proveedor");
      EXPECT_EQ(e.Datos().TotalImpEspecial, 8);
      EXPECT_EQ(e.GetIvaImpEspecial().Datos().Iva, 5);
      EXPECT_EQ(e.Datos().Observaciones, "del destino");
      EXPECT_EQ(e.Datos().PorImpEspecial, 0);
      EXPECT_EQ(e.Datos().Factura, 0);
    }
    // Freeing the original leaves the copy whole.
    origen.reset();
    EXPECT_EQ(destino->Lineas().GetItem(2).GetAlmacen().Datos().Almacen, "01");
    // The last 12 characters are the four-digit series, the slash and the seven-digit number,
    // which avoids spelling out each side's title.
    EXPECT_EQ(destino->GetDescripcion().substr(destino->GetDescripcion().size() - 12), "0004/0000012");
  }
}

// Freeing a document after its lines were written leaves every line's warehouse
// its own: a line taken out of it keeps working.
TEST_F(DocumentosAlmacenTest, EveryWrittenLineOwnsItsCopyOfTheWarehouse) {
  for (const TLadoPrueba& l : kLados) {
    SCOPED_TRACE(l.nombre);
    auto d = Guardado(l.lado, 600, 3);
    // Changed after the lines were written. A line that shared the document's warehouse object
    // would follow to "02"; the check below expects "01".
    d->GetAlmacen().Datos().Almacen = "02";
    // Extraer hands the line over to the caller, so it outlives the document freed on the next
    // statement.
    std::unique_ptr<TLineaAlmacen> fuera = d->Lineas().Extraer(1);
    d.reset();
    EXPECT_EQ(fuera->GetAlmacen().Datos().Almacen, "01");
    // No check follows: with a shared warehouse this would write to memory freed along with the
    // document, which a memory checker reports.
    fuera->GetAlmacen().Datos().Almacen = "03";
  }
}

// The line synchronisation ------------------------------------------------------------------

struct TCasoQuitadas {
  const char* nombre;
  int guardadas;  // lines L0… stored first, held by the list as stored
  std::function<void(TDocumentoAlmacen&)> cambiar;
  std::vector<std::string> esperadas;  // the concepts stored afterwards, in order
};

TEST_F(DocumentosAlmacenTest, EliminarLineasQuitadasLeavesTheStoredLinesEqualToTheList) {
  // New lines replacing the list, carrying the numbers of `numeros`.
  const auto nuevas = [](std::vector<int> numeros) {
    // `numeros` is captured by value because the returned function is kept in the case table and
    // runs long after this call has ended.
    return [numeros](TDocumentoAlmacen& d) {
      d.Lineas().Limpiar();
      for (int n : numeros) {
        auto linea = Linea(d, "N" + std::to_string(n));
        // The number a line carries on arrival must not matter. Lines carrying 7, 3 and 9 are
        // stored as 0, 1 and 2 in list order, neither sorted by those numbers nor stored under
        // them.
        linea->Datos().NumLin = n;
        d.Lineas().Agregar(std::move(linea));
      }
    };
  };
  // The cases cover a list shorter than, longer than and as long as what is stored. In the
  // reordering, Mover(2, 0) turns L0, L1, L2 into L2, L0, L1, so every stored number ends up with
  // another line; adding at position 1 pushes L1 from 1 to 2.
  const TCasoQuitadas casos[] = {
      {"the empty list", 3, [](TDocumentoAlmacen& d) { d.Lineas().Limpiar(); }, {}},
      {"0, 1, 2 with 0 and 1 stored", 2, nuevas({0, 1, 2}), {"N0", "N1", "N2"}},
      {"the middle line removed", 3, [](TDocumentoAlmacen& d) { d.Lineas().Extraer(1); }, {"L0", "L2"}},
      {"the lines reordered", 3, [](TDocumentoAlmacen& d) { d.Lineas().Mover(2, 0); }, {"L2", "L0", "L1"}},
      {"lines carrying 7, 3, 9, none stored", 0, nuevas({7, 3, 9}), {"N7", "N3", "N9"}},
      {"lines carrying 7, 3, 9 over four stored", 4, nuevas({7, 3, 9}), {"N7", "N3", "N9"}},
      {"a line added in the middle", 2,
       [](TDocumentoAlmacen& d) { d.Lineas().AgregarEn(1, Linea(d, "N5")); }, {"L0", "N5", "L1"}},
  };
  std::int32_t numero = 700;
  for (const TLadoPrueba& l : kLados) {
    for (const TCasoQuitadas& c : casos) {
      SCOPED_TRACE(std::string(l.nombre) + ": " + c.nombre);
      auto d = Guardado(l.lado, ++numero, c.guardadas);
      c.cambiar(*d);
      // The result counts the lines of the list, not the rows removed: three stored lines with the
      // middle one taken out return 2, and an empty list returns 0.
      EXPECT_EQ(d->EliminarLineasQuitadas(Sql()), static_cast<int>(c.esperadas.size()));
      EsperarFilas(l, numero, c.esperadas);
      // The lines in memory are renumbered along with the rows. The second call below starts from
      // these numbers, so it would go astray if they were left as they came.
      for (int i = 0; i < d->Lineas().GetCount(); ++i) EXPECT_EQ(d->Lineas().GetItem(i).Datos().NumLin, i);
      // Written again unchanged, the list stores the same rows.
      EXPECT_EQ(d->EliminarLineasQuitadas(Sql()), static_cast<int>(c.esperadas.size()));
      EsperarFilas(l, numero, c.esperadas);
    }
  }
}

TEST_F(DocumentosAlmacenTest, EliminarLineasQuitadasOfFifteenHundredLines) {
  std::int32_t numero = 800;
  for (const TLadoPrueba& l : kLados) {
    for (int n : {1500, 1501}) {
      SCOPED_TRACE(std::string(l.nombre) + ": " + std::to_string(n));
      auto d = Guardado(l.lado, ++numero, n + 2, false);
      // The last line goes first: taking out position 0 beforehand would shift the others, and n +
      // 1 would then lie past the end. What is left is L1 to Ln, every one of them one position
      // lower than stored.
      d->Lineas().Extraer(n + 1);
      d->Lineas().Extraer(0);
      EXPECT_EQ(d->EliminarLineasQuitadas(Sql()), n);
      EXPECT_EQ(Filas(std::string("SELECT COUNT(*), MIN(NUM_LIN), MAX(NUM_LIN) FROM ") + l.lineas + DelDocumento(numero)),
                (TFilas{{std::to_string(n), "0", std::to_string(n - 1)}}));
      // Position i must hold the concept stored one higher: 0 holds L1 and 1499 holds L1500. With
      // 1501 lines the last check falls on position 1500, and with 1500 it repeats 1499.
      for (int i : {0, 1499, n - 1})
        EXPECT_EQ(Valor(std::string("SELECT CONCEPTO FROM ") + l.lineas + DelDocumento(numero) +
                        " AND NUM_LIN=" + std::to_string(i)),
                  "L" + std::to_string(i + 1));
    }
  }
}

// Each of three lines points to a line of an order and is pointed to by a line of
// a delivery note of the other side. The middle one goes: the kept lines keep
// their own rows under their new numbers, the removed line's rows go.
TEST_F(DocumentosAlmacenTest, TheReferencesOfALineFollowItAndGoWithIt) {
  for (const TLadoPrueba& l : kLados) {
    SCOPED_TRACE(l.nombre);
    auto d = Guardado(l.lado, 900, 3);
    // References to a line are kept in the table of the side that points, so the incoming rows of
    // this test lie in the other side's table and the synchronisation has to maintain both.
    const std::string otra = l.lado == TLado::Venta ? "REFERENCIASENTRADA" : "REFERENCIASSALIDA";
    const std::string letra(1, l.letra);
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      // This line points to order line 9/1/5/(10 + i) of its side.
      Exec(std::string("INSERT INTO ") + l.referencias +
           " (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, ES, ES_REF) "
           "VALUES (10, 1, 900, " + n + ", 9, 1, 5, 1" + n + ", '" + letra + "', '" + letra + "')");
      // A line of the other side's note 10/1/6 points to this line.
      Exec("INSERT INTO " + otra +
           " (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, ES, ES_REF) "
           "VALUES (10, 1, 6, 2" + n + ", 10, 1, 900, " + n + ", '" + (l.letra == 'S' ? "E" : "S") + "', '" + letra +
           "')");
    }
    d->Lineas().Extraer(1);
    EXPECT_EQ(d->EliminarLineasQuitadas(Sql()), 2);
    EXPECT_EQ(Filas(std::string("SELECT NUM_LIN, NUM_LIN_REF FROM ") + l.referencias +
                    " WHERE TIPO_=10 AND NUMERO_=900 ORDER BY NUM_LIN"),
              (TFilas{{"0", "10"}, {"1", "12"}}));
    EXPECT_EQ(Filas("SELECT NUM_LIN_REF, NUM_LIN FROM " + otra + " WHERE TIPO_REF=10 AND NUMERO_REF=900 ORDER BY NUM_LIN"),
              (TFilas{{"0", "20"}, {"1", "22"}}));
    EsperarFilas(l, 900, {"L0", "L2"});
  }
}

// Through the save sequence of a declared kind: the header and lines inserted,
// rewritten and deleted.
TEST_F(DocumentosAlmacenTest, ADeclaredKindSavesItsHeaderAndLinesThroughTheBases) {
  for (const TLadoPrueba& l : kLados) {
    SCOPED_TRACE(l.nombre);
    auto d = Documento(l.lado, 950);
    d->Datos().Referencia = "R-950";
    d->Datos().ImporteTotal = 99.5;
    for (const char* c : {"L0", "L1", "L2"}) d->Lineas().Agregar(Linea(*d, c));
    EXPECT_EQ(d->Insertar(Sql()), 1);
    // Kept as one piece from FROM to the end of the key, so the SELECTs append it whole; the
    // UPDATE below needs the table in another place and cuts it at WHERE.
    const std::string cabecera = std::string(" FROM ") + TablaAlmacen(l.lado) + " WHERE TIPO_=10 AND SERIE_=1 AND " +
                                 ColumnaNumeroAlmacen(l.lado) + "=950";
    EXPECT_EQ(Filas("SELECT REFERENCIA, NUMLINEAS, ALMACEN_" + cabecera), (TFilas{{"R-950", "3", "01"}}));
    EsperarFilas(l, 950, {"L0", "L1", "L2"});

    // Invoiced by another writer before the update: the invoice marks stay.
    const std::string factura = l.lado == TLado::Venta ? "NUMEROFAC_" : "FACTURA_";
    Exec("UPDATE " + std::string(TablaAlmacen(l.lado)) + " SET " + factura + " = 7, SERIEFAC_ = 3, FECHAFAC = '2026-03-02'" +
         cabecera.substr(cabecera.find(" WHERE")));
    // `d` was filled before the invoice marks were written and is not read again. If Modificar
    // wrote those columns, it would replace 7, 3 and the date with its own outdated values.
    d->Lineas().Extraer(0);
    EXPECT_EQ(d->Modificar(Sql()), 1);
    EsperarFilas(l, 950, {"L1", "L2"});
    EXPECT_EQ(Filas("SELECT " + factura + ", SERIEFAC_, CAST(FECHAFAC AS DATE)" + cabecera),
              (TFilas{{"7", "3", "02/03/2026"}}));

    // A second document that has been given just the key and party, so what is checked below comes
    // from the database and not from the memory of `d`.
    auto leido = Documento(l.lado, 950);
    EXPECT_EQ(leido->Consultar(Query()), 1);
    EXPECT_EQ(leido->Datos().Referencia, "R-950");
    EXPECT_EQ(leido->Datos().ImporteTotal, 99.5);
    // The header's count follows the removal: 3 after inserting, 2 after the update.
    EXPECT_EQ(leido->Datos().NumLineas, 2);
    ASSERT_EQ(leido->Lineas().GetCount(), 2);
    EXPECT_EQ(leido->Lineas().GetItem(1).Datos().Concepto, "L2");
    EXPECT_EQ(leido->Lineas().GetItem(1).Documento(), leido.get());

    EXPECT_EQ(d->Eliminar(Sql()), 1);
    EXPECT_EQ(Valor("SELECT COUNT(*)" + cabecera), "0");
    // With the empty list this also checks that the intrastat and value rows went together with
    // the header and lines.
    EsperarFilas(l, 950, {});
  }
}

TEST_F(DocumentosAlmacenTest, ADocumentReadOnlyInPartIsNotWritten) {
  for (const TLadoPrueba& l : kLados) {
    SCOPED_TRACE(l.nombre);
    auto d = Guardado(l.lado, 960, 2);
    d->MarcarErrorLectura("Salida de prueba TOTAL: valor no válido");
    // Gives the synchronisation real work: without the mark it would delete a row and renumber the
    // other one. The stored L0 and L1 show that nothing of the kind happened.
    d->Lineas().Extraer(0);
    const std::uint64_t antes = SentenciasEjecutadas();
    EXPECT_THROW(d->EliminarLineasQuitadas(Sql()), std::runtime_error);
    EXPECT_EQ(SentenciasEjecutadas(), antes);
    EsperarFilas(l, 960, {"L0", "L1"});
  }
}

// A line the database refuses in the middle of the rewrite reaches the caller; the
// caller's rollback leaves the stored lines as they were.
TEST_F(DocumentosAlmacenTest, ALineRefusedInTheMiddleOfARewriteLeavesNothingOnceRolledBack) {
  for (const TLadoPrueba& l : kLados) {
    SCOPED_TRACE(l.nombre);
    auto d = Guardado(l.lado, 970, 2);
    d->Lineas().Extraer(0);
    auto mala = Linea(*d, "N1");
    mala->GetArticulo().Datos().Articulo = "ARTICULO-DEMASIADO-LARGO";
    // Placed between L1, which moves to position 0, and N2, so the failure comes with lines on
    // either side of it in the list.
    d->Lineas().Agregar(std::move(mala));
    d->Lineas().Agregar(Linea(*d, "N2"));
    {
      // The block marks the extent of the savepoint. The exception is caught inside it, so the
      // scope ends normally, and since nothing confirms the savepoint its end undoes the partial
      // rewrite. The rows may be checked only after the closing brace.
      TAmbitoPuntoGuardado punto(db_->Transaction());
      EXPECT_ANY_THROW(d->EliminarLineasQuitadas(Sql()));
    }
    EsperarFilas(l, 970, {"L0", "L1"});
  }
}

// Hostile texts go to the database as bound values and come back as they were.
TEST_F(DocumentosAlmacenTest, HostileTextsAreStoredAndReadBackVerbatim) {
  const std::string concepto = "O'Brien \"x') OR 1=1 --\nsegunda línea";
  const std::string comentario = "'; DELETE FROM LINEASALIDA; --\r\n\"fin\"";
  const std::string almacen = "'\n'";
  for (const TLadoPrueba& l : kLados) {
    SCOPED_TRACE(l.nombre);
    auto d = Documento(l.lado, 980);
    d->GetAlmacen().Datos().Almacen = almacen;
    auto linea = Linea(*d, "L0");
    // Set after Linea has run, because Linea derives the intrastat code from the concept and this
    // text has no digits where it expects them.
    linea->Datos().Concepto = concepto;
    linea->Datos().Comentario = comentario;
    d->Lineas().Agregar(std::move(linea));
    d->Lineas().Agregar(Linea(*d, "L1"));
    // The texts go through both ways of writing: the first save here, and the rewrite of the lines
    // after one has been taken out.
    d->Insertar(Sql());
    d->Lineas().Extraer(1);
    d->EliminarLineasQuitadas(Sql());
    auto leido = Documento(l.lado, 980);
    ASSERT_EQ(leido->Consultar(Query()), 1);
    EXPECT_EQ(leido->GetAlmacen().Datos().Almacen, almacen);
    ASSERT_EQ(leido->Lineas().GetCount(), 1);
    EXPECT_EQ(leido->Lineas().GetItem(0).Datos().Concepto, concepto);
    EXPECT_EQ(leido->Lineas().GetItem(0).Datos().Comentario, comentario);
    // Linea had given the line warehouse "01". Reading back the header's text shows that writing a
    // document puts its own warehouse on its lines.
    EXPECT_EQ(leido->Lineas().GetItem(0).GetAlmacen().Datos().Almacen, almacen);
  }
}

// Two transactions rewrite the lines of one stored document at once: the second
// fails at once with the lock-conflict text, and what is stored is wholly the
// first's.
TEST_F(DocumentosAlmacenTest, OfTwoRewritesOfOneDocumentsLinesOneWinsWhole) {
  // The other connection can see only committed rows, so this test commits for itself instead of
  // relying on a transaction undone at the end, and must clean up after itself.
  SinFixture();
  for (const TLadoPrueba& l : kLados) {
    SCOPED_TRACE(l.nombre);
    Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, MAGNITUD_) VALUES ('SIMPLE', 'Simple', 'UD')");
    // The returned document is dropped at once; just the three stored rows are wanted. The lines
    // are plain because SIMPLE is the article inserted above.
    Guardado(l.lado, 990, 3, false);
    Confirmar();

    // Declared before the transaction and the statement that use it, so that it is destroyed after
    // them.
    auto otra = db_->Connect();
    TIBTransaction t2(otra.get());
    t2.StartTransaction();
    TIBSQL sql2(otra.get(), &t2);

    // Neither document is read from the database; both start from the key and a new list, as two
    // users working on the same document would end up saving it.
    auto primero = Documento(l.lado, 990);
    for (const char* c : {"L5", "L6"}) primero->Lineas().Agregar(Linea(*primero, c, false));
    auto segundo = Documento(l.lado, 990);
    for (const char* c : {"L7", "L8", "L9", "L4"}) segundo->Lineas().Agregar(Linea(*segundo, c, false));

    // Not committed until the second attempt is over: the open transaction is what makes the
    // second one meet a conflict. Committing here would remove the situation under test.
    EXPECT_EQ(primero->EliminarLineasQuitadas(Sql()), 2);
    // A try block and not EXPECT_THROW, since the message is checked as well as the type. Any
    // other exception leaves the test as a failure.
    try {
      segundo->EliminarLineasQuitadas(sql2);
      ADD_FAILURE() << "the second rewrite went through";
    } catch (const ERegistroOcupado& e) {
      EXPECT_STREQ(e.what(), kTextoConflictoDeBloqueo);
    }
    t2.Rollback();
    Confirmar();
    // Two rows where three were stored: the first rewrite also removed the surplus line, and none
    // of L7, L8, L9 or L4 got in.
    EXPECT_EQ(Lineas(l, 990), (TFilas{{"0", "L5"}, {"1", "L6"}}));
    // Removes the committed rows, so the next side can insert the article SIMPLE again and later
    // tests do not find them.
    BorrarConfirmado();
  }
}

}  // namespace
