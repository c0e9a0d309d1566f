// Parsing a client's JSON object with many keys: the bounded reader (ordered
// result, clients' key order) against nlohmann's parse into its std::map-based
// json as the baseline, measured in the same run. Time per key should stay flat
// as the key count grows (the ordered json's own parser looks every key up
// linearly: quadratic), and the ratio to the baseline should stay small.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "platform/remote/json_reader.h"

namespace {

std::string ManyKeys(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  return text + "}";
}

void BM_ClientJson(benchmark::State& state) {
  const std::string text = ManyKeys(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    nlohmann::ordered_json parsed;
    if (ParseClientJson(text, JsonLimits{}, parsed) != JsonParseStatus::Ok) state.SkipWithError("not parsed");
    benchmark::DoNotOptimize(parsed);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BaselineMapJson(benchmark::State& state) {
  const std::string text = ManyKeys(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ClientJson)->Arg(10'000)->Arg(160'000)->Arg(500'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMapJson)->Arg(10'000)->Arg(160'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
