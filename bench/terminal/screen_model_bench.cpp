// The screen model against the bare parser it is built on, on the same bytes: a large mixed
// output of plain text, 16-, 256- and true-colour renditions, faint and bold runs, wide
// characters and enough lines to keep the scrollback full. Ends with
//   ratio terminal.screen_model_throughput <parser rate / model rate>
//   ratio terminal.screen_model_over_scrollback_parser <…>
// where 1.0 means the model costs nothing over the parser. The first compares with the bare
// parser; the second with the parser handing scrolled-off lines to a callback that drops them,
// the part of keeping a scrollback that the parser itself does.

#include "tovrin-bench/report.h"
#include "tovrin-terminal/terminal.h"

#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int rows = 50, cols = 160;

std::string mixed_output() {
  std::string out;
  out.reserve(4u << 20);
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  static const char* const words[] = {"build", "src/terminal.cpp", "ok", "warning:", "한글", "function", "0x7f3a",
                                      "passed", "└──", "error", "compiling", "[100%]"};
  int line = 0;
  while (out.size() < (4u << 20)) {
    ++line;
    int width = 0;
    while (width < 120) {
      switch (next() % 8) {
        case 0: out += "\x1b[3" + std::to_string(next() % 8) + "m"; break;
        case 1: out += "\x1b[38;5;" + std::to_string(next() % 256) + "m"; break;
        case 2:
          out += "\x1b[38;2;" + std::to_string(next() % 256) + ";" + std::to_string(next() % 256) + ";" +
                 std::to_string(next() % 256) + "m";
          break;
        case 3: out += (next() % 2) ? "\x1b[1m" : "\x1b[2m"; break;
        case 4: out += "\x1b[0m"; break;
        default: break;
      }
      const char* word = words[next() % std::size(words)];
      out += word;
      out += ' ';
      width += static_cast<int>(std::char_traits<char>::length(word)) + 1;
    }
    out += "\x1b[0m\r\n";
    if (line % 500 == 0) out += "\x1b[H\x1b[2J";   // a clear now and then, as `clear` or a pager does
  }
  return out;
}

const std::string& output() {
  static const std::string bytes = mixed_output();
  return bytes;
}

constexpr std::size_t chunk = 8192;   // what one read of the pseudo-terminal hands over at most

int drop_line(int, const VTermScreenCell*, void*) { return 1; }

// The bare parser; with `scrollback`, it also hands every line leaving the screen to a callback
// that drops it, which makes the parser copy each such line out cell by cell.
void parse(benchmark::State& state, bool scrollback) {
  const std::string& bytes = output();
  static const VTermScreenCallbacks callbacks = {.damage = nullptr, .moverect = nullptr, .movecursor = nullptr,
                                                 .settermprop = nullptr, .bell = nullptr, .resize = nullptr,
                                                 .sb_pushline = &drop_line, .sb_popline = nullptr};
  for (auto _ : state) {
    VTerm* vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    if (scrollback) vterm_screen_set_callbacks(screen, &callbacks, nullptr);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      vterm_input_write(vt, bytes.data() + at, std::min(chunk, bytes.size() - at));
      vterm_screen_flush_damage(screen);
    }
    vterm_free(vt);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Parser(benchmark::State& state) { parse(state, false); }
void BM_ParserWithScrollback(benchmark::State& state) { parse(state, true); }

void BM_ScreenModel(benchmark::State& state) {
  const std::string& bytes = output();
  for (auto _ : state) {
    tovrin_terminal::Terminal terminal(rows, cols);
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
      terminal.process(std::string_view(bytes).substr(at, chunk));
    benchmark::DoNotOptimize(terminal.scrollback_lines());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

using tovrin_bench::fastest_rate;

// Other work on the machine slows one run or another: the runs of both are interleaved and the
// best of each is compared.
BENCHMARK(BM_Parser)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(10)->ComputeStatistics("max", fastest_rate);
BENCHMARK(BM_ParserWithScrollback)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(10)->ComputeStatistics("max", fastest_rate);
BENCHMARK(BM_ScreenModel)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(10)->ComputeStatistics("max", fastest_rate);

}  // namespace

int main(int argc, char** argv) {
  const tovrin_bench::Figures figures =
      tovrin_bench::run_benchmarks(argc, argv, {.interleave = true, .aggregates_only = true});
  const auto best_rate = [&](const char* benchmark) { return figures.counter(benchmark, "bytes_per_second", "max"); };
  const double parser = best_rate("BM_Parser"), with_scrollback = best_rate("BM_ParserWithScrollback"),
               model = best_rate("BM_ScreenModel");
  if (parser > 0 && with_scrollback > 0 && model > 0) {
    std::printf("parser %.1f MB/s, parser with scrollback %.1f MB/s, screen model %.1f MB/s\n", parser / 1e6,
                with_scrollback / 1e6, model / 1e6);
    tovrin_bench::print_ratio("terminal.screen_model_throughput", parser, model);
    tovrin_bench::print_ratio("terminal.screen_model_over_scrollback_parser", with_scrollback, model);
  }
  return 0;
}
