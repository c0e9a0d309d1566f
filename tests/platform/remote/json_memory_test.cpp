// What the JSON reader charges against what the allocator really holds while it
// parses: every allocation of this program is counted (operator new is replaced
// here, so this test is a program of its own), and for bodies of the shapes
// that clients and attackers send, the charge must cover the highest live bytes
// of the parse without being far above them (a long string is charged for the
// worst moment of the lexer's two copies, which its length only bounds).
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/remote/json_reader.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// What the allocator holds for a block: its usable size and its header.
std::size_t Held(void* block) { return ::malloc_usable_size(block) + 8; }

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t live = g_live.fetch_add(Held(block)) + Held(block);
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return block;
}

void Free(void* block) {
  if (block == nullptr) return;
  g_live.fetch_sub(Held(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }

namespace {

using Json = nlohmann::ordered_json;

std::string Repeat(const std::string& open, const std::string& item, int count, const std::string& close) {
  std::string text = open;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += item;
  }
  return text + close;
}

std::string ManyKeys(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  return text + "}";
}

TEST(JsonReaderMemory, TheChargeCoversWhatTheParseHoldsAtItsHighest) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"login", R"({"FIELD_BD":"EMPRESA DEMO","FIELD_LOGIN":"ana","FIELD_PASS":"1tbZiIiJ"})"},
      {"a million keys", ManyKeys(1'000'000)},
      {"ones", Repeat("[", "1", 2'000'000, "]")},
      {"large numbers", Repeat("[", "-1234567.891e-3", 200'000, "]")},
      {"short strings", Repeat("[", "\"abc\"", 500'000, "]")},
      {"empty strings", Repeat("[", "\"\"", 500'000, "]")},
      {"long strings", Repeat("[", "\"" + std::string(5000, 'x') + "\"", 1000, "]")},
      {"a picture", R"({"_parameters":[{"CODIGO":"1","FOTO":")" + std::string(3 << 20, 'Q') + R"("}]})"},
      {"records", Repeat(R"({"_parameters":[[)",
                         R"({"CODIGO":"000123","NOMBRE":"Cliente de prueba con nombre largo","SALDO":123.45,)"
                         R"("ACTIVO":true,"NOTAS":null,"LINEAS":[{"ART":"A1","Q":2},{"ART":"B2","Q":1}]})",
                         20'000, "]]}")},
      {"empty containers", Repeat("[", "[],{}", 200'000, "]")},
      {"small objects", Repeat("[", R"({"":0})", 200'000, "]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto budget = std::make_shared<RequestBudget>(std::size_t(1) << 40);
    BudgetCharge charge(budget);
    Json parsed;
    const std::size_t base = g_live.load();
    g_peak = base;
    const JsonParseStatus status = ParseClientJson(c.text, JsonLimits{}, parsed, &charge);
    const std::size_t highest = g_peak.load() - base;
    if (status == JsonParseStatus::TooLarge) continue;  // refused for its size, not held
    ASSERT_EQ(status, JsonParseStatus::Ok);
    EXPECT_GE(charge.Bytes(), highest);
    EXPECT_LE(charge.Bytes(), 2 * highest + (64 << 10));
  }
}

}  // namespace
