// Speed of the strict JSON record layer on transcript-shaped records, against nlohmann-json's
// own DOM parse and dump of the same text (which neither checks types nor sees repeated keys).
// Ends with
//   ratio base.json_read <our typed read / nlohmann's parse>
//   ratio base.json_write <our write / nlohmann's dump>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovrin-base/json/record.h"
#include "tovrin-bench/report.h"

namespace bench {

// Builds one JSON text in memory and times four loops over it, two that read it and two that write
// it back out. Text, Tool and Message are the C++ shape of that text, and the json::Record and
// json::Union specializations below tie their members to keys. transcript_text makes the text with
// the typed writer, and each benchmark calls it before its timed loop starts. main runs the four
// and divides their minimum times in pairs, looking them up by function name.
struct Text {
  std::string text;
  bool active = false;
};
struct Tool {
  std::string name;
  tovrin_base::json::Value input;
  std::optional<std::uint64_t> started_ms;
  std::optional<std::uint64_t> ended_ms;
};
using Item = std::variant<Text, Tool>;
struct Message {
  std::optional<std::string> parent;
  Item item;
};

}  // namespace bench

namespace json = tovrin_base::json;

template <>
struct json::Record<bench::Text> {
  static constexpr std::string_view expected = "a text item";
  static constexpr std::tuple fields{json::field("text", &bench::Text::text),
                                     json::field("active", &bench::Text::active).or_default().omit_when_empty()};
};
template <>
struct json::Record<bench::Tool> {
  using S = bench::Tool;
  static constexpr std::string_view expected = "a tool item";
  static constexpr std::tuple fields{json::field("name", &S::name), json::field("input", &S::input),
                                     json::field("started_ms", &S::started_ms).omit_when_empty(),
                                     json::field("ended_ms", &S::ended_ms).omit_when_empty()};
};
template <>
struct json::Union<bench::Item> {
  static constexpr std::string_view expected = "a transcript item";
  static constexpr json::Tagging tagging = json::internally_tagged("kind");
  // In the order of Item's alternatives: "text" for Text, "tool" for Tool. A new alternative needs
  // its name at the same position.
  static constexpr std::string_view names[] = {"text", "tool"};
};
template <>
struct json::Record<bench::Message> {
  static constexpr std::string_view expected = "a message";
  // The item's keys share one object with parent, so names must not clash: parent, the tag kind
  // and the keys of Text and Tool all differ.
  static constexpr std::tuple fields{json::field("parent", &bench::Message::parent).omit_when_empty(),
                                     json::flatten(&bench::Message::item)};
};

namespace {

// A thousand messages: replies with Korean text and tool calls with free-form input.
std::string transcript_text() {
  std::vector<bench::Message> messages;
  for (std::uint64_t index = 0; index < 1000; ++index) {
    // Even indexes give text and odd ones tool calls, 500 of each.
    if (index % 2 == 0) {
      messages.push_back({std::nullopt, bench::Text{"변경 사항을 확인했습니다. The build passes; next: \"tests\".\n", false}});
    } else {
      json::Value input(json::Value::Object{
          {"command", json::Value("git status --porcelain=v2"), {}},
          {"timeout", json::Value(120000), {}},
          {"paths", json::Value(json::Value::Array{json::Value("src/a.cc"), json::Value("include/a.h")}), {}},
      });
      // Index 1 gives parent "call-1" and started_ms 1767170000001. ended_ms stays empty in every
      // call, so one optional time is set and the other is not.
      messages.push_back(
          {"call-" + std::to_string(index), bench::Tool{"Bash", std::move(input), 1767170000000 + index, std::nullopt}});
    }
  }
  return json::write(messages);
}

void BM_ReadRecords(benchmark::State& state) {
  const std::string text = transcript_text();
  for (auto _ : state) {
    // The result is built and destroyed inside the loop body, so freeing the records is part of
    // the time, as freeing the document is in BM_NlohmannParse.
    auto messages = json::read<std::vector<bench::Message>>(text);
    benchmark::DoNotOptimize(messages);
  }
  // Iterations times the length of the text gives the bytes handled; the benchmark library turns
  // that into a rate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string text = transcript_text();
  for (auto _ : state) {
    auto document = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_WriteRecords(benchmark::State& state) {
  const std::string text = transcript_text();
  // The records come from reading the text back, outside the timed loop, just as BM_NlohmannDump
  // parses its document beforehand. Only the writing is timed.
  const auto messages = json::read<std::vector<bench::Message>>(text);
  for (auto _ : state) {
    std::string written = json::write(*messages);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_NlohmannDump(benchmark::State& state) {
  const std::string text = transcript_text();
  const auto document = nlohmann::json::parse(text);
  for (auto _ : state) {
    std::string written = document.dump();
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

using tovrin_bench::fastest_time;

// Other builds share the machine: each figure is the fastest of several interleaved runs.
BENCHMARK(BM_ReadRecords)->Repetitions(5)->ComputeStatistics("min", fastest_time);
// The statistic's name "min" is the key main asks for, so the two must change together.
BENCHMARK(BM_NlohmannParse)->Repetitions(5)->ComputeStatistics("min", fastest_time);
BENCHMARK(BM_WriteRecords)->Repetitions(5)->ComputeStatistics("min", fastest_time);
BENCHMARK(BM_NlohmannDump)->Repetitions(5)->ComputeStatistics("min", fastest_time);

}  // namespace

int main(int argc, char** argv) {
  const tovrin_bench::Figures figures = tovrin_bench::run_benchmarks(argc, argv, {.interleave = true});
  // Below 1 means the typed layer is faster: 3 ms against 4 ms prints 0.75.
  tovrin_bench::print_ratio("base.json_read", figures.seconds("BM_ReadRecords", "min"),
                            figures.seconds("BM_NlohmannParse", "min"));
  tovrin_bench::print_ratio("base.json_write", figures.seconds("BM_WriteRecords", "min"),
                            figures.seconds("BM_NlohmannDump", "min"));
  return 0;
}
