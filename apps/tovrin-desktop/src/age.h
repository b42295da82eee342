#pragma once

#include "localization.h"

#include "tovrin-gui/app.h"
#include "tovrin-gui/executor.h"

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

// The same against the current time, in the language of `Locale::current`. UI thread only.
std::string ago(std::int64_t time_unix, const gui::App& app);
std::string lasting(std::int64_t time_unix, const gui::App& app);

// Runs `update(view, cx)` once, 60 seconds from now, if the view still exists then; views use it
// to keep their relative times current. Dropping the task cancels it.
template <class V, class F>
gui::Task<void> after_a_minute(gui::Context<V>& cx, F update) {
  return cx.spawn([update = std::move(update)](gui::WeakEntity<V> view, gui::AsyncApp async) mutable -> gui::Task<void> {
    co_await async.timer(std::chrono::seconds(60));
    view.update(async, [&](V& value, gui::Context<V>& view_cx) { update(value, view_cx); });
  });
}

// Whole seconds from the Unix epoch, negative before it; a fraction of a second is dropped.
// (`unix` itself is a predefined macro in GNU modes.)
std::int64_t unix_(std::chrono::system_clock::time_point time);

// Reads DATE "T" CLOCK ZONE as git's strict ISO dates and the hosting services write them
// ("2024-01-01T09:00:00+09:00", "+0900" or "Z"). No range checks on the fields; none for any
// other form, fractional seconds included, and for a value past 64 bits.
std::optional<std::int64_t> parse(std::string_view text);

}  // namespace tovrin_desktop::age
