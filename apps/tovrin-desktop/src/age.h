#pragma once

#include "localization.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_desktop::age {

// Short texts for how long ago something happened ("5분 전") or how long it has lasted ("3시간"),
// from Unix seconds. Months count 30 days and years 365. A time in the future counts as now.

std::string ago_at(std::int64_t time_unix, std::int64_t now_unix, localization::Locale locale);
std::string lasting_at(std::int64_t time_unix, std::int64_t now_unix, localization::Locale locale);

// Whole seconds from the Unix epoch, negative before it; a fraction of a second is dropped.
// (`unix` itself is a predefined macro in GNU modes.)
std::int64_t unix_(std::chrono::system_clock::time_point time);

// Reads DATE "T" CLOCK ZONE as git's strict ISO dates and the hosting services write them
// ("2024-01-01T09:00:00+09:00", "+0900" or "Z"). No range checks on the fields; none for any
// other form, fractional seconds included, and for a value past 64 bits.
std::optional<std::int64_t> parse(std::string_view text);

}  // namespace tovrin_desktop::age
