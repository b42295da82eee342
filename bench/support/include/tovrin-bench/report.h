#pragma once

// What the benchmark programs share. Other builds share the machine, so a compared figure comes
// from several repetitions (the fastest of them, or the median of ratios measured side by side),
// and each comparison ends as a line
//   ratio <name> <value>
// for scripts to read.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_bench {

// Statistics of repetitions, for ComputeStatistics("min", fastest_time) and ("max", fastest_rate).
[[nodiscard]] double fastest_time(const std::vector<double>& values);
[[nodiscard]] double fastest_rate(const std::vector<double>& values);
[[nodiscard]] double median(std::vector<double> values);

// The reported runs of one program. A benchmark is named by its function name, plus "/<args>"
// when it has arguments ("BM_UniformListScroll/2000"); run settings such as repetitions are not
// part of the name. A statistic names an aggregate of its repetitions ("min", "median"); none
// is the run of a benchmark without repetitions. Missing figures are 0.
class Figures {
 public:
  void add(const benchmark::BenchmarkReporter::Run& run);
  // Real time per iteration.
  [[nodiscard]] double seconds(std::string_view benchmark, std::string_view statistic = {}) const;
  [[nodiscard]] double counter(std::string_view benchmark, std::string_view counter,
                               std::string_view statistic = {}) const;

 private:
  struct Figure {
    double seconds = 0;
    std::map<std::string, double, std::less<>> counters;
  };
  const Figure* find(std::string_view benchmark, std::string_view statistic) const;
  std::map<std::string, Figure, std::less<>> figures_;
};

struct RunOptions {
  bool interleave = false;        // repetitions of all benchmarks in random order
  bool aggregates_only = false;   // the table shows only the statistics of repetitions
};

// Runs every registered benchmark with the usual console table and gives their figures. The
// options go before the command line's own flags, which can still override them.
Figures run_benchmarks(int argc, char** argv, RunOptions options = {});

// `ratio <name> <ours / baseline>`; nothing when either figure is missing (a filter left a
// benchmark out).
void print_ratio(std::string_view name, double ours, double baseline);
// `ratio <name> <value>` for a ratio measured as such; nothing when it is missing.
void print_ratio(std::string_view name, double value);

}  // namespace tovrin_bench
