// A record another transaction holds (the ERP, another device): every write on it
// answers one text of its own, and the log keeps the engine's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/db/ib_error.h"
#include "platform/db/ibx.h"
#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"

namespace {

using json = nlohmann::ordered_json;

// The steps keep a fixed order: the rows are created and read through the service first, then held
// by a second connection, written while held, and written again after the release.
TEST(Bloqueo, AWriteOnARowAnotherTransactionHoldsAnswersTheLockText) {
  TEntornoServicio entorno("bloqueo");
  entorno.AnadirEmpresa("BLOQUEO");
  entorno.Ejecutar("BLOQUEO", {
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO) VALUES (140, 'Retenido', 'S')",
      "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (140, 1, 'Uno')",
      "INSERT INTO CERM_ACCION (ACCION_, ASUNTO, CLIENTE_, CANAL_, ESTADO_) VALUES (150, 'Retenida', 140, 'VIS', 'PTE')",
  });
  TClienteExportaciones c(entorno, "BLOQUEO");
  // What a client read, sent back (with the keys the write reads under other names).
  const json cliente = Con(c.Llamar("GetClienteJSON", {140}).lista,
                           {{"nombre_com", "Retenido"}, {"longitud", "0"}, {"latitud", "0"}});
  // Read before the rows are held, so that both rounds of writes below send the same bodies.
  const json contacto = c.Llamar("GetContactosClienteJSON", {140}).lista.at(0);
  const json accion = c.Llamar("GetAccionJSON", {150}).lista;
  struct Escritura {
    const char* metodo;
    std::vector<std::string> url;
    std::vector<json> cuerpo;
  };
  // The contact writes are here although no contact row is held: the transaction below changes
  // just the rows of CLIENTE and CERM_ACCION, so a conflict on a contact has to come from its
  // client's row, 140.
  const Escritura escrituras[] = {
      {"UpdateClienteJSON", {"140"}, {cliente, ""}},
      {"SaveContactoJSON", {}, {contacto}},
      {"UpdateContactoJSON", {"140", "1"}, {contacto}},
      {"UpdateAccionJSON", {"150"}, {accion, 2}},
  };

  TIBDatabase erp;
  erp.SetDatabaseName(entorno.Servidor().DatabaseName(entorno.FicheroEmpresa("BLOQUEO")));
  erp.SetUserName(entorno.Servidor().user);
  erp.SetPassword(entorno.Servidor().password);
  erp.Open();
  TIBTransaction retiene(&erp);
  retiene.StartTransaction();
  TIBSQL sql(&erp, &retiene);
  for (const char* cambio : {"UPDATE CLIENTE SET NOMBRE = 'ERP' WHERE CLIENTE_ = 140",
                             "UPDATE CERM_ACCION SET ASUNTO = 'ERP' WHERE ACCION_ = 150"}) {
    sql.SetSQL(cambio);
    sql.ExecQuery();
    // Closes the statement but not the transaction: the uncommitted update is what holds the row
    // until the Rollback.
    sql.Close();
  }
  for (const Escritura& e : escrituras) {
    // A new capture for each write, so that the single record expected below belongs to this call
    // alone.
    LogCapture log;
    const TExportado r = c.Escribir(e.metodo, e.url, e.cuerpo);
    EXPECT_EQ(r.estado, 200) << e.metodo;
    EXPECT_EQ(r.error, kTextoConflictoDeBloqueo) << e.metodo;
    // An ASSERT, because the next checks index the first record.
    ASSERT_EQ(log.Records().size(), 1u) << e.metodo;
    EXPECT_EQ(log.Records()[0].nivel, 4) << e.metodo;
    EXPECT_NE(log.Records()[0].mensaje.find("conflicts with concurrent update"), std::string::npos)
        << log.Records()[0].mensaje;
  }
  // Frees both rows and drops the 'ERP' values. Without it the second round would meet the same
  // conflicts.
  retiene.Rollback();
  // Once the row is free, the same writes go through.
  for (const Escritura& e : escrituras) EXPECT_EQ(c.Escribir(e.metodo, e.url, e.cuerpo).error, "") << e.metodo;
}

}  // namespace
