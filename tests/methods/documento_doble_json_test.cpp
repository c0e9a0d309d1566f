// A kind with two line tables, one of them with child rows, and two objects its
// header names, saved from the clients' JSON and read back a day at a time over
// the REST dispatcher by two throw-away methods of the test: what a day answers
// is what each document loaded alone answers, in statements that do not grow
// with the day.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/registro_json.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ib_statement.h"
#include "service/session_data.h"
#include "tests/business/documents/documento_doble.h"
#include "tests/methods/cliente_metodos.h"
#include "tests/service/entorno_servicio.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

// Runs a save method and a day-listing method on a server started for the suite, calling them as a
// logged-in client would. Both methods and Solo, which loads one document over its own connection,
// map through FormatoDoble, so a difference between a day's JSON and a lone document's comes from
// the loading and not from the mapping. Dia also measures how many statements its call ran, which
// lets the tests compare days of different sizes. Server, client and session are built once and in
// that order, since each needs the one before it.
constexpr const char* kEmpresa = "EMPRESA A";

// The static is built from the declaration on the first call and reused afterwards, so no call
// derives the format again.
const TFormatoJSON& FormatoDoble() {
  static const TFormatoJSON formato = TFormatoJSON::De(TDocumentoDoble::Declaracion());
  return formato;
}

void GuardarDobleJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada entrada) {
  TDocumentoDoble documento;
  FormatoDoble().AObjeto(*entrada, documento);
  // Needs the key that AObjeto has just filled in. A document sent with number 0 is not found and
  // is saved as new; one sent back with the number it was given is found and rewritten under that
  // number.
  documento.SetNuevo(!documento.ExisteDocumento(c.Consulta()));
  documento.Guardar(c.Sentencia());
  // Read after Guardar, because a document sent with number 0 has its final number only then.
  numero.valor = documento.Datos().Numero;
}

void GetDoblesDiaJSON(TLlamada& c, TListaJSON& lista, TFechaHoraEntrada dia) {
  TConsulta consulta;
  // The cast drops the time of day, so a document saved at 10:30:00 matches a day passed as
  // midnight. The tests compare answers by position, which relies on the order by series and
  // number.
  consulta.Linea("SELECT * FROM PRUEBA2_DOC WHERE CAST(FECHA AS DATE) = :? ORDER BY SERIE_, NUMERO_",
                 {TValorSQL::Fecha(dia.valor)});
  for (const auto& documento : CargarDocumentos<TDocumentoDoble>(c.Consulta(), consulta))
    lista.push_back(FormatoDoble().DeObjeto(*documento));
}

class DocumentoDobleJSONTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("documento_doble");
    entorno_->AnadirEmpresa(kEmpresa);
    for (const std::string& tabla : TablasDoble()) entorno_->Ejecutar(kEmpresa, {tabla});
    entorno_->Ejecutar(kEmpresa, {"INSERT INTO SERIE (SERIE_, SIGORDENREPARACION, DESCRIPCION) VALUES (78, 1, 'Doble')",
                                  "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('D1', 'Central')",
                                  "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('D2', 'Norte')"});
    // Both methods are registered in this table before the client is built on it; the names given
    // to Registrar are the ones Guardar and Dia post to.
    auto tabla = CrearTablaMetodos(entorno_->Datos());
    TRegistroMetodos r(*tabla, entorno_->Datos());
    r.Registrar<GuardarDobleJSON>("GuardarDobleJSON", {"documento"},
                                  {.acceso = TAcceso::Escritura, .errorLog = "Error guardando el documento: "});
    r.Registrar<GetDoblesDiaJSON>("GetDoblesDiaJSON", {"fecha"},
                                  {.acceso = TAcceso::Escritura, .errorLog = "Error leyendo los documentos: "});
    cliente_ = new TClienteMetodos(tabla);
    sesion_ = cliente_
                  ->Post("LoginBDJSON",
                         {{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}})
                  .sesion;
  }
  static void TearDownTestSuite() {
    // Deleted in reverse order of creation: the client works on a method table made from the
    // environment's data.
    delete cliente_;
    delete entorno_;
  }

  // A document of the day `dia` ("dd/mm/yyyy") in warehouse `almacen` with
  // `n` articles (the first with two values) and two payments.
  static json Documento(const std::string& dia, const std::string& almacen, int n) {
    json articulos = json::array();
    for (int i = 0; i < n; ++i)
      articulos.push_back({{"articulo", "A" + std::to_string(i)}, {"cantidad", i + 1}, {"precio", "2.5"},
                           {"descuento", 10}, {"nota", "n" + std::to_string(i)}});
    // The check matters when n is 0: on a non-const array, operator[] past the end adds an
    // element, so a document meant to have no articles would be sent with one.
    if (n > 0) articulos[0]["valores"] = {{{"valor", "rojo"}}, {{"valor", "azul"}}};
    return {{"tipo_", TDocumentoDoble::kTipo},
            {"serie_", "78"},
            {"numero_", "0"},
            {"fecha", dia + " 10:30:00"},
            {"almacen_", almacen},
            {"nombre", "Doc " + almacen},
            {"importetotal", 12.5},
            {"entrega", dia},
            {"articulos", articulos},
            {"pagos", {{{"forma", "CONT"}, {"importe", 5}, {"vence", dia}}, {{"forma", "GIRO"}, {"importe", 7.5}}}}};
  }

  static std::int32_t Guardar(const json& documento) {
    // The method declares one input, so _parameters is an array holding just the document. In the
    // answer, result[0] is the error text and result[1] the output, here the saved number.
    const TRespuestaMetodo r = cliente_->Post("GuardarDobleJSON", {{"_parameters", {documento}}}, sesion_);
    EXPECT_EQ(r.estado, 200) << r.cuerpo.dump();
    return r.cuerpo["result"][1].get<std::int32_t>();
  }

  // The day's answer and the statements the call ran.
  static std::pair<json, std::uint64_t> Dia(const char* fecha) {
    // The counter is read immediately before and after the call, and the difference is the call's
    // cost. Any other database work placed between the two readings would be counted as the day's.
    const std::uint64_t antes = SentenciasEjecutadas();
    const TRespuestaMetodo r = cliente_->Post("GetDoblesDiaJSON", {{"_parameters", {fecha}}}, sesion_);
    const std::uint64_t sentencias = SentenciasEjecutadas() - antes;
    EXPECT_EQ(r.estado, 200) << r.cuerpo.dump();
    EXPECT_EQ(r.cuerpo["result"][0], "") << r.cuerpo.dump();
    return {r.cuerpo["result"][1], sentencias};
  }

  // The document loaded alone, as the day method maps it.
  static json Solo(std::int32_t numero) {
    TIBDatabase bd;
    AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    TIBTransaction t(&bd);
    TIBQuery q(&bd, &t);
    TDocumentoDoble documento;
    // Series and number must be set before Consultar, which looks the document up by them. Every
    // document of this suite is saved in series 78.
    documento.GetSerie().Datos().Serie = 78;
    documento.Datos().Numero = numero;
    EXPECT_EQ(documento.Consultar(q), 1);
    return FormatoDoble().DeObjeto(documento);
  }

  // Shared by all tests of the suite, as is the company's data. Each test therefore saves on dates
  // of its own (14 February, 3 and 4 March 2031), so that the sizes it expects of a day hold
  // whatever ran before.
  static TEntornoServicio* entorno_;
  static TClienteMetodos* cliente_;
  static std::string sesion_;
};
TEntornoServicio* DocumentoDobleJSONTest::entorno_ = nullptr;
TClienteMetodos* DocumentoDobleJSONTest::cliente_ = nullptr;
std::string DocumentoDobleJSONTest::sesion_;

TEST_F(DocumentoDobleJSONTest, ASavedDocumentReadsBackWithBothLineTablesAndTheObjectsItNames) {
  const json enviado = Documento("14/02/2031", "D1", 2);
  const std::int32_t numero = Guardar(enviado);
  ASSERT_GT(numero, 0);

  // The day goes in as year-month-day with a time, while the document's own dates travel as
  // dd/mm/yyyy.
  const auto [dia, sentencias] = Dia("2031-02-14 00:00:00.000");
  ASSERT_EQ(dia.size(), 1u) << dia.dump();
  const json& leido = dia[0];
  EXPECT_EQ(leido["numero_"], std::to_string(numero));
  EXPECT_EQ(leido["almacen_"], "D1");
  EXPECT_EQ(leido["nombre_almacen"], "Central") << "the warehouse the header names, read with the page";
  EXPECT_EQ(leido["descripcion_serie"], "Doble") << "the series the header names";
  EXPECT_EQ(leido["nombre"], "Doc D1");
  EXPECT_EQ(leido["entrega"], "14/02/2031");
  ASSERT_EQ(leido["articulos"].size(), 2u) << leido.dump();
  EXPECT_EQ(leido["articulos"][0]["articulo"], "A0");
  EXPECT_EQ(leido["articulos"][1]["nota"], "n1");
  ASSERT_EQ(leido["articulos"][0]["valores"].size(), 2u) << leido.dump();
  EXPECT_EQ(leido["articulos"][0]["valores"][1]["valor"], "azul");
  // An article without child rows still answers the key, with an empty array.
  EXPECT_TRUE(leido["articulos"][1]["valores"].empty());
  ASSERT_EQ(leido["pagos"].size(), 2u) << leido.dump();
  EXPECT_EQ(leido["pagos"][0]["forma"], "CONT");
  EXPECT_EQ(leido["pagos"][1]["forma"], "GIRO");
  EXPECT_EQ(leido, Solo(numero)) << "the day answers what the document loaded alone answers";

  // What the day answered, sent back, writes the same document again.
  json reenviado = leido;
  // The copy keeps the number the day answered, so the save takes the existing-document path. It
  // changes one header field and drops the GIRO payment, so the second save must also remove a
  // stored row, leaving one payment and the articles untouched.
  reenviado["nombre"] = "Cambiado";
  reenviado["pagos"].erase(1);
  EXPECT_EQ(Guardar(reenviado), numero);
  const json otra = Solo(numero);
  EXPECT_EQ(otra["nombre"], "Cambiado");
  EXPECT_EQ(otra["pagos"].size(), 1u);
  EXPECT_EQ(otra["articulos"], leido["articulos"]);
}

TEST_F(DocumentoDobleJSONTest, ADayReadsInTheSameStatementsWhateverItsSize) {
  std::vector<std::int32_t> pocos, muchos;
  for (int i = 0; i < 2; ++i) pocos.push_back(Guardar(Documento("03/03/2031", i % 2 ? "D1" : "D2", i + 1)));
  // i % 4 gives documents of 0, 1, 2 and 3 articles in turn. Like the day of two, this one names
  // both warehouses and has articles with values, so the two days differ in size and not in the
  // tables they need.
  for (int i = 0; i < 30; ++i) muchos.push_back(Guardar(Documento("04/03/2031", i % 2 ? "D1" : "D2", i % 4)));

  const auto [dos, sentenciasDos] = Dia("2031-03-03 00:00:00.000");
  const auto [treinta, sentenciasTreinta] = Dia("2031-03-04 00:00:00.000");
  ASSERT_EQ(dos.size(), 2u);
  ASSERT_EQ(treinta.size(), 30u);
  EXPECT_EQ(sentenciasDos, sentenciasTreinta) << "headers, articles, values, payments, series, warehouses";
  // Matching by index works because numbers are expected to rise in the order of saving, which is
  // also the order the day is read in.
  for (std::size_t i = 0; i < treinta.size(); ++i) EXPECT_EQ(treinta[i], Solo(muchos[i])) << i;
  for (std::size_t i = 0; i < dos.size(); ++i) EXPECT_EQ(dos[i], Solo(pocos[i])) << i;
}

}  // namespace
