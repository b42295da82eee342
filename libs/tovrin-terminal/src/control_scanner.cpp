#include "control_scanner.h"

namespace tovrin_terminal::detail {

namespace {

constexpr unsigned char escape = 0x1b;
constexpr unsigned char cancel = 0x18;      // CAN and SUB abandon the sequence in progress
constexpr unsigned char substitute = 0x1a;
constexpr unsigned char bell = 0x07;        // ends an operating-system command string

bool is_intermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2f; }
bool is_final(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

}  // namespace

void ControlScanner::start_sequence() {
  sequence_.first_intermediate_ = 0;
  sequence_.second_intermediate_ = 0;
  sequence_.final_ = 0;
  sequence_.parameter_count_ = 0;
  sequence_.value_count_ = 0;
  dropping_ = false;
}

bool ControlScanner::step(unsigned char byte) {
  if (byte == cancel || byte == substitute) {
    state_ = State::Ground;
    return false;
  }
  switch (state_) {
    case State::Ground: return false;   // handled by scan()
    case State::Escape:
      if (byte == '[') {
        start_sequence();
        state_ = State::Csi;
      } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        state_ = State::String;
      } else if (is_intermediate(byte)) {
        state_ = State::EscapeIntermediate;
      } else if (byte >= 0x30 && byte <= 0x7e) {
        state_ = State::Ground;
      }
      // ESC restarts the escape; other control characters are executed and the escape goes on.
      return false;
    case State::EscapeIntermediate:
      if (byte == escape) state_ = State::Escape;
      else if (byte >= 0x30 && byte <= 0x7e) state_ = State::Ground;
      return false;
    case State::Csi:
      // Digits and ";" are taken by scan() while no intermediate byte has been seen.
      if ((byte >= '0' && byte <= '9') || byte == ';') {
        state_ = State::CsiIgnore;   // a parameter byte after an intermediate byte
      } else if (byte == ':') {
        if (sequence_.second_intermediate_ != 0) {
          state_ = State::CsiIgnore;
          return false;
        }
        open_parameter();
        push_value();
      } else if (byte >= 0x3c && byte <= 0x3f) {
        if (sequence_.parameter_count_ != 0 || sequence_.first_intermediate_ != 0 ||
            sequence_.second_intermediate_ != 0) {
          state_ = State::CsiIgnore;
          return false;
        }
        sequence_.first_intermediate_ = static_cast<char>(byte);
      } else if (is_intermediate(byte)) {
        if (sequence_.second_intermediate_ == 0) sequence_.second_intermediate_ = static_cast<char>(byte);
      } else if (is_final(byte)) {
        sequence_.final_ = static_cast<char>(byte);
        state_ = State::Ground;
        return true;
      } else if (byte == escape) {
        state_ = State::Escape;
      }
      return false;
    case State::CsiIgnore:
      if (is_final(byte)) state_ = State::Ground;
      else if (byte == escape) state_ = State::Escape;
      return false;
    case State::String:
      if (byte == bell) state_ = State::Ground;
      else if (byte == escape) state_ = State::StringEscape;
      return false;
    case State::StringEscape:
      // ESC \ ends the string; any other ESC starts a new escape, as in the screen parser.
      if (byte == '\\') {
        state_ = State::Ground;
        return false;
      }
      state_ = State::Escape;
      return step(byte);
  }
  return false;
}

}  // namespace tovrin_terminal::detail
