#pragma once

// The component gallery: every control of the kit with sample texts, in its kinds, sizes, tones and
// states, with the theme and text size switched live. Presses only record what was pressed.

#include "text_input/view.h"
#include "ui/menu.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/window.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tovrin_desktop::component_preview {

struct ComponentPreview {
  std::optional<std::size_t> model = std::nullopt;
  // Kept in Korean with the label for its placeholder, so that it follows a language switch.
  std::string last_event = "아직 누른 항목이 없습니다";
  std::string last_label;
  std::size_t scale = 0;
  std::size_t location = 0;
  std::size_t panel = 0;
  std::size_t row = 1;
  bool include_untracked = true;
  bool amend = true;
  bool switched = false;   // the sample switch
  std::uint8_t dialog = 2;   // 0 form, 1 confirmation, 2 none
  // Made at the first render, kept for the life of the page.
  std::optional<gui::Entity<text_input::TextInputView>> title_input, body_input, session_input;
  // Two more samples of the text input: a masked field, and a growing one with a chip and code.
  std::optional<gui::Entity<text_input::TextInputView>> password_input, styled_input;

  gui::AnyElement render(gui::Window& window, gui::Context<ComponentPreview>& cx);
};

}  // namespace tovrin_desktop::component_preview
