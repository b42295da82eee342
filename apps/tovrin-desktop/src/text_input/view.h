#pragma once

// The text input as a view: draws the record's text with its selection, marked text and caret,
// answers the editing actions and the keys it owns, and speaks with the input method and the
// clipboard. One entity per edited value, kept by the view that owns the field.

#include "text_input/chips.h"
#include "text_input/code.h"
#include "text_input/editing.h"
#include "text_input/model.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/focus.h"
#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/text_system.h"
#include "tovrin-gui/window.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_desktop::text_input {

// Emitted on the entity when the user submits an auto-growing input with Enter.
struct Submitted {
  bool secondary = false;
};

// One row as the last paint laid it out: what hit-testing and the input method measure against.
struct LaidOutLine {
  struct Block {
    bool first = false;   // the row starts its fenced block
    bool last = false;    // the block ends on this row
  };
  gui::ShapedLine shaped;      // the row's shown text (masked for a password field)
  std::size_t start = 0;       // the row's first byte in the text
  float x = 0, y = 0;          // origin of the text: indent and sideways shift included
  float width = 0;             // from x to the text area's right edge
  float height = 0;
  std::optional<Block> block = std::nullopt;
  bool soft_wrap = false;

  std::size_t length() const { return shaped ? shaped.text().size() : 0; }
  std::size_t end() const { return start + length(); }
  // The rectangle of [a, b) on this row; both ends are clamped to the row.
  gui::Bounds range_bounds(std::size_t a, std::size_t b) const;
};

// One rectangle per laid-out line that [a, b) touches, in order.
std::vector<gui::Bounds> selection_bounds(const std::vector<LaidOutLine>& lines, Range range);

// One wrapping of the text, kept until the width, size, font or text change.
struct Wrapped {
  std::shared_ptr<const std::vector<Row>> wrapped_rows;
  std::string text;
  gui::Font font;
  float text_size = 0;
  float width = 0;
};

// The look of a size variant; the frame applies only to a framed field.
struct VariantLook {
  float text_size_rem = 0;
  float padding_y_rem = 0;
  float padding_x_rem = 0;
  float radius_rem = 0;
};
VariantLook variant_look(unsigned variant, bool filled);
// Whether the input draws its own padding, border and background.
bool has_frame(const TextInput& input);

class TextInputView {
 public:
  TextInputView(std::string label, std::string_view text, gui::FocusHandle focus);

  TextInput& model() { return model_; }
  const TextInput& model() const { return model_; }
  const gui::FocusHandle& focus_handle() const { return focus_; }
  // The lines as the last paint laid them out (none once the value was set anew).
  const std::vector<LaidOutLine>& lines() const;
  void set_lines(std::vector<LaidOutLine> lines);

  gui::AnyElement render(gui::Window& window, gui::Context<TextInputView>& cx);

  // The input method's side (UTF-16 ranges, converted at this boundary).
  std::optional<std::string> text_for_range(gui::Range16 range, gui::Range16* actual, gui::Window&,
                                            gui::Context<TextInputView>&);
  std::optional<gui::Selection16> selected_text_range(gui::Window&, gui::Context<TextInputView>&);
  std::optional<gui::Range16> marked_text_range(gui::Window&, gui::Context<TextInputView>&);
  void unmark_text(gui::Window&, gui::Context<TextInputView>& cx);
  void replace_text_in_range(std::optional<gui::Range16> range, std::string_view text, gui::Window&,
                             gui::Context<TextInputView>& cx);
  void replace_and_mark_text_in_range(std::optional<gui::Range16> range, std::string_view text,
                                      std::optional<gui::Range16> selected, gui::Window&, gui::Context<TextInputView>& cx);
  std::optional<gui::Bounds> bounds_for_range(gui::Range16 range, gui::Window&, gui::Context<TextInputView>&);
  std::optional<std::size_t> character_index_for_point(gui::Point point, gui::Window&, gui::Context<TextInputView>&);
  void set_selected_range(gui::Range16 range, gui::Window& window, gui::Context<TextInputView>& cx);
  std::vector<gui::Bounds> selection_bounds_for_range(gui::Range16 range, gui::Window&, gui::Context<TextInputView>&);

  // An edit by the owner (the whole text of an editor, a file name with its stem selected): the
  // record's `edit_selection`, then the input takes the focus and is drawn anew. False, with
  // nothing changed, when the range or the selection cannot be used.
  bool edit_selection(Range range, std::string_view text, std::optional<std::size_t> select_leading,
                      gui::Window& window, gui::Context<TextInputView>& cx);

  // The owner's setters: each redraws only when the value changes, as the chat composer sets its
  // limits on every render. `rows` is at least 2; the limits change only on an input that grows.
  void set_filled(bool filled, gui::Context<TextInputView>& cx);
  void set_rows(std::size_t rows, gui::Context<TextInputView>& cx);
  void set_auto_grow(std::size_t min_rows, std::size_t max_rows, gui::Context<TextInputView>& cx);

  // Clipboard actions.
  void copy(gui::App& app) const;
  void cut(gui::Context<TextInputView>& cx);
  void paste(gui::Context<TextInputView>& cx);

  // The visual rows of the text wrapped to `width` (never empty), from the cache when it still fits.
  const std::vector<Row>& rows(gui::TextSystem& text_system, const gui::Font& font, float width, float text_size);
  std::shared_ptr<const std::vector<Row>> shared_rows(gui::TextSystem& text_system, const gui::Font& font, float width,
                                                      float text_size);

  // The syntax colours of the editor's rows [first, first + count), one list per row, relative to
  // the row's start, from the input's highlight cache; empty lists without `highlight`.
  std::vector<std::vector<SyntaxSpan>> syntax_spans(bool dark, std::size_t first, std::size_t count);

  // The rows of the last wrapping while they still describe the text; null otherwise.
  const std::vector<Row>* current_rows() const {
    return model_.auto_grow && wrapped_ && wrapped_->text == model_.content() ? wrapped_->wrapped_rows.get() : nullptr;
  }

  // The offset under a point of the last paint, where its owner places what is dropped there: a
  // place strictly inside a chip is the chip's end; above the first line it is that line's start,
  // elsewhere off the lines the end of the text.
  std::size_t index_at(gui::Point point) const;
  // The chip drawn under a point by the last paint.
  std::optional<Range> chip_at(gui::Point point) const;

  // A left press: focus, then a chip (the cursor goes after it and the owner hears of it) or a
  // cursor position; with Shift the selection extends.
  void click(const gui::MouseDownEvent& event, gui::Window& window, gui::Context<TextInputView>& cx);

  // An edit that committed marked text in an auto-growing input set `just_composed`: it is
  // cleared on the next turn of the event loop.
  void clear_composed_later(gui::Context<TextInputView>& cx);

 private:
  // Where a click lands (not snapped): the end of the text when no line is there.
  std::size_t hit_test(gui::Point point) const;

  TextInput model_;
  gui::FocusHandle focus_;
  std::vector<LaidOutLine> lines_;
  std::uint64_t lines_value_ = 0;   // the model's values_set() the lines were laid out for
  std::optional<Wrapped> wrapped_;
  bool blur_observed_ = false;
  gui::Subscription blur_;
};

}  // namespace tovrin_desktop::text_input
