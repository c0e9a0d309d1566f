// A document saved from the clients' JSON through the REST dispatcher, with a
// throw-away save method of the test: every value is converted by its key's kind
// (a date as the lists send it included) and the header and lines are written in
// the frame's one transaction.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/registro_json.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "service/session_data.h"
#include "tests/business/documents/documento_muestra.h"
#include "tests/methods/cliente_metodos.h"
#include "tests/service/entorno_servicio.h"
#include "tests/support/company_database.h"

namespace {

using json = nlohmann::ordered_json;

// Posts one document as JSON to a save method registered for the test, then checks the stored rows
// with plain SQL instead of loading the document back, so an error in reading cannot hide one in
// writing. Consulta opens a connection of its own for each check and so sees only what the call
// committed. The same document is then sent with one bad date, and the row count shows that
// nothing was added.
constexpr const char* kEmpresa = "EMPRESA A";

void GuardarMuestraJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada entrada) {
  static const TFormatoJSON formato = TFormatoJSON::De(TDocumentoMuestra::Declaracion());
  TDocumentoMuestra documento;
  // Conversion comes before Guardar, so a value that cannot be converted stops the method while
  // nothing has been written and numero is still unset.
  formato.AObjeto(*entrada, documento);
  documento.Guardar(c.Sentencia());
  numero.valor = documento.Datos().Numero;
}

class DocumentoJSONTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    entorno_ = new TEntornoServicio("documento_json");
    entorno_->AnadirEmpresa(kEmpresa);
    for (const std::string& tabla : TablasMuestra()) entorno_->Ejecutar(kEmpresa, {tabla});
    // The series the document names must exist before the save; its counter starts at 1, and 1 is
    // the number the test expects back.
    entorno_->Ejecutar(kEmpresa, {"INSERT INTO SERIE (SERIE_, SIGORDENREPARACION) VALUES (77, 1)"});
    auto tabla = CrearTablaMetodos(entorno_->Datos());
    TRegistroMetodos r(*tabla, entorno_->Datos());
    r.Registrar<GuardarMuestraJSON>("GuardarMuestraJSON", {"documento"},
                                    {.acceso = TAcceso::Escritura, .errorLog = "Error guardando la muestra: "});
    cliente_ = new TClienteMetodos(tabla);
  }
  static void TearDownTestSuite() {
    delete cliente_;
    delete entorno_;
  }

  // The rows of `select` in the company, "a|b;" each.
  static std::string Consulta(const std::string& select) {
    TIBDatabase bd;
    AbrirBaseDatos(bd, entorno_->Servidor(), entorno_->FicheroEmpresa(kEmpresa));
    TIBTransaction t(&bd);
    TIBQuery q(&bd, &t);
    q.SQL().SetText(select);
    q.Open();
    std::string filas;
    for (; !q.Eof(); q.Next()) {
      // Fields are joined by a bar and each row ends in a semicolon, so two lines read as
      // "0|A|2;1|B|1.5;" and a query without rows gives an empty string.
      for (int i = 0; i < q.FieldCount(); ++i) filas += (i == 0 ? "" : "|") + q.Fields(i).AsString();
      filas += ";";
    }
    return filas;
  }

  static TEntornoServicio* entorno_;
  static TClienteMetodos* cliente_;
};
TEntornoServicio* DocumentoJSONTest::entorno_ = nullptr;
TClienteMetodos* DocumentoJSONTest::cliente_ = nullptr;

TEST_F(DocumentoJSONTest, ADeclaredDateAsTheListsSendItIsSavedIntoItsColumn) {
  const std::string sesion =
      cliente_->Post("LoginBDJSON", {{"FIELD_BD", kEmpresa}, {"FIELD_LOGIN", "ana"}, {"FIELD_PASS", CifrarComoCliente("ana123")}})
          .sesion;
  // Numbers are sent both as JSON numbers and as text (cantidad is 2 on one line and "1.5" on the
  // other), and both forms must reach the columns as the same kind of value. Only the first line
  // has child values.
  const json documento = {{"tipo_", 24},
                          {"serie_", "77"},
                          {"numero_", "0"},
                          {"fecha", "15/03/2023 10:30:00"},
                          {"nombre_cliente", "Ana"},
                          {"entrega", "15/03/2023"},
                          {"base1", "12.5"},
                          {"lineas", {{{"articulo", "A"}, {"cantidad", 2}, {"valores", {{{"valor", "rojo"}}}}},
                                      {{"articulo", "B"}, {"cantidad", "1.5"}}}}};
  const TRespuestaMetodo r = cliente_->Post("GuardarMuestraJSON", {{"_parameters", {documento}}}, sesion);
  ASSERT_EQ(r.estado, 200) << r.cuerpo.dump();
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",1]})"));
  EXPECT_EQ(Consulta("SELECT NOMBRE, ENTREGA, FECHA, BASE1 FROM PRUEBA_DOC WHERE NUMERO_ = 1"),
            "Ana|15/03/2023|15/03/2023 10:30:00|12.5;");
  // The cast to double makes the expected text independent of the column's scale. Lines are
  // numbered from 0, in the order they were sent.
  EXPECT_EQ(Consulta("SELECT NUM_LIN, ARTICULO, CAST(CANTIDAD AS DOUBLE PRECISION) FROM PRUEBA_LIN_V WHERE NUMERO_ = 1 ORDER BY 1"),
            "0|A|2;1|B|1.5;");
  EXPECT_EQ(Consulta("SELECT NUM_LIN, NUM_VAL, VALOR FROM PRUEBA_VAL WHERE NUMERO_ = 1"), "0|1|rojo;");

  // A value that does not convert is refused before anything is written.
  json mal = documento;
  // Only this key changes, so the refusal can come from nothing else: entrega is accepted as
  // dd/mm/yyyy, not as year-month-day.
  mal["entrega"] = "2023-03-15";
  const TRespuestaMetodo refusal = cliente_->Post("GuardarMuestraJSON", {{"_parameters", {mal}}}, sesion);
  // The error names the key and the value, and the number stays at -1 because the method never got
  // as far as assigning it.
  EXPECT_EQ(refusal.cuerpo, json::parse(R"({"result":["Valor no válido para la clave entrega: '2023-03-15'",-1]})"))
      << refusal.cuerpo.dump();
  // The one row is the first document. The bad copy also carried number 0, so saving it would have
  // added a second.
  EXPECT_EQ(Consulta("SELECT COUNT(*) FROM PRUEBA_DOC"), "1;");
}

}  // namespace
