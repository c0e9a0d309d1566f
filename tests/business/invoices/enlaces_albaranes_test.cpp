// What the warehouse invoices leave in their delivery notes' rows: the link an
// insert writes, the unlink and relink of an update, the unlink of a delete,
// for the sales invoice (SALIDAALMACEN) and the purchase invoice
// (ENTRADAALMACEN); the statements each save runs and the note copies each
// leaves behind.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "business/documents/albaran_compra.h"
#include "business/documents/albaran_venta.h"
#include "business/invoices/factura_entrada_almacen.h"
#include "business/invoices/factura_salida_almacen.h"
#include "business/core/bloqueo.h"
#include "tests/business/documents/otra_conexion.h"
#include "tests/business/empresa_test.h"
#include "tests/business/sentencia_update.h"
#include "tests/support/sentencias_vistas.h"

namespace {

constexpr std::int32_t kSerie = 73;

// Each row's kind, number, invoice link, marks and dates, in key order.
std::string SelectNotas(const char* tabla, const char* numero, const char* factura, const char* cobrado) {
  return std::string("SELECT TIPO_, ") + numero + ", SERIEFAC_, " + factura +
         ", CAST(FECHAFAC AS VARCHAR(24)), FACTURADO, " + cobrado +
         ", FINALIZADO, CAST(FECHA AS VARCHAR(24)) FROM " + tabla + " WHERE SERIE_ = 73 ORDER BY TIPO_, " + numero;
}
const std::string kVentas = SelectNotas("SALIDAALMACEN", "NUMEROSALIDA_", "NUMEROFAC_", "COBRADO");
const std::string kCompras = SelectNotas("ENTRADAALMACEN", "NUMEROENTRADA_", "FACTURA_", "PAGADO");

// What the statements of `vistas` that update `tabla` write, by what condition.
std::vector<TPartesUpdate> Updates(const TSentenciasVistas& vistas, const std::string& tabla) {
  std::vector<TPartesUpdate> updates;
  for (const std::string& texto : vistas.textos)
    if (const TPartesUpdate p = PartesUpdate(texto); p.tabla == tabla) updates.push_back(p);
  return updates;
}
// A note's link by its key, and the unlink of an invoice's rows by its columns.
const TPartesUpdate kEnlaceVenta{"SALIDAALMACEN",
                                 {"SERIEFAC_", "NUMEROFAC_", "FECHAFAC", "FACTURADO", "COBRADO", "FECHA"},
                                 {"TIPO_", "SERIE_", "NUMEROSALIDA_"}};
const TPartesUpdate kDesenlaceVenta{"SALIDAALMACEN",
                                    {"SERIEFAC_", "NUMEROFAC_", "FECHAFAC", "FACTURADO", "FINALIZADO"},
                                    {"NUMEROFAC_", "SERIEFAC_"}};
const TPartesUpdate kEnlaceCompra{"ENTRADAALMACEN",
                                  {"SERIEFAC_", "FACTURA_", "FECHAFAC", "FACTURADO", "PAGADO"},
                                  {"TIPO_", "SERIE_", "NUMEROENTRADA_"}};
const TPartesUpdate kDesenlaceCompra{"ENTRADAALMACEN", {"SERIEFAC_", "FACTURA_", "FECHAFAC", "FACTURADO"},
                                     {"FACTURA_", "SERIEFAC_"}};

// What a copy of a note holds of the invoice it is linked to, its marks and date.
using TEnlaceCopia = std::tuple<std::int32_t, std::int32_t, double, bool, bool, bool, double>;
template <class L, class F>
std::vector<TEnlaceCopia> Copias(const L& albaranes, F numeroFactura) {
  std::vector<TEnlaceCopia> copias;
  for (const auto& albaran : albaranes) {
    const auto& a = albaran->Datos();
    copias.emplace_back(a.SerieFac, numeroFactura(a), a.FechaFac, a.Facturado, a.Cobrado, a.Finalizado, a.Fecha);
  }
  return copias;
}
std::vector<TEnlaceCopia> Copias(const TFacturaSalidaAlmacen& f) {
  return Copias(f.Albaranes(), [](const TDatosSalidaAlmacen& a) { return a.NumeroFac; });
}
std::vector<TEnlaceCopia> Copias(const TFacturaEntradaAlmacen& f) {
  return Copias(f.Albaranes(), [](const TDatosEntradaAlmacen& a) { return a.Factura; });
}

// `copias` with the invoice forgotten.
std::vector<TEnlaceCopia> SinFactura(std::vector<TEnlaceCopia> copias) {
  for (TEnlaceCopia& c : copias) {
    std::get<0>(c) = std::get<1>(c) = 0;
    std::get<2>(c) = 0;
  }
  return copias;
}

void Rellenar(TFacturaSalidaAlmacen& f, std::int32_t numero, double fecha = 46030.75) {
  f.GetSerie().Datos().Serie = kSerie;
  f.Datos().Numero = numero;
  f.Datos().FechaCierre = fecha;
  f.NumeroCliente() = 900;
}

void Rellenar(TFacturaEntradaAlmacen& f, std::int32_t numero, double fecha = 46030.25) {
  f.Datos().Numero = numero;
  f.Datos().Fecha = fecha;
}

class EnlacesAlbaranesTest : public TEmpresaTest {
 protected:
  // A stored row of `tabla` in series 73 dated 2026-01-05, linked to invoice
  // 73/`factura` (dated 2026-01-02) unless it is 0.
  static void Fila(const char* tabla, int tipo, int numero, const char* cobrado, const char* finalizado,
                   int factura = 0) {
    const bool venta = std::string(tabla) == "SALIDAALMACEN";
    const std::string enlace = factura == 0 ? "NULL, NULL, NULL, 'N'" : "73, " + std::to_string(factura) +
                                                                           ", '2026-01-02 10:00:00', 'S'";
    Exec(std::string("INSERT INTO ") + tabla + " (TIPO_, SERIE_, " + (venta ? "NUMEROSALIDA_, CLIENTE_, COBRADO" :
                                                                      "NUMEROENTRADA_, PROVEEDOR_, PAGADO") +
         ", FINALIZADO, FECHA, SERIEFAC_, " + (venta ? "NUMEROFAC_" : "FACTURA_") + ", FECHAFAC, FACTURADO) VALUES (" +
         std::to_string(tipo) + ", 73, " + std::to_string(numero) + (venta ? ", 900, '" : ", 'P73', '") + cobrado +
         "', '" + finalizado + "', '2026-01-05', " + enlace + ")");
  }
  // Sales note `numero` stored, and the note as a client holds it, dated `fecha`.
  static std::unique_ptr<TAlbaranVenta> Venta(int numero, bool cobrada, double fecha = 46027.5) {
    Fila("SALIDAALMACEN", 10, numero, cobrada ? "S" : "N", "N");
    auto a = std::make_unique<TAlbaranVenta>();
    a->SetTipoAlbaran();
    a->GetSerie().Datos().Serie = kSerie;
    a->Datos().Numero = numero;
    a->Datos().Cobrado = cobrada;
    a->Datos().Fecha = fecha;
    a->NumeroCliente() = 900;
    return a;
  }
  // Invoice 73/`numero` stored over `notas`, then every row finished, an order
  // naming the invoice and a note of invoice `numero` + 1.
  static void Guardada(TFacturaSalidaAlmacen& f, int numero, std::initializer_list<TAlbaranVenta*> notas) {
    for (TAlbaranVenta* a : notas) ASSERT_EQ(f.AnadirAlbaran(a, Query()), 1);
    Rellenar(f, numero);
    ASSERT_EQ(f.Insertar(Sql()), 1);
    Exec("UPDATE SALIDAALMACEN SET FINALIZADO = 'S' WHERE SERIE_ = 73");
    Fila("SALIDAALMACEN", 9, 1, "N", "S", numero);
    Fila("SALIDAALMACEN", 10, 4, "N", "S", numero + 1);
  }
  static std::unique_ptr<TAlbaranCompra> Compra(int numero, bool pagada) {
    Fila("ENTRADAALMACEN", 10, numero, pagada ? "S" : "N", "N");
    auto a = std::make_unique<TAlbaranCompra>();
    a->GetSerie().Datos().Serie = kSerie;
    a->Datos().Numero = numero;
    a->Datos().Cobrado = pagada;
    a->Datos().Fecha = 46027.5;
    a->GetProveedor().Datos().Proveedor = "P73";
    return a;
  }
};

// The insert links each note by its key: the invoice's series, number and
// date, invoiced, collected where the note is (the invoice is collected only
// when all are), dated as the note says; a day 0 is written as a date. Other
// rows and the copies stay as they were.
TEST_F(EnlacesAlbaranesTest, TheSalesInvoicesInsertLinksEachNoteByItsKey) {
  struct TCaso {
    const char* nombre;
    double factura, nota;
    const char *fechaFac, *fecha;
  };
  for (const TCaso& c : {TCaso{"dates", 46030.75, 46027.5, "2026-01-08 18:00:00.0000", "2026-01-05 12:00:00.0000"},
                         TCaso{"day 0", 0, 0, "1899-12-30 00:00:00.0000", "1899-12-30 00:00:00.0000"}}) {
    SCOPED_TRACE(c.nombre);
    Deshacer();
    auto cobrada = Venta(1, true, c.nota);
    auto pendiente = Venta(2, false, c.nota);
    Fila("SALIDAALMACEN", 10, 3, "N", "N", 11);
    TFacturaSalidaAlmacen f;
    ASSERT_EQ(f.AnadirAlbaran(cobrada.get(), Query()), 1);
    ASSERT_EQ(f.AnadirAlbaran(pendiente.get(), Query()), 1);
    Rellenar(f, 10, c.factura);
    const auto copias = Copias(f);
    int filas = 0;
    const TSentenciasVistas vistas = SentenciasDe([&] { filas = f.Insertar(Sql()); });
    ASSERT_EQ(filas, 1);
    EXPECT_EQ(Filas(kVentas), (TFilas{{"10", "1", "73", "10", c.fechaFac, "S", "S", "N", c.fecha},
                                      {"10", "2", "73", "10", c.fechaFac, "S", "N", "N", c.fecha},
                                      {"10", "3", "73", "11", "2026-01-02 10:00:00.0000", "S", "N", "N",
                                       "2026-01-05 00:00:00.0000"}}));
    EXPECT_EQ(Copias(f), copias);
    EXPECT_EQ(Updates(vistas, "SALIDAALMACEN"), std::vector<TPartesUpdate>(2, kEnlaceVenta))
        << testing::PrintToString(vistas);
    EXPECT_EQ(vistas, 5u);
  }
}

// An update unlinks the stored rows of the invoice it no longer lists (any
// kind; not invoiced, not finished), in statements of at most 256 keys, after
// one read of them, and links the listed notes again (finished as stored,
// collected with the invoice).
TEST_F(EnlacesAlbaranesTest, TheSalesInvoicesUpdateUnlinksWhatLeftTheListAndRelinksTheRest) {
  struct TCaso {
    const char* nombre;
    int masQuitadas;  // further notes of the invoice left out
    std::size_t updates, sentencias;
  };
  for (const TCaso& c : {TCaso{"a few", 0, 3, 6}, TCaso{"more than a statement's keys", 256, 4, 7}}) {
    SCOPED_TRACE(c.nombre);
    Deshacer();
    auto primera = Venta(1, false);
    auto segunda = Venta(2, true);
    TFacturaSalidaAlmacen f;
    Guardada(f, 20, {primera.get(), segunda.get()});
    for (int n = 0; n < c.masQuitadas; ++n) Fila("SALIDAALMACEN", 10, 100 + n, "N", "S", 20);

    // The first note kept, the second left out, a third gathered.
    auto tercera = Venta(3, false);
    f.LimpiarLineas();
    primera->Datos().Facturado = false;
    ASSERT_EQ(f.AnadirAlbaran(primera.get(), Query()), 1);
    ASSERT_EQ(f.AnadirAlbaran(tercera.get(), Query()), 1);
    Rellenar(f, 20);
    f.Datos().Cobrado = true;
    const auto copias = Copias(f);
    int filas = 0;
    const TSentenciasVistas vistas = SentenciasDe([&] { filas = f.Modificar(Sql()); });
    ASSERT_EQ(filas, 1);
    const std::string fechaFac = "2026-01-08 18:00:00.0000", fecha = "2026-01-05 12:00:00.0000";
    EXPECT_EQ(Filas(kVentas + " ROWS 5"),
              (TFilas{{"9", "1", "NULL", "NULL", "NULL", "N", "N", "N", "2026-01-05 00:00:00.0000"},
                      {"10", "1", "73", "20", fechaFac, "S", "S", "S", fecha},
                      {"10", "2", "NULL", "NULL", "NULL", "N", "S", "N", fecha},
                      {"10", "3", "73", "20", fechaFac, "S", "S", "N", fecha},
                      {"10", "4", "73", "21", "2026-01-02 10:00:00.0000", "S", "N", "S", "2026-01-05 00:00:00.0000"}}));
    EXPECT_EQ(Filas("SELECT COUNT(*) FROM SALIDAALMACEN WHERE SERIE_ = 73 AND NUMEROSALIDA_ >= 100 AND "
                    "SERIEFAC_ IS NULL AND NUMEROFAC_ IS NULL AND FECHAFAC IS NULL AND FACTURADO = 'N' AND "
                    "FINALIZADO = 'N'")[0][0],
              std::to_string(c.masQuitadas));
    EXPECT_EQ(Copias(f), copias);
    EXPECT_EQ(Updates(vistas, "SALIDAALMACEN").size(), c.updates) << testing::PrintToString(vistas);
    EXPECT_EQ(vistas, c.sentencias);
  }
}

// A delete unlinks every stored row of the invoice (not finished any more);
// the copies forget the invoice and keep their marks.
TEST_F(EnlacesAlbaranesTest, TheSalesInvoicesDeleteUnlinksEveryRowOfIt) {
  auto primera = Venta(1, true);
  auto segunda = Venta(2, false);
  TFacturaSalidaAlmacen f;
  Guardada(f, 40, {primera.get(), segunda.get()});
  const auto copias = Copias(f);
  f.SetModificado(true);
  int filas = 0;
  const TSentenciasVistas vistas = SentenciasDe([&] { filas = f.Eliminar(Sql()); });
  ASSERT_EQ(filas, 1);
  EXPECT_EQ(Filas(kVentas),
            (TFilas{{"9", "1", "NULL", "NULL", "NULL", "N", "N", "N", "2026-01-05 00:00:00.0000"},
                    {"10", "1", "NULL", "NULL", "NULL", "N", "S", "N", "2026-01-05 12:00:00.0000"},
                    {"10", "2", "NULL", "NULL", "NULL", "N", "N", "N", "2026-01-05 12:00:00.0000"},
                    {"10", "4", "73", "41", "2026-01-02 10:00:00.0000", "S", "N", "S", "2026-01-05 00:00:00.0000"}}));
  EXPECT_EQ(Copias(f), SinFactura(copias));
  EXPECT_EQ(Updates(vistas, "SALIDAALMACEN"), std::vector<TPartesUpdate>{kDesenlaceVenta})
      << testing::PrintToString(vistas);
  EXPECT_EQ(vistas, 9u);
}

// The purchase invoice's insert links each note by its key: the invoice's
// series, number and date, invoiced, paid where the note is; its own date
// and its finished mark stay. A day 0 is written as a date.
TEST_F(EnlacesAlbaranesTest, ThePurchaseInvoicesInsertLinksEachNoteByItsKey) {
  struct TCaso {
    const char* nombre;
    double factura;
    const char* fechaFac;
  };
  for (const TCaso& c : {TCaso{"dated", 46030.25, "2026-01-08 06:00:00.0000"},
                         TCaso{"day 0", 0, "1899-12-30 00:00:00.0000"}}) {
    SCOPED_TRACE(c.nombre);
    Deshacer();
    auto pagada = Compra(1, true);
    auto pendiente = Compra(2, false);
    Fila("ENTRADAALMACEN", 10, 3, "N", "S", 11);
    TFacturaEntradaAlmacen f;
    ASSERT_TRUE(f.AnadirAlbaran(pagada.get(), Query()));
    ASSERT_TRUE(f.AnadirAlbaran(pendiente.get(), Query()));
    Rellenar(f, 10, c.factura);
    const auto copias = Copias(f);
    int filas = 0;
    const TSentenciasVistas vistas = SentenciasDe([&] { filas = f.Insertar(Sql()); });
    ASSERT_EQ(filas, 1);
    const std::string fecha = "2026-01-05 00:00:00.0000";
    EXPECT_EQ(Filas(kCompras), (TFilas{{"10", "1", "73", "10", c.fechaFac, "S", "S", "N", fecha},
                                       {"10", "2", "73", "10", c.fechaFac, "S", "N", "N", fecha},
                                       {"10", "3", "73", "11", "2026-01-02 10:00:00.0000", "S", "N", "S", fecha}}));
    EXPECT_EQ(Copias(f), copias);
    EXPECT_EQ(Updates(vistas, "ENTRADAALMACEN"), std::vector<TPartesUpdate>(2, kEnlaceCompra))
        << testing::PrintToString(vistas);
    EXPECT_EQ(vistas, 4u);
  }
}

// Its update unlinks every stored row of the invoice (finished and paid as
// stored) and links the listed notes again (paid with the invoice); its
// delete unlinks them all, and the copies forget the invoice.
TEST_F(EnlacesAlbaranesTest, ThePurchaseInvoicesUpdateAndDeleteUnlinkEveryRowOfIt) {
  auto primera = Compra(1, false);
  auto segunda = Compra(2, true);
  TFacturaEntradaAlmacen f;
  ASSERT_TRUE(f.AnadirAlbaran(primera.get(), Query()));
  ASSERT_TRUE(f.AnadirAlbaran(segunda.get(), Query()));
  Rellenar(f, 20);
  ASSERT_EQ(f.Insertar(Sql()), 1);
  Exec("UPDATE ENTRADAALMACEN SET FINALIZADO = 'S' WHERE SERIE_ = 73");
  Fila("ENTRADAALMACEN", 9, 1, "N", "S", 20);
  Fila("ENTRADAALMACEN", 10, 4, "N", "S", 21);

  auto tercera = Compra(3, false);
  f.LimpiarLineas();
  primera->Datos().Facturado = false;
  ASSERT_TRUE(f.AnadirAlbaran(primera.get(), Query()));
  ASSERT_TRUE(f.AnadirAlbaran(tercera.get(), Query()));
  Rellenar(f, 20);
  f.Datos().Cobrado = true;
  const auto copias = Copias(f);
  int filas = 0;
  TSentenciasVistas vistas = SentenciasDe([&] { filas = f.Modificar(Sql()); });
  ASSERT_EQ(filas, 1);
  const std::string fechaFac = "2026-01-08 06:00:00.0000", fecha = "2026-01-05 00:00:00.0000";
  const std::vector<std::string> otra = {"10", "4", "73", "21", "2026-01-02 10:00:00.0000", "S", "N", "S", fecha};
  EXPECT_EQ(Filas(kCompras), (TFilas{{"9", "1", "NULL", "NULL", "NULL", "N", "N", "S", fecha},
                                     {"10", "1", "73", "20", fechaFac, "S", "S", "S", fecha},
                                     {"10", "2", "NULL", "NULL", "NULL", "N", "S", "S", fecha},
                                     {"10", "3", "73", "20", fechaFac, "S", "S", "N", fecha},
                                     otra}));
  EXPECT_EQ(Copias(f), copias);
  EXPECT_EQ(Updates(vistas, "ENTRADAALMACEN"),
            (std::vector<TPartesUpdate>{kDesenlaceCompra, kEnlaceCompra, kEnlaceCompra}))
      << testing::PrintToString(vistas);
  EXPECT_EQ(vistas, 4u);

  f.SetModificado(true);
  vistas = SentenciasDe([&] { filas = f.Eliminar(Sql()); });
  ASSERT_EQ(filas, 1);
  EXPECT_EQ(Filas(kCompras), (TFilas{{"9", "1", "NULL", "NULL", "NULL", "N", "N", "S", fecha},
                                     {"10", "1", "NULL", "NULL", "NULL", "N", "S", "S", fecha},
                                     {"10", "2", "NULL", "NULL", "NULL", "N", "S", "S", fecha},
                                     {"10", "3", "NULL", "NULL", "NULL", "N", "S", "N", fecha},
                                     otra}));
  EXPECT_EQ(Copias(f), SinFactura(copias));
  EXPECT_EQ(Updates(vistas, "ENTRADAALMACEN"), std::vector<TPartesUpdate>{kDesenlaceCompra})
      << testing::PrintToString(vistas);
  EXPECT_EQ(vistas, 9u);
}

// A note row another transaction holds refuses an invoice's link and its
// delete's unlink with the one lock-conflict error, on either side.
TEST_F(EnlacesAlbaranesTest, ANoteAnotherTransactionHoldsRefusesTheLinkAndTheUnlink) {
  auto venta = Venta(1, false);
  auto compra = Compra(1, false);
  Fila("SALIDAALMACEN", 10, 2, "N", "N", 71);
  Fila("ENTRADAALMACEN", 10, 2, "N", "N", 71);
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  {
    TOtraConexion otra(*db_);
    for (const char* tabla : {"SALIDAALMACEN", "ENTRADAALMACEN"}) {
      otra.sql.SQL().SetText(std::string("UPDATE ") + tabla + " SET FINALIZADO = 'S' WHERE SERIE_ = 73");
      otra.sql.ExecQuery();
      otra.sql.Close();
    }
    TFacturaSalidaAlmacen v;
    ASSERT_EQ(v.AnadirAlbaran(venta.get(), Query()), 1);
    Rellenar(v, 70);
    EXPECT_THROW(v.Insertar(Sql()), ERegistroOcupado);
    TFacturaSalidaAlmacen vEliminada;
    Rellenar(vEliminada, 71);
    EXPECT_THROW(vEliminada.Eliminar(Sql()), ERegistroOcupado);
    TFacturaEntradaAlmacen c;
    ASSERT_TRUE(c.AnadirAlbaran(compra.get(), Query()));
    Rellenar(c, 70);
    EXPECT_THROW(c.Insertar(Sql()), ERegistroOcupado);
    TFacturaEntradaAlmacen cEliminada;
    cEliminada.GetSerie().Datos().Serie = kSerie;
    Rellenar(cEliminada, 71);
    EXPECT_THROW(cEliminada.Eliminar(Sql()), ERegistroOcupado);
  }
  Deshacer();
  Exec("DELETE FROM SALIDAALMACEN WHERE SERIE_ = 73");
  Exec("DELETE FROM ENTRADAALMACEN WHERE SERIE_ = 73");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

}  // namespace
