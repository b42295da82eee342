#pragma once

// What a text input tells its owner about its mention chips.

#include <string>

namespace tovrin_desktop::text_input {

// Emitted on the entity when a click lands on a chip; carries the chip's text.
struct ChipClicked {
  std::string text;
};

}  // namespace tovrin_desktop::text_input
