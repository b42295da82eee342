// Appending 10,000 transcript messages in batches of 100, and reading the newest page of 200
// messages (1,000 times), through the store and as the same statements run by the sqlite3 tool
// on a copy of the same file. Figures are processor time; the tool's own start-up (a script of
// only its settings) is taken off its times. The two are run in turn several times; each ratio
// line is the median of the runs' ratios, and the best times are printed beside them.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tovrin-agent/store.h"
#include "tovrin-bench/report.h"

extern char** environ;

namespace {

using tovrin_agent::store::RecordBatch;
using tovrin_agent::store::SessionStore;
namespace session = tovrin_agent::session;
using Clock = std::chrono::steady_clock;

constexpr int batches = 100;
constexpr int batch_size = 100;
constexpr int page_reads = 1000;
constexpr int page_size = 200;
constexpr int repetitions = 11;

std::string body_of(int number) {
  return fmt::format(R"({{"kind":"text","text":"message {} {}","active":false,"created_ms":{}}})", number,
                     std::string(200, 'x'), 1700000000000LL + number);
}

RecordBatch batch_of(int batch_index) {
  RecordBatch batch;
  for (int index = 0; index < batch_size; ++index) {
    const int number = batch_index * batch_size + index;
    batch.messages.push_back({.key = fmt::format("m{}", number), .kind = "text", .body = body_of(number),
                              .created_unix = 1700000000 + number});
  }
  return batch;
}

std::string sql_literal(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Processor time (user and system) of this process: on a shared machine it varies far less
// with the load than the wall clock does, and it is what the tool's figure is measured in too.
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The statements one record() of a batch of text messages runs.
std::string append_script(const session::SessionId& id) {
  std::string script;
  for (int batch_index = 0; batch_index < batches; ++batch_index) {
    script += "BEGIN IMMEDIATE;\n";
    script += fmt::format("SELECT run FROM sessions WHERE id = {};\n", sql_literal(id.text()));
    for (const auto& message : batch_of(batch_index).messages) {
      script += fmt::format(
          "INSERT INTO messages (session, key, kind, body, open, created_unix) VALUES ({}, {}, {}, {}, 0, {})"
          " ON CONFLICT (session, key) DO UPDATE SET kind = excluded.kind, body = excluded.body,"
          " open = excluded.open;\n",
          sql_literal(id.text()), sql_literal(message.key), sql_literal(message.kind), sql_literal(message.body), message.created_unix);
    }
    script += "COMMIT;\n";
  }
  return script;
}

std::string page_script(const session::SessionId& id) {
  std::string script;
  for (int read = 0; read < page_reads; ++read) {
    script += fmt::format(
        "SELECT id, key, kind, body, created_unix FROM messages WHERE session = {} AND id < {}"
        " ORDER BY id DESC LIMIT {};\n",
        sql_literal(id.text()), std::numeric_limits<std::int64_t>::max(), page_size);
  }
  return script;
}

// The settings the store gives its connection, for the tool too.
constexpr std::string_view tool_settings = "PRAGMA busy_timeout = 5000;\nPRAGMA foreign_keys = ON;\n"
                                           "PRAGMA synchronous = NORMAL;\n";

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Runs sqlite3 on the file with the script as its input and its output thrown away.
double run_tool_seconds(const std::filesystem::path& file, const std::filesystem::path& script) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, script.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "sqlite3";
  std::string batch = "-batch";
  std::string path = file.string();
  char* argv[] = {program.data(), batch.data(), path.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "sqlite3", &actions, nullptr, argv, environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
  };
  const double elapsed = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

struct Figures {
  double append = std::numeric_limits<double>::max();
  double page = std::numeric_limits<double>::max();
};

struct Fixture {
  std::filesystem::path folder;
  std::filesystem::path base;
  session::SessionId id = session::SessionId::random();
};

void copy_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(to.string() + suffix);
  std::filesystem::copy_file(from, to);
}

// One run of each figure through the store.
Figures measure_store(const Fixture& fixture) {
  Figures best;
  {
    const auto file = fixture.folder / "store" / "sessions.db";
    std::filesystem::remove_all(file.parent_path());
    std::filesystem::create_directories(file.parent_path());
    copy_over(fixture.base, file);
    auto store = SessionStore::open(file);
    if (!store || !(*store)->claim_for(fixture.id, session::Mode::chat, std::nullopt)) return {};
    std::vector<RecordBatch> prepared;
    for (int batch_index = 0; batch_index < batches; ++batch_index) prepared.push_back(batch_of(batch_index));
    double start = cpu_seconds();
    for (const RecordBatch& batch : prepared) {
      if (!(*store)->record(fixture.id, batch)) return {};
    }
    best.append = std::min(best.append, cpu_seconds() - start);
    start = cpu_seconds();
    for (int read = 0; read < page_reads; ++read) {
      auto page = (*store)->messages(fixture.id, std::nullopt, page_size);
      if (!page || page->size() != page_size) return {};
      benchmark::DoNotOptimize(page);
    }
    best.page = std::min(best.page, cpu_seconds() - start);
  }
  return best;
}

void write_tool_scripts(const Fixture& fixture) {
  write_text(fixture.folder / "settings.sql", tool_settings);
  write_text(fixture.folder / "append.sql", std::string(tool_settings) + append_script(fixture.id));
  write_text(fixture.folder / "page.sql", std::string(tool_settings) + page_script(fixture.id));
}

// One run of each figure through the tool, its start-up taken off.
Figures measure_tool(const Fixture& fixture) {
  const auto settings = fixture.folder / "settings.sql";
  const auto append = fixture.folder / "append.sql";
  const auto page = fixture.folder / "page.sql";
  Figures best;
  const auto file = fixture.folder / "tool.db";
  {
    copy_over(fixture.base, file);
    const double start_up = run_tool_seconds(file, settings);
    const double appended = run_tool_seconds(file, append);
    const double paged = run_tool_seconds(file, page);
    if (start_up < 0 || appended < 0 || paged < 0) return {};
    best.append = std::min(best.append, std::max(appended - start_up, 1e-9));
    best.page = std::min(best.page, std::max(paged - start_up, 1e-9));
  }
  return best;
}

// The same work as Google Benchmark figures, for the usual report.
void BM_StoreAppend10000(benchmark::State& state, const Fixture* fixture) {
  for (auto _ : state) {
    state.PauseTiming();
    const auto file = fixture->folder / "gb" / "sessions.db";
    std::filesystem::remove_all(file.parent_path());
    std::filesystem::create_directories(file.parent_path());
    copy_over(fixture->base, file);
    auto store = SessionStore::open(file);
    if (!store || !(*store)->claim_for(fixture->id, session::Mode::chat, std::nullopt)) {
      state.SkipWithError("could not open the store");
      return;
    }
    std::vector<RecordBatch> prepared;
    for (int batch_index = 0; batch_index < batches; ++batch_index) prepared.push_back(batch_of(batch_index));
    state.ResumeTiming();
    for (const RecordBatch& batch : prepared) benchmark::DoNotOptimize((*store)->record(fixture->id, batch));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Fixture fixture;
  char pattern[] = "/tmp/tovrin-agent-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  fixture.folder = pattern;
  fixture.base = fixture.folder / "base" / "sessions.db";
  {
    auto store = SessionStore::open(fixture.base);
    if (!store) {
      std::fprintf(stderr, "%s\n", store.error().message().c_str());
      return 1;
    }
    session::Session made{.id = fixture.id, .title = "bench"};
    made.project = "/repo";
    made.worktree = "/repo/wt";
    if (!(*store)->insert_session(made, std::nullopt, std::nullopt, std::nullopt)) return 1;
  }

  benchmark::RegisterBenchmark("store/append_10000_in_batches_of_100", BM_StoreAppend10000, &fixture)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  tovrin_bench::run_benchmarks(argc, argv);   // for the usual table only

  // Interleaved, so that both see the same load on a shared machine; the best run of each counts.
  write_tool_scripts(fixture);
  Figures store;
  Figures tool;
  std::vector<double> append_ratios;
  std::vector<double> page_ratios;
  for (int repetition = 0; repetition < repetitions; ++repetition) {
    const Figures store_run = measure_store(fixture);
    const Figures tool_run = measure_tool(fixture);
    if (store_run.append == std::numeric_limits<double>::max() || tool_run.append == std::numeric_limits<double>::max()) {
      store = tool = Figures{};
      break;
    }
    append_ratios.push_back(store_run.append / tool_run.append);
    page_ratios.push_back(store_run.page / tool_run.page);
    store.append = std::min(store.append, store_run.append);
    store.page = std::min(store.page, store_run.page);
    tool.append = std::min(tool.append, tool_run.append);
    tool.page = std::min(tool.page, tool_run.page);
  }
  std::error_code ignored;
  std::filesystem::remove_all(fixture.folder, ignored);
  if (store.append <= 0 || tool.append <= 0 || store.append == std::numeric_limits<double>::max() ||
      tool.append == std::numeric_limits<double>::max()) {
    std::fprintf(stderr, "a measurement failed\n");
    return 1;
  }
  std::printf("store append 10000: %.2f ms cpu, sqlite3 tool: %.2f ms cpu\n", store.append * 1e3, tool.append * 1e3);
  std::printf("store newest 200 x%d: %.2f ms cpu, sqlite3 tool: %.2f ms cpu\n", page_reads, store.page * 1e3, tool.page * 1e3);
  // Each run pairs the two measurements made back to back; the median pair is the figure, which a
  // burst of load on a shared machine moves far less than it moves a best or a mean.
  tovrin_bench::print_ratio("store.append_10000", tovrin_bench::median(append_ratios));
  tovrin_bench::print_ratio("store.newest_200", tovrin_bench::median(page_ratios));
  return 0;
}
