// A document that another user deletes while a day of its kind is answered: the
// day's keys are read first and each table's rows for the whole day as its first
// slice loads, then walked slice by slice, so the day answers every document as
// it stood when its read began, one deleted before its slice is answered among
// them, and the next read leaves it out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "methods/documentos_dia.h"
#include "platform/rtl/log.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/entorno_servicio.h"

namespace {

using json = nlohmann::ordered_json;

// One day of each sales kind and of repair orders, numbered 1…kDocumentos in
// series 1, more than one slice holds. The first of each is signed with a
// metafile, which cannot go out as PNG: its level-0 line is written while the
// first slice is answered, and the test's log sink then deletes the last
// document of the kind from another connection, as a user would between the
// day's keys and the second slice.
constexpr int kDocumentos = static_cast<int>(kDocumentosPorTramo) + 1;

// A metafile header: a frame of 100 x 100 hundredths of a millimetre, no pixels.
constexpr const char* kMetafile =
    "x'0100000058000000000000000000000000000000000000000000000000000000640000006400000020454D46000000005800"
    "0000010000000000000000000000000000000000000000000000000000000000000000000000'";

class DocumentosDiaDesaparecidosTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("documentos_dia_desaparecidos");
    entorno_->AnadirEmpresa("DES");
    entorno_->Ejecutar("DES", {"INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('D1', 'Dia')",
                               "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (7801, 'Dia')",
                               "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " +
                                   std::to_string(kDocumentos) +
                                   ") DO BEGIN "
                                   "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, ALMACEN_, "
                                   "VENDEDOR_, SERVIDO) SELECT T.TIPO_, 1, :I, 7801, '2032-06-01 10:00:00', 'D1', "
                                   "'V1', 0 FROM (SELECT 8 AS TIPO_ FROM RDB$DATABASE UNION ALL SELECT 9 FROM "
                                   "RDB$DATABASE UNION ALL SELECT 10 FROM RDB$DATABASE) T; "
                                   "INSERT INTO ORDEN_REPARACION (TIPO_, SERIE_, NUMERO_, CLIENTE_, FECHA, "
                                   "ALMACENDESTINO_, VENDEDOR_, FINALIZADA) VALUES (24, 1, :I, 7801, '2032-06-01 10:00:00', 'D1', "
                                   "'V1', 'N'); I = I + 1; END END",
                               std::string("UPDATE SALIDAALMACEN SET SA_FIRMA = ") + kMetafile +
                                   " WHERE SERIE_ = 1 AND NUMEROSALIDA_ = 1",
                               std::string("UPDATE ORDEN_REPARACION SET OR_FIRMA = ") + kMetafile +
                                   " WHERE SERIE_ = 1 AND NUMERO_ = 1"});
    cliente_ = new TClienteExportaciones(*entorno_, "DES");
    cliente_->TamanoPagina("NumDocs", 2 * kDocumentos);
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* DocumentosDiaDesaparecidosTest::entorno_ = nullptr;
TClienteExportaciones* DocumentosDiaDesaparecidosTest::cliente_ = nullptr;

// Runs `borrado` (the deletion of the last document of the kind being read) on
// the first signature line.
class TBorradoEnElLog {
 public:
  TBorradoEnElLog(TEntornoServicio& entorno, std::string borrado) {
    SetLogSink([&entorno, borrado = std::move(borrado), hecho = false](
                   TLogKind, int, const std::string&, const std::string&, const std::string& mensaje) mutable {
      if (hecho || mensaje.rfind("Error exportando imagen de firma", 0) != 0) return;
      hecho = true;
      entorno.Ejecutar("DES", {borrado});
    });
  }
  ~TBorradoEnElLog() { SetLogSink(nullptr); }
  TBorradoEnElLog(const TBorradoEnElLog&) = delete;
  TBorradoEnElLog& operator=(const TBorradoEnElLog&) = delete;
};

TEST_F(DocumentosDiaDesaparecidosTest, ADocumentGoneBeforeItsSliceIsAnsweredAsTheDaysReadFoundIt) {
  struct TClase {
    const char* metodo;
    int tipo;
    json entradas;  // `error` last where the method has one
    std::string borrado;
  };
  const std::string ultimo = std::to_string(kDocumentos);
  const auto salida = [&](int tipo) {
    return "DELETE FROM SALIDAALMACEN WHERE TIPO_ = " + std::to_string(tipo) + " AND SERIE_ = 1 AND NUMEROSALIDA_ = " + ultimo;
  };
  const json filtroVenta = {7801, 7801, "", "", "2032-06-01 00:00:00.000", "", ""};
  const auto venta = [&](const json& extra) {
    json e = filtroVenta;
    for (const json& v : extra) e.push_back(v);
    e.push_back("lo que sea");
    return e;
  };
  const std::vector<TClase> clases{
      {"GetPedidosVentaDatosJSON", 9, venta(json::array({json::object()})), salida(9)},
      {"GetPresupuestosVentaJSON", 8, venta(json::array()), salida(8)},
      {"GetAlbaranesVentaJSON", 10, venta(json::array({0})), salida(10)},
      {"GetOrdenesReparacionJSON", 24, {7801, 7801, "", "2032-06-01 00:00:00.000", "", ""},
       "DELETE FROM ORDEN_REPARACION WHERE TIPO_ = 24 AND SERIE_ = 1 AND NUMERO_ = " + ultimo},
  };
  for (const TClase& k : clases) {
    SCOPED_TRACE(k.metodo);
    const json& entradas = k.entradas;

    TExportado r;
    {
      const TBorradoEnElLog borrado(*entorno_, k.borrado);
      r = cliente_->Llamar(k.metodo, entradas);
    }
    ASSERT_EQ(r.error, "") << r.cuerpo.dump();
    ASSERT_EQ(r.lista.size(), static_cast<std::size_t>(kDocumentos)) << r.cuerpo.dump().substr(0, 400);
    for (int i = 0; i < kDocumentos; ++i) {
      EXPECT_EQ(r.lista[i].value("documento_", ""), std::to_string(i + 1));
      EXPECT_EQ(r.lista[i].value("tipo_", ""), std::to_string(k.tipo));
    }

    // Read again, the day holds one document fewer, every one whole.
    const TExportado otra = cliente_->Llamar(k.metodo, entradas);
    ASSERT_EQ(otra.error, "") << otra.cuerpo.dump();
    ASSERT_EQ(otra.lista.size(), static_cast<std::size_t>(kDocumentos - 1));
    EXPECT_EQ(otra.lista.back().value("documento_", ""), std::to_string(kDocumentos - 1));
  }
}

// A day of more than one slice in a company whose sellers' files table is
// gone, so that no seller can be read: a day whose orders name no seller is
// answered whole; a day whose last order, alone in the second slice, names one
// fails with that order's error, and the answer holds the first slice's orders
// (the frame keeps what the body wrote) and none of the failing one.
TEST(DocumentosDiaSinVendedoresTest, ADayWhoseLastOrdersSellerCannotBeReadAnswersItsError) {
  TEntornoServicio entorno("documentos_dia_sin_vendedores");
  entorno.AnadirEmpresa("SFV");
  entorno.Ejecutar("SFV", {"DROP TABLE FICHERO_VENDEDOR"});
  entorno.Ejecutar("SFV", {"UPDATE OR INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('RV1', 'Uno') MATCHING (VENDEDOR_)",
                           "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (7801, 'Dia')",
                           "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(kDocumentos) +
                               ") DO BEGIN INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, FECHA, "
                               "SERVIDO) SELECT 9, 1, :I + D.DESDE, 7801, D.FECHA, 0 FROM (SELECT 0 AS DESDE, "
                               "CAST('2032-06-01 10:00:00' AS TIMESTAMP) AS FECHA FROM RDB$DATABASE UNION ALL SELECT "
                               "1000, '2032-06-02 10:00:00' FROM RDB$DATABASE) D; I = I + 1; END END",
                           "UPDATE SALIDAALMACEN SET VENDEDOR_ = 'RV1' WHERE TIPO_ = 9 AND SERIE_ = 1 AND "
                           "NUMEROSALIDA_ = " +
                               std::to_string(1000 + kDocumentos)});
  const TClienteExportaciones cliente(entorno, "SFV");
  cliente.TamanoPagina("NumDocs", 2 * kDocumentos);
  const auto dia = [&](const char* fecha) {
    return cliente.Llamar("GetPedidosVentaDatosJSON", {7801, 7801, "", "", fecha, "", "", json::object(), "lo que sea"});
  };

  const TExportado sinVendedor = dia("2032-06-01 00:00:00.000");
  ASSERT_EQ(sinVendedor.error, "") << sinVendedor.cuerpo.dump();
  EXPECT_EQ(sinVendedor.lista.size(), static_cast<std::size_t>(kDocumentos));

  const TExportado conVendedor = dia("2032-06-02 00:00:00.000");
  EXPECT_NE(conVendedor.error.find("FICHERO_VENDEDOR"), std::string::npos) << conVendedor.cuerpo.dump();
  ASSERT_EQ(conVendedor.lista.size(), kDocumentosPorTramo) << conVendedor.cuerpo.dump().substr(0, 400);
  for (std::size_t i = 0; i < kDocumentosPorTramo; ++i)
    EXPECT_EQ(conVendedor.lista[i].value("documento_", ""), std::to_string(1001 + i));
}

}  // namespace
