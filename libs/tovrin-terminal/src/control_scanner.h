#pragma once

// A second, small reader of the escape-sequence grammar, run beside the screen parser over the
// same bytes. It finds the control sequences (CSI) that the program treats itself: the status
// queries the shadow screen answers, the select-graphic-rendition sequences that carry the
// faint attribute the parser does not keep, and the erase of the saved lines it ignores. Everything else (text, other escapes, strings) it only
// steps over, so that a "[" inside a string or text is never taken for a sequence.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tovrin_terminal::detail {

// One control sequence: ESC [ first-intermediate? parameters second-intermediate? final.
// Parameters are split by ";" and each into sub-parameter values by ":"; an empty value counts
// as 0 and values saturate at 65,535. No parameter bytes at all give no parameter. Values past
// the 32nd are dropped (the screen parser keeps fewer).
class ControlSequence {
 public:
  static constexpr std::size_t max_values = 32;

  char first_intermediate() const { return first_intermediate_; }   // "<", "=", ">" or "?"; 0 when none
  char second_intermediate() const { return second_intermediate_; } // the first of 0x20-0x2F after them; 0 when none
  char final() const { return final_; }
  std::size_t parameter_count() const { return parameter_count_; }
  std::span<const std::uint16_t> parameter(std::size_t index) const {
    return {values_.data() + starts_[index], static_cast<std::size_t>(starts_[index + 1] - starts_[index])};
  }

 private:
  friend class ControlScanner;
  std::array<std::uint16_t, max_values> values_{};
  std::array<std::uint8_t, max_values + 1> starts_{};   // parameter i holds values starts_[i]…starts_[i+1]
  std::uint8_t parameter_count_ = 0;
  std::uint8_t value_count_ = 0;
  char first_intermediate_ = 0, second_intermediate_ = 0, final_ = 0;
};

class ControlScanner {
 public:
  // Scans `bytes`, which continue the bytes of earlier calls, and calls `found` (sequence, end)
  // for every complete control sequence, with `end` the offset in `bytes` just after its final
  // byte. A sequence split across calls is reported by the call that completes it.
  template <class Found>
  void scan(std::string_view bytes, Found&& found) {
    const char* const begin = bytes.data();
    const char* const stop = begin + bytes.size();
    const char* at = begin;
    while (at < stop) {
      if (state_ == State::Ground) {
        const void* escape = std::char_traits<char>::find(at, static_cast<std::size_t>(stop - at), '\x1b');
        if (escape == nullptr) return;
        at = static_cast<const char*>(escape) + 1;
        state_ = State::Escape;
        continue;
      }
      if (state_ == State::Csi) {
        // The common case inline: digits and separators of a sequence's parameters.
        while (at < stop) {
          const auto byte = static_cast<unsigned char>(*at);
          if (byte >= '0' && byte <= '9' && sequence_.second_intermediate_ == 0) {
            add_digit(byte);
            ++at;
          } else if (byte == ';' && sequence_.second_intermediate_ == 0) {
            next_parameter();
            ++at;
          } else {
            break;
          }
        }
        if (at == stop) return;
      }
      const auto byte = static_cast<unsigned char>(*at++);
      if (step(byte)) found(static_cast<const ControlSequence&>(sequence_), static_cast<std::size_t>(at - begin));
    }
  }

 private:
  enum class State : std::uint8_t { Ground, Escape, EscapeIntermediate, Csi, CsiIgnore, String, StringEscape };
  // Advances by one byte outside the ground state; true when it completed a control sequence.
  bool step(unsigned char byte);
  void start_sequence();
  void open_parameter() {
    if (sequence_.parameter_count_ != 0) return;
    sequence_.parameter_count_ = 1;
    push_value();
  }
  void next_parameter() {
    open_parameter();
    if (full()) return;
    ++sequence_.parameter_count_;
    push_value();
  }
  // A new value in the last parameter; once all places are taken the rest is dropped.
  void push_value() {
    if (full()) {
      dropping_ = true;
      return;
    }
    sequence_.values_[sequence_.value_count_++] = 0;
    sequence_.starts_[sequence_.parameter_count_] = sequence_.value_count_;
  }
  bool full() const { return sequence_.value_count_ == ControlSequence::max_values; }
  void add_digit(unsigned char byte) {
    open_parameter();
    if (dropping_) return;
    std::uint16_t& value = sequence_.values_[sequence_.value_count_ - 1];
    const unsigned next = value * 10u + (byte - '0');
    value = next > 65535u ? 65535u : static_cast<std::uint16_t>(next);
  }
  State state_ = State::Ground;
  ControlSequence sequence_;
  bool dropping_ = false;   // values past the last place: their digits go nowhere
};

}  // namespace tovrin_terminal::detail
