#pragma once

// The shared entry point of the UI benchmarks: runs every registered benchmark on Qt's
// offscreen platform, then prints `ratio <name> <value>`, the time per iteration of one
// benchmark divided by another's, for scripts to read.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace tovrin_bench {

// Keeps each run's time per iteration, to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.iterations > 0) seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

inline int run_with_ratio(int argc, char** argv, const char* ratio_name, const std::string& numerator,
                          const std::string& denominator) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto top = reporter.seconds.find(numerator);
  const auto bottom = reporter.seconds.find(denominator);
  if (top != reporter.seconds.end() && bottom != reporter.seconds.end() && bottom->second > 0) {
    std::printf("ratio %s %.3f\n", ratio_name, top->second / bottom->second);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace tovrin_bench
