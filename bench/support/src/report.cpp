/*
 * Runs the registered benchmarks and keeps their figures for comparison once the console table is
 * printed. run_benchmarks installs a reporter that hands each reported run to Figures::add, which
 * files it under a text key; seconds and counter build the same key to find it again. A figure
 * that was not recorded reads as 0, and print_ratio prints nothing for it.
 */
#include "tovrin-bench/report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tovrin_bench {
namespace {

// "BM_Parser" with "max" gives "BM_Parser#max"; without a statistic the name stands alone, so a
// single run and its aggregates get separate entries.
std::string key(std::string_view benchmark, std::string_view statistic) {
  std::string result(benchmark);
  if (!statistic.empty()) {
    result += '#';
    result += statistic;
  }
  return result;
}

// Keeps every run's figures while printing the usual table.
class FiguresReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) figures.add(run);
  }
  Figures figures;
};

}  // namespace

// The list must not be empty: the iterator is dereferenced unchecked.
double fastest_time(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double fastest_rate(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// An even count gives the upper middle value: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and index 2 holds
// 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Figures::add(const benchmark::BenchmarkReporter::Run& run) {
  if (run.error_occurred || run.iterations <= 0) return;
  std::string name = run.run_name.function_name;
  if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
  // Repetitions of one benchmark share a key here, so the last one reported replaces those before
  // it.
  Figure& figure = figures_[key(name, run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate ? run.aggregate_name : "")];
  // The adjusted time is in the run's display unit; dividing by units per second restores seconds,
  // as 5 ms / 1000 = 0.005.
  figure.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  figure.counters.clear();
  for (const auto& [counter_name, counter] : run.counters) figure.counters.emplace(counter_name, counter.value);
}

const Figures::Figure* Figures::find(std::string_view benchmark, std::string_view statistic) const {
  const auto found = figures_.find(key(benchmark, statistic));
  return found == figures_.end() ? nullptr : &found->second;
}

double Figures::seconds(std::string_view benchmark, std::string_view statistic) const {
  const Figure* figure = find(benchmark, statistic);
  return figure ? figure->seconds : 0;
}

double Figures::counter(std::string_view benchmark, std::string_view counter, std::string_view statistic) const {
  const Figure* figure = find(benchmark, statistic);
  if (!figure) return 0;
  const auto found = figure->counters.find(counter);
  return found == figure->counters.end() ? 0 : found->second;
}

Figures run_benchmarks(int argc, char** argv, RunOptions options) {
  std::vector<char*> arguments(argv, argv + argc);
  // Only pointers to these strings enter the argument list, so they must outlive Initialize.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  std::vector<char*> added;
  if (options.interleave) added.push_back(interleave.data());
  if (options.aggregates_only) added.push_back(aggregates.data());
  arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), added.begin(), added.end());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  FiguresReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A member is not moved implicitly on return; without std::move the maps would be copied.
  return std::move(reporter.figures);
}

void print_ratio(std::string_view name, double ours, double baseline) {
  if (ours > 0 && baseline > 0) print_ratio(name, ours / baseline);
}

void print_ratio(std::string_view name, double value) {
  if (value > 0) std::printf("ratio %.*s %.3f\n", static_cast<int>(name.size()), name.data(), value);
}

}  // namespace tovrin_bench
