#pragma once

// What the base benchmarks share: other builds share the machine, so a compared figure is the
// fastest of several randomly interleaved repetitions, and a comparison ends as a line
//   ratio <name> <our time / the baseline's time>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

// For ComputeStatistics("min", fastest).
inline double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Runs the registered benchmarks, interleaved, and gives the "min" figure of each benchmark
// that computes one, by function name.
inline std::map<std::string, double> run_fastest(int argc, char** argv) {
  class MinimumReporter : public benchmark::ConsoleReporter {
   public:
    void ReportRuns(const std::vector<Run>& runs) override {
      ConsoleReporter::ReportRuns(runs);
      for (const Run& run : runs) {
        if (run.aggregate_name == "min") times[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    std::map<std::string, double> times;
  };
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  MinimumReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return std::move(reporter.times);
}

// Nothing is printed when either figure is missing (a filter left a benchmark out).
inline void print_ratio(const char* name, double ours, double baseline) {
  if (ours > 0 && baseline > 0) std::printf("ratio %s %.3f\n", name, ours / baseline);
}

}  // namespace bench_support
