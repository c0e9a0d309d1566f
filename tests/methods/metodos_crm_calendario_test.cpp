// The calendar push of an action update through a local HTTPS fake of Google:
// an update whose record has no event id updates the stored event and stores its
// ids again; an unreachable or unset Google leaves the update committed and a
// level-4 line naming the action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/methods/exportaciones.h"
#include "tests/service/log_capture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_certificates.h"

namespace {

using json = nlohmann::ordered_json;
using Tabla = std::vector<std::vector<std::string>>;

// Builds the record as a client sends it. The argument fills only gce_id; the sequence stays "0"
// and both calendar ids stay empty, so passing "" describes an action that knows nothing of its
// event. The timeupdate is the same second that TEntornoGoogle stores in TIMEUPDATE. The extra
// braces round the document make a list holding one object.
json Accion(const std::string& gce) {
  return {{"asunto", "Visita"},       {"canal_", "TEL"},           {"estado_", "PTE"},
          {"empleado_origen_", "01"}, {"empleado_destino_", "02"}, {"cliente_", "1"},
          {"descripcion", "D"},       {"resultado", "R"},          {"observaciones", "O"},
          {"fecha_alta", "01/07/2024 10:00:00"}, {"fecha_baja", "30/12/1899 00:00:00"},
          {"fecha_prevista_ini", "02/03/2030 10:00:00"}, {"fecha_prevista_fin", "02/03/2030 11:00:00"},
          {"fecha_resol", "30/12/1899 00:00:00"}, {"duracion_resol", "0"}, {"medida_resol", "H"},
          {"gce_id", gce},            {"gce_sequence", "0"},       {"gce_calendarid", ""},
          {"gce_recurringid", ""},    {"timeupdate", "01/07/2024 12:00:00"},
          {"documentos_asociados", {{{"tipo_", 1}, {"serie_", 1}, {"documento_", 1}}}}};
}

// The member order matters: both servers are built from certs, and the settings text given to
// entorno needs their addresses and the CA file. Destruction runs the other way, so the service
// goes before the servers it may call.
struct TEntornoGoogle {
  TTestCertificates certs;
  TLocalHttpsServer oauth{certs};
  TLocalHttpsServer api{certs};
  TEntornoServicio entorno;

  // An empty urlToken points the login at the local oauth server, other text is used as it stands.
  // UrlApi is the local api server in both cases, so a test can break the login alone.
  explicit TEntornoGoogle(const std::string& urlToken)
      : entorno("metodos_crm_calendario", "[Google]\r\nClientId=id\r\nClientSecret=secreto\r\nUrlToken=" +
                                              (urlToken.empty() ? oauth.BaseUrl() + "/token" : urlToken) +
                                              "\r\nUrlApi=" + api.BaseUrl() + "\r\nFicheroCA=" + certs.CAFile() +
                                              "\r\nTimeoutConexion=2000\r\nTimeoutLectura=2000\r\n") {
    // The authorisation code and the refresh token are rows of CONFIG, unlike the other Google
    // settings, which are in the settings text above.
    entorno.EjecutarSistema({"INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Google', "
                             "'GoogleAuthCode', 'codigo')",
                             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Google', "
                             "'GoogleTokenRefresh', 'refresco')"});
    entorno.AnadirEmpresa("AGENDA");
    // Without a WHERE, every employee gets the calendar, including the record's "02". Action 1
    // starts out linked to ev1 at sequence 2, so a test can tell ids that were kept or rewritten
    // from ids that were lost.
    entorno.Ejecutar("AGENDA", {"UPDATE VENDEDOR SET GOOGLE_CALENDAR_ID = 'agenda@example.com', AVISO_ACCIONES = 'N'",
                                "UPDATE CERM_ACCION SET GOOCAL_EVENTID = 'ev1', GOOCAL_EVENTSEQUENCE = 2, "
                                "GOOCAL_EVENTCALENDARID = 'agenda@example.com', TIMEUPDATE = '2024-07-01 12:00:00' "
                                "WHERE ACCION_ = 1"});
  }
  Tabla Evento() {
    return Filas(entorno, "AGENDA", "SELECT ASUNTO, GOOCAL_EVENTID, GOOCAL_EVENTCALENDARID FROM CERM_ACCION WHERE ACCION_ = 1");
  }
};

TEST(MetodosCRMCalendario, AnUpdateWithoutEventIdUpdatesTheStoredEvent) {
  TEntornoGoogle g("");
  TClienteExportaciones c(g.entorno, "AGENDA");
  // All replies are queued before the update, because the service calls out while it handles it:
  // one token, then three api replies. The last one raises the sequence from 2 to 3, as a changed
  // event would.
  g.oauth.Enqueue(JsonReply(200, R"({"access_token":"ya29","token_type":"Bearer","expires_in":3600})"));
  g.api.Enqueue(JsonReply(200, R"({"items":[]})"));
  g.api.Enqueue(JsonReply(200, R"({"id":"ev1","status":"confirmed","sequence":2})"));
  g.api.Enqueue(JsonReply(200, R"({"id":"ev1","status":"confirmed","sequence":3})"));
  const TExportado r = c.Escribir("UpdateAccionJSON", {"1"}, {Accion(""), 2});
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",1]})"));
  std::vector<std::string> pedidos;
  // Keeps the method and the path. Without a '?' find gives npos and substr keeps the whole
  // address.
  for (const TRecordedRequest& p : g.api.Requests()) pedidos.push_back(p.Method + " " + p.Uri.substr(0, p.Uri.find('?')));
  // Must stop the test here, since back() on an empty vector is undefined. The number of login
  // requests in the message tells whether the service got as far as asking for a token.
  ASSERT_GE(pedidos.size(), 3u) << g.oauth.Requests().size();
  EXPECT_NE(pedidos.back().find("/events/ev1"), std::string::npos) << pedidos.back();
  // rfind with position 0 only matches at the start, so this asks whether the method is POST and
  // not whether the word occurs in the path.
  EXPECT_EQ(pedidos.back().rfind("POST", 0), std::string::npos) << "no second event: " << pedidos.back();
  // The record sent both ids empty, so finding them here means they were stored from the push and
  // not from the record.
  EXPECT_EQ(g.Evento(), (Tabla{{"Visita", "ev1", "agenda@example.com"}}));
}

TEST(MetodosCRMCalendario, AnUnreachableGoogleLeavesTheUpdateCommitted) {
  // Only the token address is replaced, by a loopback port where no server of this test listens,
  // so the failure comes at the login.
  TEntornoGoogle g("https://127.0.0.1:1/token");
  TClienteExportaciones c(g.entorno, "AGENDA");
  LogCapture log;
  const TExportado r = c.Escribir("UpdateAccionJSON", {"1"}, {Accion(""), 2});
  EXPECT_EQ(r.cuerpo, json::parse(R"({"result":["",1]})"));
  // Level and whole text must both match, and the count must be exactly one: a missing line and a
  // repeated one both fail.
  int fallos = 0;
  for (const TLogRecord& l : log.Records())
    fallos += l.nivel == 4 && l.mensaje == "Error enviando al calendario la acción 1: no se ha podido iniciar sesión en Google";
  EXPECT_EQ(fallos, 1);
  // With no push to supply the ids, the empty ones in the record replace ev1 and its calendar.
  EXPECT_EQ(g.Evento(), (Tabla{{"Visita", "", ""}}));
  // The linked document of the record is there too, so the update was committed with its rows in
  // both tables.
  EXPECT_EQ(Filas(g.entorno, "AGENDA", "SELECT TIPO_ FROM CERM_ACC_SAL_ALM WHERE ACCION_ = 1"), (Tabla{{"1"}}));
}

// An employee with a calendar on an installation without Google's settings: the
// update stands, and the log says why nothing was pushed.
TEST(MetodosCRMCalendario, APushWithoutGoogleSettingsIsLoggedForTheAction) {
  TEntornoServicio entorno("metodos_crm_sin_google");
  entorno.AnadirEmpresa("AGENDA");
  entorno.Ejecutar("AGENDA", {"UPDATE VENDEDOR SET GOOGLE_CALENDAR_ID = 'agenda@example.com'"});
  TClienteExportaciones c(entorno, "AGENDA");
  LogCapture log;
  EXPECT_EQ(c.Escribir("UpdateAccionJSON", {"1"}, {Accion(""), 2}).cuerpo, json::parse(R"({"result":["",1]})"));
  // The text differs from the one for a failed login, so the log tells missing settings from an
  // unreachable server.
  EXPECT_TRUE(log.Contains("Error enviando al calendario la acción 1: Google no está configurado"));
}

}  // namespace
