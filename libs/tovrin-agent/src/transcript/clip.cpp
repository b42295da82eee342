/*
 * Shortens text and JSON values to a byte budget without splitting valid UTF-8 characters. Clip
 * keeps the start and end of a text and records the gap, while clip_value::copy walks a value
 * depth-first, spending one shared budget. Both rely on the boundary helpers, which move at most
 * three bytes.
 */
#include "tovrin-agent/transcript/clip.h"

#include <algorithm>
#include <utility>

namespace tovrin_agent::chat {

namespace json = tovrin_base::json;

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A character has at most three continuation bytes; more in a row are invalid text, which is
// cut where it stands rather than searched through.
constexpr std::size_t longest_continuation = 3;

// For the bytes 61 C3 A9 and offset 2, A9 is a continuation byte, so the result is 1 and the whole
// character is left out.
std::size_t back_to_boundary(std::string_view text, std::size_t offset) {
  const std::size_t lowest = offset > longest_continuation ? offset - longest_continuation : 0;
  std::size_t at = offset;
  while (at > lowest && at < text.size() && is_continuation(text[at])) --at;
  return at < text.size() && is_continuation(text[at]) ? offset : at;
}

// Moves the other way, so a tail starts after a split character rather than inside it.
std::size_t forward_to_boundary(std::string_view text, std::size_t offset) {
  std::size_t at = offset;
  while (at < text.size() && at - offset < longest_continuation && is_continuation(text[at])) ++at;
  return at < text.size() && is_continuation(text[at]) ? offset : at;
}

// Charged for each value besides its text, so many small or empty values also use up the budget.
constexpr std::size_t value_cost = 8;

}  // namespace

std::size_t prefix_length(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  return back_to_boundary(text, limit);
}

// With a budget of 100 and 250 bytes of ASCII, the head is 75 bytes and the tail starts at 225,
// giving a cut at 75 of 150 bytes. Rounding moves both edges outwards from the gap, so the result
// stays within budget. A budget below 4 keeps nothing of a longer text.
Clip::Clip(std::string_view text, std::size_t budget) {
  if (text.size() <= budget) {
    this->text = std::string(text);
    return;
  }
  const std::size_t quarter = budget / 4;
  const std::size_t head = prefix_length(text, quarter * 3);
  const std::size_t tail = forward_to_boundary(text, text.size() - quarter);
  this->text.reserve(head + text.size() - tail);
  this->text.append(text.substr(0, head));
  this->text.append(text.substr(tail));
  cut = Cut{.at = head, .bytes = tail - head};
}

namespace clip_value {

// The budget stops at 0 instead of wrapping. cut is only ever set to true, so the caller starts it
// as false.
json::Value copy(const json::Value& value, std::size_t& budget, bool& cut) {
  budget -= std::min(budget, value_cost);
  if (const std::string* text = value.if_string()) {
    const std::size_t kept = prefix_length(*text, budget);
    if (kept < text->size()) cut = true;
    budget -= kept;
    return json::Value(std::string_view(*text).substr(0, kept));
  }
  if (const json::Value::Array* elements = value.if_array()) {
    json::Value::Array copied;
    if (elements->empty()) return json::Value(std::move(copied));
    if (budget == 0) {
      cut = true;
      return json::Value(std::move(copied));
    }
    for (std::size_t index = 0; index < elements->size(); ++index) {
      copied.push_back(copy((*elements)[index], budget, cut));
      // Running out on the last element is not a cut, as nothing is left behind.
      if (index + 1 < elements->size() && budget == 0) {
        cut = true;
        break;
      }
    }
    return json::Value(std::move(copied));
  }
  if (const json::Value::Object* members = value.if_object()) {
    json::Value::Object copied;
    for (const json::Member& member : *members) {
      // Keys are kept whole or not at all; the first that doesn't fit ends the object.
      if (budget < member.key.size()) {
        cut = true;
        break;
      }
      budget -= member.key.size();
      copied.push_back(json::Member{.key = member.key, .value = copy(member.value, budget, cut), .key_position = {}});
    }
    return json::Value(std::move(copied));
  }
  // Numbers, booleans and null are copied whole even with no budget left.
  json::Value scalar = value;
  json::clear_positions(scalar);
  return scalar;
}

}  // namespace clip_value

}  // namespace tovrin_agent::chat
