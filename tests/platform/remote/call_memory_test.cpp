// What a call builds, held to the request memory: this program links the
// counting allocator (as the service does), so the growth of each call is
// counted, charged at the checkpoints of an enforced call and refused past what
// it may take, by itself or beside the others.
#include "platform/rtl/call_memory.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <latch>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/os/process_memory.h"
#include "platform/remote/heap.h"
#include "platform/remote/json_writer.h"
#include "platform/remote/remote_call.h"
#include "platform/remote/request_budget.h"
#include "platform/remote/rest_dispatcher.h"
#include "platform/remote/session_store.h"
#include "platform/rtl/block_size.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kGrande = "too large";
constexpr const char* kOcupado = "busy";
constexpr std::size_t kMB = 1 << 20;

// Builds `mb` megabytes in blocks of 64 KB (as a document builds its lines),
// with a checkpoint after each.
std::vector<std::string> Construir(std::size_t mb) {
  std::vector<std::string> bloques;
  for (std::size_t i = 0; i < mb * 16; ++i) {
    bloques.emplace_back(64 << 10, 'x');
    call_memory::Check();
  }
  return bloques;
}

// The outcome of building `mb` in a scope charged to `charge`: "" or the refusal.
std::string Resultado(BudgetCharge& charge, std::size_t most, std::size_t mb, bool enforced = true) {
  call_memory::Scope scope({.cover = [&](std::size_t bytes) { return charge.Cover(bytes); }, .most = most});
  std::unique_ptr<call_memory::Enforcement> enforcement;
  if (enforced) enforcement = std::make_unique<call_memory::Enforcement>(kGrande, kOcupado);
  try {
    Construir(mb);
    return "";
  } catch (const call_memory::ECallMemory& e) {
    return e.what();
  }
}

TEST(CallMemory, TheGrowthOfAnEnforcedCallIsChargedOrRefused) {
  ASSERT_TRUE(call_memory::Counting());
  auto budget = std::make_shared<RequestBudget>(32 * kMB, 50);  // 16 MB an address
  {
    BudgetCharge charge(budget, "10.0.0.1");
    EXPECT_EQ(Resultado(charge, budget->Share(), 4), "");
    EXPECT_GE(charge.Bytes(), 4 * kMB);             // what it built, charged
    EXPECT_LE(charge.Bytes(), 4 * kMB + 2 * kMB);   // in steps of a megabyte
  }
  EXPECT_EQ(budget->InUse(), 0u);
  const struct {
    const char* name;
    std::size_t mb, heldByOthers;
    bool enforced;
    const char* outcome;
  } cases[] = {
      {"beyond its share", 20, 0, true, kGrande},
      {"within its share, the memory taken by others", 10, 26 * kMB, true, kOcupado},
      {"not enforced: counted, never refused", 20, 26 * kMB, false, ""},
      {"within both", 10, 4 * kMB, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BudgetCharge others(budget);  // the other calls, of many addresses
    ASSERT_TRUE(others.Add(c.heldByOthers));
    {
      BudgetCharge charge(budget, "10.0.0.1");
      EXPECT_EQ(Resultado(charge, budget->Share(), c.mb, c.enforced), c.outcome);
    }
    others.Clear();
    EXPECT_EQ(budget->InUse(), 0u);
  }
}

// Each block is counted at what the allocator holds for it, taken from the
// allocator's own size word: the same bytes malloc_usable_size answers, for
// blocks of the heaps, blocks mapped on their own and aligned blocks, and the
// count goes back to where it was when they are freed, whichever delete frees them.
TEST(CallMemory, EachBlockIsCountedAtWhatTheAllocatorHoldsForIt) {
  ASSERT_TRUE(call_memory::Counting());
  heap::UseServerPolicy();
  const std::size_t sizes[] = {0,    1,     8,     24,    25,   40,   100,   1000, 4096,
                               4097, 32000, 65536, heap::kMapThreshold - 32, heap::kMapThreshold,
                               heap::kMapThreshold + 1, 4 * kMB};
  for (const std::size_t size : sizes) {
    for (const std::size_t align : {std::size_t{0}, std::size_t{64}, std::size_t{4096}}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, aligned to " + std::to_string(align));
      const std::int64_t before = call_memory::ThreadBytes();
      void* block = align == 0 ? ::operator new(size) : ::operator new(size, std::align_val_t{align});
      const auto usable = static_cast<std::int64_t>(::malloc_usable_size(block));
      EXPECT_EQ(call_memory::detail::UsableSize(block), static_cast<std::size_t>(usable));
      EXPECT_EQ(call_memory::ThreadBytes() - before, usable);
      if (align == 0 && size % 2 == 0)
        ::operator delete(block, size);  // sized
      else if (align == 0)
        ::operator delete(block);
      else
        ::operator delete(block, std::align_val_t{align});
      EXPECT_EQ(call_memory::ThreadBytes(), before);
    }
  }
}

TEST(CallMemory, RoomIsReservedBeforeALargeRead) {
  auto budget = std::make_shared<RequestBudget>(32 * kMB, 50);
  BudgetCharge charge(budget, "10.0.0.1");
  EXPECT_TRUE(call_memory::Reserve(100 * kMB));  // outside a call: nothing to hold it to
  call_memory::Scope scope({.cover = [&](std::size_t bytes) { return charge.Cover(bytes); }, .most = budget->Share()});
  EXPECT_TRUE(call_memory::Reserve(10 * kMB));
  EXPECT_GE(charge.Bytes(), 10 * kMB);
  EXPECT_FALSE(call_memory::Reserve(20 * kMB));
  EXPECT_LT(charge.Bytes(), 12 * kMB);
}

// Through the dispatcher: a method that builds more than its caller's share
// answers the refusal, and what it held goes back; one that builds within it
// is charged beside its parsed body. A read is held to the whole request
// memory: past its address's share it is served, past the whole refused.
TEST(CallMemory, TheDispatcherHoldsEachCallToTheRequestMemory) {
  using call_memory::Share;
  auto table = std::make_shared<MethodTable>("TServerMethods");
  for (const auto& [name, mb, share] : {std::tuple<const char*, std::size_t, Share>{"Pequeno", 2, Share::Address},
                                        {"Grande", 40, Share::Address},
                                        {"Lectura", 40, Share::Whole},
                                        {"LecturaEnorme", 80, Share::Whole}})
    table->Add(RemoteMethod{name, {{"Datos", ParamKind::JsonObject}}, ResultKind::Integer, false,
                            [mb = mb, share = share](RemoteCall&) {
                              const call_memory::Enforcement enforced(kGrande, kOcupado, share);
                              return Json(Construir(mb).size());
                            }});
  RestDispatcher dispatcher(table, std::make_shared<SessionStore>(60000), std::string(kDefaultRestContext), nullptr);
  auto budget = std::make_shared<RequestBudget>(64 * kMB, 25);  // 16 MB an address
  for (const auto& [name, status, body] :
       {std::tuple<std::string, int, std::string>{"Pequeno", 200, R"({"result":[32]})"},
        {"Grande", 500, R"({"error":"too large"})"},
        {"Lectura", 200, R"({"result":[640]})"},
        {"LecturaEnorme", 500, R"({"error":"too large"})"}}) {
    SCOPED_TRACE(name);
    const RestAnswer answer = dispatcher.Handle(RestRequest{"POST", "/datasnap/rest/TServerMethods/%22" + name + "%22/",
                                                            "", R"({"a":1})", budget, "10.0.0.1"});
    EXPECT_EQ(answer.status, status);
    EXPECT_EQ(answer.body, body);
    EXPECT_EQ(budget->InUse(), 0u);
    if (status == 200) {
      EXPECT_GE(answer.parsed_memory, 2 * kMB);
    }
  }
}

// A call reports what it held at most, not the step it was charged in: after a
// small call the front end does not look for memory to give back, after one
// that held a large block for a while it does.
TEST(CallMemory, ACallReportsTheMostItHeldNotTheStepItWasCharged) {
  auto table = std::make_shared<MethodTable>("TServerMethods");
  for (const auto& [name, bytes] : {std::pair<const char*, std::size_t>{"Poco", 8 << 10}, {"Bloque", 4 * kMB}})
    table->Add(RemoteMethod{name, {}, ResultKind::Integer, false, [bytes = bytes](RemoteCall&) {
                              const call_memory::Enforcement enforced(kGrande, kOcupado);
                              std::string bloque(bytes, 'x');
                              call_memory::Check();
                              return Json(bloque.size());  // freed before the call ends
                            }});
  RestDispatcher dispatcher(table, std::make_shared<SessionStore>(60000), std::string(kDefaultRestContext), nullptr);
  auto budget = std::make_shared<RequestBudget>(64 * kMB, 25);
  for (const auto& [name, least, most] : {std::tuple<std::string, std::size_t, std::size_t>{"Poco", 8 << 10, 64 << 10},
                                          {"Bloque", 4 * kMB, 5 * kMB}}) {
    SCOPED_TRACE(name);
    const RestAnswer answer =
        dispatcher.Handle(RestRequest{"GET", "/datasnap/rest/TServerMethods/" + name + "/", "", "", budget, "10.0.0.1"});
    ASSERT_EQ(answer.status, 200);
    EXPECT_GE(answer.parsed_memory, least);
    EXPECT_LT(answer.parsed_memory, most);
  }
}

// The request memory follows what the service holds at rest, and may shrink
// while a call runs: a save that then outgrows its address's share, as it is
// when the save meets it, can never fit and is refused as too large, not busy.
TEST(CallMemory, AShareThatShrankWhileTheCallRanRefusesItAsTooLarge) {
  auto budget = std::make_shared<RequestBudget>(128 * kMB, 50);  // 64 MB an address
  auto table = std::make_shared<MethodTable>("TServerMethods");
  table->Add(RemoteMethod{"Guardar", {{"Datos", ParamKind::JsonObject}}, ResultKind::Integer, false,
                          [&](RemoteCall&) {
                            const call_memory::Enforcement enforced(kGrande, kOcupado);
                            std::vector<std::string> first = Construir(16);
                            budget->SetCapacity(64 * kMB);  // 32 MB an address now
                            return Json(first.size() + Construir(24).size());
                          }});
  RestDispatcher dispatcher(table, std::make_shared<SessionStore>(60000), std::string(kDefaultRestContext), nullptr);
  const RestAnswer answer = dispatcher.Handle(
      RestRequest{"POST", "/datasnap/rest/TServerMethods/%22Guardar%22/", "", R"({"a":1})", budget, "10.0.0.1"});
  EXPECT_EQ(answer.body, R"({"error":"too large"})");
  EXPECT_EQ(budget->InUse(), 0u);
}

// A body's text handed to the dispatcher is freed once parsed: the call holds
// its parsed form alone, and reads the values the text held.
TEST(CallMemory, TheBodysTextIsFreedBeforeTheCallRuns) {
  auto table = std::make_shared<MethodTable>("TServerMethods");
  std::string text = "{\"a\":\"" + std::string(2 * kMB, 'x') + "\"}";
  std::size_t held = 0;
  table->Add(RemoteMethod{"Guardar", {{"Datos", ParamKind::JsonObject}}, ResultKind::Integer, false,
                          [&](RemoteCall& call) {
                            held = text.capacity();
                            return Json(call.Json(0)["a"].get_ref<const std::string&>().size());
                          }});
  RestDispatcher dispatcher(table, std::make_shared<SessionStore>(60000), std::string(kDefaultRestContext), nullptr);
  RestRequest request{"POST", "/datasnap/rest/TServerMethods/%22Guardar%22/", "", text, nullptr, "10.0.0.1"};
  request.body_text = &text;
  EXPECT_EQ(dispatcher.Handle(request).body, "{\"result\":[" + std::to_string(2 * kMB) + "]}");
  EXPECT_LT(held, 16u);
  EXPECT_TRUE(text.empty());
}

// What could ever fit is what the capacity and the owner's share leave beside
// what the request holds, whatever the other requests hold now (the owner's
// other requests too).
TEST(RequestBudget, WhatCouldEverFitIgnoresWhatOthersHold) {
  RequestBudget budget(64 * kMB, 25);  // 16 MB an address
  ASSERT_TRUE(budget.TryTake(15 * kMB, "10.0.0.2"));
  ASSERT_TRUE(budget.TryTake(15 * kMB, "10.0.0.3"));
  ASSERT_TRUE(budget.TryTake(15 * kMB, "10.0.0.4"));
  ASSERT_TRUE(budget.TryTake(10 * kMB, "10.0.0.5"));
  ASSERT_TRUE(budget.TryTake(6 * kMB, "10.0.0.1"));  // 3 MB left
  const std::size_t share = budget.Share();
  for (const auto& [bytes, own, owner, ever] :
       {std::tuple<std::size_t, std::size_t, const char*, bool>{share, 0, "10.0.0.1", true},
        {share + 1, 0, "10.0.0.1", false},
        {share - 4 * kMB, 4 * kMB, "10.0.0.7", true},
        {share - 4 * kMB + 1, 4 * kMB, "10.0.0.7", false},
        {40 * kMB, 24 * kMB, "", true},  // no share: the capacity
        {40 * kMB + 1, 24 * kMB, "", false}}) {
    SCOPED_TRACE(std::to_string(bytes) + " beside " + std::to_string(own) + " for " + owner);
    EXPECT_FALSE(budget.Fits(bytes, owner));
    EXPECT_EQ(budget.CouldEverFit(bytes, own, owner), ever);
  }
}

// A body whose parse can never fit what its address may hold is refused as too
// large, by the handler where the method refuses it itself (its Enforcement
// raises at once, its inputs never read) and by the dispatcher otherwise; one
// that would fit alone but finds the request memory taken by another address
// is refused for now.
TEST(CallMemory, ABodyThatNeverFitsIsRefusedAsTooLargeAndOneThatWouldFitAsBusy) {
  auto table = std::make_shared<MethodTable>("TServerMethods");
  std::vector<Json> read;  // the inputs each handler read past its Enforcement
  for (const bool refuses : {true, false}) {
    RemoteMethod method{refuses ? "Guardar" : "Otro", {{"Datos", ParamKind::JsonObject}}, ResultKind::Integer, false,
                        [&](RemoteCall& call) {
                          const call_memory::Enforcement enforced(kGrande, kOcupado);
                          read.push_back(call.Json(0));
                          return Json(1);
                        }};
    method.refuses_in_handler = refuses;
    table->Add(std::move(method));
  }
  RestDispatcher dispatcher(table, std::make_shared<SessionStore>(60000), std::string(kDefaultRestContext), nullptr);
  auto budget = std::make_shared<RequestBudget>(64 * kMB, 25);  // 16 MB an address
  const std::string big = "{\"a\":\"" + std::string(20 * kMB, 'x') + "\"}";  // past the share
  const std::string fits = "{\"a\":\"" + std::string(6 * kMB, 'x') + "\"}";  // 12 MB with its text
  constexpr const char* kNunca = R"({"error":"The request body needs more memory than the server gives a request"})";
  constexpr const char* kAhoraNo =
      R"({"error":"The server has no memory free for this request now; try again later"})";
  for (const auto& [method, body, others, expected] :
       {std::tuple<std::string, std::string, std::size_t, std::string>{"Guardar", big, 0, R"({"error":"too large"})"},
        {"Otro", big, 0, kNunca},
        {"Guardar", big, 60 * kMB, R"({"error":"too large"})"},
        {"Guardar", fits, 60 * kMB, kAhoraNo},
        {"Otro", fits, 60 * kMB, kAhoraNo},
        {"Guardar", fits, 0, R"({"result":[1]})"}}) {
    SCOPED_TRACE(method + " " + std::to_string(body.size()) + " beside " + std::to_string(others));
    // Others: addresses of their own, each within its share.
    std::vector<BudgetCharge> held;
    for (std::size_t taken = 0; taken < others; taken += 14 * kMB) {
      held.emplace_back(budget, "10.0.1." + std::to_string(held.size() + 1));
      ASSERT_TRUE(held.back().Add(std::min<std::size_t>(14 * kMB, others - taken)));
    }
    read.clear();
    const RestAnswer answer = dispatcher.Handle(
        RestRequest{"POST", "/datasnap/rest/TServerMethods/%22" + method + "%22/", "", body, budget, "10.0.0.1"});
    EXPECT_EQ(answer.body, expected);
    EXPECT_EQ(read.size(), expected == R"({"result":[1]})" ? 1u : 0u);
    held.clear();
    EXPECT_EQ(budget->InUse(), 0u);
  }
}

// A large answer's text set aside once sent and written into by the next
// call: the count sees it leave as if freed and come back as if allocated, so
// that the call writing into it is charged as one taking a new block, and
// nothing is counted twice or lost once it is freed.
TEST(CallMemory, AnAnswerTextSetAsideIsChargedToTheCallThatTakesItUp) {
  constexpr std::size_t kTexto = 3 * kMB;
  heap::FreeTextsAside();
  auto table = std::make_shared<MethodTable>("TServerMethods");
  table->Add(RemoteMethod{"Lista", {}, ResultKind::JsonArray, false, [](RemoteCall& call) {
                            const call_memory::Enforcement enforced(kGrande, kOcupado, call_memory::Share::Whole);
                            std::string& text = call.ListText();
                            text.assign(call.ListRoom(), ' ');
                            text += "[\"";
                            ReserveListText(text, kTexto, 16);
                            text.append(kTexto, 'x');
                            text += '"';
                            call_memory::Check();
                            return ListTextMarker(1);
                          }});
  RestDispatcher dispatcher(table, std::make_shared<SessionStore>(60000), std::string(kDefaultRestContext), nullptr);
  auto budget = std::make_shared<RequestBudget>(64 * kMB, 25);
  const char* block = nullptr;
  for (const char* call : {"a new block", "the block set aside"}) {
    SCOPED_TRACE(call);
    const std::int64_t before = call_memory::ThreadBytes();
    RestAnswer answer =
        dispatcher.Handle(RestRequest{"GET", "/datasnap/rest/TServerMethods/Lista/", "", "", budget, "10.0.0.1"});
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.substr(answer.body_from, 14), "{\"result\":[[\"x");
    EXPECT_EQ(answer.body.substr(answer.body.size() - 6), "xx\"]]}");
    EXPECT_EQ(answer.body.size() - answer.body_from, kTexto + 17);
    EXPECT_GE(answer.parsed_memory, kTexto);  // its text, charged
    EXPECT_EQ(budget->InUse(), 0u);
    const std::int64_t held = call_memory::ThreadBytes();
    EXPECT_GE(held - before, static_cast<std::int64_t>(kTexto));  // counted as allocated
    if (block != nullptr) {
      EXPECT_EQ(answer.body.data(), block);
    }
    block = answer.body.data();
    heap::SetTextAside(answer.body);  // as once the answer has left
    EXPECT_GE(held - call_memory::ThreadBytes(), static_cast<std::int64_t>(kTexto));  // as if freed
  }
  const std::int64_t aside = call_memory::ThreadBytes();
  heap::FreeTextsAside();
  EXPECT_EQ(call_memory::ThreadBytes(), aside);  // freed now: not counted again
}

// A list's text grown slice by slice, as a day's read grows it: now into a
// block set aside by an earlier answer, now into new blocks made resident
// before the text is copied into them. It ends with every byte written, in
// order, and the count holds each block while it is the text's and nothing
// once the text is freed (the block taken up counted as allocated, once).
TEST(CallMemory, AListTextGrownSliceBySliceKeepsItsBytesAndItsCount) {
  heap::FreeTextsAside();
  {
    std::string earlier(kMB, 'e');
    heap::SetTextAside(earlier);
  }
  ASSERT_GT(heap::TextsAside(), 0u);
  const std::int64_t before = call_memory::ThreadBytes();
  {
    std::string text = "[", written = "[";
    written.reserve(3 * kMB);
    const std::int64_t start = call_memory::ThreadBytes();
    for (std::size_t slice = 0; slice < 48; ++slice) {
      std::string part(40 << 10, static_cast<char>('a' + slice % 26));
      part.front() = ',';
      ReserveListText(text, slice % 3 == 0 ? part.size() : part.size() / 2, text.size() / 2);
      text += part;
      written += part;
      ASSERT_EQ(text.size(), written.size());
      EXPECT_GE(call_memory::ThreadBytes() - start, static_cast<std::int64_t>(text.capacity()));
    }
    EXPECT_TRUE(text == written);
    EXPECT_EQ(heap::TextsAside(), 0u);  // the earlier answer's block was taken up
  }
  EXPECT_EQ(call_memory::ThreadBytes(), before);
}

// The gate calls pass under: what one builds past what is free waits for the
// others to give memory back, what could never fit is refused at once, and
// calls that all wait leave the oldest to go on.
class CallMemoryGate : public ::testing::Test {
 protected:
  CallMemoryGate() {
    // "Cuarenta" builds 40 MB; "Ochenta" 80 MB; "Pareja" 20 MB, then, once the
    // other "Pareja" has too, 20 MB more.
    for (const auto& [name, mb] : {std::pair<const char*, std::size_t>{"Cuarenta", 40}, {"Ochenta", 80}})
      table_->Add(RemoteMethod{name, {{"Datos", ParamKind::JsonObject}}, ResultKind::Integer, false,
                               [mb = mb](RemoteCall&) {
                                 const call_memory::Enforcement enforced(kGrande, kOcupado);
                                 return Json(Construir(mb).size());
                               }});
    table_->Add(RemoteMethod{"Pareja", {{"Datos", ParamKind::JsonObject}}, ResultKind::Integer, false,
                             [this](RemoteCall&) {
                               const call_memory::Enforcement enforced(kGrande, kOcupado);
                               std::vector<std::string> first = Construir(20);
                               pair_.arrive_and_wait();
                               return Json(first.size() + Construir(20).size());
                             }});
    budget_->SetWaitBound(std::chrono::minutes(10));  // a wait that never ends hangs the test
  }

  RestAnswer Call(const std::string& name) {
    return dispatcher_.Handle(RestRequest{"POST", "/datasnap/rest/TServerMethods/%22" + name + "%22/", "",
                                          R"({"a":1})", budget_, "10.0.0.1"});
  }

  std::shared_ptr<MethodTable> table_ = std::make_shared<MethodTable>("TServerMethods");
  RestDispatcher dispatcher_{table_, std::make_shared<SessionStore>(60000), std::string(kDefaultRestContext), nullptr};
  std::shared_ptr<RequestBudget> budget_ = std::make_shared<RequestBudget>(64 * kMB, 100);
  std::latch pair_{2};
};

// A call that meets the memory taken waits for it; given back, it goes on, and
// is admitted, or refused once it grows past what it could ever take.
TEST_F(CallMemoryGate, AGrowthThatDoesNotFitWaitsUntilMemoryIsGivenBack) {
  for (const auto& [name, status, body] :
       {std::tuple<std::string, int, std::string>{"Cuarenta", 200, R"({"result":[640]})"},
        {"Ochenta", 500, R"({"error":"too large"})"}}) {
    SCOPED_TRACE(name);
    auto other = std::make_unique<BudgetCall>(budget_);  // another call, holding 40 MB
    BudgetCharge held(budget_);
    ASSERT_TRUE(held.Cover(40 * kMB, *other, false));
    RestAnswer answer;
    std::atomic<bool> answered{false};
    std::thread call([&, name = name] {
      answer = Call(name);
      answered = true;
    });
    while (budget_->Waiting() == 0 && !answered) std::this_thread::yield();
    EXPECT_FALSE(answered);                 // it waited
    EXPECT_GT(budget_->InUse(), 40 * kMB);  // with what it took before
    held.Clear();
    other.reset();
    call.join();
    EXPECT_EQ(answer.status, status);
    EXPECT_EQ(answer.body, body);
    EXPECT_EQ(budget_->InUse(), 0u);
  }
}

TEST_F(CallMemoryGate, WhenEveryCallWaitsTheYoungestGivesWay) {
  budget_->SetWaitBound(std::chrono::seconds(20));  // without giving way, both end "busy"
  RestAnswer answers[2];
  std::thread calls[2];
  for (int i = 0; i < 2; ++i) calls[i] = std::thread([&, i] { answers[i] = Call("Pareja"); });
  for (std::thread& call : calls) call.join();
  const std::multiset<std::string> bodies{answers[0].body, answers[1].body};
  EXPECT_EQ(bodies, (std::multiset<std::string>{R"({"result":[640]})", R"({"error":"busy"})"}));
  EXPECT_EQ(budget_->InUse(), 0u);
  EXPECT_EQ(budget_->Waiting(), 0u);
}

// A budget that measures the process counts as taken whichever is more: what is
// charged, or what the process holds above its memory at rest; a process that
// holds much more than is charged has its freed memory handed back, at most
// once a second, before a take is refused.
TEST(MeasuredBudget, WhatTheProcessHoldsCountsAsTaken) {
  constexpr std::size_t kRest = 10 * kMB;
  std::size_t process = kRest;  // what the meter reads
  int given_back = 0;
  const auto reading = [&](std::size_t above_rest) {
    process = kRest + above_rest;
    std::this_thread::sleep_for(RequestBudget::kMeasureEvery + std::chrono::milliseconds(2));
  };
  const struct {
    const char* name;
    std::size_t charged, held, take;
    BudgetTaker taker;
    bool fits;
  } cases[] = {
      {"the process holds no more than is charged", 30 * kMB, 10 * kMB, 34 * kMB, BudgetTaker::Arrived, true},
      {"the charge is the more, and full", 30 * kMB, 10 * kMB, 35 * kMB, BudgetTaker::Arrived, false},
      {"the process holds more than is charged", 0, 20 * kMB, 44 * kMB, BudgetTaker::Arrived, true},
      {"what the process holds leaves no room", 0, 20 * kMB, 45 * kMB, BudgetTaker::Arrived, false},
      {"arriving bytes leave the last eighth of what is charged", 20 * kMB, 0, 37 * kMB, BudgetTaker::Arriving, false},
      {"and a quarter of what the process holds", 0, 20 * kMB, 29 * kMB, BudgetTaker::Arriving, false},
      {"within both", 0, 20 * kMB, 28 * kMB, BudgetTaker::Arriving, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    process = kRest;
    RequestBudget budget(64 * kMB);
    budget.Measure({[&]() -> std::optional<std::size_t> { return process; }, {}}, kRest);
    ASSERT_TRUE(budget.TryTake(c.charged));
    reading(c.held);
    EXPECT_EQ(budget.TryTake(c.take, {}, c.taker), c.fits);
    EXPECT_EQ(budget.Held(), std::max(c.charged, c.held) + (c.fits ? c.take : 0));
  }
  // Freed memory handed back makes the room, once a second at most.
  RequestBudget budget(64 * kMB);
  budget.Measure({[&]() -> std::optional<std::size_t> { return process; },
                  [&] {
                    ++given_back;
                    process = kRest;
                  }},
                 kRest);
  reading(40 * kMB);
  EXPECT_TRUE(budget.TryTake(50 * kMB));
  EXPECT_EQ(given_back, 1);
  budget.Give(50 * kMB);
  reading(40 * kMB);
  EXPECT_FALSE(budget.TryTake(50 * kMB));
  EXPECT_EQ(given_back, 1);
  // Without a reading (nullopt), the last one holds.
  RequestBudget unread(64 * kMB);
  bool readable = true;
  unread.Measure({[&]() -> std::optional<std::size_t> {
                    if (readable) return process;
                    return std::nullopt;
                  },
                  {}},
                 kRest);
  reading(40 * kMB);
  EXPECT_EQ(unread.Held(), 40 * kMB);
  readable = false;
  reading(0);
  EXPECT_FALSE(unread.TryTake(30 * kMB));
}

// Bytes still arriving are taken by an event loop, which serves all its other
// clients meanwhile: when they do not fit, the freed memory is handed back on
// another thread (the allocator's trim takes seconds on a large fragmented
// heap) and they are refused at once; once it is back, they fit. A call that
// may wait still has it handed back before it looks again.
TEST(MeasuredBudget, ArrivingBytesNeverWaitForTheGiveBack) {
  constexpr std::size_t kRest = 10 * kMB;
  std::atomic<std::size_t> process = kRest + 40 * kMB;
  std::promise<std::thread::id> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> given_back = 0;
  {
    RequestBudget budget(64 * kMB);
    budget.Measure({[&]() -> std::optional<std::size_t> { return process.load(); },
                    [&] {
                      if (given_back++ == 0) {
                        started.set_value(std::this_thread::get_id());
                        released.wait();
                      }
                      process = kRest;
                    }},
                   kRest);
    std::thread::id taker;
    auto arriving = std::async(std::launch::async, [&] {
      taker = std::this_thread::get_id();
      return budget.TryTake(20 * kMB, {}, BudgetTaker::Arriving);
    });
    const bool answered = arriving.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(answered) << "the arriving bytes waited for the memory to be handed back";
    EXPECT_FALSE(arriving.get());
    EXPECT_NE(started.get_future().get(), taker);
    for (int i = 0; i < 1000 && process.load() != kRest; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(RequestBudget::kMeasureEvery + std::chrono::milliseconds(2));
    EXPECT_TRUE(budget.TryTake(20 * kMB, {}, BudgetTaker::Arriving));
    budget.Give(20 * kMB);
    // A call (Arrived) past the next second: handed back before it looks again.
    process = kRest + 40 * kMB;
    std::this_thread::sleep_for(RequestBudget::kGiveBackEvery);
    const std::uint64_t ticket = budget.Enter();
    EXPECT_TRUE(budget.Take(30 * kMB, {}, ticket, false));
    EXPECT_EQ(given_back.load(), 2);
    budget.Leave(ticket);
  }
}

// The process's private memory, as the memory watch reads it.
std::optional<std::size_t> PrivateBytes() {
  const std::optional<TProcessMemory> memory = ReadProcessMemory();
  if (!memory) return std::nullopt;
  return static_cast<std::size_t>(memory->PrivateKb()) * 1024;
}

// A call that frees many small blocks and then takes a large one: the heaps
// keep the small blocks' memory, so that the process holds both, and the call
// is charged for both (refused here, as both exceed the request memory). Once
// it ended, what the process still keeps of them counts as taken for the next
// request until it is handed back.
TEST(MeasuredBudget, ACallIsChargedForWhatTheProcessHolds) {
  heap::UseServerPolicy();
  heap::ReturnFreeMemory();
  const std::optional<std::size_t> rest = PrivateBytes();
  ASSERT_TRUE(rest.has_value());
  auto budget = std::make_shared<RequestBudget>(96 * kMB);
  budget->Measure({&PrivateBytes, {}}, *rest);
  std::vector<std::unique_ptr<char[]>> small, pins;
  std::string outcome;
  {
    BudgetCharge charge(budget);
    call_memory::Scope scope({.cover = [&](std::size_t bytes) { return charge.Cover(bytes); }, .most = 0});
    const call_memory::Enforcement enforced(kGrande, kOcupado);
    try {
      // 64 MB in blocks of 32 KB, each followed by a small block that stays, so
      // that the heap cannot give the freed ones back at its top.
      for (std::size_t i = 0; i < 64 * kMB / (32 << 10); ++i) {
        small.emplace_back(new char[(32 << 10) - 64]);
        std::memset(small.back().get(), 1, (32 << 10) - 64);
        pins.emplace_back(new char[16]);
        call_memory::Check();
      }
      small.clear();
      call_memory::Check();
      std::string large(64 * kMB, 'x');  // mapped on its own
      call_memory::Check();
    } catch (const call_memory::ECallMemory& e) {
      outcome = e.what();
    }
  }
  EXPECT_EQ(outcome, kOcupado);
  EXPECT_EQ(budget->InUse(), 0u);
  // The freed blocks are still the process's.
  BudgetCharge next(budget, "10.0.0.2", BudgetTaker::Arriving);
  EXPECT_FALSE(next.Add(48 * kMB));
  // Handed back (on the budget's own thread: arriving bytes are refused
  // meanwhile), they leave room.
  budget->Measure({&PrivateBytes, [] { heap::ReturnFreeMemory(); }}, *rest);
  bool added = next.Add(48 * kMB);
  for (int i = 0; i < 500 && !added; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    added = next.Add(48 * kMB);
  }
  EXPECT_TRUE(added);
  pins.clear();
}

}  // namespace
