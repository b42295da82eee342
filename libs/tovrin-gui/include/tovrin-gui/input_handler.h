#pragma once

// The input-method handler: how a text input speaks with the platform's input methods (composition
// of Hangul, dead keys, dictation). Ranges are UTF-16 code units, as the platforms speak; the element
// converts at its boundary with gui::utf16_to_byte / byte_to_utf16.

#include "tovrin-gui/app.h"
#include "tovrin-gui/geometry.h"
#include "tovrin-gui/window.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

struct Range16 {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t length() const { return end - start; }
  bool operator==(const Range16&) const = default;
};

struct Selection16 {
  Range16 range;
  bool reversed = false;   // the caret is at range.start
  std::size_t caret() const { return reversed ? range.start : range.end; }
  std::size_t anchor() const { return reversed ? range.end : range.start; }
  bool operator==(const Selection16&) const = default;
};

// What the input method should know about the field.
struct InputPurpose {
  bool masked = false;      // a password: no prediction, nothing remembered
  bool multiline = false;
};

class InputHandler {
 public:
  virtual ~InputHandler() = default;
  // The text of `range`, clipped to the text; `actual` (when given) receives the clipped range.
  virtual std::optional<std::string> text_for_range(Range16 range, Range16* actual) = 0;
  virtual std::optional<Selection16> selected_text_range() = 0;
  virtual std::optional<Range16> marked_text_range() = 0;
  virtual void unmark_text() = 0;
  // None: the marked text when there is some, else the selection.
  virtual void replace_text_in_range(std::optional<Range16> range, std::string_view text) = 0;
  // Replaces like replace_text_in_range and marks the new text; `selected_within_text` is the
  // composition's own caret or selection, relative to the new text.
  virtual void replace_and_mark_text_in_range(std::optional<Range16> range, std::string_view text,
                                              std::optional<Range16> selected_within_text) = 0;
  // Window coordinates.
  virtual std::optional<Bounds> bounds_for_range(Range16 range) = 0;
  virtual std::optional<std::size_t> character_index_for_point(Point point) = 0;
  // Selecting and highlighting by the input method (reconversion, a keyboard's selection handles);
  // a field that has no selection of its own keeps these defaults.
  virtual void set_selected_range(Range16) {}
  // Window coordinates, one per laid-out line the range touches, in line order.
  virtual std::vector<Bounds> selection_bounds_for_range(Range16) { return {}; }
  virtual bool accepts_text_input() { return true; }
  virtual InputPurpose purpose() { return {}; }
};

// A view that handles input: V has the InputHandler calls with (..., Window&, Context<V>&) appended.
// The adapter runs each call inside an update of the entity.
template <class V>
class EntityInputHandler final : public InputHandler {
 public:
  EntityInputHandler(Entity<V> entity, Window& window) : entity_(std::move(entity)), window_(&window) {}

  std::optional<std::string> text_for_range(Range16 range, Range16* actual) override {
    return call([&](V& v, Context<V>& cx) { return v.text_for_range(range, actual, *window_, cx); });
  }
  std::optional<Selection16> selected_text_range() override {
    return call([&](V& v, Context<V>& cx) { return v.selected_text_range(*window_, cx); });
  }
  std::optional<Range16> marked_text_range() override {
    return call([&](V& v, Context<V>& cx) { return v.marked_text_range(*window_, cx); });
  }
  void unmark_text() override {
    call([&](V& v, Context<V>& cx) { v.unmark_text(*window_, cx); });
  }
  void replace_text_in_range(std::optional<Range16> range, std::string_view text) override {
    call([&](V& v, Context<V>& cx) { v.replace_text_in_range(range, text, *window_, cx); });
  }
  void replace_and_mark_text_in_range(std::optional<Range16> range, std::string_view text,
                                      std::optional<Range16> selected) override {
    call([&](V& v, Context<V>& cx) { v.replace_and_mark_text_in_range(range, text, selected, *window_, cx); });
  }
  std::optional<Bounds> bounds_for_range(Range16 range) override {
    return call([&](V& v, Context<V>& cx) { return v.bounds_for_range(range, *window_, cx); });
  }
  std::optional<std::size_t> character_index_for_point(Point point) override {
    return call([&](V& v, Context<V>& cx) { return v.character_index_for_point(point, *window_, cx); });
  }
  void set_selected_range(Range16 range) override {
    if constexpr (requires(V& v, Context<V>& cx) { v.set_selected_range(range, *window_, cx); }) {
      call([&](V& v, Context<V>& cx) { v.set_selected_range(range, *window_, cx); });
    }
  }
  std::vector<Bounds> selection_bounds_for_range(Range16 range) override {
    if constexpr (requires(V& v, Context<V>& cx) { v.selection_bounds_for_range(range, *window_, cx); }) {
      return call([&](V& v, Context<V>& cx) { return v.selection_bounds_for_range(range, *window_, cx); });
    } else {
      return {};
    }
  }

 private:
  template <class F>
  auto call(F&& f) {
    App app = window_->app();
    using R = std::invoke_result_t<F, V&, Context<V>&>;
    if constexpr (std::is_void_v<R>) {
      entity_.update(app, std::forward<F>(f));
    } else {
      return entity_.update(app, std::forward<F>(f));
    }
  }
  Entity<V> entity_;
  Window* window_;
};

// What an input method sends, platform-neutral: a commit (with an optional replacement relative to
// the caret, in UTF-16 units) and then a preedit with its caret or selection.
struct ImeInput {
  std::string commit{};
  long replacement_start = 0;     // relative to the caret
  std::size_t replacement_length = 0;
  std::string preedit{};
  std::optional<Range16> preedit_selection = std::nullopt;   // within the preedit
};

}  // namespace gui
