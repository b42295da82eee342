#pragma once

// Form building blocks: a labelled field, hint and error lines, and the checkbox row with its
// check box (or switch).

#include "ui/button.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/element.h"

#include <optional>

namespace tovrin_desktop::ui {

// A small label line over any control.
gui::AnyElement field(gui::SharedString label, gui::AnyElement control, const theme::Palette& palette);
gui::AnyElement hint_text(gui::SharedString text, const theme::Palette& palette);
gui::AnyElement error_text(gui::SharedString text, const theme::Palette& palette);

// The check box alone: filled with a check when checked, else an empty box (stronger border with
// emphasis).
gui::AnyElement check_mark(bool checked, bool emphasis, const theme::Palette& palette);

// A whole checkbox row. The caller owns the checked value and draws it anew after a click.
class Checkbox {
 public:
  Checkbox(gui::ElementId id, gui::SharedString label, bool checked)
      : id_(std::move(id)), label_(std::move(label)), checked_(checked) {}
  Checkbox& disabled(gui::SharedString reason) {
    disabled_reason_ = std::move(reason);
    return *this;
  }
  template <class F>
  Checkbox& on_click(F&& listener) {
    listener_ = ClickHandler(std::forward<F>(listener));
    return *this;
  }
  Checkbox& large(bool on = true) {
    large_ = on;
    return *this;
  }
  Checkbox& as_switch(bool on = true) {
    switch_ = on;
    return *this;
  }
  const std::optional<gui::SharedString>& disabled_reason() const { return disabled_reason_; }

  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  gui::ElementId id_;
  gui::SharedString label_;
  bool checked_;
  std::optional<gui::SharedString> disabled_reason_ = std::nullopt;
  std::optional<ClickHandler> listener_ = std::nullopt;
  bool large_ = false;
  bool switch_ = false;
};

inline Checkbox checkbox(gui::ElementId id, gui::SharedString label, bool checked) {
  return Checkbox(std::move(id), std::move(label), checked);
}

}  // namespace tovrin_desktop::ui
