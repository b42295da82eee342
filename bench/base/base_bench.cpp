// Speed of the base library's hot helpers. The UTF-8 check is compared with ICU's own
// decoding macro over the same text and ends with
//   ratio base.check_utf8 <our time / ICU's time>

#include <benchmark/benchmark.h>
#include <unicode/utf8.h>

#include <string>
#include <vector>

#include "tovrin-base/channel.h"
#include "tovrin-base/siphash.h"
#include "tovrin-base/text.h"
#include "tovrin-bench/report.h"

namespace {

// 64 KiB or so of what terminals and agent tools print: ASCII with Korean and an emoji here
// and there.
std::string mixed_text() {
  std::string text;
  while (text.size() < 64 * 1024) text += "git status \xEC\x84\xB8\xEC\x85\x98 \xEB\xB3\x80\xEA\xB2\xBD \xF0\x9F\x98\x80 ok\n";
  return text;
}

void BM_CheckUtf8(benchmark::State& state) {
  const std::string text = mixed_text();
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_base::is_valid_utf8(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_IcuCheckUtf8(benchmark::State& state) {
  const std::string text = mixed_text();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (auto _ : state) {
    bool valid = true;
    for (std::int32_t index = 0; index < length && valid;) {
      UChar32 character;
      U8_NEXT(bytes, index, length, character);
      valid = character >= 0;
    }
    benchmark::DoNotOptimize(valid);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_DecodeUtf8LossyWithBadBytes(benchmark::State& state) {
  std::string text = mixed_text();
  for (std::size_t index = 0; index < text.size(); index += 97) text[index] = '\xFF';
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_base::decode_utf8_lossy(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SipHash13(benchmark::State& state) {
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(tovrin_base::siphash13(0, 0, bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_UnboundedChannel(benchmark::State& state) {
  auto [sender, receiver] = tovrin_base::unbounded_channel<int>();
  for (auto _ : state) {
    for (int value = 0; value < 1000; ++value) benchmark::DoNotOptimize(sender.send(value));
    for (int value = 0; value < 1000; ++value) benchmark::DoNotOptimize(receiver.receive());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1000);
}

using tovrin_bench::fastest_time;

// Other builds share the machine: each figure is the fastest of several interleaved runs.
BENCHMARK(BM_CheckUtf8)->Repetitions(5)->ComputeStatistics("min", fastest_time);
BENCHMARK(BM_IcuCheckUtf8)->Repetitions(5)->ComputeStatistics("min", fastest_time);
BENCHMARK(BM_DecodeUtf8LossyWithBadBytes);
BENCHMARK(BM_SipHash13)->Arg(16)->Arg(1024);
BENCHMARK(BM_UnboundedChannel);

}  // namespace

int main(int argc, char** argv) {
  const tovrin_bench::Figures figures = tovrin_bench::run_benchmarks(argc, argv, {.interleave = true});
  tovrin_bench::print_ratio("base.check_utf8", figures.seconds("BM_CheckUtf8", "min"),
                            figures.seconds("BM_IcuCheckUtf8", "min"));
  return 0;
}
