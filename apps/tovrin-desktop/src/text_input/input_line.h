#pragma once

// The element inside a text input's frame: it sizes the text (a fixed number of rows, the rows the
// text wraps into for an auto-growing input, or its container for the editor) and paints the rows
// that are in view, leaving what it laid out and where it scrolled to in the input for the handlers
// that run between frames. Made afresh by every render of the input.

#include "text_input/view.h"

#include "tovrin-gui/element.h"

namespace tovrin_desktop::text_input {

class InputLine : public gui::Element {
 public:
  explicit InputLine(gui::Entity<TextInputView> input) : input_(std::move(input)) {}

  gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
  void prepaint(gui::Bounds, gui::Window&, gui::App&) override {}
  void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;

 private:
  gui::Entity<TextInputView> input_;
  // The inherited text style, read while it is in force (during layout) for paint.
  gui::Font font_;
  float text_size_ = 0;
  float line_height_ = 0;
  float rem_size_ = 16;
};

// The width of the editor's line-number gutter for a text of `rows` rows: room for at least three
// digits.
float gutter_width(std::size_t rows, float rem_size);

}  // namespace tovrin_desktop::text_input
