#pragma once

// The kit's shared look: focus ring, surface shadows, colour blending, the focus actions and the
// tooltip view with its builder.

#include "theme.h"

#include "tovrin-gui/action.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/style.h"
#include "tovrin-gui/window.h"

#include <functional>
#include <optional>
#include <vector>

namespace tovrin_desktop::ui {

GUI_UNIT_ACTIONS(ui, FocusNext, FocusPrevious)
// Registers "ui::FocusNext" and "ui::FocusPrevious"; start-up calls it before any window opens.
void register_actions();
// Tab and Shift-Tab as those two actions, for a view whose root answers them.
std::vector<gui::KeyBinding> focus_bindings();

// A ring of `width` px just inside the element's edge; adds no size.
std::vector<gui::BoxShadow> inner_border(gui::Rgba color, float width);
// The kit's focus ring: 2 px in the palette's focus colour (its accent).
std::vector<gui::BoxShadow> focus_ring(const theme::Palette& palette);
// The ring over a control while `focus` has keyboard-visible focus: a child covering the control,
// so the ring is drawn above the control's own background, with the control's corner radius.
std::optional<gui::Div> focus_ring_child(const gui::FocusHandle& focus, const gui::Window& window,
                                         const theme::Palette& palette, gui::Length radius = gui::rem(0.5f));
std::vector<gui::BoxShadow> raised_shadow(const theme::Palette& palette);
std::vector<gui::BoxShadow> floating_shadow(const theme::Palette& palette);

// a + (b − a) × t per channel, alpha included.
gui::Rgba mix(gui::Rgba a, gui::Rgba b, float t);

struct Hsla {
  float h = 0, s = 0, l = 0, a = 0;
};
Hsla to_hsla(gui::Rgba color);

// A Korean UI text as the current language shows it: the same string when it stays as it is.
// Idempotent, so a text the caller has translated already passes unchanged.
gui::SharedString translated(const gui::App& app, const gui::SharedString& text);
// A text element that shows `text` in the language current when it is drawn.
gui::AnyElement translated_text(gui::SharedString text);

// The bubble a control's hint shows in; it shows its text in the current language.
struct Tooltip {
  gui::SharedString text;
  gui::AnyElement render(gui::Window& window, gui::Context<Tooltip>& cx);
};

// Makes a fresh `Tooltip` each time it is called: what an element's tooltip slot holds.
using TooltipBuilder = gui::Window::TooltipBuilder;
TooltipBuilder tip(gui::SharedString text);

// Moves focus forward (or back) until it lies inside `container`; focuses the container itself
// when the walk finds nothing inside it.
void focus_inside(const gui::FocusHandle& container, bool backward, gui::Window& window, gui::App& app);

}  // namespace tovrin_desktop::ui
