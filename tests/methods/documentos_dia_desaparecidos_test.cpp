// A document that another user deletes while a day of its kind is answered: the
// day's keys are read first and the documents loaded a slice at a time, so one
// gone before its slice loads answers {} in its place, and the rest answer whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "methods/documentos_dia.h"
#include "platform/rtl/log.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/entorno_servicio.h"

namespace {

using json = nlohmann::ordered_json;

// One day of each sales kind, numbered 1…kDocumentos in series 1, more than one
// slice holds. The first of each is signed with a metafile, which cannot go out
// as PNG: its level-0 line is written while the first slice is answered, and
// the test's log sink then deletes the last document of the kind from another
// connection, as a user would between the day's keys and the second slice.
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
                                   "RDB$DATABASE UNION ALL SELECT 10 FROM RDB$DATABASE) T; I = I + 1; END END",
                               std::string("UPDATE SALIDAALMACEN SET SA_FIRMA = ") + kMetafile +
                                   " WHERE SERIE_ = 1 AND NUMEROSALIDA_ = 1"});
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

// Deletes the last document of the kind being read on the first signature line.
class TBorradoEnElLog {
 public:
  TBorradoEnElLog(TEntornoServicio& entorno, int tipo) {
    SetLogSink([&entorno, tipo, hecho = false](TLogKind, int, const std::string&, const std::string&,
                                                const std::string& mensaje) mutable {
      if (hecho || mensaje.rfind("Error exportando imagen de firma", 0) != 0) return;
      hecho = true;
      entorno.Ejecutar("DES", {"DELETE FROM SALIDAALMACEN WHERE TIPO_ = " + std::to_string(tipo) +
                                   " AND SERIE_ = 1 AND NUMEROSALIDA_ = " + std::to_string(kDocumentos)});
    });
  }
  ~TBorradoEnElLog() { SetLogSink(nullptr); }
  TBorradoEnElLog(const TBorradoEnElLog&) = delete;
  TBorradoEnElLog& operator=(const TBorradoEnElLog&) = delete;
};

TEST_F(DocumentosDiaDesaparecidosTest, ADocumentGoneBeforeItsSliceLoadsAnswersAnEmptyObjectInItsPlace) {
  struct TClase {
    const char* metodo;
    int tipo;
    json extra;  // inputs after the filter's
  };
  const std::vector<TClase> clases{
      {"GetPedidosVentaDatosJSON", 9, json::array({json::object()})},
      {"GetPresupuestosVentaJSON", 8, json::array()},
      {"GetAlbaranesVentaJSON", 10, json::array({0})},
  };
  for (const TClase& k : clases) {
    SCOPED_TRACE(k.metodo);
    json entradas = {7801, 7801, "", "", "2032-06-01 00:00:00.000", "", ""};
    for (const json& e : k.extra) entradas.push_back(e);
    entradas.push_back("lo que sea");

    TExportado r;
    {
      const TBorradoEnElLog borrado(*entorno_, k.tipo);
      r = cliente_->Llamar(k.metodo, entradas);
    }
    ASSERT_EQ(r.error, "") << r.cuerpo.dump();
    ASSERT_EQ(r.lista.size(), static_cast<std::size_t>(kDocumentos));
    for (int i = 0; i + 1 < kDocumentos; ++i) {
      EXPECT_EQ(r.lista[i].value("documento_", ""), std::to_string(i + 1));
      EXPECT_EQ(r.lista[i].value("tipo_", ""), std::to_string(k.tipo));
    }
    EXPECT_EQ(r.lista.back(), json::object()) << "the document deleted after the day's keys were read";

    // Read again, the day holds one document fewer, every one whole.
    const TExportado otra = cliente_->Llamar(k.metodo, entradas);
    ASSERT_EQ(otra.error, "") << otra.cuerpo.dump();
    ASSERT_EQ(otra.lista.size(), static_cast<std::size_t>(kDocumentos - 1));
    EXPECT_EQ(otra.lista.back().value("documento_", ""), std::to_string(kDocumentos - 1));
  }
}

}  // namespace
