#pragma once

// The shared entry point of the UI benchmarks: runs every registered benchmark on Qt's
// offscreen platform, then prints `ratio <name> <value>`, the time per iteration of one
// benchmark divided by another's, for scripts to read.

#include <QApplication>

#include <cstdlib>
#include <string>

#include "tovrin-bench/report.h"

namespace tovrin_bench {

inline int run_with_ratio(int argc, char** argv, const char* ratio_name, const std::string& numerator,
                          const std::string& denominator) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const Figures figures = run_benchmarks(argc, argv);
  print_ratio(ratio_name, figures.seconds(numerator), figures.seconds(denominator));
  return 0;
}

}  // namespace tovrin_bench
