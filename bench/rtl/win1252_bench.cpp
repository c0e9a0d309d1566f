// Windows-1252 text from the database turned into UTF-8, beside a plain copy of
// the same bytes (the floor of any conversion that returns a new string), for
// short fields and long texts with a few accented letters among ASCII, and for
// text of accented letters only. The ratio of the two times is what the
// conversion costs beyond its copy.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/rtl/win1252.h"

namespace {

std::string Text(std::size_t size, bool accented) {
  // "Almacén Peña, S.L. – €" in Windows-1252.
  const std::string mixed = "Almac\xE9n Pe\xF1" "a, S.L. \x96 \x80 ";
  const std::string high = "\xE1\xE9\xED\xF3\xFA\xF1\xD1\x80\x93\x94";
  const std::string& unit = accented ? high : mixed;
  std::string text;
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

void BM_Copy(benchmark::State& state) {
  const std::string text = Text(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(std::string(std::string_view(text)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Win1252ToUtf8(benchmark::State& state) {
  const std::string text = Text(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(Win1252ToUtf8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// {size, accented only}
BENCHMARK(BM_Copy)->Args({40, 0})->Args({4096, 0})->Args({4096, 1});
BENCHMARK(BM_Win1252ToUtf8)->Args({40, 0})->Args({4096, 0})->Args({4096, 1});

}  // namespace

BENCHMARK_MAIN();
