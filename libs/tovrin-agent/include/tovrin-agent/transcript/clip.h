#pragma once

// Texts and JSON values cut to a byte budget, so that a transcript message stays small enough
// to store, send to the view and draw however much an agent tool produces. A clipped text keeps
// its beginning and its end and records where and how much was taken out; the kept text itself
// carries no marker (the view draws one from the `Cut`).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tovrin-base/json/record.h"
#include "tovrin-base/json/value.h"

namespace tovrin_agent::chat {

// Budgets of the producers of clipped texts.
inline constexpr std::size_t text_budget = 65'536;          // notices, errors, tool output, unreadable bodies
inline constexpr std::size_t prompt_budget = 524'288;       // a prompt's text when sent or read back
inline constexpr std::size_t unrecognised_budget = 4'096;   // output an adapter does not recognise

struct Cut {
  std::uint64_t at = 0;                         // offset in the kept text: the length of the kept head
  std::uint64_t bytes = 0;                      // how many bytes were taken out there
};

struct Clip {
  Clip() = default;
  // The whole text when it has at most `budget` bytes; otherwise about three quarters of the
  // budget from its beginning and one quarter from its end, each ending or starting on a
  // character boundary, so the kept text is never longer than the budget.
  Clip(std::string_view text, std::size_t budget);

  std::string text{};
  std::optional<Cut> cut{};                     // none: the text is whole
};

namespace clip_value {

// A copy of `value` within `budget` bytes, spent in document order: every value costs 8 bytes,
// a string keeps what the budget still allows (cut back to a character boundary), an object
// stops at the first key longer than what is left, an array stops once the budget is spent.
// Sets `cut` when anything was left out; never clears it. The copy never grows.
[[nodiscard]] tovrin_base::json::Value copy(const tovrin_base::json::Value& value, std::size_t& budget, bool& cut);

}  // namespace clip_value

// The length of the longest start of `text` of at most `limit` bytes that ends on a character
// boundary.
[[nodiscard]] std::size_t prefix_length(std::string_view text, std::size_t limit);

}  // namespace tovrin_agent::chat

template <>
struct tovrin_base::json::Record<tovrin_agent::chat::Cut> {
  using S = tovrin_agent::chat::Cut;
  static constexpr std::string_view expected = "a cut";
  static constexpr std::tuple fields{field("at", &S::at), field("bytes", &S::bytes)};
};

template <>
struct tovrin_base::json::Record<tovrin_agent::chat::Clip> {
  using S = tovrin_agent::chat::Clip;
  static constexpr std::string_view expected = "a clipped text";
  static constexpr std::tuple fields{field("text", &S::text), field("cut", &S::cut).omit_when_empty()};
};
