// A small server-methods table and an HTTP client for the remote-server tests.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <Poco/Net/HTTPClientSession.h>

#include "platform/remote/method_table.h"
#include "platform/remote/remote_server.h"
#include "tests/support/raw_client.h"

inline constexpr const char* kTestClass = "TServerMethods";

// What the test methods saw and the latches some of them wait on.
class TestProbe {
 public:
  void Record(std::string call);
  std::string LastCall() const;

  // Rendezvous: returns true once `parties` calls are inside at the same time,
  // false when the partner never comes (10 s).
  bool Meet(int parties);

  // Hold: the call blocks until Release(); Entered() waits for a held call.
  void Hold();
  void WaitEntered();
  void Release();
  bool HoldFinished() const;

  std::vector<std::string> Logged() const;
  void Log(std::string line);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string last_call_;
  int meeting_ = 0;
  bool entered_ = false, released_ = false, finished_ = false;
  std::vector<std::string> logged_;
};

// Methods of class TServerMethods:
//   Conectado: Boolean
//   Echo(Value: string; out error: string): string
//   Describe(T: string; I: Integer; L: Int64; B: Boolean; F: Double; DT: TDateTime;
//            D: TDate; TM: TTime; out error: string): string   (the decoded inputs)
//   GetThingsJSON(Filter: string; out error: string): TJSONArray
//   SaveThingJSON(Thing: TJSONObject; out error: string): Boolean
//   UpdateLinesJSON(Serie: string; Number: Integer; Lines: TJSONArray; Note: string;
//                   out error: string): Boolean
//   SaveFlagged(Thing: TJSONObject; Flag: Boolean): string
//   updateThing: string; acceptThing: string
//   Nothing (no result)
//   Fail: raises "Connection to the database was lost"
//   WrongResult: Boolean (returns a text)
//   NullArray: TJSONArray (returns null)
//   BigText(N: Integer): string
//   SetKey(Key, Value: string)  /  GetKey(Key: string): string   (session)
//   Meet: Boolean  (session; two calls at once)
//   Hold: Boolean
//   HoldAfterAnswer: Boolean (holds after its answer has left)
// Conectado is declared immediate (answered on the event loop).
std::shared_ptr<MethodTable> MakeTestMethods(std::shared_ptr<TestProbe> probe);

// Loopback, a free port, small pools; logs into the probe.
RemoteServerSettings LoopbackSettings(const std::shared_ptr<TestProbe>& probe);

struct Reply {
  int status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names lower-case; absent = missing

  bool Has(const std::string& name) const { return headers.count(name) > 0; }
  std::string Header(const std::string& name) const;
  std::string SessionId() const;  // from "Pragma: dssession=<id>,..."
};

// One request; `headers` are extra request headers.
Reply Send(Poco::Net::HTTPClientSession& session, const std::string& verb, const std::string& target,
           const std::string& body = {}, const std::map<std::string, std::string>& headers = {});

// One request on a new connection to 127.0.0.1:`port`.
Reply SendTo(std::uint16_t port, const std::string& verb, const std::string& target, const std::string& body = {},
             const std::map<std::string, std::string>& headers = {});

// Raw bytes to the server; everything it answers until it closes.
std::string RawExchange(std::uint16_t port, const std::string& bytes);

// gzip or zlib stream → plain text.
std::string Inflate(const std::string& compressed);

// True when `pragma` reads "dssession=<9 digits>.<9>.<9>.<9>,dssessionexpires=<ms>".
bool IsSessionPragma(const std::string& pragma, const std::string& expires_ms);
