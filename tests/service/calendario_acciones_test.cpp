// The calendar push of CRM actions against a local HTTPS fake of the calendar
// API and the demo company: what is sent for each kind of action, what is stored
// in its row, a calendar that never answers, and the deletions a contract's
// update and delete run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/config/config_almacen.h"
#include "business/parties/accion.h"
#include "business/parties/cliente.h"
#include "business/parties/contrato.h"
#include "business/parties/posible_cliente.h"
#include "business/parties/posible_proveedor.h"
#include "business/parties/proveedor.h"
#include "platform/net/http_client.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/ini_file.h"
#include "service/calendario_acciones.h"
#include "service/google_account.h"
#include "service/google_calendar.h"
#include "service/google_link.h"
#include "service/google_settings.h"
#include "service/google_token_store.h"
#include "tests/business/empresa_test.h"
#include "tests/service/log_capture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_certificates.h"

namespace {

using ojson = nlohmann::ordered_json;
using namespace std::chrono_literals;

constexpr const char* kAgenda = "agenda@example.com";
// The calendar id is one path segment of the address, so its @ is sent as %40.
constexpr const char* kEventos = "/calendar/v3/calendars/agenda%40example.com/events";

TScriptedReply Json(int status, std::string body) { return JsonReply(status, std::move(body)); }

// A logged-in account whose API is a fake (or, for the time-out, a silent server).
class CalendarioAccionesTest : public TEmpresaTest {
 protected:
  static void SetUpTestSuite() {
    TEmpresaTest::SetUpTestSuite();
    // Made once for the suite and shared through a static pointer, because GoogleTest builds a new
    // fixture object for each test.
    certs_ = new TTestCertificates();
  }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
    TEmpresaTest::TearDownTestSuite();
  }

  void SetUp() override {
    TEmpresaTest::SetUp();
    Conectar(api_.BaseUrl(), 5s);
    contexto_ = {"ana", "Empresa Demo", "http://crm.example", "Europe/Madrid"};
    Agenda();
  }

  // Every employee has the calendar, without reminders.
  static void Agenda() {
    Exec(std::string("UPDATE VENDEDOR SET GOOGLE_CALENDAR_ID = '") + kAgenda + "', AVISO_ACCIONES = 'N'");
  }
  // Undoes a case of a table and readies the next one.
  void SiguienteCaso() {
    // Undoing the case also takes back the calendar id set by Agenda, so Agenda has to run again
    // before the next case.
    Deshacer();
    Agenda();
    // Moves the mark past the requests made so far; Enviadas then returns those of the next case
    // alone.
    enviadas_ = api_.Requests().size();
  }

  // The account logs in through the fake token endpoint and the fake's calendar list.
  void Conectar(const std::string& api, std::chrono::milliseconds espera) {
    ajustes_.Endpoints.TokenUrl = oauth_.BaseUrl() + "/token";
    ajustes_.Endpoints.ApiUrl = api;
    ajustes_.Net.ExtraCAFile = certs_->CAFile();
    ajustes_.Net.ConnectTimeout = espera;
    ajustes_.Net.ReadTimeout = espera;
    // Each object is built on the one before, the account on the client and the calendar on the
    // account. The CA file and time limits must be in ajustes_ before the client is made from it.
    http_ = std::make_unique<THttpClient>(ajustes_.Net);
    cuenta_ = std::make_unique<TGoogleAccount>(*http_, ajustes_.Endpoints);
    cuenta_->ClientId = "id";
    cuenta_->ClientSecret = "secreto";
    cuenta_->AuthCode = "codigo";
    cuenta_->RefreshToken = "refresco";
    oauth_.Enqueue(Json(200, R"({"access_token":"ya29","token_type":"Bearer","expires_in":3600})"));
    // Login also reads the calendar list, so it is run when the API is the fake, for which an
    // empty list has just been queued.
    if (api == api_.BaseUrl()) {
      api_.Enqueue(Json(200, R"({"items":[]})"));
      ASSERT_TRUE(cuenta_->Login());
    }
    calendario_ = std::make_unique<TGooCalendar>(cuenta_.get());
    // Leaves the login's own requests out of what Enviadas returns.
    enviadas_ = api_.Requests().size();
  }

  // The requests sent to the calendar since the login.
  std::vector<TRecordedRequest> Enviadas() const {
    // Kept in a local so that both iterators come from the same vector.
    const auto todas = api_.Requests();
    return {todas.begin() + static_cast<std::ptrdiff_t>(enviadas_), todas.end()};
  }

  // Loads the stored action by its key. It uses EXPECT because GoogleTest's ASSERT macros cannot
  // be used in a function that returns a value.
  std::unique_ptr<TAccion> Cargar(int clave) {
    auto a = std::make_unique<TAccion>();
    a->Datos().Accion = clave;
    EXPECT_EQ(a->Consultar(Query()), 1);
    return a;
  }

  bool Enviar(TAccion& a) { return EnviarACalendario(a, Sql(), *calendario_, contexto_); }

  // Gives event id, sequence, calendar id and recurring id as text, with null read as an empty
  // string, so that a cleared field compares the same either way. The action must exist, since the
  // first row is taken unchecked.
  std::vector<std::string> Evento(int clave) {
    return Filas("SELECT COALESCE(GOOCAL_EVENTID, ''), GOOCAL_EVENTSEQUENCE, COALESCE(GOOCAL_EVENTCALENDARID, ''), "
                 "COALESCE(GOOCAL_EVENTRECURRINGID, '') "
                 "FROM CERM_ACCION WHERE ACCION_ = " + std::to_string(clave))[0];
  }

  static TTestCertificates* certs_;
  // Both servers take the certificates while the fixture object is being constructed, which is why
  // SetUpTestSuite has to create them beforehand.
  TLocalHttpsServer oauth_{*certs_};
  TLocalHttpsServer api_{*certs_};
  TGoogleSettings ajustes_;
  // Declaration order matters here: members are destroyed in reverse, so the calendar goes before
  // the account it points to, and the account before its client.
  std::unique_ptr<THttpClient> http_;
  std::unique_ptr<TGoogleAccount> cuenta_;
  std::unique_ptr<TGooCalendar> calendario_;
  std::size_t enviadas_ = 0;
  TContextoCalendario contexto_;
};
TTestCertificates* CalendarioAccionesTest::certs_ = nullptr;

TEST_F(CalendarioAccionesTest, NothingIsSentWithoutACalendarOrPlannedDates) {
  // Each case takes away one thing that action 6 needs in order to be sent.
  struct Caso {
    const char* que;
    std::string sentencia;
  } casos[] = {
      {"employee without a calendar", "UPDATE VENDEDOR SET GOOGLE_CALENDAR_ID = '' WHERE VENDEDOR_ = '01'"},
      {"zero planned end", "UPDATE CERM_ACCION SET FECHA_PREVISTA_FIN = NULL WHERE ACCION_ = 6"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.que);
    Exec(caso.sentencia);
    auto a = Cargar(6);
    // Having nothing to send counts as success, so the caller's save goes on; the row keeps its
    // empty event fields.
    EXPECT_TRUE(Enviar(*a));
    EXPECT_TRUE(Enviadas().empty());
    EXPECT_EQ(Evento(6), (std::vector<std::string>{"", "0", "", ""}));
    EXPECT_TRUE(calendario_->Events().empty());
    SiguienteCaso();
  }
}

TEST_F(CalendarioAccionesTest, StartAndEndFollowTheAllDayRule) {
  // From 00:00:00 to 23:59:00 of one day makes an all-day event. It is sent as plain dates with an
  // exclusive end, so 22 April ends on the 23rd. An end 30 seconds later, or on another day, is
  // sent as exact date-times instead.
  struct Caso {
    const char* que;
    const char* inicio;
    const char* fin;
    ojson start, end;
  } casos[] = {
      {"all day: a date event whose end is the next day", "2024-04-22 00:00:00", "2024-04-22 23:59:00",
       {{"date", "2024-04-22"}, {"timeZone", "Europe/Madrid"}}, {{"date", "2024-04-23"}, {"timeZone", "Europe/Madrid"}}},
      {"23:59:30", "2024-04-22 00:00:00", "2024-04-22 23:59:30",
       {{"dateTime", "2024-04-22T00:00:00"}, {"timeZone", "Europe/Madrid"}},
       {{"dateTime", "2024-04-22T23:59:30"}, {"timeZone", "Europe/Madrid"}}},
      {"ending the next day", "2024-04-22 00:00:00", "2024-04-23 23:59:00",
       {{"dateTime", "2024-04-22T00:00:00"}, {"timeZone", "Europe/Madrid"}},
       {{"dateTime", "2024-04-23T23:59:00"}, {"timeZone", "Europe/Madrid"}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.que);
    Exec(std::string("UPDATE CERM_ACCION SET FECHA_PREVISTA_INI = '") + caso.inicio + "', FECHA_PREVISTA_FIN = '" +
         caso.fin + "' WHERE ACCION_ = 6");
    auto a = Cargar(6);
    // The id in this reply is what must end up in the action's row.
    api_.Enqueue(Json(200, R"({"id":"nuevo","status":"confirmed"})"));
    EXPECT_TRUE(Enviar(*a));
    const auto r = Enviadas();
    // ASSERT rather than EXPECT, since r[0] is read next.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Method, "POST");
    EXPECT_EQ(r[0].Uri, kEventos);
    const ojson cuerpo = ojson::parse(r[0].Body);
    EXPECT_EQ(cuerpo["start"], caso.start);
    EXPECT_EQ(cuerpo["end"], caso.end);
    EXPECT_EQ(cuerpo["summary"], "Oferta - Posible Cliente: Cafetería La Plaza");
    EXPECT_EQ(cuerpo["description"], "Enviar la tarifa de verano\n\nhttp://crm.example/CRM/Empresa%20Demo/6");
    // A newly created event is stored with sequence 0, the employee's calendar and no recurring
    // id.
    EXPECT_EQ(Evento(6), (std::vector<std::string>{"nuevo", "0", kAgenda, ""}));
    SiguienteCaso();
  }
}

TEST_F(CalendarioAccionesTest, TheTitleNamesTheFirstPartyOfTheAction) {
  struct Caso {
    const char* que;
    std::function<void(TAccion&)> rellenar;
    const char* titulo;
  } casos[] = {
      {"customer",
       [](TAccion& a) {
         a.GetCliente().Datos().Cliente = 10;
         a.GetCliente().Datos().Nombre = "ACME";
         // A supplier is set as well, to show that the customer comes first in the title.
         a.GetProveedor().Datos().Proveedor = "P1";
       },
       "Visita - Cliente: ACME"},
      {"supplier", [](TAccion& a) {
         // The supplier code is text: "P1" puts the supplier in the title, while the "0" of the
         // next case counts as no supplier.
         a.GetProveedor().Datos().Proveedor = "P1";
         a.GetProveedor().Datos().Nombre = "Suministros";
       }, "Visita - Proveedor: Suministros"},
      {"supplier code not after \"0\"", [](TAccion& a) { a.GetProveedor().Datos().Proveedor = "0"; }, "Visita"},
      {"prospective customer",
       [](TAccion& a) {
         a.GetPosibleCliente().Datos().PosibleCliente = 7;
         a.GetPosibleCliente().Datos().Nombre = "Beta";
       },
       "Visita - Posible Cliente: Beta"},
      {"prospective supplier",
       [](TAccion& a) {
         a.GetPosibleProveedor().Datos().PosibleProveedor = "PP1";
         a.GetPosibleProveedor().Datos().Nombre = "Gamma";
       },
       "Visita - Posible Proveedor: Gamma"},
      {"no party", [](TAccion&) {}, "Visita"},
  };
  for (const Caso& caso : casos) {
    // The action is not loaded from the database, so the title can draw on nothing but the fields
    // set by the case.
    TAccion a;
    a.Limpiar();
    a.Datos().Asunto = "Visita";
    caso.rellenar(a);
    EXPECT_EQ(TituloEvento(a), caso.titulo) << caso.que;
  }
}

TEST_F(CalendarioAccionesTest, TheLinkEncodesTheDatabaseNameAsAPathSegment) {
  // The database name must stay a single segment: a slash becomes %2F, each of two spaces its own
  // %20, and ñ its two UTF-8 bytes, %C3%B1.
  struct Caso {
    const char* bd;
    const char* enlace;
  } casos[] = {
      {"Empresa  Demo", "http://crm.example/CRM/Empresa%20%20Demo/42"},
      {"Demo/2024", "http://crm.example/CRM/Demo%2F2024/42"},
      {"Compañía", "http://crm.example/CRM/Compa%C3%B1%C3%ADa/42"},
  };
  for (const Caso& caso : casos) {
    contexto_.BD = caso.bd;
    EXPECT_EQ(EnlaceCRM(contexto_, 42), caso.enlace);
  }
  // Without a base address the link is empty, and the description then has neither the link nor
  // the blank line before it.
  contexto_.UrlCRM.clear();
  EXPECT_EQ(EnlaceCRM(contexto_, 42), "");
  auto a = Cargar(6);
  api_.Enqueue(Json(200, R"({"id":"e"})"));
  Enviar(*a);
  EXPECT_EQ(ojson::parse(Enviadas().at(0).Body)["description"], "Enviar la tarifa de verano")
      << "without an address, the description alone";
}

TEST_F(CalendarioAccionesTest, RemindersFollowTheEmployee) {
  // The lead time is used once for each method: 30 gives a popup and an email, both at 30 minutes.
  // With the notices off the list is sent empty, even though 30 minutes are stored.
  struct Caso {
    const char* que;
    const char* sentencia;
    ojson overrides;
  } casos[] = {
      {"off", "UPDATE VENDEDOR SET AVISO_ACCIONES = 'N', AVISO_ANTELACION_MIN = 30", ojson::array()},
      {"on with 30 minutes", "UPDATE VENDEDOR SET AVISO_ACCIONES = 'S', AVISO_ANTELACION_MIN = 30",
       ojson::array({{{"method", "popup"}, {"minutes", 30}}, {{"method", "email"}, {"minutes", 30}}})},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.que);
    Exec(caso.sentencia);
    auto a = Cargar(6);
    api_.Enqueue(Json(200, R"({"id":"e"})"));
    Enviar(*a);
    EXPECT_EQ(ojson::parse(Enviadas().at(0).Body)["reminders"]["overrides"], caso.overrides);
    SiguienteCaso();
  }
}

TEST_F(CalendarioAccionesTest, AVanishedEventIsCreatedAgainAndUpdatesRaiseTheSequence) {
  // The row names an event in another calendar, yet the lookup goes to the employee's current one.
  // Its 404 leads to a new event, so sequence 5 goes back to 0 and the stored calendar becomes the
  // employee's.
  Exec("UPDATE CERM_ACCION SET GOOCAL_EVENTID = 'viejo', GOOCAL_EVENTSEQUENCE = 5, "
       "GOOCAL_EVENTCALENDARID = 'otra@example.com' WHERE ACCION_ = 6");
  auto a = Cargar(6);
  // Replies are used in the order they are queued: this one answers the lookup, the next one the
  // creation.
  api_.Enqueue(Json(404, R"({"error":"notFound"})"));
  api_.Enqueue(Json(200, R"({"id":"nuevo"})"));
  Enviar(*a);
  auto r = Enviadas();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Method, "GET");
  EXPECT_EQ(r[0].Uri, std::string(kEventos) + "/viejo");
  EXPECT_EQ(r[1].Method, "POST");
  EXPECT_EQ(Evento(6), (std::vector<std::string>{"nuevo", "0", kAgenda, ""}));

  // Pushed again, unchanged: an update of the same event, one sequence higher; an
  // event found cancelled is updated like any other.
  for (const char* estado : {"confirmed", "cancelled"}) {
    SCOPED_TRACE(estado);
    // Read before the push: the PUT must carry this number and the row must end one higher, for
    // instance 0 sent and 1 stored.
    const int secuencia = a->Evento().EventSequence;
    api_.Enqueue(Json(200, std::string(R"({"id":"nuevo","status":")") + estado + "\"}"));
    api_.Enqueue(Json(200, R"({"id":"nuevo"})"));
    // Set again in each round, so that r holds just the GET and the PUT of this push.
    enviadas_ = api_.Requests().size();
    Enviar(*a);
    r = Enviadas();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].Method, "PUT");
    EXPECT_EQ(ojson::parse(r[1].Body)["sequence"], secuencia);
    EXPECT_EQ(Evento(6), (std::vector<std::string>{"nuevo", std::to_string(secuencia + 1), kAgenda, ""}));
  }
}

TEST_F(CalendarioAccionesTest, ARefusedSaveKeepsTheRowAndLogsOnce) {
  LogCapture log;
  Exec("UPDATE CERM_ACCION SET GOOCAL_EVENTID = 'ev', GOOCAL_EVENTSEQUENCE = 2, "
       "GOOCAL_EVENTCALENDARID = 'agenda@example.com' WHERE ACCION_ = 6");
  auto a = Cargar(6);
  // The lookup succeeds and the save after it is refused, so the failure comes after the event was
  // found.
  api_.Enqueue(Json(200, R"({"id":"ev"})"));
  api_.Enqueue(Json(403, R"({"error":"forbidden"})"));
  // True in spite of the refusal: the trouble goes to the log, and the caller can carry on with
  // its own save.
  EXPECT_TRUE(Enviar(*a));
  // Sequence 2 is not raised, because the calendar did not accept the update; the row still
  // describes the event as it was.
  EXPECT_EQ(Evento(6), (std::vector<std::string>{"ev", "2", kAgenda, ""}));
  int avisos = 0;
  for (const TLogRecord& r : log.Records())
    if (r.nivel == 4) {
      ++avisos;
      EXPECT_EQ(r.usuario, "ana");
      EXPECT_EQ(r.bd, "Empresa Demo");
      EXPECT_NE(r.mensaje.find("acción 6"), std::string::npos) << r.mensaje;
    }
  EXPECT_EQ(avisos, 1);
  EXPECT_TRUE(calendario_->Events().empty());
}

TEST_F(CalendarioAccionesTest, ACalendarThatNeverAnswersLetsTheSaveCommit) {
  Exec("UPDATE CERM_ACCION SET GOOCAL_EVENTID = 'ev', GOOCAL_EVENTSEQUENCE = 2, "
       "GOOCAL_EVENTCALENDARID = 'agenda@example.com' WHERE ACCION_ = 6");
  // Builds a new client with 300 ms limits. The login still gets its queued replies at once,
  // whereas the handler set afterwards takes 900 ms and so runs past the read limit.
  Conectar(api_.BaseUrl(), 300ms);
  // Logged in; from now on the calendar answers nothing within the read time-out.
  api_.SetHandler([](const TRecordedRequest&) {
    std::this_thread::sleep_for(900ms);
    return Json(200, R"({"id":"tarde"})");
  });
  LogCapture log;
  auto a = Cargar(6);
  a->Datos().Asunto = "Cambiada";
  // The action is saved first and pushed afterwards in the same transaction, so a push that failed
  // loudly would put the save at risk.
  ASSERT_EQ(a->Modificar(Sql()), 1);
  EXPECT_TRUE(Enviar(*a));
  // A real commit, so the query below reads the change from a new transaction. Undoing the test's
  // transaction no longer takes it back.
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
  EXPECT_EQ(Filas("SELECT ASUNTO FROM CERM_ACCION WHERE ACCION_ = 6")[0][0], "Cambiada") << "the save committed";
  EXPECT_EQ(Evento(6), (std::vector<std::string>{"ev", "2", kAgenda, ""}));
  int avisos = 0;
  // The comparison adds 1 for each record of level 4 and 0 for the others.
  for (const TLogRecord& r : log.Records()) avisos += r.nivel == 4;
  EXPECT_EQ(avisos, 1);
  // The committed change is undone for the other tests.
  Exec("UPDATE CERM_ACCION SET ASUNTO = 'Oferta', GOOCAL_EVENTID = '', GOOCAL_EVENTSEQUENCE = 0, "
       "GOOCAL_EVENTCALENDARID = '' WHERE ACCION_ = 6");
  db_->Transaction().Commit();
  db_->Transaction().StartTransaction();
}

TEST_F(CalendarioAccionesTest, DeletionClearsTheFieldsOfALiveEventOnly) {
  struct Caso {
    const char* que;
    // The reply to the lookup that comes before a deletion; its status decides whether a DELETE
    // follows.
    TScriptedReply lectura;
    bool borrado;
  } casos[] = {
      {"live", Json(200, R"({"id":"ev","status":"confirmed"})"), true},
      {"cancelled", Json(200, R"({"id":"ev","status":"cancelled"})"), false},
      {"gone", Json(404, R"({"error":"notFound"})"), false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.que);
    Exec("UPDATE CERM_ACCION SET GOOCAL_EVENTID = 'ev', GOOCAL_EVENTSEQUENCE = 3, "
         "GOOCAL_EVENTCALENDARID = 'agenda@example.com' WHERE ACCION_ = 6");
    auto a = Cargar(6);
    api_.Enqueue(caso.lectura);
    // Queued for the live event alone: in the other cases no DELETE is sent, and the unused reply
    // would answer the next case's lookup.
    if (caso.borrado) api_.Enqueue(Json(204, ""));
    EXPECT_TRUE(BorrarDeCalendario(*a, Sql(), *calendario_, contexto_));
    const auto r = Enviadas();
    ASSERT_EQ(r.size(), caso.borrado ? 2u : 1u);
    if (caso.borrado) {
      EXPECT_EQ(r[1].Method, "DELETE");
    }
    // An event that is cancelled or gone leaves id, sequence and calendar in the row as they were;
    // a real deletion resets them.
    EXPECT_EQ(Evento(6), caso.borrado ? (std::vector<std::string>{"", "0", "", ""})
                                      : (std::vector<std::string>{"ev", "3", kAgenda, ""}));
    SiguienteCaso();
  }
}

TEST_F(CalendarioAccionesTest, AContractsCancellationDeletesEachEventBeforeItsAction) {
  std::recursive_mutex bloqueoSistema;
  // No settings file is needed, since the account's credentials are filled in by hand below.
  TConfigAlmacen config("/nonexistent/QERN.ini", nullptr, nullptr);
  TGoogleLink link(ajustes_, TGoogleTokenStore(bloqueoSistema, config, [] {}, [] {}));
  // This account belongs to the link and is separate from the fixture's cuenta_, so it needs its
  // own credentials, login and queued replies.
  TGoogleAccount& cuenta = link.CuentaGoogle();
  cuenta.ClientId = "id";
  cuenta.ClientSecret = "secreto";
  cuenta.AuthCode = "codigo";
  cuenta.RefreshToken = "refresco";
  oauth_.Enqueue(Json(200, R"({"access_token":"ya29","token_type":"Bearer","expires_in":3600})"));
  api_.Enqueue(Json(200, R"({"items":[]})"));
  ASSERT_TRUE(cuenta.Login());
  // Gives each action of the series an event of its own, named after its number, so the requests
  // show which action was handled.
  for (int accion : {3, 4, 5})
    Exec("UPDATE CERM_ACCION SET GOOCAL_EVENTID = 'ev" + std::to_string(accion) +
         "', GOOCAL_EVENTCALENDARID = 'agenda@example.com' WHERE ACCION_ = " + std::to_string(accion));
  // Action 4 ends exactly when the contract was cancelled.
  Exec("UPDATE CERM_ACCION SET FECHA_PREVISTA_FIN = '2024-10-15 00:00:00' WHERE ACCION_ = 4");
  TContrato c;
  c.SetContrato(2);
  ASSERT_EQ(c.Consultar(Query()), 1);
  // Must be in place before Modificar and Eliminar, which call it for the actions they are about
  // to delete.
  c.SetBorradoCalendario(BorradoCalendarioGoogle(link, contexto_));
  enviadas_ = api_.Requests().size();
  // Replies for one action are enough: action 5 lies after the cancellation and is deleted, while
  // 4, which ends exactly on it, stays along with 3.
  api_.Enqueue(Json(200, R"({"id":"ev5","status":"confirmed"})"));
  api_.Enqueue(Json(204, ""));
  EXPECT_EQ(c.Modificar(Sql()), 1);
  auto r = Enviadas();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Method + " " + r[0].Uri, std::string("GET ") + kEventos + "/ev5");
  EXPECT_EQ(r[1].Method + " " + r[1].Uri, std::string("DELETE ") + kEventos + "/ev5");
  EXPECT_EQ(Filas("SELECT LIST(ACCION_) FROM CERM_ACCION WHERE ACCION_PERIODICA_ = 3")[0][0], "3,4");

  // The delete takes the rest of the series, each event first.
  enviadas_ = api_.Requests().size();
  // Actions 3 and 4 are left, each taking one GET and one DELETE. That makes four requests, with
  // the deletions at positions 1 and 3.
  for (int i = 0; i < 2; ++i) {
    api_.Enqueue(Json(200, R"({"status":"confirmed"})"));
    api_.Enqueue(Json(204, ""));
  }
  EXPECT_EQ(c.Eliminar(Sql()), 1);
  r = Enviadas();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[1].Method + " " + r[1].Uri, std::string("DELETE ") + kEventos + "/ev3");
  EXPECT_EQ(r[3].Method + " " + r[3].Uri, std::string("DELETE ") + kEventos + "/ev4");
  EXPECT_EQ(Filas("SELECT COUNT(*) FROM CERM_ACCION WHERE ACCION_PERIODICA_ = 3")[0][0], "0");
}

TEST(AjustesCalendarioAcciones, LinkAddressAndTimeZoneComeFromTheSettings) {
  const std::string ruta = ::testing::TempDir() + "calendario_acciones.ini";
  // A file left by an earlier run would hide the defaults checked first.
  std::remove(ruta.c_str());
  TIniFile ini(ruta);
  TGoogleSettings porDefecto = LeerAjustesGoogle(ini);
  EXPECT_EQ(porDefecto.UrlCRM, "") << "no link unless the installation names its CRM pages";
  EXPECT_EQ(porDefecto.ZonaHoraria, "Europe/Madrid");
  ini.WriteString("Google", "UrlCRM", "https://crm.example.com/");
  ini.WriteString("Google", "ZonaHoraria", "Atlantic/Canary");
  const TGoogleSettings leidos = LeerAjustesGoogle(ini);
  // The final slash is dropped on reading, so that a link built by adding "/CRM/" does not get
  // two.
  EXPECT_EQ(leidos.UrlCRM, "https://crm.example.com");
  EXPECT_EQ(leidos.ZonaHoraria, "Atlantic/Canary");
  std::remove(ruta.c_str());
}

}  // namespace
