/*
 * Holds what the controls share: keyboard focus bindings and traversal, rings and shadows, colour
 * arithmetic, translated text and tooltips. Most of it is stateless functions that take the
 * palette, window or app they need. Text is translated when it is rendered, so callers can hand
 * over labels untranslated.
 */
#include "ui/style.h"

#include "localization.h"

#include "tovrin-gui/div.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovrin_desktop::ui {

void register_actions() { gui::ActionRegistry::global().add<FocusNext, FocusPrevious>(); }

std::vector<gui::KeyBinding> focus_bindings() {
  std::vector<gui::KeyBinding> bindings;
  for (auto made : {gui::KeyBinding::make("tab", FocusNext{}), gui::KeyBinding::make("shift-tab", FocusPrevious{})}) {
    GUI_ASSERT(made.has_value(), "a built-in keystroke does not parse");
    bindings.push_back(*std::move(made));
  }
  return bindings;
}

// A spread without blur or offset, drawn inset, gives a solid band inside the edge that takes no
// layout space.
std::vector<gui::BoxShadow> inner_border(gui::Rgba color, float width) {
  return {gui::BoxShadow{color, {0, 0}, 0, width, true}};
}

std::vector<gui::BoxShadow> focus_ring(const theme::Palette& palette) { return inner_border(palette.accent, 2); }

std::optional<gui::Div> focus_ring_child(const gui::FocusHandle& focus, const gui::Window& window,
                                         const theme::Palette& palette, gui::Length radius) {
  // The ring shows only for keyboard use: a control focused by a mouse click gets none until a key
  // is the last input.
  if (!focus || !focus.is_focused(window) || !window.last_input_was_keyboard()) return std::nullopt;
  gui::Div ring = gui::div();
  ring.absolute().top(gui::px(0)).left(gui::px(0)).size_full().rounded(radius).shadow(focus_ring(palette));
  return ring;
}

std::vector<gui::BoxShadow> raised_shadow(const theme::Palette&) {
  return {gui::BoxShadow{gui::rgba(0x0000001a), {0, 4}, 16, 0, false}};
}

std::vector<gui::BoxShadow> floating_shadow(const theme::Palette&) {
  return {gui::BoxShadow{gui::rgba(0x0000002e), {0, 12}, 32, 0, false}};
}

// Alpha is blended like the colours, and t is not clamped: 0 gives a, 1 gives b, and 0.25 between
// 0.2 and 0.6 gives 0.3.
gui::Rgba mix(gui::Rgba a, gui::Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Hsla to_hsla(gui::Rgba c) {
  const float high = std::max({c.r, c.g, c.b});
  const float low = std::min({c.r, c.g, c.b});
  Hsla out;
  out.a = c.a;
  out.l = (high + low) / 2;
  const float range = high - low;
  // Greys, black and white have no hue, and returning here avoids dividing by zero below.
  if (range <= 0 || out.l <= 0 || out.l >= 1) return out;
  out.s = out.l < 0.5f ? range / (2 * out.l) : range / (2 - 2 * out.l);
  float hue = 0;
  if (high == c.r) {
    // Adding 6 before the remainder keeps the hue positive when blue exceeds green: (1, 0, 0.5)
    // gives -0.5, then 5.5, and h is about 0.917.
    hue = std::fmod((c.g - c.b) / range + 6.0f, 6.0f);
  } else if (high == c.g) {
    hue = (c.b - c.r) / range + 2;
  } else {
    hue = (c.r - c.g) / range + 4;
  }
  out.h = hue / 6;
  return out;
}

gui::SharedString translated(const gui::App& app, const gui::SharedString& text) {
  const std::string_view shown = localization::tr(app, text.view());
  // When the lookup hands back the same bytes, the existing string is returned instead of a new
  // one being built.
  return shown.data() == text.view().data() ? text : gui::SharedString(shown);
}

namespace {

struct TranslatedText {
  gui::SharedString text;
  gui::AnyElement render(gui::Window&, gui::App& app) && { return gui::into_any_element(translated(app, text)); }
};

}  // namespace

gui::AnyElement translated_text(gui::SharedString text) { return gui::into_any_element(TranslatedText{std::move(text)}); }

gui::AnyElement Tooltip::render(gui::Window&, gui::Context<Tooltip>& cx) {
  const theme::Palette palette = theme::Palette::current(cx);
  return gui::div()
      .pl(gui::px(8))
      .pt(gui::px(12))
      .child(gui::div()
                 .id("tooltip")
                 .max_w(gui::px(320))
                 .py(gui::px(4))
                 .px(gui::px(8))
                 .rounded(gui::px(6))
                 .border_1()
                 .border_color(palette.border)
                 .bg(palette.raised)
                 .shadow(floating_shadow(palette))
                 .text_color(palette.text)
                 .text_size(gui::px(12))
                 .line_height(gui::px(17))
                 .child(translated(cx, text)))
      .into_any();
}

TooltipBuilder tip(gui::SharedString text) {
  // The entity is made when the builder is called, and the text is copied into it, so the builder
  // can be called again.
  return [text = std::move(text)](gui::Window&, gui::App& app) {
    return gui::AnyView(app.new_entity<Tooltip>([&] { return Tooltip{text}; }));
  };
}

// Really moves the focus stop by stop until it is inside the container. If the first stop outside
// comes round again, nothing is focused or 1000 steps pass, the container itself takes the focus.
void focus_inside(const gui::FocusHandle& container, bool backward, gui::Window& window, gui::App& app) {
  std::optional<gui::FocusId> first_outside;
  for (int steps = 0; steps < 1000; ++steps) {
    backward ? window.focus_prev() : window.focus_next();
    const auto now = window.focused();
    if (!now) break;
    if (container.contains_focused(window, app)) return;
    if (first_outside && *first_outside == *now) break;
    if (!first_outside) first_outside = now;
  }
  container.focus(window);
}

}  // namespace tovrin_desktop::ui
