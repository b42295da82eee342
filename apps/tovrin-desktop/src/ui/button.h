#pragma once

// The kit's push button: a plain value built on every render, turned into one element with the
// button's id. Clicks run its handlers in the order added, behind the deliberate-press guard when
// the button has a deliberate key.

#include "ui/icons.h"
#include "ui/style.h"

#include "tovrin-gui/a11y.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/focus.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/style.h"
#include "tovrin-gui/window.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tovrin_desktop::ui {

using ClickHandler = std::move_only_function<void(const gui::ClickEvent&, gui::Window&, gui::App&)>;

enum class ButtonKind : std::uint8_t { Brand, Neutral, Critical, Weak, Outline, Ghost };
enum class ButtonSize : std::uint8_t {
  Large, Medium, Regular, Small, IconMedium, IconTiny, IconSmall, IconLarge, Dense, Pill, Field,
};

struct ButtonMetrics {
  float height, padding, radius, text, icon;
  bool square;
};
ButtonMetrics button_metrics(ButtonSize size);

struct ButtonColors {
  gui::Rgba base, hover, pressed, text;
  std::optional<gui::Rgba> border;
};
// The colours of a kind; toggled on takes the Neutral row.
ButtonColors button_colors(ButtonKind kind, const theme::Palette& palette);

class Button : public gui::Styled<Button> {
 public:
  Button(gui::ElementId id, gui::SharedString label);
  static Button icon_only(gui::ElementId id, Icon icon, gui::SharedString label);
  static Button field(gui::ElementId id, gui::SharedString label, gui::SharedString value);

  Button& tip(gui::SharedString text) {
    tooltip_ = std::move(text);
    return *this;
  }
  Button& leading(IconView icon) {
    leading_ = icon;
    return *this;
  }
  Button& deliberate(gui::SharedString key) {
    deliberate_key_ = std::move(key);
    return *this;
  }
  template <class F>
  Button& on_missed(F&& handler) {
    on_missed_ = ClickHandler(std::forward<F>(handler));
    return *this;
  }
  template <class F>
  Button& on_click(F&& handler) {
    handlers_.emplace_back(std::forward<F>(handler));
    return *this;
  }
  Button& kind(ButtonKind kind) {
    kind_ = kind;
    return *this;
  }
  // Only an ordinary size gives way; square, dense, pill and field layouts stay.
  Button& size(ButtonSize size) {
    if (size_ <= ButtonSize::Small) size_ = size;
    return *this;
  }
  Button& set_size(ButtonSize size) {
    size_ = size;
    return *this;
  }
  Button& icon(Icon icon) {
    icon_ = icon;
    return *this;
  }
  Button& caret(bool on = true) { return flag(caret_, on); }
  Button& open(bool on = true) { return flag(open_, on); }
  Button& selected(bool on = true) { return flag(selected_, on); }
  Button& disabled(bool on = true) { return flag(disabled_, on); }
  Button& tab_stop(bool on) { return flag(tab_stop_, on); }
  Button& toggled(bool on) {
    toggled_ = on;
    return *this;
  }
  Button& track_focus(gui::FocusHandle handle) {
    focus_ = std::move(handle);
    return *this;
  }
  // Accessibility values on top of the role and label the constructor gives.
  Button& aria_label(gui::SharedString text) {
    label_ = std::move(text);
    return *this;
  }
  Button& aria_value(gui::SharedString text) {
    value_ = std::move(text);
    return *this;
  }
  Button& aria_description(gui::SharedString text) {
    description_ = std::move(text);
    return *this;
  }
  Button& aria_keyshortcuts(gui::SharedString text) {
    keyshortcuts_ = std::move(text);
    return *this;
  }
  // The button opens a popup menu.
  Button& aria_has_popup(bool on = true) { return flag(has_popup_, on); }
  Button& aria_expanded(bool on) {
    expanded_ = on;
    return *this;
  }
  Button& a11y_synthetic_children(std::move_only_function<void(gui::A11yBuilder&)> f) {
    a11y_children_ = std::move(f);
    return *this;
  }
  template <class C>
  Button& child(C&& c) {
    children_.push_back(gui::into_any_element(std::forward<C>(c)));
    return *this;
  }
  template <class Range>
  Button& children(Range&& range) {
    for (auto&& c : range) child(std::move(c));
    return *this;
  }
  // While a drag carrying T is over the button: the commit graph's drop targets colour it.
  template <class T, class F>
  Button& drag_over(F&& style) {
    drag_over_ = [style = std::forward<F>(style)](gui::Div& element) mutable { element.drag_over<T>(style); };
    return *this;
  }

  ButtonKind kind() const { return kind_; }
  ButtonSize size() const { return size_; }
  const std::optional<gui::SharedString>& tooltip() const { return tooltip_; }
  gui::StyleOptions& refinement() { return style_; }

  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  Button& flag(bool& field, bool on) {
    field = on;
    return *this;
  }

  gui::ElementId id_;
  gui::SharedString label_;
  gui::SharedString shown_;
  bool shows_value_ = false;   // the visible text is a value (a field), not a UI text
  std::optional<gui::SharedString> value_ = std::nullopt;
  std::optional<gui::SharedString> description_ = std::nullopt;
  std::optional<gui::SharedString> keyshortcuts_ = std::nullopt;
  std::optional<bool> expanded_ = std::nullopt;
  std::move_only_function<void(gui::A11yBuilder&)> a11y_children_;
  std::vector<gui::AnyElement> children_;
  std::vector<ClickHandler> handlers_;
  std::move_only_function<void(gui::Div&)> drag_over_;
  std::optional<gui::SharedString> tooltip_ = std::nullopt;
  std::optional<gui::SharedString> deliberate_key_ = std::nullopt;
  std::optional<IconView> leading_ = std::nullopt;
  std::optional<ClickHandler> on_missed_ = std::nullopt;
  bool has_popup_ = false;
  bool caret_ = false, open_ = false, selected_ = false, disabled_ = false, tab_stop_ = true;
  std::optional<bool> toggled_ = std::nullopt;
  ButtonKind kind_ = ButtonKind::Weak;
  ButtonSize size_ = ButtonSize::Regular;
  std::optional<Icon> icon_ = std::nullopt;
  gui::FocusHandle focus_;
  gui::StyleOptions style_;
};

// The deliberate-press guard on a button's element: a paint probe and a press probe feed the
// button's `Press` record under (id, "press"), and one click listener runs the handlers in order when
// the click counts, or `on_missed` when it does not.
void only_deliberate(gui::Div& element, const gui::ElementId& id, gui::SharedString key,
                     std::vector<ClickHandler> handlers, std::optional<ClickHandler> on_missed, gui::Window& window,
                     gui::App& app);

// A focus handle kept under (id, "focus") for as long as the element is drawn.
gui::FocusHandle keyed_focus(const gui::ElementId& id, gui::Window& window, gui::App& app, bool tab_stop = true);

}  // namespace tovrin_desktop::ui
