/*
 * Turns the span between two Unix times into a short localized text, and turns ISO-style date
 * strings into Unix seconds. The text functions take the span from elapsed and test it against
 * limits from short to long, so the order of the tests picks the unit; ago and lasting only supply
 * the clock and the locale. parse cuts its input into pieces, reads them with signed_number and
 * combines them in Checked arithmetic, so a malformed piece or an overflow ends as an empty
 * optional.
 */
#include "age.h"

#include <charconv>
#include <limits>

namespace tovrin_desktop::age {
namespace {

using localization::Locale;

// The seconds from `time` to `now`, saturated rather than overflowing.
std::int64_t elapsed(std::int64_t time_unix, std::int64_t now_unix) {
  std::int64_t d = 0;
  // The builtin returns true on overflow, and d is then useless. Comparing the two times tells
  // which end to clamp to: a very early time_unix gives the maximum and reads as years ago, not as
  // just now.
  if (__builtin_sub_overflow(now_unix, time_unix, &d)) {
    return now_unix < time_unix ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return d;
}

// An optional sign, then one or more decimal digits, nothing else.
std::optional<std::int64_t> signed_number(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Read as unsigned because the smallest int64 has the magnitude 9223372036854775808, one more
  // than the largest positive int64.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > largest + 1) return std::nullopt;
    // That one magnitude has no positive int64 counterpart to negate, so its result is returned as
    // a constant.
    return magnitude == largest + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > largest) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// 64-bit arithmetic that turns an overflow into "none" instead of undefined behaviour. Division
// and remainder truncate towards zero, by a positive constant.
struct Checked {
  std::optional<std::int64_t> value;

  friend Checked operator+(Checked a, Checked b) {
    return a.apply(b, [](std::int64_t x, std::int64_t y, std::int64_t* r) { return __builtin_add_overflow(x, y, r); });
  }
  friend Checked operator-(Checked a, Checked b) {
    return a.apply(b, [](std::int64_t x, std::int64_t y, std::int64_t* r) { return __builtin_sub_overflow(x, y, r); });
  }
  friend Checked operator*(Checked a, Checked b) {
    return a.apply(b, [](std::int64_t x, std::int64_t y, std::int64_t* r) { return __builtin_mul_overflow(x, y, r); });
  }
  friend Checked operator/(Checked a, std::int64_t divisor) { return a.value ? Checked{*a.value / divisor} : a; }
  friend Checked operator%(Checked a, std::int64_t divisor) { return a.value ? Checked{*a.value % divisor} : a; }

 private:
  template <class Op>
  Checked apply(Checked other, Op op) const {
    // One empty operand empties the result, so a long expression needs a single check at its end.
    if (!value || !other.value) return {};
    std::int64_t result = 0;
    if (op(*value, *other.value, &result)) return {};
    return {result};
  }
};

// Days since 1970-01-01 in the proleptic Gregorian calendar (the days-from-civil computation).
Checked days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // The year is counted from March, which puts the leap day last; January and February belong to
  // the year before.
  const Checked y = month < 3 ? Checked{year} - Checked{1} : Checked{year};
  if (!y.value) return {};
  // Plain division would put year -1 into era 0; here it gives (-1 + 1) / 400 - 1 = -1, which
  // keeps yoe within 0 to 399.
  const Checked era{*y.value >= 0 ? *y.value / 400 : (*y.value + 1) / 400 - 1};   // floor
  const Checked yoe = y - era * Checked{400};
  // March becomes month 0 and February month 11; five months from March span 153 days. For 1
  // January this gives (10 * 153 + 2) / 5 + 1 - 1 = 306.
  const Checked doy = ((Checked{month} + Checked{9}) % 12 * Checked{153} + Checked{2}) / 5 + Checked{day} - Checked{1};
  // For 2024-01-01: y 2023, era 5, yoe 23, doy 306, so 730485 + 8395 + 5 - 0 + 306 - 719468 =
  // 19723 days.
  return era * Checked{146097} + yoe * Checked{365} + yoe / 4 - yoe / 100 + doy - Checked{719468};
}

}  // namespace

// Each division drops the remainder, so 119 seconds is still one minute. Yesterday means 24 to 48
// hours elapsed, not the calendar day, and 360 to 364 days read as 12 months.
std::string ago_at(std::int64_t time_unix, std::int64_t now_unix, Locale locale) {
  const std::int64_t d = elapsed(time_unix, now_unix);
  if (d < 60) return std::string(locale.saved_label("방금"));
  if (d < 3600) return locale.fill("{count}분 전", {{"count", d / 60}});
  if (d < 86400) return locale.fill("{count}시간 전", {{"count", d / 3600}});
  if (d < 172800) return std::string(locale.saved_label("어제"));
  if (d < 2592000) return locale.fill("{count}일 전", {{"count", d / 86400}});
  if (d < 31536000) return locale.fill("{count}개월 전", {{"count", d / 2592000}});
  return locale.fill("{count}년 전", {{"count", d / 31536000}});
}

// Days are the largest unit here, so 45 days stay 45 days. A negative span falls into the first
// branch.
std::string lasting_at(std::int64_t time_unix, std::int64_t now_unix, Locale locale) {
  const std::int64_t d = elapsed(time_unix, now_unix);
  if (d < 60) return std::string(locale.saved_label("1분 미만"));
  if (d < 3600) return locale.fill("{count}분", {{"count", d / 60}});
  if (d < 86400) return locale.fill("{count}시간", {{"count", d / 3600}});
  return locale.fill("{count}일", {{"count", d / 86400}});
}

std::string ago(std::int64_t time_unix, const gui::App& app) {
  return ago_at(time_unix, unix_(std::chrono::system_clock::now()), Locale::current(app));
}

std::string lasting(std::int64_t time_unix, const gui::App& app) {
  return lasting_at(time_unix, unix_(std::chrono::system_clock::now()), Locale::current(app));
}

std::int64_t unix_(std::chrono::system_clock::time_point time) {
  // The cast truncates towards zero: 1.5 seconds before the epoch gives -1, not -2.
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

std::optional<std::int64_t> parse(std::string_view text) {
  const std::size_t t = text.find('T');
  if (t == std::string_view::npos) return std::nullopt;
  const std::string_view date = text.substr(0, t);
  const std::string_view rest = text.substr(t + 1);

  // The year ends at the first dash, so a leading minus leaves it empty and the text is rejected.
  const std::size_t first_dash = date.find('-');
  if (first_dash == std::string_view::npos) return std::nullopt;
  const std::size_t second_dash = date.find('-', first_dash + 1);
  if (second_dash == std::string_view::npos) return std::nullopt;
  const auto year = signed_number(date.substr(0, first_dash));
  const auto month = signed_number(date.substr(first_dash + 1, second_dash - first_dash - 1));
  const auto day = signed_number(date.substr(second_dash + 1));
  if (!year || !month || !day) return std::nullopt;

  // Eight characters of clock and at least one of zone are needed.
  if (rest.size() < 9) return std::nullopt;
  const std::string_view clock = rest.substr(0, 8);
  std::optional<std::int64_t> pieces[3];
  std::size_t start = 0;
  for (auto& piece : pieces) {
    // After a piece that ended without a colon, start is one past the end, so a clock with fewer
    // than three pieces stops here.
    if (start > clock.size()) return std::nullopt;
    const std::size_t colon = clock.find(':', start);
    const std::size_t end = colon == std::string_view::npos ? clock.size() : colon;
    piece = signed_number(clock.substr(start, end - start));
    if (!piece) return std::nullopt;
    start = colon == std::string_view::npos ? clock.size() + 1 : colon + 1;
  }

  const std::string_view zone = rest.substr(8);
  // With "Z" the sign stays 0, which cancels the offset term below.
  std::int64_t sign = 0;
  std::int64_t offset_hours = 0;
  std::int64_t offset_minutes = 0;
  if (zone != "Z") {
    if (zone.size() < 3 || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
    sign = zone[0] == '+' ? 1 : -1;
    const auto hours = signed_number(zone.substr(1, 2));
    // A bare "+09" carries no minutes of its own.
    const auto minutes = zone.size() == 3 ? std::optional<std::int64_t>(0) : signed_number(text.substr(text.size() - 2));
    if (!hours || !minutes) return std::nullopt;
    offset_hours = *hours;
    offset_minutes = *minutes;
  }

  const Checked days = days_from_civil(*year, *month, *day);
  // For "2024-01-01T09:00:00+09:00" this is 19723 * 86400 + 32400 - 32400 = 1704067200. The offset
  // is subtracted because local time runs ahead of UTC when it is positive.
  const Checked seconds = days * Checked{86400} + Checked{*pieces[0]} * Checked{3600} + Checked{*pieces[1]} * Checked{60} +
                          Checked{*pieces[2]} -
                          Checked{sign} * (Checked{offset_hours} * Checked{3600} + Checked{offset_minutes} * Checked{60});
  return seconds.value;
}

}  // namespace tovrin_desktop::age
