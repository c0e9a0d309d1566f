// The signature save called as the clients call it (a POST of the quoted method
// name, the document and "error" in "_parameters", "error" also left out),
// against the demo company's documents to sign (demo_firmas.sql: series 1 for
// the sales kinds, 2 for the repair orders, numbers 6601-6699).
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "erp/erp_databases.h"
#include "erp/ficheros_demo.h"
#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/number_text.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;
using V = std::vector<std::string>;

constexpr const char* kEmpresa = "FIRMAS";
const std::string kFirmaPNG = ImagenDemo("firma.png", 24, 12);

// A request as the clients send it: the key as texts, the picture in Base64.
json Peticion(int tipo, int numero, const json& tipoFirma, const json& mas = json::object()) {
  json p = {{"tipo_", std::to_string(tipo)},
            {"serie_", tipo == 24 ? "2" : "1"},
            {"documento_", std::to_string(numero)},
            {"tipo_firma", tipoFirma},
            {"firma", EncodeBase64(kFirmaPNG)},
            {"contacto_firma", "1"},
            {"fecha_firma", "07/04/2026 11:15:00"}};
  return Con(p, mas);
}

TExportado Guardar(const TClienteExportaciones& cliente, const json& peticion, bool conError) {
  // Without "error" the one input still goes in "_parameters".
  return conError ? cliente.Escribir("SaveFirmaJSON", {}, {peticion, "lo que tenga el cliente"})
                  : cliente.Escribir("SaveFirmaJSON", {}, {json{{"_parameters", json::array({peticion})}}});
}

// The signature columns of one document, then everything else its update writes.
std::string Consulta(int tipo, int numero) {
  if (tipo == 24)
    return "SELECT OR_FIRMA, OR_FECHAFIRMA, NUMEROCONT_, CLIENTE_, FECHA, TOTALIVA, VENTATOTAL, FACTURADA, ESTADO_, "
           "REFERENCIA, (SELECT LIST(TRABAJO_ || ':' || VENTATOTAL) FROM ORDEN_TRABAJO t WHERE t.TIPO_ = 24 AND "
           "t.SERIE_ = 2 AND t.NUMERO_ = o.NUMERO_), (SELECT LIST(MAQUINA_ || ':' || CANTIDAD) FROM "
           "ORDEN_TRABAJO_MAQ m WHERE m.TIPO_ = 24 AND m.SERIE_ = 2 AND m.NUMERO_ = o.NUMERO_) "
           "FROM ORDEN_REPARACION o WHERE TIPO_ = 24 AND SERIE_ = 2 AND NUMERO_ = " + std::to_string(numero);
  return "SELECT SA_FIRMA, SA_FECHAFIRMA, NUMEROCONT_, CLIENTE_, FECHA, TOTALBASE, TOTAL, FACTURADO, NUMLINEAS, "
         "(SELECT LIST(NUM_LIN || ':' || ARTICULO_ || ':' || CANTIDAD || ':' || SERVIDO || ':' || PEDIDO) FROM "
         "LINEASALIDA l WHERE l.TIPO_ = s.TIPO_ AND l.SERIE_ = 1 AND l.NUMERO_ = s.NUMEROSALIDA_) "
         "FROM SALIDAALMACEN s WHERE TIPO_ = " + std::to_string(tipo) + " AND SERIE_ = 1 AND NUMEROSALIDA_ = " +
         std::to_string(numero);
}

// Every document of the demo's range, signature columns included.
constexpr const char* kTodos =
    "SELECT TIPO_, NUMEROSALIDA_, SA_FIRMA, SA_FECHAFIRMA, NUMEROCONT_, TOTAL, NUMLINEAS, (SELECT COUNT(*) FROM "
    "LINEASALIDA l WHERE l.TIPO_ = s.TIPO_ AND l.SERIE_ = s.SERIE_ AND l.NUMERO_ = s.NUMEROSALIDA_) "
    "FROM SALIDAALMACEN s WHERE SERIE_ = 1 AND NUMEROSALIDA_ BETWEEN 6601 AND 6699 "
    "UNION ALL SELECT TIPO_, NUMERO_, OR_FIRMA, OR_FECHAFIRMA, NUMEROCONT_, VENTATOTAL, NUMLINEAS, (SELECT COUNT(*) "
    "FROM ORDEN_TRABAJO t WHERE t.TIPO_ = o.TIPO_ AND t.SERIE_ = o.SERIE_ AND t.NUMERO_ = o.NUMERO_) "
    "FROM ORDEN_REPARACION o WHERE SERIE_ = 2 AND NUMERO_ BETWEEN 6601 AND 6699 ORDER BY 1, 2";

class MetodosFirmasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("metodos_firmas");
    entorno_->AnadirEmpresa(kEmpresa);
    FillDemoCompany(entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    cliente_ = new TClienteExportaciones(*entorno_, kEmpresa);
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }
  static std::vector<V> Filas(const std::string& sql) { return ::Filas(*entorno_, kEmpresa, sql); }
  static V Documento(int tipo, int numero) {
    const auto filas = Filas(Consulta(tipo, numero));
    return filas.empty() ? V{} : filas[0];
  }

  static TEntornoServicio* entorno_;
  static TClienteExportaciones* cliente_;
};
TEntornoServicio* MetodosFirmasTest::entorno_ = nullptr;
TClienteExportaciones* MetodosFirmasTest::cliente_ = nullptr;

// Every refusal and failure answers -1 with its text, logs it once (the
// picture's failure also the mapper's own line) and leaves every stored document
// as it was, the one it named included.
TEST_F(MetodosFirmasTest, RefusalsAndFailuresAnswerTheirTextAndWriteNothing) {
  const std::string cierre = " en ERP, la firma no fue actualizada.";
  const std::string sinImagen = EncodeBase64("esto no es una imagen");
  struct Caso {
    const char* caso;
    json peticion;
    std::string error;        // empty: the conversion's or the decoder's own text
    bool conPrefijo;          // the log line is "Error guardando firma: " + error
    std::string lineaMapper;  // the level-3 line of a picture that cannot be read
  };
  const Caso casos[] = {
      {"invoiced quote, also ordered; even replacing", Peticion(8, 6603, 3),
       "El presupuesto número 1/6603 ya ha sido facturado" + cierre, false, ""},
      {"quote ordered in part", Peticion(8, 6604, 3), "El presupuesto número 1/6604 ha sido pedido total o parcialmente" + cierre,
       false, ""},
      {"signed quote", Peticion(8, 6602, 1), "El presupuesto número 1/6602 ya se ha firmado" + cierre, false, ""},
      {"invoiced order", Peticion(9, 6613, 3), "El pedido número 1/6613 ya ha sido facturado" + cierre, false, ""},
      {"order served in part", Peticion(9, 6614, 1), "El pedido número 1/6614 ha sido servido total o parcialmente" + cierre,
       false, ""},
      {"signed order, tipo_firma 2", Peticion(9, 6612, "2"), "El pedido número 1/6612 ya se ha firmado" + cierre, false, ""},
      {"invoiced note", Peticion(10, 6623, 3), "El albarán número 1/6623 ya ha sido facturado" + cierre, false, ""},
      {"signed note", Peticion(10, 6622, 1), "El albarán número 1/6622 ya se ha firmado" + cierre, false, ""},
      {"invoiced repair order", Peticion(24, 6633, 3),
       "La orden de reparación número 2/6633 ya ha sido facturado" + cierre, false, ""},
      {"signed repair order", Peticion(24, 6632, 1), "La orden de reparación número 2/6632 ya se ha firmado" + cierre,
       false, ""},
      {"missing note", Peticion(10, 6699, 1), "Error guardando firma: El documento tipo 10 con número 1/6699 no existe",
       false, ""},
      {"missing repair order", Peticion(24, 6698, 1),
       "Error guardando firma: El documento tipo 24 con número 2/6698 no existe", false, ""},
      {"an invoice", Con(Peticion(11, 6601, 1), {{"serie_", 1}, {"documento_", 6601}}),
       "El tipo de documento de la firma no es correcto", true, ""},
      {"no tipo_firma", Con(Peticion(8, 6601, 1), {{"tipo_firma", nullptr}}), "Falta la clave tipo_firma en el JSON", true,
       ""},
      {"a number that is not one", Peticion(8, 6601, "uno"), "", true, ""},
      {"unknown contact of a quote", Peticion(8, 6606, 1, {{"contacto_firma", "7"}}),
       "El contacto 7 del cliente 1 que ha firmado el documento no existe en ERP.", true, ""},
      {"unknown contact of a repair order", Peticion(24, 6634, 1, {{"contacto_firma", "7"}}),
       "El contacto 7 del cliente 1 que ha firmado la orden no existe en ERP.", true, ""},
      {"contact that is not a number", Peticion(10, 6628, 1, {{"contacto_firma", "Pepe"}}), "", true, ""},
      {"date that is not one", Peticion(10, 6628, 1, {{"fecha_firma", "ayer"}}), "", true, ""},
      {"unreadable picture of a quote", Peticion(8, 6607, 1, {{"firma", sinImagen}}), "", true,
       "No se ha podido obtener la firma del documento "},
      {"bad Base64 of a note", Peticion(10, 6628, 1, {{"firma", "@@@@"}}), "", true,
       "No se ha podido obtener la firma del documento "},
      {"unreadable picture of a repair order", Peticion(24, 6634, 1, {{"firma", sinImagen}}), "", true,
       "No se ha podido obtener la firma de la orden "},
  };
  const auto antes = Filas(kTodos);
  ASSERT_GT(antes.size(), 20u);
  for (const Caso& c : casos) {
    for (const bool conError : {true, false}) {
      SCOPED_TRACE(std::string(c.caso) + (conError ? "" : ", error left out"));
      LogCapture log;
      const TExportado r = Guardar(*cliente_, c.peticion, conError);
      ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
      EXPECT_EQ(r.lista, -1);
      if (c.error.empty())
        EXPECT_NE(r.error, "");
      else
        EXPECT_EQ(r.error, c.error);
      std::vector<std::pair<int, std::string>> esperado;
      if (!c.lineaMapper.empty()) esperado.emplace_back(3, c.lineaMapper + r.error);
      esperado.emplace_back(4, c.conPrefijo ? "Error guardando firma: " + r.error : r.error);
      std::vector<std::pair<int, std::string>> lineas;
      for (const TLogRecord& l : log.Records()) lineas.emplace_back(l.nivel, l.mensaje);
      EXPECT_EQ(lineas, esperado);
      if (!c.lineaMapper.empty() && !log.Records().empty()) {
        EXPECT_EQ(log.Records()[0].usuario, "Sistema");
        EXPECT_EQ(log.Records()[0].bd, "-");
      }
      EXPECT_NE(log.Records().back().usuario, "") << "the session's user";
    }
  }
  EXPECT_EQ(Filas(kTodos), antes);
}

// A signature is stored with its date and contact, and the rest of the document
// is written back as it was: documents without lines are not refused, a signed
// one takes the new picture with tipo_firma 3 (keeping its date when none is
// sent), and a picture broken into lines of 76 characters (CR LF) is the same
// picture.
TEST_F(MetodosFirmasTest, ASignatureIsStoredAndTheRestOfTheDocumentKept) {
  std::string partida;
  const std::string entera = EncodeBase64(kFirmaPNG);
  for (std::size_t i = 0; i < entera.size(); i += 76) partida += entera.substr(i, 76) + "\r\n";
  ASSERT_GT(entera.size(), 76u);
  struct Caso {
    int tipo, numero;
    json peticion;
    std::string contacto;  // NUMEROCONT_ stored
    std::string linea;
    std::string fecha = "07/04/2026 11:15:00";
  };
  const Caso casos[] = {
      {8, 6601, Peticion(8, 6601, 1), "1", "Almacenada firma del presupuesto número 1/6601"},
      {8, 6605, Peticion(8, 6605, 1, {{"contacto_firma", 2}}), "2", "Almacenada firma del presupuesto número 1/6605"},
      {9, 6611, Peticion(9, 6611, 1, {{"firma", partida}}), "1", "Almacenada firma del pedido número 1/6611"},
      {9, 6615, Peticion(9, 6615, 1), "1", "Almacenada firma del pedido número 1/6615"},
      {10, 6622, Peticion(10, 6622, 3, {{"contacto_firma", "2"}, {"fecha_firma", nullptr}}), "2",
       "Almacenada firma del albarán número 1/6622", "05/06/2023 09:30:00"},
      {24, 6635, Peticion(24, 6635, "1", {{"tipo_", 24}, {"serie_", 2}, {"documento_", 6635}}), "1",
       "Almacenada firma de la orden de reparación número 2/6635"},
      {24, 6632, Peticion(24, 6632, "3", {{"contacto_firma", "2"}}), "2",
       "Almacenada firma de la orden de reparación número 2/6632"},
  };
  bool conError = true;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linea);
    const V antes = Documento(c.tipo, c.numero);
    ASSERT_FALSE(antes.empty());
    LogCapture log;
    const TExportado r = Guardar(*cliente_, c.peticion, conError = !conError);
    ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.lista, 1);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].nivel, 3);
    EXPECT_EQ(log.Records()[0].mensaje, c.linea);
    const V despues = Documento(c.tipo, c.numero);
    ASSERT_EQ(despues.size(), antes.size());
    EXPECT_TRUE(despues[0] == kFirmaPNG) << "the picture stored is the one sent";
    EXPECT_EQ(despues[1], c.fecha);
    EXPECT_EQ(despues[2], c.contacto);
    EXPECT_EQ(V(despues.begin() + 3, despues.end()), V(antes.begin() + 3, antes.end()));
  }
}

// Kept as the clients have always had it: a request without "firma" takes
// nothing, not even its contact or date, yet the document is written back and
// the answer is 1; a signing contact of 0 leaves a note's as it was and clears a
// repair order's.
TEST_F(MetodosFirmasTest, WithoutPictureNothingIsTakenAndContactZeroClearsOnlyARepairOrders) {
  {
    const V antes = Documento(10, 6624);
    LogCapture log;
    const TExportado r = Guardar(*cliente_, Con(Peticion(10, 6624, 1), {{"firma", nullptr}, {"contacto_firma", "2"}}), true);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.lista, 1);
    EXPECT_TRUE(log.Contains("Almacenada firma del albarán número 1/6624"));
    EXPECT_EQ(Documento(10, 6624), antes);
    EXPECT_EQ(antes[0], "<null>");
  }
  struct Caso {
    int tipo, numero;
    std::string antes, despues;
  };
  for (const Caso& c : {Caso{10, 6621, "2", "2"}, Caso{24, 6631, "2", "<null>"}}) {
    SCOPED_TRACE(c.numero);
    ASSERT_EQ(Documento(c.tipo, c.numero).at(2), c.antes);
    const TExportado r = Guardar(*cliente_, Peticion(c.tipo, c.numero, 1, {{"contacto_firma", "0"}}), false);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.lista, 1);
    const V despues = Documento(c.tipo, c.numero);
    EXPECT_TRUE(despues.at(0) == kFirmaPNG);
    EXPECT_EQ(despues.at(2), c.despues);
  }
}

// Two devices sign one document at once: one signature is stored whole, the
// other answers -1 with a clean text (the lock's, or signed already once the
// first committed).
TEST_F(MetodosFirmasTest, OfTwoSavesOfOneDocumentAtOnceOneIsStoredAndTheOtherRefused) {
  const TClienteExportaciones otro(*entorno_, kEmpresa);
  const std::string otraFirma = ImagenDemo("otra.png", 10, 30);
  const json primera = Peticion(10, 6625, 1);
  const json segunda = Peticion(10, 6625, 1, {{"firma", EncodeBase64(otraFirma)}, {"contacto_firma", "2"}});
  auto a = std::async(std::launch::async, [&] { return Guardar(*cliente_, primera, true); });
  auto b = std::async(std::launch::async, [&] { return Guardar(otro, segunda, true); });
  const TExportado ra = a.get(), rb = b.get();
  ASSERT_EQ(ra.estado, 200);
  ASSERT_EQ(rb.estado, 200);
  ASSERT_EQ(ra.lista.get<int>() + rb.lista.get<int>(), 0) << ra.cuerpo.dump() << rb.cuerpo.dump();
  const bool ganaPrimera = ra.lista == 1;
  const TExportado& perdedora = ganaPrimera ? rb : ra;
  EXPECT_TRUE(perdedora.error == kTextoConflictoDeBloqueo ||
              perdedora.error == "El albarán número 1/6625 ya se ha firmado en ERP, la firma no fue actualizada.")
      << perdedora.error;
  const V guardado = Documento(10, 6625);
  EXPECT_TRUE(guardado[0] == (ganaPrimera ? kFirmaPNG : otraFirma));
  EXPECT_EQ(guardado[2], ganaPrimera ? "1" : "2");
}

// A note whose row another transaction holds (the ERP editing it): the save
// answers the lock text at once and writes nothing; once the row is free it
// goes through.
TEST_F(MetodosFirmasTest, ASaveOnADocumentAnotherTransactionHoldsAnswersTheLockText) {
  const V antes = Documento(10, 6627);
  TIBDatabase erp;
  AbrirBaseDatos(erp, entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
  TIBTransaction retiene(&erp);
  retiene.StartTransaction();
  TIBSQL sql(&erp, &retiene);
  sql.SetSQL("UPDATE SALIDAALMACEN SET OBSERVACIONES = 'En el ERP' WHERE TIPO_ = 10 AND SERIE_ = 1 AND "
             "NUMEROSALIDA_ = 6627");
  sql.ExecQuery();
  sql.Close();
  {
    LogCapture log;
    const TExportado r = Guardar(*cliente_, Peticion(10, 6627, 1), true);
    EXPECT_EQ(r.lista, -1);
    EXPECT_EQ(r.error, kTextoConflictoDeBloqueo);
    // The engine's own text stays in the log, beside the failure's line.
    std::vector<std::pair<int, std::string>> lineas;
    for (const TLogRecord& l : log.Records()) lineas.emplace_back(l.nivel, l.mensaje);
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(lineas[0].first, 2);
    EXPECT_NE(lineas[0].second.find("update conflicts with concurrent update"), std::string::npos) << lineas[0].second;
    EXPECT_EQ(lineas[1], std::make_pair(4, "Error guardando firma: " + std::string(kTextoConflictoDeBloqueo)));
  }
  retiene.Rollback();
  EXPECT_EQ(Documento(10, 6627), antes);
  EXPECT_EQ(Guardar(*cliente_, Peticion(10, 6627, 1), true).lista, 1);
}

// What a signature and an advance received leave of a document: an order whose
// advance came in two payments (dates, sellers, concepts and accounts of their
// own), one receipt posted, cashed and remitted; a note with its own advance and
// one of its order applied to it; a repair order with two advances and a job.
// After the signature and after a further advance, every stored advance row
// (due date, link, uses, each movement with all its columns) and every line and
// job row is as it was; the header's own and total advances both grew by what
// was received.
TEST_F(MetodosFirmasTest, ASignatureAndAnAdvanceKeepTheStoredAdvancesAndLines) {
  entorno_->Ejecutar(kEmpresa, {"UPDATE MOVIMIENTOCARTERA SET CONTABILIZADO = 'S', SERIE_MOV_ = 9, MOVIMIENTOCAJA_ = 41 "
                                "WHERE VENCIMIENTO_ = 5001 AND NUMERO = 2",
                                "UPDATE MOVIMIENTOCARTERA SET CONTABILIZADO = 'S', REMESA_ = 7 "
                                "WHERE VENCIMIENTO_ = 5001 AND NUMERO = 3"});
  struct Caso {
    int tipo, serie, numero;
    const char* subtipo;
    double propio, total;  // the advances the header holds before
    std::string tablaLineas, filtroLineas;
  };
  const Caso casos[] = {
      {9, 3, 7, "ANTICIPO_PEDIDO_ERP", 300, 300, "LINEASALIDA", "TIPO_ = 9 AND SERIE_ = 3 AND NUMERO_ = 7"},
      {10, 3, 100, "ANTICIPO_ALBARAN_ERP", 50, 90, "LINEASALIDA", "TIPO_ = 10 AND SERIE_ = 3 AND NUMERO_ = 100"},
      {24, 5, 1, "ANTICIPO_ORDEN_ERP", 30, 50, "ORDEN_TRABAJO_MO", "TIPO_ = 24 AND SERIE_ = 5 AND NUMERO_ = 1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    const std::string clave = "TIPO_ = " + std::to_string(c.tipo) + " AND SERIE_ = " + std::to_string(c.serie) +
                              " AND NUMEROSALIDA_ = " + std::to_string(c.numero);
    const std::string suyos = "SELECT VENCIMIENTO_ FROM VTOANTICOBRO WHERE " + clave;
    const auto anticipos = [&](const std::string& vencimientos) {
      std::vector<V> filas;
      for (const char* tabla : {"VENCIMIENTO", "VTOANTICOBRO", "REFERENCIASVTO", "MOVIMIENTOCARTERA"})
        for (V& f : Filas(std::string("SELECT * FROM ") + tabla + " WHERE VENCIMIENTO_ IN (" + vencimientos +
                          ") ORDER BY 1, 2, 3, 4"))
          filas.push_back(std::move(f));
      return filas;
    };
    const std::string guardados = [&] {
      std::string lista;
      for (const V& f : Filas(suyos)) lista += (lista.empty() ? "" : ", ") + f[0];
      return lista;
    }();
    ASSERT_FALSE(guardados.empty());
    const auto antes = anticipos(guardados);
    const auto lineas = [&] { return Filas("SELECT * FROM " + c.tablaLineas + " WHERE " + c.filtroLineas + " ORDER BY NUMLIN, 1"); };
    const auto lineasAntes = c.tipo == 24 ? lineas() : Filas("SELECT * FROM LINEASALIDA WHERE " + c.filtroLineas);
    const std::string cabecera = c.tipo == 24 ? "SELECT ANTICIPO, ANTICIPOTOTAL FROM ORDEN_REPARACION WHERE TIPO_ = 24 "
                                                "AND SERIE_ = 5 AND NUMERO_ = 1"
                                              : "SELECT ANTICIPO, ANTICIPOTOTAL FROM SALIDAALMACEN WHERE " + clave;
    const auto importes = [](double propio, double total) {
      return std::vector<V>{{FloatToStr(propio), FloatToStr(total)}};
    };
    ASSERT_EQ(Filas(cabecera), importes(c.propio, c.total));

    const json firma = Con(Peticion(c.tipo, c.numero, 3), {{"serie_", std::to_string(c.serie)}, {"contacto_firma", nullptr}});
    const TExportado firmada = Guardar(*cliente_, firma, true);
    ASSERT_EQ(firmada.lista, 1) << firmada.error;
    EXPECT_EQ(anticipos(guardados), antes);
    EXPECT_EQ(Filas(cabecera), importes(c.propio, c.total));

    const json anticipo = {{"subtipo", c.subtipo},  {"tipo_doc", std::to_string(c.tipo)},
                           {"serie_", std::to_string(c.serie)}, {"documento_", std::to_string(c.numero)},
                           {"fecha", "08/04/2026"}, {"concepto_", "21"},
                           {"descripcion", "Tercer pago"}, {"haber", "12.5"},
                           {"vendedor_", "03"}};
    const TExportado cobrado = cliente_->Escribir("SaveMovimientoCarteraJSON", {}, {anticipo, ""});
    ASSERT_EQ(cobrado.lista.size(), 1u) << cobrado.error;
    EXPECT_EQ(cobrado.lista[0].at("haber"), "12.5");
    EXPECT_EQ(anticipos(guardados), antes);
    EXPECT_EQ(Filas(cabecera), importes(c.propio + 12.5, c.total + 12.5));
    EXPECT_EQ(c.tipo == 24 ? lineas() : Filas("SELECT * FROM LINEASALIDA WHERE " + c.filtroLineas), lineasAntes);
    // The new advance: its due date with the charge and the receipt.
    const auto nuevos = Filas("SELECT VENCIMIENTO_, IMPORTE FROM VENCIMIENTO WHERE VENCIMIENTO_ IN (" + suyos +
                              ") AND VENCIMIENTO_ NOT IN (" + guardados + ")");
    ASSERT_EQ(nuevos.size(), 1u);
    EXPECT_EQ(nuevos[0][1], "12.5");
    EXPECT_EQ(Filas("SELECT NUMERO, DEBE, HABER, SUBTIPO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = " + nuevos[0][0] +
                    " ORDER BY NUMERO"),
              (std::vector<V>{{"1", "12.5", "0", "A"}, {"2", "0", "12.5", "A"}}));
  }
}

// An EU customer's note whose line 0 has no intrastat row and line 1 has its
// own: the signature leaves both lines' rows as they were.
TEST_F(MetodosFirmasTest, ASignatureLeavesEachLinesIntrastatRow) {
  const std::string linea =
      "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, MAGNITUD_, IVA_, ALMACEN_, CONCEPTO, "
      "CANTIDAD, PRECIO, BASE, IMPORTETOTAL, FACTORV) VALUES (10, 1, 6690, ";
  entorno_->Ejecutar(kEmpresa,
                     {"UPDATE ARTICULO SET INTST_CN8 = 39231090 WHERE ARTICULO_ = 'A00003'",
                      "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, NOMCLI, ALMACEN_, "
                      "VENDEDOR_, TOTAL, FACTURADO, NUMLINEAS) VALUES (10, 1, 6690, '2026-04-02 10:00:00', 30, "
                      "'Weingut Müller GmbH', '01', '01', 20, 'N', 2)",
                      linea + "0, 'A00003', 'UD', 21, '01', 'Artículo 00003', 1, 10, 10, 10, 1)",
                      linea + "1, 'A00003', 'UD', 21, '01', 'Artículo 00003', 1, 10, 10, 10, 1)",
                      "INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, "
                      "TRANSPORTE_, PUERTO_, REG_, CN8_) VALUES ('S', 10, 1, 6690, 1, 'EXW', 11, 3, 7, 1, 39231090)"});
  const std::string filas = "SELECT NUM_LIN, CONDICIONES_, NATURALEZA_, TRANSPORTE_, PUERTO_, REG_, CN8_ FROM "
                            "INTST_DECLARACION WHERE ES = 'S' AND TIPO_ = 10 AND SERIE_ = 1 AND NUMERO_ = 6690";
  const std::vector<V> antes{{"1", "EXW", "11", "3", "7", "1", "39231090"}};
  ASSERT_EQ(Filas(filas), antes);
  const TExportado r = Guardar(*cliente_, Con(Peticion(10, 6690, 1), {{"contacto_firma", nullptr}}), true);
  ASSERT_EQ(r.lista, 1) << r.error;
  EXPECT_EQ(Filas(filas), antes);
}

// A throw-away company where a repair order's header read stops half-way (the
// state table lost a column its load reads), where the header of note 6627
// cannot be written and the lines of note 6626 cannot be written (triggers).
// The order is never written back: the save fails with the reading error; so
// does note 6627's, and both stored documents stay as they were. Note 6626 takes
// its signature: a signature writes no line.
TEST(MetodosFirmasEscrituraFallidaTest, ADocumentReadInPartOrNotWrittenWholeKeepsItsStoredRows) {
  TEntornoServicio entorno("metodos_firmas_parcial");
  entorno.AnadirEmpresa("FIRMASP");
  FillDemoCompany(entorno.Servidor(), entorno.FicheroEmpresa("FIRMASP"));
  entorno.Ejecutar("FIRMASP",
                   {"ALTER TABLE ORDEN_REPARACION_ESTADO DROP COLOR",
                    "CREATE TRIGGER FIRMA_FALLO_LINEA FOR LINEASALIDA BEFORE INSERT OR UPDATE OR DELETE AS "
                    "DECLARE X INTEGER; BEGIN IF (COALESCE(NEW.NUMERO_, OLD.NUMERO_) = 6626) THEN X = 1 / 0; END",
                    "CREATE TRIGGER FIRMA_FALLO_CABECERA FOR SALIDAALMACEN BEFORE UPDATE AS "
                    "DECLARE X INTEGER; BEGIN IF (NEW.NUMEROSALIDA_ = 6627) THEN X = 1 / 0; END"});
  const TClienteExportaciones cliente(entorno, "FIRMASP");
  struct Caso {
    int tipo, numero;
    std::string enError;  // part of the answer's text
  };
  for (const Caso& c : {Caso{24, 6634, "COLOR"}, Caso{10, 6627, "divide"}}) {
    SCOPED_TRACE(c.numero);
    const auto leer = [&] { return Filas(entorno, "FIRMASP", Consulta(c.tipo, c.numero)); };
    const auto antes = leer();
    ASSERT_EQ(antes.size(), 1u);
    LogCapture log;
    const TExportado r = Guardar(cliente, Peticion(c.tipo, c.numero, 1), true);
    EXPECT_EQ(r.lista, -1);
    EXPECT_NE(r.error.find(c.enError), std::string::npos) << r.error;
    EXPECT_TRUE(log.Contains("Error guardando firma: " + r.error));
    EXPECT_EQ(leer(), antes);
  }
  const TExportado r = Guardar(cliente, Peticion(10, 6626, 1), true);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.lista, 1);
  EXPECT_TRUE(Filas(entorno, "FIRMASP", Consulta(10, 6626)).at(0).at(0) == kFirmaPNG);
}

}  // namespace
