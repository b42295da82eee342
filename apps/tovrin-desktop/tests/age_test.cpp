/*
 * Pins how times become short Korean and English texts, and how ISO text and clock values become
 * Unix seconds. The age and duration tables list seconds, which the loops subtract from a fixed
 * `now` before calling `ago_at` or `lasting_at`, so no result depends on the real clock. `unix_`
 * and `parse` are checked against absolute seconds.
 */
#include "age.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovrin_desktop::age {
namespace {

using localization::Locale;

constexpr std::int64_t now = 1'800'000'000;

// Neighbouring rows sit on both sides of a threshold: 86399 s is still 23 hours, 86400 s is
// yesterday. A month counts as 30 days and a year as 365, so 31535999 s divided by 2592000 gives
// 12 months one second before the text turns into a year.
TEST(Age, AgoFollowsTheThresholds) {
  const struct {
    std::int64_t seconds_ago;
    std::string_view korean;
    std::string_view english;
  } cases[] = {
      {59, "방금", "now"},
      {-3600, "방금", "now"},                  // in the future
      {60, "1분 전", "1m ago"},
      {300, "5분 전", "5m ago"},
      {3599, "59분 전", "59m ago"},
      {3600, "1시간 전", "1h ago"},
      {86399, "23시간 전", "23h ago"},
      {86400, "어제", "yesterday"},
      {172799, "어제", "yesterday"},
      {172800, "2일 전", "2d ago"},
      {2591999, "29일 전", "29d ago"},
      {2592000, "1개월 전", "1mo ago"},
      {31535999, "12개월 전", "12mo ago"},
      {31536000, "1년 전", "1y ago"},
      {10 * 31536000, "10년 전", "10y ago"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds_ago);
    EXPECT_EQ(ago_at(now - c.seconds_ago, now, Locale::Korean), c.korean);
    EXPECT_EQ(ago_at(now - c.seconds_ago, now, Locale::English), c.english);
  }
}

// A duration stops at days: 90000 s is 25 hours and reads 1d, and 31536000 s reads 365d, not a
// year. A start in the future reads as under a minute.
TEST(Age, LastingFollowsTheThresholds) {
  const struct {
    std::int64_t seconds;
    std::string_view korean;
    std::string_view english;
  } cases[] = {
      {-5, "1분 미만", "<1m"}, {59, "1분 미만", "<1m"}, {60, "1분", "1m"},       {3599, "59분", "59m"},
      {3600, "1시간", "1h"},   {86399, "23시간", "23h"}, {90000, "1일", "1d"}, {31536000, "365일", "365d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(lasting_at(now - c.seconds, now, Locale::Korean), c.korean);
    EXPECT_EQ(lasting_at(now - c.seconds, now, Locale::English), c.english);
  }
}

TEST(Age, ExtremeTimesDoNotOverflow) {
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
  constexpr auto highest = std::numeric_limits<std::int64_t>::max();
  // The true distance is 2^64 - 1 seconds, more than a signed 64-bit value holds. The expected
  // count is `highest` divided by 31536000, so the distance has to stop at that maximum instead of
  // wrapping round.
  EXPECT_EQ(ago_at(lowest, highest, Locale::Korean), "292471208677년 전");
  EXPECT_EQ(ago_at(highest, lowest, Locale::Korean), "방금");
}

TEST(Age, UnixDropsFractionsTowardsTheEpoch) {
  using namespace std::chrono;
  const system_clock::time_point epoch{};
  EXPECT_EQ(unix_(epoch + seconds(1704067200) + milliseconds(999)), 1704067200);
  // -1.5 s gives -1, where rounding down would give -2.
  EXPECT_EQ(unix_(epoch - milliseconds(1500)), -1);
  EXPECT_EQ(unix_(epoch - seconds(86400)), -86400);
}

// The zone offset is taken off the written time: 19:30 at -04:30 is 24:00 UTC, the start of the
// next day.
TEST(Age, ParseReadsStrictIsoTimes) {
  const struct {
    std::string_view text;
    std::optional<std::int64_t> unix;
  } cases[] = {
      {"2024-01-01T00:00:00Z", 1704067200},
      {"2024-01-01T09:00:00+09:00", 1704067200},
      {"2024-01-01T09:00:00+0900", 1704067200},
      {"2023-12-31T19:30:00-04:30", 1704067200},
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59Z", -1},
      {"2000-02-29T12:00:00Z", 951825600},
      {"+2024-01-01T00:00:00Z", 1704067200},   // a sign is allowed on every number
      {"2024-13-01T00:00:00Z", 1735689600},    // no range checks: month 13 is next January
      {"2024-01-01T09:00:00+09", 1704067200},  // bare hours
      {"2024-01-01T00:00:00", std::nullopt},   // no zone
      {"2024-01-01T00:00:00.5Z", std::nullopt},
      {"2024-01-01 00:00:00Z", std::nullopt},
      {"2024-01T00:00:00Z", std::nullopt},
      {"2024-01-01t00:00:00Z", std::nullopt},
      {"2024-01-01T00:00:00z", std::nullopt},
      {"2024-01-01T00:00:00+9", std::nullopt},
      {"2024--01T00:00:00Z", std::nullopt},
      {"2024-01-0xT00:00:00Z", std::nullopt},
      {"2024-01-01T0a:00:00Z", std::nullopt},
      {"99999999999999999999-01-01T00:00:00Z", std::nullopt},
      {"9223372036854775807-01-01T00:00:00Z", std::nullopt},   // past 64 bits once in seconds
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse(c.text), c.unix);
  }
}

}  // namespace
}  // namespace tovrin_desktop::age
