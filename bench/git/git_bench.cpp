// Our queries side by side with the plain git commands that print the same bytes, on a
// synthetic repository of about 200,000 commits (with merges), 20,000 files and 500 references.
// The repository is made with git fast-import on the first run and kept in the build folder.
// Each figure is printed as "ratio git.<figure> <ours / git's>".

#include "tovrin-git/history.h"
#include "tovrin-git/process/git.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/working_tree.h"
#include "tovrin-bench/report.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Repository;
using tovrin_git::process::Arguments;
using tovrin_git::process::Git;

// Builds a large repository once, then times pairs of functions on it, one calling the library and
// one starting a git process for the same query. import_stream produces the history as text, and
// make_repository feeds it to git and leaves a marker file so that later runs reuse the result.
// side_by_side times both functions of a Figure in alternation and stores their ratio as a
// counter. main fixes the environment, makes the repository, registers the figures and prints the
// median ratios, in that order.
constexpr int commit_count = 200'000;
constexpr int file_count = 20'000;
// Must divide file_count: 20,000 / 1,000 gives a step of 20 in make_repository, and ours_status
// expects exactly this many changes.
constexpr int changed_files = 1'000;
constexpr std::size_t page_size = 250;
constexpr std::size_t deep_page = 100'000;

// make_repository deletes this directory with all its content when the marker is absent, so it
// must hold nothing else.
const std::filesystem::path cache = TOVRIN_BENCH_CACHE;

// A hundred files to a directory: 12345 becomes dir123/file12345.txt.
std::string file_name(int index) { return fmt::format("dir{:03}/file{:05}.txt", index / 100, index); }

// The fast-import stream: a root commit with every file, then commits that each change one
// file; every tenth commit goes to a side branch that main merges every hundred commits.
std::string import_stream() {
  std::string stream;
  stream.reserve(64u << 20);
  // The length counts the bytes of the text without the newline that follows it: data("root")
  // appends "data 4", then "root". fast-import reads exactly that many bytes, so a wrong length
  // would derail the rest of the stream.
  const auto data = [&](std::string_view text) { stream += fmt::format("data {}\n{}\n", text.size(), text); };
  // Commits are 60 seconds apart, and the authors rotate through 37 names. The last index,
  // 200,000, gives 1,512,000,000, which still fits an int.
  const auto header = [&](std::string_view branch, int mark, int index) {
    stream += fmt::format("commit refs/heads/{}\nmark :{}\n", branch, mark);
    stream += fmt::format("author Author {0} <a{0}@example.com> {1} +0900\n", index % 37, 1'500'000'000 + index * 60);
    stream += fmt::format("committer Bench <bench@example.com> {} +0000\n", 1'500'000'000 + index * 60);
  };
  header("main", 1, 0);
  data("root");
  for (int file = 0; file < file_count; ++file) {
    stream += fmt::format("M 100644 inline {}\n", file_name(file));
    data(fmt::format("file {}\nsecond line\n", file));
  }
  int main_tip = 1;
  // Marks start at 1, so 0 can stand for a side branch with no commit yet.
  int side_tip = 0;
  for (int index = 1; index <= commit_count; ++index) {
    // The root took mark 1, so commit 1 gets mark 2 and the last one mark 200,001.
    const int mark = index + 1;
    const bool on_side = index % 10 == 5;
    header(on_side ? "side" : "main", mark, index);
    data(fmt::format("change {} of the synthetic history", index));
    // The first side commit, index 5, starts from main's tip, mark 5. Index 15 continues from the
    // side's own tip, mark 6.
    stream += fmt::format("from :{}\n", on_side ? (side_tip != 0 ? side_tip : main_tip) : main_tip);
    // At index 100 the side's tip is commit 95, so the line reads "merge :96". It has to follow
    // the from line and come before the file change.
    if (!on_side && index % 100 == 0 && side_tip != 0) stream += fmt::format("merge :{}\n", side_tip);
    // 7919 shares no factor with 20,000, so any 20,000 commits in a row touch each file once.
    // Index 1 changes file 7919, index 3 file 3757.
    const int file = static_cast<int>((static_cast<long long>(index) * 7919) % file_count);
    stream += fmt::format("M 100644 inline {}\n", file_name(file));
    data(fmt::format("file {}\nchanged by {}\n", file, index));
    (on_side ? side_tip : main_tip) = mark;
    if (index % 500 == 0) stream += fmt::format("reset refs/tags/v{}\nfrom :{}\n\n", index / 500, mark);
    if (index % 2000 == 0) stream += fmt::format("reset refs/heads/topic-{}\nfrom :{}\n\n", index / 2000, mark);
  }
  return stream;
}

// Checks the result before looking into it: a missing output throws the library's error, a failed
// exit status throws what git wrote to stderr.
void must(const tovrin_git::Result<tovrin_git::process::GitOutput>& output, const char* what) {
  if (!output) throw std::runtime_error(fmt::format("{}: {}", what, output.error().message()));
  if (!output->status.success()) throw std::runtime_error(fmt::format("{}: {}", what, output->stderr_));
}

void make_repository() {
  // The marker is written last, so a run that stopped halfway finds none and starts again from an
  // empty directory. With the marker present the repository is reused as it is; after changing a
  // constant or the stream, delete the directory.
  if (std::filesystem::exists(cache / ".git" / "tovrin-bench-ready")) return;
  std::fprintf(stderr, "Making the synthetic repository in %s (once)\n", cache.c_str());
  std::filesystem::remove_all(cache);
  std::filesystem::create_directories(cache);
  const Git git;
  const Cancellation cancel;
  must(git.run(cache, {"init", "-q", "-b", "main"}, cancel), "init");
  must(git.run_with_input_and_env(cache, {"fast-import", "--quiet"}, import_stream(), {}, cancel), "fast-import");
  // fast-import writes objects and references but no index or working files; this step checks them
  // out, and the edits below need them.
  must(git.run(cache, {"reset", "-q", "--hard", "main"}, cancel), "checkout");
  must(git.run(cache, {"commit-graph", "write", "--reachable"}, cancel), "commit-graph");
  for (int index = 0; index < changed_files; ++index) {
    // Appending leaves the line uncommitted and changes the file's size. The indexes run 0, 20, 40
    // up to 19,980.
    std::ofstream(cache / file_name(index * (file_count / changed_files)), std::ios::app) << "an uncommitted line\n";
  }
  // Inside .git, so status does not list it as an untracked file.
  std::ofstream(cache / ".git" / "tovrin-bench-ready") << "ready\n";
}

// Plain git: the same program and arguments, LC_ALL=C, output read whole from a pipe.
std::size_t run_plain(const Arguments& arguments) {
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    // The child leaves through _exit, so it does not run the parent's exit handlers or flush its
    // copied buffers.
    if (::chdir(cache.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv = {const_cast<char*>("git"), const_cast<char*>("--no-pager"),
                               const_cast<char*>("--literal-pathspecs")};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // execvp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execvp("git", argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  std::string output;
  char buffer[65536];
  // read reports the end of the output once every write end is closed, which is why the parent
  // closes its own copy first.
  for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(count));
  ::close(ends[0]);
  // Waiting comes after draining the pipe: a child blocked on a full pipe would not exit.
  int status = 0;
  ::waitpid(child, &status, 0);
  return output.size();
}

Repository open() {
  auto repository = Repository::open(Git(), cache, Cancellation{});
  if (!repository) throw std::runtime_error(repository.error().message());
  return std::move(*repository);
}

// Takes the format from the library's own log_arguments, so both sides ask git for the same
// fields. An --exclude applies to the --all that follows it, so the order of the roots matters;
// the final "--" ends the revisions.
Arguments log_with(std::size_t count) {
  Arguments arguments = tovrin_git::history::log_arguments();
  arguments.push_back(fmt::format("--max-count={}", count));
  for (const char* root : {"--single-worktree", "--exclude=refs/tovrin/recovery/*", "--exclude=refs/tovrin/rewrite/*",
                           "--all", "HEAD", "--"}) {
    arguments.emplace_back(root);
  }
  return arguments;
}

void ours_first_page(const Repository& repository) {
  auto history = repository.commit_history(Cancellation{});
  if (!history) throw std::runtime_error(history.error().message());
  auto page = history->page(page_size);
  if (!page || page->size() != page_size) throw std::runtime_error("short first page");
}

void git_first_page() { run_plain(log_with(page_size)); }

void ours_deep_page(const Repository& repository) {
  auto history = repository.commit_history(Cancellation{});
  if (!history) throw std::runtime_error(history.error().message());
  std::size_t read = 0;
  // The comparison is <=, so after 400 pages, at 100,000 commits, one more is read. The total of
  // 100,250 is the count git_deep_page asks for.
  while (read <= deep_page) {
    auto next = history->page(page_size);
    if (!next || next->empty()) throw std::runtime_error("history ended early");
    read += next->size();
  }
}

// The same bytes as the stream our pages read up to and including the page at that depth.
void git_deep_page() { run_plain(log_with(deep_page + page_size)); }

void ours_references(const Repository& repository) {
  auto snapshot = repository.reference_snapshot(Cancellation{});
  if (!snapshot) throw std::runtime_error(snapshot.error().message());
}

void git_references() {
  run_plain({"--no-optional-locks", "for-each-ref", "--format=%(refname)%00%(objectname)%00%(*objectname)%00%(symref)"});
}

void ours_status(const Repository& repository) {
  auto status = repository.status(Cancellation{});
  if (!status || status->changes.size() != changed_files) throw std::runtime_error("unexpected status");
}

void git_status() {
  // --no-optional-locks keeps status from writing a refreshed index back, so one run does not
  // alter the repository for the next.
  run_plain({"--no-optional-locks", "status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all", "--renames"});
}

struct Figure {
  const char* name;
  void (*ours)(const Repository&);
  void (*git)();
  // Even in each figure, so that ours and git's go first equally often within a repetition.
  int iterations;
};

// Ours and git's in turn, the order swapped every iteration, so that the machine's load and
// warm caches weigh on both alike. Each repetition reports its ratio as a counter.
void side_by_side(benchmark::State& state, const Figure& figure) {
  // Opened before the loop, so opening is not timed; the optional lets the repository outlive the
  // try block that creates it.
  std::optional<Repository> opened;
  try {
    opened.emplace(open());
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  const Repository& repository = *opened;
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{};
  Clock::duration git{};
  std::size_t turn = 0;
  try {
    for (auto _ : state) {
      const auto measure = [](auto&& run) {
        // Wall time on a steady clock, because the work of a git child process would not show in
        // this process's CPU time.
        const auto start = Clock::now();
        run();
        return Clock::now() - start;
      };
      if (turn++ % 2 == 0) {
        ours += measure([&] { figure.ours(repository); });
        git += measure(figure.git);
      } else {
        git += measure(figure.git);
        ours += measure([&] { figure.ours(repository); });
      }
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = std::chrono::duration<double, std::milli>(ours).count() / iterations;
  state.counters["git_ms"] = std::chrono::duration<double, std::milli>(git).count() / iterations;
  // A ratio of totals, not a mean of ratios: 300 ms against 200 ms over 10 iterations gives
  // ours_ms 30, git_ms 20 and ratio 1.5.
  state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(git).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The machine's git configuration must not change what is measured.
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
  ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
  ::setenv("LC_ALL", "C", 1);
  // Comes after the environment is set, since the git processes inherit it, and before any
  // benchmark opens the repository.
  make_repository();

  const Figure figures[] = {
      {"first_history_page", ours_first_page, git_first_page, 10},
      {"page_at_depth_100000", ours_deep_page, git_deep_page, 2},
      {"reference_snapshot", ours_references, git_references, 30},
      {"status_1000_changes", ours_status, git_status, 10},
  };
  for (const Figure& figure : figures) {
    benchmark::RegisterBenchmark(figure.name, side_by_side, figure)
        ->Iterations(figure.iterations)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  // Each figure is the median of its repetitions' ratios.
  const tovrin_bench::Figures measured = tovrin_bench::run_benchmarks(argc, argv);
  for (const Figure& figure : figures) {
    // The name registered above is also the lookup key, and the printed figure becomes, for
    // example, git.status_1000_changes.
    tovrin_bench::print_ratio(fmt::format("git.{}", figure.name), measured.counter(figure.name, "ratio", "median"));
  }
  return 0;
}
