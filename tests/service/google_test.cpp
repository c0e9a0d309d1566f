/*
 * Checks the Google login, the calendar events and the authorisation command against scripted
 * local HTTPS servers, a scratch system database and a clock moved by hand. A test queues the
 * replies first, runs the code, then compares the requests the servers recorded and the values
 * left in CONFIG. The token endpoint and the calendar API are separate servers, so an unexpected
 * call to either one shows up by itself. The derived fixtures start from an account that already
 * holds a token, or run the command on another thread with a pipe as its input.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include "tests/support/manual_clock.h"
#include <openssl/sha.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/config/config_almacen.h"
#include "erp/embedded_scripts.h"
#include "erp/script_runner.h"
#include "business/config/config_storage.h"
#include "platform/net/http_client.h"
#include "platform/rtl/base64.h"
#include "platform/rtl/datetime.h"
#include "service/epermisos.h"
#include "service/google_account.h"
#include "service/google_authorize.h"
#include "service/google_calendar.h"
#include "service/google_settings.h"
#include "service/google_token_store.h"
#include "tests/support/firebird_test_env.h"
#include "tests/support/local_http_server.h"
#include "tests/support/silent_server.h"
#include "tests/support/test_certificates.h"

namespace {

using ojson = nlohmann::ordered_json;
using namespace std::chrono_literals;

constexpr const char* kClientId = "1234-abc.apps.googleusercontent.com";
constexpr const char* kClientSecret = "GOCSPX-secreto";
constexpr const char* kApiKey = "AIzaClave";

TScriptedReply Json(int status, std::string body) { return JsonReply(status, std::move(body)); }

// Splits a query or form body into pairs without decoding them, so expectations have to be written
// percent-encoded. A piece without '=' is dropped and a repeated name keeps its last value.
std::map<std::string, std::string> Form(const std::string& body) {
  std::map<std::string, std::string> r;
  std::size_t i = 0;
  while (i <= body.size()) {
    // When no '&' is left, find gives npos and min cuts it to the size, which ends the loop. For
    // "a=1&b=2" the first piece ends at 3 and the second at 7, and i then becomes 8, past the
    // size.
    const auto fin = std::min(body.find('&', i), body.size());
    const std::string par = body.substr(i, fin - i);
    const auto igual = par.find('=');
    if (igual != std::string::npos) r[par.substr(0, igual)] = par.substr(igual + 1);
    i = fin + 1;
  }
  return r;
}

// Base64 with '-' and '_' in place of '+' and '/', and no padding, the form a code challenge uses.
// A 32-byte SHA-256 digest encodes to 44 characters with one '=', so 43 remain.
std::string Base64Url(std::string_view bytes) {
  std::string t = EncodeBase64(bytes);
  for (char& c : t) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!t.empty() && t.back() == '=') t.pop_back();
  return t;
}

// The system database's CONFIG behind a real TConfigAlmacen. Opening plugs the
// storage in; closing rolls back what is not committed and unplugs it, as the
// data module's CerrarBDSistema does.
class SistemaConfig {
 public:
  // The ini path does not exist, so no file on the machine can feed values into the tests.
  SistemaConfig() : config_("/nonexistent/QERN.ini", nullptr, nullptr) {}

  // Must run before any object is used, since the other methods dereference bd_. The pointer is
  // static so that one database serves a whole suite, and Vaciar gives each test a clean table.
  static void Crear() {
    bd_ = new TScratchDatabase("google_sys");
    RunSqlScript(bd_->Database(), SystemSchemaScript());
  }
  static void Destruir() {
    delete bd_;
    bd_ = nullptr;
  }

  void Vaciar() {
    TIBTransaction tr(&bd_->Database());
    tr.StartTransaction();
    TIBSQL sql(&bd_->Database(), &tr);
    sql.SetSQL("DELETE FROM CONFIG");
    sql.ExecQuery();
    tr.Commit();
  }

  // The committed value, empty when the row is missing.
  std::optional<std::string> Valor(const std::string& clave) const {
    // A transaction of its own sees only committed rows, so a value that was written and then
    // rolled back by Cerrar does not appear here.
    TIBTransaction tr(&bd_->Database());
    tr.StartTransaction();
    TIBSQL sql(&bd_->Database(), &tr);
    sql.SetSQL("SELECT OPTIONVALUE FROM CONFIG WHERE SECTION = 'Google' AND OPTIONNAME = :K");
    sql.ParamByName("K").SetAsString(clave);
    sql.ExecQuery();
    std::optional<std::string> r;
    if (!sql.Eof()) r = sql.FieldByName("OPTIONVALUE").AsString();
    tr.Commit();
    return r;
  }

  // Writes through the real store, so it counts as one opening and one closing.
  void Guardar(const std::string& code, const std::string& refresh) { Store().Guardar({code, refresh}); }

  // The callbacks capture this object, which therefore has to outlive the store. Stores made here
  // share one lock and one config.
  TGoogleTokenStore Store() {
    return TGoogleTokenStore(bloqueo_, config_, [this] { Abrir(); }, [this] { Cerrar(); });
  }

  std::recursive_mutex& Bloqueo() { return bloqueo_; }
  int Abiertas() const { return abiertas_; }
  int Cerradas() const { return cerradas_; }
  // Whether another thread found the lock free while the database was open.
  bool LibreMientrasAbierta() const { return libreMientrasAbierta_; }
  // With true, later openings still count but plug nothing in, so the config is left without
  // storage.
  void SinStorage(bool v) { sinStorage_ = v; }

 private:
  void Abrir() {
    ++abiertas_;
    // The attempt has to come from another thread: the mutex is recursive, so the thread that
    // already holds it would succeed and prove nothing.
    auto libre = std::async(std::launch::async, [this] {
      const bool ok = bloqueo_.try_lock();
      if (ok) bloqueo_.unlock();
      return ok;
    });
    // Once true, the flag stays true, so a single opening without the lock is enough to fail the
    // check at the end.
    libreMientrasAbierta_ = libreMientrasAbierta_ || libre.get();
    if (sinStorage_) return;  // as when the system database does not open
    tr_ = std::make_unique<TIBTransaction>(&bd_->Database());
    storage_ = std::make_unique<TAppDBStorage>(bd_->Database(), *tr_);
    config_.SetStorageSistema(storage_.get());
  }
  void Cerrar() {
    ++cerradas_;
    // Unplugging comes first so that config_ never points at a destroyed storage. The storage was
    // built over the transaction and goes before it. tr_ is null after an opening without storage,
    // hence the test before the rollback.
    config_.SetStorageSistema(nullptr);
    storage_.reset();
    if (tr_ && tr_->InTransaction()) tr_->Rollback();
    tr_.reset();
  }

  static TScratchDatabase* bd_;
  std::recursive_mutex bloqueo_;
  TConfigAlmacen config_;
  std::unique_ptr<TIBTransaction> tr_;
  std::unique_ptr<TAppDBStorage> storage_;
  int abiertas_ = 0;
  int cerradas_ = 0;
  bool libreMientrasAbierta_ = false;
  bool sinStorage_ = false;
};
TScratchDatabase* SistemaConfig::bd_ = nullptr;

// Fake token endpoint and API over TLS, trusted through the extra-CA setting,
// a stored-token CONFIG and a hand-moved clock.
class GoogleTest : public ::testing::Test {
 protected:
  // The derived fixtures inherit this pair, so each suite makes its own certificates and database
  // and frees them before the next suite starts.
  static void SetUpTestSuite() {
    certs_ = new TTestCertificates();
    SistemaConfig::Crear();
  }
  static void TearDownTestSuite() {
    SistemaConfig::Destruir();
    delete certs_;
  }

  // The servers are members and already have their ports here, so their addresses can go into the
  // settings. http_ is built from Net as it is at this point; a test that changes Net afterwards
  // needs a client of its own.
  void SetUp() override {
    sistema_.Vaciar();
    ajustes_.Endpoints.AuthUrl = oauth_.BaseUrl() + "/o/oauth2/auth";
    ajustes_.Endpoints.TokenUrl = oauth_.BaseUrl() + "/token";
    ajustes_.Endpoints.ApiUrl = api_.BaseUrl();
    ajustes_.ApiKey = kApiKey;
    ajustes_.ClientId = kClientId;
    ajustes_.ClientSecret = kClientSecret;
    ajustes_.Net.ExtraCAFile = certs_->CAFile();
    ajustes_.Net.ConnectTimeout = 5s;
    ajustes_.Net.ReadTimeout = 10s;
    http_ = std::make_unique<THttpClient>(ajustes_.Net);
    cuenta_ = std::make_unique<TGoogleAccount>(*http_, ajustes_.Endpoints, reloj_);
  }

  // Takes the tokens from CONFIG through LoginGoogle, and answers false where cuenta_->Login()
  // would raise. Tests that call the account directly set its tokens by hand instead.
  bool Login() {
    auto store = sistema_.Store();
    return LoginGoogle(*cuenta_, ajustes_, store);
  }
  // `extra` is pasted in before the closing brace, so it must start with a comma or be empty.
  // Empty gives an answer without a lifetime.
  void TokenAnswer(const std::string& extra = R"(,"expires_in":3600)") {
    oauth_.Enqueue(Json(200, R"({"access_token":"ya29.acceso","token_type":"Bearer")" + extra + "}"));
  }
  // A login that obtains a token then asks for the calendar list, so a test queues one of these
  // beside each successful token answer.
  void CalendarListOk() { api_.Enqueue(Json(200, R"({"kind":"calendar#calendarList","items":[]})")); }

  static TTestCertificates* certs_;
  TLocalHttpsServer oauth_{*certs_};
  TLocalHttpsServer api_{*certs_};
  TGoogleSettings ajustes_;
  // cuenta_ is built over *http_; being declared after it, it is destroyed first.
  std::unique_ptr<THttpClient> http_;
  std::unique_ptr<TGoogleAccount> cuenta_;
  TManualClock reloj_;
  SistemaConfig sistema_;
};
TTestCertificates* GoogleTest::certs_ = nullptr;

// --- stored tokens ---------------------------------------------------------

TEST_F(GoogleTest, StoredTokensAreCommittedUnderTheSystemLock) {
  sistema_.Guardar("4/codigo", "1//refresco");
  EXPECT_EQ(sistema_.Valor("GoogleAuthCode"), "4/codigo") << "committed before the close rolled back";
  EXPECT_EQ(sistema_.Valor("GoogleTokenRefresh"), "1//refresco");
  auto store = sistema_.Store();
  const TGoogleTokens leidos = store.Leer();
  EXPECT_EQ(leidos.AuthCode, "4/codigo");
  EXPECT_EQ(leidos.RefreshToken, "1//refresco");
  // One opening for Guardar and one for Leer. Valor reads the database directly and is not
  // counted.
  EXPECT_EQ(sistema_.Abiertas(), 2);
  EXPECT_EQ(sistema_.Cerradas(), 2);
  EXPECT_FALSE(sistema_.LibreMientrasAbierta()) << "the system lock is held while the database is open";

  // Without storage a read gives empty tokens, but a write raises, so losing a token cannot pass
  // unnoticed.
  sistema_.SinStorage(true);  // the system database did not open
  EXPECT_EQ(store.Leer().AuthCode, "");
  EXPECT_THROW(store.Guardar({"x", "y"}), std::logic_error);
  EXPECT_EQ(sistema_.Abiertas(), sistema_.Cerradas()) << "closed also when the write fails";
  ASSERT_TRUE(sistema_.Bloqueo().try_lock()) << "released after a failed write";
  sistema_.Bloqueo().unlock();
}

// --- login -----------------------------------------------------------------

TEST_F(GoogleTest, LoginUsesTheRefreshGrantAndProvesTheTokenOnTheCalendarList) {
  sistema_.Guardar("4/codigo", "1//refresco");
  TokenAnswer();
  CalendarListOk();
  ASSERT_TRUE(Login());

  const auto token = oauth_.Requests();
  ASSERT_EQ(token.size(), 1u);
  EXPECT_EQ(token[0].Method, "POST");
  EXPECT_EQ(token[0].Uri, "/token");
  EXPECT_EQ(token[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // The whole body is compared, so the order of the fields counts too. The slashes of
  // "1//refresco" must arrive as %2F.
  EXPECT_EQ(token[0].Body, "client_id=1234-abc.apps.googleusercontent.com&client_secret=GOCSPX-secreto"
                           "&refresh_token=1%2F%2Frefresco&grant_type=refresh_token");
  // The client credentials travel in the body, with no Authorization header on the token request.
  EXPECT_EQ(token[0].Header("Authorization"), "");

  const auto api = api_.Requests();
  ASSERT_EQ(api.size(), 1u);
  EXPECT_EQ(api[0].Method, "GET");
  EXPECT_EQ(api[0].Uri, "/calendar/v3/users/me/calendarList") << "no credentials in the URL";
  EXPECT_EQ(api[0].Header("Authorization"), "Bearer ya29.acceso");
  EXPECT_EQ(api[0].Header("X-Goog-Api-Key"), kApiKey);
  EXPECT_TRUE(cuenta_->LoggedIn());
  EXPECT_EQ(cuenta_->Authorization, "Bearer ya29.acceso");
}

// The token falls due 10 s before its lifetime ends (lifetimes over 10 s), at the
// end of it otherwise, and at once when the answer gives none.
TEST_F(GoogleTest, TokenIsRenewedWhenDue) {
  struct Caso {
    const char* extra;
    std::chrono::milliseconds fresco;  // last moment with no request
    std::chrono::milliseconds vence;
  };
  // 3600 s less 10 s is 3590 s, so the token is still fresh at 3589999 ms and due at 3590000 ms. A
  // lifetime of 5 s is not over 10 s, so it runs to its full 5000 ms.
  const Caso casos[] = {
      {R"(,"expires_in":3600)", 3589999ms, 3590000ms},
      {R"(,"expires_in":5)", 4999ms, 5000ms},
      {"", 0ms, 0ms},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.extra);
    // A new account in each pass, so no token from the previous case is still held.
    cuenta_ = std::make_unique<TGoogleAccount>(*http_, ajustes_.Endpoints, reloj_);
    cuenta_->AuthCode = "4/codigo";
    cuenta_->RefreshToken = "1//refresco";
    TokenAnswer(c.extra);
    CalendarListOk();
    ASSERT_TRUE(cuenta_->Login());
    // The server keeps the requests of earlier cases, so the checks below compare against this
    // count rather than a fixed number.
    const auto peticiones = oauth_.Requests().size();
    if (c.vence > 0ms) {
      reloj_.Advance(c.fresco);
      EXPECT_FALSE(cuenta_->TokenNeeded());
      EXPECT_TRUE(cuenta_->Login());
      EXPECT_EQ(oauth_.Requests().size(), peticiones) << "a fresh token sends nothing";
    }
    // Covers what is left up to the due moment: 1 ms in the first two cases, where the clock has
    // already moved by `fresco`, and nothing in the last.
    reloj_.Advance(c.vence - (c.vence > 0ms ? c.fresco : 0ms));
    EXPECT_TRUE(cuenta_->TokenNeeded());
    TokenAnswer(c.extra);
    CalendarListOk();
    EXPECT_TRUE(cuenta_->Login());
    EXPECT_EQ(oauth_.Requests().size(), peticiones + 1);
    EXPECT_EQ(Form(oauth_.Requests().back().Body)["grant_type"], "refresh_token");
    // The next account logs in a day later, so its due time has to be counted from its own login
    // and not from the clock's start.
    reloj_.Advance(24h);
  }
}

TEST_F(GoogleTest, RenewedRefreshTokenIsWrittenBackAndANewStoredOneForcesARequest) {
  sistema_.Guardar("4/codigo", "1//refresco");
  // This answer brings a new refresh token, which LoginGoogle has to store in CONFIG while the
  // authorisation code stays as it was.
  oauth_.Enqueue(Json(200, R"({"access_token":"ya29.a","token_type":"Bearer","expires_in":3600,)"
                           R"("refresh_token":"1//rotado"})"));
  CalendarListOk();
  ASSERT_TRUE(Login());
  EXPECT_EQ(sistema_.Valor("GoogleTokenRefresh"), "1//rotado");
  EXPECT_EQ(sistema_.Valor("GoogleAuthCode"), "4/codigo");

  // No reply is queued for this login; it has to succeed on the token already held.
  ASSERT_TRUE(Login());
  EXPECT_EQ(oauth_.Requests().size(), 1u) << "fresh token, same stored tokens";

  // The clock has not moved, so the held token is still fresh. Only the changed values in CONFIG
  // can cause the request expected below.
  sistema_.Guardar("4/otro", "1//reautorizado");  // the authorisation command ran again
  TokenAnswer();
  CalendarListOk();
  ASSERT_TRUE(Login());
  ASSERT_EQ(oauth_.Requests().size(), 2u);
  EXPECT_EQ(Form(oauth_.Requests()[1].Body)["refresh_token"], "1%2F%2Freautorizado");
}

// Refusals raise EPermisos with the status line; LoginGoogle turns them into
// false and writes nothing back.
TEST_F(GoogleTest, RefusedLoginRaisesEPermisosAndWritesNothing) {
  struct Caso {
    const char* nombre;
    std::optional<int> token;   // status of the token answer
    // Empty when the refusal of the token ends the login before the calendar list is asked for.
    std::optional<int> listado; // status of the calendar list, when reached
    std::string mensaje;
  };
  const std::vector<Caso> casos = {
      {"token refused", 400, std::nullopt, std::string(kErrorLoginGoogle) + "\r\n400 Bad Request"},
      {"token server error", 500, std::nullopt, std::string(kErrorLoginGoogle) + "\r\n500 Internal Server Error"},
      {"calendar list refused", 200, 403, std::string(kErrorLoginGoogle) + "\r\n403 Forbidden"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    sistema_.Vaciar();
    sistema_.Guardar("4/codigo", "1//refresco");
    cuenta_ = std::make_unique<TGoogleAccount>(*http_, ajustes_.Endpoints, reloj_);
    cuenta_->AuthCode = "4/codigo";
    cuenta_->RefreshToken = "1//refresco";
    // Queues the replies for one login. It is called twice per case, because the account's own
    // Login and then LoginGoogle each send their requests.
    const auto respuesta = [&] {
      if (*c.token == 200) {
        oauth_.Enqueue(Json(200, R"({"access_token":"ya29.a","token_type":"Bearer","expires_in":3600,)"
                                 R"("refresh_token":"1//nuevo"})"));
        api_.Enqueue(Json(*c.listado, R"({"error":{"code":403}})"));
      } else {
        oauth_.Enqueue(Json(*c.token, R"({"error":"invalid_grant","error_description":"Bad Request"})"));
      }
    };
    respuesta();
    try {
      cuenta_->Login();
      ADD_FAILURE() << "no exception";
    } catch (const EPermisos& e) {
      // The message is the general login text, a CRLF and the status line of whichever request was
      // refused.
      EXPECT_EQ(std::string(e.what()), c.mensaje);
    }
    EXPECT_FALSE(cuenta_->LoggedIn());
    EXPECT_TRUE(cuenta_->TokenNeeded()) << "the next login tries again";

    respuesta();
    EXPECT_FALSE(Login());
    // In the last case the token answer did offer "1//nuevo", but the calendar list then refused
    // the login, so the old value has to stay.
    EXPECT_EQ(sistema_.Valor("GoogleTokenRefresh"), "1//refresco") << "nothing written back";
  }
}

TEST_F(GoogleTest, UnreachableUntrustedOrSilentTokenEndpointFailsTheLogin) {
  TSilentServer mudo;
  TGoogleSettings sinCA = ajustes_;
  // Without the extra CA the local certificate is not trusted, and the connection ends in the TLS
  // handshake before any HTTP request is sent.
  sinCA.Net.ExtraCAFile.clear();
  TGoogleSettings lento = ajustes_;
  lento.Endpoints.TokenUrl = "https://127.0.0.1:" + std::to_string(mudo.Port()) + "/token";
  lento.Net.ConnectTimeout = 300ms;  // also bounds the TLS handshake
  lento.Net.ReadTimeout = 300ms;
  for (const TGoogleSettings& a : {sinCA, lento}) {
    // http_ was built with the fixture's settings, so each variant needs its own client for its CA
    // and timeouts to take effect.
    const THttpClient http(a.Net);
    TGoogleAccount cuenta(http, a.Endpoints, reloj_);
    cuenta.AuthCode = "4/codigo";
    cuenta.RefreshToken = "1//refresco";
    try {
      cuenta.Login();
      ADD_FAILURE() << "no exception";
    } catch (const EPermisos& e) {
      const std::string m = e.what();
      // rfind with position 0 tests only the start of the message. What follows the CRLF depends
      // on how the connection failed, so it is left out of the comparison.
      EXPECT_EQ(m.rfind(std::string(kErrorLoginGoogle) + "\r\n", 0), 0u) << m;
      // The request carried both the refresh token and the client secret, and neither may be
      // repeated in the error text.
      EXPECT_EQ(m.find("refresco"), std::string::npos);
      EXPECT_EQ(m.find(kClientSecret), std::string::npos);
    }
  }
  EXPECT_TRUE(oauth_.Requests().empty()) << "the untrusted server never saw the request";
}

TEST_F(GoogleTest, NothingIsSentWithoutStoredTokensOrCredentials) {
  struct Caso {
    const char* nombre;
    const char* code;
    const char* refresh;
    const char* clientId;
    const char* secret;
  };
  // Each row leaves out one of the four values a login needs. No reply is queued, and the empty
  // request lists after the loop show that the login stops before any network use.
  const Caso casos[] = {
      {"no stored code", "", "1//r", kClientId, kClientSecret},
      {"no refresh token", "4/c", "", kClientId, kClientSecret},
      {"no client id", "4/c", "1//r", "", kClientSecret},
      {"no client secret", "4/c", "1//r", kClientId, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    sistema_.Guardar(c.code, c.refresh);
    ajustes_.ClientId = c.clientId;
    ajustes_.ClientSecret = c.secret;
    EXPECT_FALSE(Login());
    EXPECT_FALSE(cuenta_->LoggedIn());
  }
  EXPECT_TRUE(oauth_.Requests().empty());
  EXPECT_TRUE(api_.Requests().empty());
}

// --- calendar ----------------------------------------------------------------

TEST(GoogleEventJson, RendersTheEventMembersInOrder) {
  // Rendering an event needs no account, so the calendar is built on a null one.
  TGooCalendar calendario(nullptr);
  struct Caso {
    const char* nombre;
    std::function<void(TGooCalEvent&)> rellenar;
    const char* json;
  };
  const Caso casos[] = {
      {"all-day, no colour, no reminders",
       [](TGooCalEvent& e) {
         e.Start.Date = EncodeDate(2025, 3, 4);
         e.End.Date = EncodeDate(2025, 3, 5);
         e.Summary = "Visita";
         e.Location = "Bilbao";
         // The CRLF comes out as a single \n, while the lone \r before the 'e' is kept. The
         // expected text below shows both.
         e.Description = "a\r\nb\\c\td\re";
       },
       R"({"start":{"date":"2025-03-04"},"end":{"date":"2025-03-05"},"summary":"Visita","location":"Bilbao",)"
       R"("description":"a\nb\\c\td\re","reminders":{"overrides":[],"useDefault":"false"},"recurrence":[]})"},
      {"timed with zone, colour, reminders, recurrence",
       [](TGooCalEvent& e) {
         e.Start.DateTime = EncodeDate(2025, 3, 4) + EncodeTime(9, 30, 0, 0);
         e.Start.TimeZone = "Europe/Madrid";
         e.End.DateTime = EncodeDate(2025, 3, 4) + EncodeTime(10, 45, 15, 0);
         e.End.TimeZone = "Europe/Madrid";
         e.Summary = "Reunión \"A\"";
         e.ColorId = 7;
         // Minutes is left alone here, and the expected JSON shows the default of 10. The second
         // reminder sets 1440, which is one day.
         e.NewReminder().Method = "popup";
         TGooCalReminder& correo = e.NewReminder();
         correo.Method = "email";
         correo.Minutes = 1440;
         e.Recurrence = {"RRULE:FREQ=WEEKLY;COUNT=3"};
       },
       R"({"start":{"dateTime":"2025-03-04T09:30:00","timeZone":"Europe/Madrid"},)"
       R"("end":{"dateTime":"2025-03-04T10:45:15","timeZone":"Europe/Madrid"},"summary":"Reunión \"A\"",)"
       R"("location":"","description":"","colorId":7,"reminders":{"overrides":[{"method":"popup","minutes":10},)"
       R"({"method":"email","minutes":1440}],"useDefault":"false"},"recurrence":["RRULE:FREQ=WEEKLY;COUNT=3"]})"},
      {"timed without zone",
       [](TGooCalEvent& e) {
         e.Start.DateTime = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 0);
         // Midnight set through DateTime still renders as "dateTime" with 00:00:00, not as an
         // all-day "date". With no TimeZone the member is left out rather than sent empty.
         e.End.DateTime = EncodeDate(2025, 1, 1);
       },
       R"({"start":{"dateTime":"2024-12-31T23:59:59"},"end":{"dateTime":"2025-01-01T00:00:00"},"summary":"",)"
       R"("location":"","description":"","reminders":{"overrides":[],"useDefault":"false"},"recurrence":[]})"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TGooCalEvent& e = calendario.NewEvent();
    c.rellenar(e);
    // The dumped text is compared, so the order of the members and the string form of "useDefault"
    // are part of the check.
    EXPECT_EQ(EventToJSON(e).dump(), c.json);
  }
  EXPECT_EQ(calendario.Events().size(), 3u);
  calendario.ClearEvents();
  EXPECT_TRUE(calendario.Events().empty());
}

// Starts from an account whose token is assigned by hand, so no login takes place and api_ records
// just the event calls. The calendar id contains '+' and '@', which must be encoded in the path as
// kEventos shows.
class GoogleCalendarTest : public GoogleTest {
 protected:
  void SetUp() override {
    GoogleTest::SetUp();
    cuenta_->ApiKey = kApiKey;
    cuenta_->AccessToken = "ya29.acceso";
    cuenta_->TokenType = "Bearer";
    cuenta_->Authorization = "Bearer ya29.acceso";
    calendario_ = std::make_unique<TGooCalendar>(cuenta_.get());
    calendario_->CalendarId = "equipo+ventas@group.calendar.google.com";
  }

  // An all-day event with one reminder. It belongs to calendario_, so the reference must not be
  // used after the calendar is replaced or destroyed.
  TGooCalEvent& Evento() {
    TGooCalEvent& e = calendario_->NewEvent();
    e.Start.Date = EncodeDate(2025, 3, 4);
    e.End.Date = EncodeDate(2025, 3, 5);
    e.Summary = "Llamar";
    e.NewReminder().Method = "popup";
    return e;
  }

  static void Autorizada(const TRecordedRequest& r) {
    EXPECT_EQ(r.Header("Authorization"), "Bearer ya29.acceso");
    EXPECT_EQ(r.Header("X-Goog-Api-Key"), kApiKey);
    EXPECT_EQ(r.Uri.find('?'), std::string::npos) << "no key or token in the URL";
  }

  static constexpr const char* kEventos = "/calendar/v3/calendars/equipo%2Bventas%40group.calendar.google.com/events";
  std::unique_ptr<TGooCalendar> calendario_;
};

TEST_F(GoogleCalendarTest, InsertThenUpdatesSendTheEventJsonWithARisingSequence) {
  TGooCalEvent& e = Evento();
  // The id has a space, a slash and a non-ASCII letter so that the later updates must encode it:
  // "ev 1/ñ" becomes "ev%201%2F%C3%B1", the ñ as its two UTF-8 bytes.
  api_.Enqueue(Json(200, R"({"kind":"calendar#event","etag":"1","id":"ev 1/ñ","status":"confirmed"})"));
  ASSERT_TRUE(e.SaveEvent());
  EXPECT_EQ(e.Id, "ev 1/ñ");
  // An empty Id makes the save an insert, and the id in the answer turns the next saves into
  // updates. The insert itself leaves the sequence at 0.
  EXPECT_EQ(e.Sequence, 0);

  // An update sends the current sequence and then raises it, so the bodies carry 0 and 1 and the
  // event ends at 2.
  for (int secuencia : {0, 1}) {
    api_.Enqueue(Json(200, R"({"id":"ev 1/ñ"})"));
    e.Summary = "Llamar " + std::to_string(secuencia);
    ASSERT_TRUE(e.SaveEvent());
    const TRecordedRequest r = api_.Requests().back();
    EXPECT_EQ(r.Method, "PUT");
    EXPECT_EQ(r.Uri, std::string(kEventos) + "/ev%201%2F%C3%B1");
    ojson esperado = EventToJSON(e);
    esperado["sequence"] = secuencia;
    EXPECT_EQ(ojson::parse(r.Body), esperado);
    Autorizada(r);
  }
  EXPECT_EQ(e.Sequence, 2);

  const auto r = api_.Requests();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Method, "POST");
  EXPECT_EQ(r[0].Uri, kEventos);
  EXPECT_EQ(r[0].Header("Content-Type").rfind("application/json", 0), 0u);
  const ojson insertado = ojson::parse(r[0].Body);
  EXPECT_FALSE(insertado.contains("sequence"));
  // The recorded insert was sent with the first summary, so the event gets that text back before
  // the two are compared.
  e.Summary = "Llamar";
  EXPECT_EQ(insertado, EventToJSON(e));
  Autorizada(r[0]);
}

TEST_F(GoogleCalendarTest, FailedSavesAnswerFalseWithoutEscaping) {
  TGooCalEvent& nuevo = Evento();
  // For a new event, a refusal, a 201 and a 200 whose body is not JSON all answer false. After the
  // first two the Id is checked to be still empty.
  api_.Enqueue(Json(500, R"({"error":"backend"})"));
  EXPECT_FALSE(nuevo.SaveEvent());
  EXPECT_EQ(nuevo.Id, "");

  api_.Enqueue(Json(201, R"({"id":"creado"})"));
  EXPECT_FALSE(nuevo.SaveEvent()) << "only 200 counts";
  EXPECT_EQ(nuevo.Id, "");

  api_.Enqueue(Json(200, "not json"));
  EXPECT_FALSE(nuevo.SaveEvent());

  api_.Enqueue(Json(200, R"({"kind":"calendar#event"})"));
  // With an Id set, this save is an update whose answer is a 200 without an id.
  nuevo.Id = "viejo";
  nuevo.Sequence = 4;
  EXPECT_TRUE(nuevo.SaveEvent());
  EXPECT_EQ(nuevo.Id, "") << "a success without id empties it";

  TGooCalEvent& existente = Evento();
  existente.Id = "abc";
  api_.Enqueue(Json(403, R"({"error":"forbidden"})"));
  EXPECT_FALSE(existente.SaveEvent());
  EXPECT_EQ(existente.Id, "abc");
  // The sequence rises before the answer is known, so a refused update uses up its number and does
  // not give it back.
  EXPECT_EQ(existente.Sequence, 1) << "raised when sent";

  // This server accepts nothing useful and never replies, so the short timeouts decide the
  // outcome. The saves, reads and deletions have to answer false instead of letting the network
  // error out.
  TSilentServer mudo;
  TNetSettings red = ajustes_.Net;
  red.ConnectTimeout = 300ms;
  red.ReadTimeout = 300ms;
  const THttpClient http(red);
  TGoogleEndpoints fin = ajustes_.Endpoints;
  fin.ApiUrl = "https://127.0.0.1:" + std::to_string(mudo.Port());
  TGoogleAccount cuenta(http, fin);
  TGooCalendar calendario(&cuenta);
  calendario.CalendarId = "c";
  TGooCalEvent& colgado = calendario.NewEvent();
  EXPECT_FALSE(colgado.SaveEvent());
  // Without an id GetEvent and DeleteEvent return false before sending, so one is set here to make
  // them reach the server.
  colgado.Id = "x";
  EXPECT_FALSE(colgado.GetEvent());
  EXPECT_FALSE(colgado.DeleteEvent());

  TGooCalendar sinCuenta(nullptr);
  TGooCalEvent& huerfano = sinCuenta.NewEvent();
  // The id takes away the other reason for a false answer, which leaves the null account as the
  // cause.
  huerfano.Id = "x";
  EXPECT_FALSE(huerfano.SaveEvent());
  EXPECT_FALSE(huerfano.GetEvent());
  EXPECT_FALSE(huerfano.DeleteEvent());
  // The five are the 500, the 201, the unreadable 200, the 200 without id and the 403. The silent
  // server and the null account add none here.
  EXPECT_EQ(api_.Requests().size(), 5u);
}

TEST_F(GoogleCalendarTest, GetAndDeleteAnswerFromTheStatusAndTheEventState) {
  struct Caso {
    const char* nombre;
    const char* metodo;
    TScriptedReply respuesta;
    bool esperado;
  };
  // A read is true for a 200 whose status member is not "cancelled". The spaced and compact forms
  // must both be recognised, and the same words inside a description must not count. A deletion is
  // true for 204, while 200 and 410 answer false.
  const std::vector<Caso> casos = {
      {"confirmed", "GET", Json(200, R"({"id":"e/1","status": "confirmed"})"), true},
      {"cancelled", "GET", Json(200, "{\n \"id\": \"e/1\",\n \"status\": \"cancelled\"\n}"), false},
      {"cancelled, compact", "GET", Json(200, R"({"id":"e/1","status":"cancelled"})"), false},
      {"cancelled text in the description", "GET",
       Json(200, R"({"id":"e/1","status":"confirmed","description":"\"status\": \"cancelled\""})"), true},
      {"missing", "GET", Json(404, R"({"error":"notFound"})"), false},
      {"deleted", "DELETE", Json(204, ""), true},
      {"200 is not a deletion", "DELETE", Json(200, "{}"), false},
      {"gone", "DELETE", Json(410, R"({"error":"deleted"})"), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TGooCalEvent& e = Evento();
    e.Id = "e/1";
    api_.Enqueue(c.respuesta);
    const bool metodoGet = std::string(c.metodo) == "GET";
    EXPECT_EQ(metodoGet ? e.GetEvent() : e.DeleteEvent(), c.esperado);
    const TRecordedRequest r = api_.Requests().back();
    EXPECT_EQ(r.Method, c.metodo);
    // The slash of "e/1" goes as %2F; left as it is, it would split the id into two path segments.
    EXPECT_EQ(r.Uri, std::string(kEventos) + "/e%2F1");
    Autorizada(r);
  }
  const auto enviadas = api_.Requests().size();
  TGooCalEvent& sinId = Evento();
  EXPECT_FALSE(sinId.GetEvent());
  EXPECT_FALSE(sinId.DeleteEvent());
  EXPECT_EQ(api_.Requests().size(), enviadas) << "no request without an id";
}

// --- authorisation command ---------------------------------------------------

// An output stream that another thread may wait on.
class SalidaCompartida : public std::streambuf {
 public:
  // Returns a copy taken under the lock, since the command's thread may still be writing.
  std::string Texto() const {
    std::lock_guard g(m_);
    return texto_;
  }
  // The first line that starts with `prefijo`, waiting for it (bounded).
  std::string EsperarLinea(const std::string& prefijo) {
    std::unique_lock g(m_);
    std::string linea;
    // The wait ends only when a newline follows the prefix, so an address still being written is
    // not returned cut short. After 30 s without one, `linea` is returned empty and the caller
    // reports it.
    cv_.wait_for(g, 30s, [&] {
      const auto i = texto_.find(prefijo);
      if (i == std::string::npos) return false;
      const auto fin = texto_.find('\n', i);
      if (fin == std::string::npos) return false;
      linea = texto_.substr(i, fin - i);
      return true;
    });
    return linea;
  }

 protected:
  // No buffer is ever set on this stream, so single characters arrive here and blocks in xsputn.
  // Text is therefore visible to the waiting thread without a flush.
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) Agregar(std::string(1, traits_type::to_char_type(c)));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Agregar(std::string(s, static_cast<std::size_t>(n)));
    return n;
  }

 private:
  void Agregar(const std::string& s) {
    {
      std::lock_guard g(m_);
      texto_ += s;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a mutex
    // that is still held.
    cv_.notify_all();
  }
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::string texto_;
};

// Runs the command on a thread of its own while the test plays the browser or the person pasting
// an address. Within a run the order is to queue the token reply, start the command, answer the
// consent, and take the result before looking at CONFIG. Queuing after the start also works as
// long as it precedes the answer.
class GoogleAuthorizeTest : public GoogleTest {
 protected:
  void SetUp() override {
    GoogleTest::SetUp();
    ajustes_.ConsentTimeout = 60s;  // bounds a failing test
    Reiniciar();
  }
  void TearDown() override { Terminar(); }

  // A new run: new input pipe and output, empty CONFIG.
  void Reiniciar() {
    // A run still in progress writes to the old output and reads the old pipe, so it has to end
    // before either is replaced.
    Terminar();
    salida_ = std::make_unique<SalidaCompartida>();
    ASSERT_EQ(::pipe2(tubo_, O_CLOEXEC), 0);
    sistema_.Vaciar();
  }
  // The write end is closed first so the command sees the end of its input, and the read end only
  // after the command has finished with it. ConsentTimeout bounds the wait. The -1 values and the
  // valid() test let this be called again, as Reiniciar and TearDown do.
  void Terminar() {
    CerrarEntrada();
    if (comando_.valid()) comando_.wait();
    if (tubo_[0] >= 0) ::close(tubo_[0]);
    tubo_[0] = -1;
  }

  // Starts the command and returns the query of the consent address it prints.
  std::map<std::string, std::string> Iniciar() {
    // The thread reads ajustes_ and the read end of the pipe until it finishes, so a test must
    // change settings before this call or after Resultado.
    comando_ = std::async(std::launch::async, [this] {
      auto store = sistema_.Store();
      std::ostream salida(salida_.get());
      return GoogleAuthorize(ajustes_, *http_, store, tubo_[0], salida);
    });
    // The address is printed once the command is ready for an answer, so waiting for it also lines
    // the two threads up. The values returned stay percent-encoded.
    const std::string url = salida_->EsperarLinea(ajustes_.Endpoints.AuthUrl + "?");
    EXPECT_FALSE(url.empty()) << salida_->Texto();
    return Form(url.substr(url.find('?') + 1));
  }
  void Escribir(const std::string& texto) {
    // The texts are short enough for the pipe to take in one write, so a partial write is treated
    // as a failure.
    ASSERT_EQ(::write(tubo_[1], texto.data(), texto.size()), static_cast<ssize_t>(texto.size()));
  }
  void CerrarEntrada() {
    if (tubo_[1] >= 0) ::close(tubo_[1]);
    // Resetting to -1 keeps a second call from closing a descriptor that has since been given the
    // same number.
    tubo_[1] = -1;
  }
  // get() empties the future, so this works once per run; Terminar then finds it invalid and skips
  // the wait.
  int Resultado() { return comando_.get(); }

  // A browser's redirect to the loopback address.
  THttpResponse Redirigir(const std::string& redirect, const std::string& query) {
    const THttpClient navegador;
    return navegador.Get(redirect + "/?" + query);
  }

  // Has to be queued before the code is handed over, because the command exchanges it as soon as
  // it arrives.
  void TokensConcedidos() {
    oauth_.Enqueue(Json(200, R"({"access_token":"ya29.a","expires_in":3599,"refresh_token":"1//conc",)"
                             R"("scope":"https://www.googleapis.com/auth/calendar","token_type":"Bearer"})"));
  }

  // The code exchange: the code, the redirect and a verifier matching the challenge.
  void CanjeCorrecto(const std::map<std::string, std::string>& consentimiento, const std::string& codigo) {
    const auto token = oauth_.Requests();
    // Exactly one exchange: codes that came with a wrong state must not have reached the token
    // endpoint.
    ASSERT_EQ(token.size(), 1u);
    auto form = Form(token[0].Body);
    EXPECT_EQ(form["code"], codigo);
    EXPECT_EQ(form["grant_type"], "authorization_code");
    EXPECT_EQ(form["client_id"], kClientId);
    EXPECT_EQ(form["client_secret"], kClientSecret);
    // Both sides come from Form and are still encoded, so they can be compared directly.
    EXPECT_EQ(form["redirect_uri"], consentimiento.at("redirect_uri"));
    const std::string verifier = form["code_verifier"];
    EXPECT_GE(verifier.size(), 43u);
    unsigned char hash[SHA256_DIGEST_LENGTH];
    // The consent address carried only the challenge. Hashing the verifier sent now has to give
    // that challenge again, which ties the exchange to this run. Form does not decode, so this
    // relies on a verifier made of characters that need no escaping.
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), hash);
    EXPECT_EQ(Base64Url(std::string_view(reinterpret_cast<const char*>(hash), sizeof hash)),
              consentimiento.at("code_challenge"));
  }

  // Searches all the printed text for the client secret, both granted tokens and the start of the
  // code. The strings follow TokensConcedidos and the codes used in the tests, and must change
  // together with them.
  void SinSecretos() {
    const std::string texto = salida_->Texto();
    for (const char* s : {kClientSecret, "1//conc", "ya29.a", "4/0Ab"}) {
      EXPECT_EQ(texto.find(s), std::string::npos) << s;
    }
  }

  // -1 marks an end that is not open.
  int tubo_[2] = {-1, -1};
  std::unique_ptr<SalidaCompartida> salida_;
  std::future<int> comando_;
};

TEST_F(GoogleAuthorizeTest, LoopbackRedirectIsCheckedExchangedAndStored) {
  const auto q = Iniciar();
  EXPECT_EQ(q.at("client_id"), "1234-abc.apps.googleusercontent.com");
  EXPECT_EQ(q.at("response_type"), "code");
  EXPECT_EQ(q.at("scope"), "https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fcalendar");
  EXPECT_EQ(q.at("access_type"), "offline");
  EXPECT_EQ(q.at("code_challenge_method"), "S256");
  EXPECT_GE(q.at("state").size(), 16u);
  EXPECT_EQ(q.count("client_secret"), 0u);
  const std::string prefijo = "http%3A%2F%2F127.0.0.1%3A";
  ASSERT_EQ(q.at("redirect_uri").rfind(prefijo, 0), 0u);
  const std::string redirect = "http://127.0.0.1:" + q.at("redirect_uri").substr(prefijo.size());

  // Neither of these two requests ends the wait. The command has to keep listening, or the valid
  // redirect further down would find nobody.
  EXPECT_EQ(Redirigir(redirect, "favicon").Status, 404);
  EXPECT_EQ(Redirigir(redirect, "state=otro&code=4%2Fajeno").Status, 400) << "state checked";
  TokensConcedidos();
  const THttpResponse r = Redirigir(redirect, "state=" + q.at("state") + "&code=4%2F0Ab-cd&scope=x");
  EXPECT_EQ(r.Status, 200);
  EXPECT_NE(r.Body.find("Autorización recibida"), std::string::npos);

  // The command stores the tokens on its own thread, so its result is awaited before the request
  // and CONFIG are examined.
  EXPECT_EQ(Resultado(), 0) << salida_->Texto();
  CanjeCorrecto(q, "4%2F0Ab-cd");
  // CONFIG holds the decoded code, "4/0Ab-cd", while the exchange sent it encoded as "4%2F0Ab-cd".
  EXPECT_EQ(sistema_.Valor("GoogleAuthCode"), "4/0Ab-cd");
  EXPECT_EQ(sistema_.Valor("GoogleTokenRefresh"), "1//conc");
  SinSecretos();
}

TEST_F(GoogleAuthorizeTest, PastedAddressIsAcceptedAfterBadLines) {
  const auto q = Iniciar();
  // The port is not the one the command listens on; a pasted address is judged by its query alone.
  const std::string redirect = "http://127.0.0.1:1234/?";
  // An empty line and an address with no code, followed by one whose state has an extra character.
  // Each is passed over and the command goes on reading.
  Escribir("\n" + redirect + "state=" + q.at("state") + "&scope=x\n");
  Escribir(redirect + "state=" + q.at("state") + "X&code=4%2Fajeno\n");
  TokensConcedidos();
  // The spaces around the address and the fragment after '#' must be ignored. %2B has to end up as
  // '+' in CONFIG, and is encoded again in the exchange.
  Escribir("  " + redirect + "state=" + q.at("state") + "&code=4%2F0Ab%2Bpegado&scope=x#frag  ");
  CerrarEntrada();  // the last line ends with the input

  EXPECT_EQ(Resultado(), 0) << salida_->Texto();
  CanjeCorrecto(q, "4%2F0Ab%2Bpegado");
  EXPECT_EQ(sistema_.Valor("GoogleAuthCode"), "4/0Ab+pegado");
  EXPECT_EQ(sistema_.Valor("GoogleTokenRefresh"), "1//conc");
  const std::string texto = salida_->Texto();
  // The two rejected addresses must each have been explained in the output, with different
  // reasons.
  EXPECT_NE(texto.find("no contiene el código"), std::string::npos);
  EXPECT_NE(texto.find("state distinto"), std::string::npos);
  SinSecretos();
}

// Every way the command fails stores nothing and answers 1.
TEST_F(GoogleAuthorizeTest, FailuresStoreNothing) {
  struct Caso {
    const char* nombre;
    // Empty when the run has to end before the code is exchanged. A reply queued needlessly would
    // be left over for the next case.
    std::optional<TScriptedReply> token;
    const char* resultado;  // the query after the state, or null to let the wait expire
    std::string mensaje;
  };
  // Short so that the case with no answer ends soon. It is set before Iniciar because the command
  // reads it from its own thread.
  ajustes_.ConsentTimeout = 2s;
  const std::vector<Caso> casos = {
      {"access denied", std::nullopt, "&error=access_denied", "Google no ha concedido el acceso: access_denied"},
      {"exchange refused", Json(400, R"({"error":"invalid_grant"})"), "&code=4%2F0Ab",
       std::string(kErrorLoginGoogle) + "\r\n400 Bad Request"},
      {"no refresh token", Json(200, R"({"access_token":"ya29.a","token_type":"Bearer"})"), "&code=4%2F0Ab",
       "Google no ha devuelto un refresh token"},
      {"consent never given", std::nullopt, nullptr, "Tiempo de espera agotado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Reiniciar();
    if (c.token) oauth_.Enqueue(*c.token);
    const auto q = Iniciar();
    // With a null result nothing is written and the pipe stays open, so the time limit ends the
    // run and not the end of the input.
    if (c.resultado != nullptr) Escribir("http://127.0.0.1:1/?state=" + q.at("state") + c.resultado + "\n");
    EXPECT_EQ(Resultado(), 1);
    EXPECT_NE(salida_->Texto().find(c.mensaje), std::string::npos) << salida_->Texto();
    // nullopt means there is no row at all, which is stricter than an empty value: Reiniciar
    // emptied the table and the failed run must not have added to it.
    EXPECT_EQ(sistema_.Valor("GoogleAuthCode"), std::nullopt);
    EXPECT_EQ(sistema_.Valor("GoogleTokenRefresh"), std::nullopt);
  }

  const auto pedidas = oauth_.Requests().size();
  ajustes_.ClientSecret.clear();
  auto store = sistema_.Store();
  std::ostringstream salida;
  // Runs on the test's own thread, since a missing secret has to end the command before it waits
  // for anything. The pipe of the last case is still open and serves as its input.
  EXPECT_EQ(GoogleAuthorize(ajustes_, *http_, store, tubo_[0], salida), 1);
  EXPECT_NE(salida.str().find("Faltan ClientId o ClientSecret"), std::string::npos);
  EXPECT_EQ(oauth_.Requests().size(), pedidas) << "no wait, no request";
}

}  // namespace
