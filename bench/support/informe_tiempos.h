// A console report that also keeps each benchmark's adjusted real time by its
// function name, for the ratios a benchmark prints after its runs. Header-only, so
// benchmarks that do not link the service's support can use it.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TInformeTiempos : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) FTiempos[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of `funcion` ("BM_…"), 0 when it did not run.
  double Tiempo(const std::string& funcion) const {
    const auto t = FTiempos.find(funcion);
    return t == FTiempos.end() ? 0 : t->second;
  }

 private:
  std::map<std::string, double> FTiempos;
};
