/*
 * Turns a button's settings into an element: size and kind select metrics and colours, and the
 * state flags then adjust them. icon_only() and field() are presets over the same members, and
 * render() is where everything meets. A live button gets hover tracking, focus and click handlers,
 * while a disabled one gets only its looks, description and tooltip. State that must outlast a
 * frame, such as focus, hover and the press record, is kept in the window under the button's id,
 * so two buttons sharing an id would share that state too.
 */
#include "ui/button.h"

#include "ui/deliberate.h"
#include "ui/motion.h"
#include "ui/focus_scroll.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/image.h"

#include <memory>

namespace tovrin_desktop::ui {

// Figures are pixels at 16 to the rem; render() divides them by 16, so buttons scale with the root
// text size. The Pill's radius of 13 is half its height of 26, which gives fully round ends. The
// square sizes have no padding because render() sets their width to their height.
ButtonMetrics button_metrics(ButtonSize size) {
  switch (size) {
    case ButtonSize::Large: return {36, 12, 8, 13, 16, false};
    case ButtonSize::Medium: return {32, 12, 8, 13, 16, false};
    case ButtonSize::Regular: return {30, 12, 8, 12, 16, false};
    case ButtonSize::Small: return {26, 12, 6, 12, 14, false};
    case ButtonSize::IconMedium: return {28, 0, 6, 12, 16, true};
    case ButtonSize::IconTiny: return {20, 0, 5, 12, 12, true};
    case ButtonSize::IconSmall: return {20, 0, 6, 12, 14, true};
    case ButtonSize::IconLarge: return {32, 0, 8, 12, 18, true};
    case ButtonSize::Dense: return {32, 6, 8, 14, 18, false};
    case ButtonSize::Pill: return {26, 8, 13, 12, 16, false};
    case ButtonSize::Field: return {36, 12, 8, 14, 16, false};
  }
  // For a value outside the enumerators: the same figures as Regular.
  return {30, 12, 8, 12, 16, false};
}

// The order is base, hover, pressed, text, border; an empty border means that none is drawn.
ButtonColors button_colors(ButtonKind kind, const theme::Palette& p) {
  switch (kind) {
    case ButtonKind::Brand: return {p.brand, mix(p.brand, p.brand_strong, 0.5f), p.brand_strong, p.on_brand, {}};
    case ButtonKind::Neutral:
      return {p.inverse, mix(p.inverse, p.text_inverse, 0.1f), mix(p.inverse, p.text_inverse, 0.2f), p.text_inverse, {}};
    case ButtonKind::Critical:
      return {p.critical, mix(p.critical, gui::Rgba::black(), 0.1f), mix(p.critical, gui::Rgba::black(), 0.2f),
              p.on_critical, {}};
    case ButtonKind::Weak: return {p.control, p.control_hover, mix(p.control_hover, p.text, 0.06f), p.text, {}};
    case ButtonKind::Outline: return {p.surface, p.surface_hover, p.control_hover, p.text, p.border};
    // Transparent, yet with the control's own channels, so base and hover differ only in alpha and
    // a blend between them does not pass through another colour.
    case ButtonKind::Ghost: return {p.control.with_alpha(0), p.control, p.control_hover, p.text_muted, {}};
  }
  return {};
}

// Members are initialised in the order the class declares them, so label_ has to be declared
// before shown_, or it would copy a label that was already moved away.
Button::Button(gui::ElementId id, gui::SharedString label) : id_(std::move(id)), label_(label), shown_(std::move(label)) {}

// The label is not drawn, since IconMedium is square, but it remains the accessible name and
// doubles as the tooltip. The constructor gets a copy so that the tooltip can take the original.
Button Button::icon_only(gui::ElementId id, Icon icon, gui::SharedString label) {
  Button button(std::move(id), label);
  button.tooltip_ = std::move(label);
  button.kind_ = ButtonKind::Ghost;
  button.size_ = ButtonSize::IconMedium;
  button.icon_ = icon;
  return button;
}

// The label becomes the accessible name and the value is what is drawn. value is copied into
// shown_ first and moved into value_ afterwards; the reverse order would leave shown_ with a
// moved-from string.
Button Button::field(gui::ElementId id, gui::SharedString label, gui::SharedString value) {
  Button button(std::move(id), std::move(label));
  button.shown_ = value;
  button.shows_value_ = true;
  button.value_ = std::move(value);
  button.kind_ = ButtonKind::Outline;
  button.size_ = ButtonSize::Field;
  button.caret_ = true;
  return button;
}

gui::FocusHandle keyed_focus(const gui::ElementId& id, gui::Window& window, gui::App& app, bool tab_stop) {
  auto entity = window.use_keyed_state<gui::FocusHandle>(id, "focus", app, [&] { return app.focus_handle(); });
  gui::FocusHandle handle = entity.read(app);
  // Applied on each call, not just when the handle is created, so a changed tab_stop takes effect
  // at the next render.
  handle.set_tab_stop(tab_stop);
  return handle;
}

// Routes clicks through a Press record kept under the element's id. Painting and mouse-down feed
// it with the key, the window's activity, the position and the time; take_click() then decides
// whether a click counts. Clicks that count run the handlers in order, the others run on_missed if
// there is one.
void only_deliberate(gui::Div& element, const gui::ElementId& id, gui::SharedString key,
                     std::vector<ClickHandler> handlers, std::optional<ClickHandler> on_missed, gui::Window& window,
                     gui::App& app) {
  auto press = window.use_keyed_state<Press>(id, "press", app, [] { return Press{}; });
  // This canvas draws nothing. It is stretched over the element so that its paint callback learns
  // where the element really ended up in this frame; the 0 is only a placeholder for the layout
  // result.
  element.child(gui::canvas([](gui::Bounds, gui::Window&, gui::App&) { return 0; },
                            [press, key = std::move(key)](gui::Bounds bounds, int&, gui::Window& w, gui::App& a) {
                              press.update(a, [&](Press& p, gui::Context<Press>&) {
                                p.paint(key, w.is_window_active(), bounds.origin.x, bounds.origin.y, a.now());
                              });
                            })
                    .absolute()
                    .top(gui::px(0))
                    .left(gui::px(0))
                    .size_full());
  element.on_mouse_down(gui::MouseButton::Left, [press](const gui::MouseDownEvent& e, gui::Window&, gui::App& a) {
    press.update(a, [&](Press& p, gui::Context<Press>&) { p.mouse_down(e, a.now()); });
  });
  // Shared ownership lets the click closure be copied without copying the handlers.
  auto shared = std::make_shared<std::vector<ClickHandler>>(std::move(handlers));
  auto missed = std::make_shared<std::optional<ClickHandler>>(std::move(on_missed));
  element.on_click([press, shared, missed](const gui::ClickEvent& e, gui::Window& w, gui::App& a) {
    const gui::Instant now = a.now();
    bool taken = false;
    // The verdict is carried out of update() and the handlers run after it returns, so a handler
    // that leads back to this press record does not do so in the middle of its update.
    press.update(a, [&](Press& p, gui::Context<Press>&) { taken = p.take_click(e, now); });
    if (taken) {
      for (auto& handler : *shared) handler(e, w, a);
    } else if (*missed) {
      (**missed)(e, w, a);
    }
  });
}

gui::AnyElement Button::render(gui::Window& window, gui::App& app) && {
  const theme::Palette palette = theme::Palette::current(app);
  const ButtonMetrics m = button_metrics(size_);
  // A toggled button wears the Neutral colours whatever its kind. The states below are ranked:
  // disabled beats selected, and selected beats open.
  ButtonColors colors = button_colors(toggled_.value_or(false) ? ButtonKind::Neutral : kind_, palette);
  gui::Rgba hover = colors.hover;
  if (disabled_) {
    // A disabled Ghost stays transparent unless it is toggled, when it does have a background to
    // grey out.
    if (kind_ != ButtonKind::Ghost || toggled_.value_or(false)) colors.base = palette.control_disabled;
    colors.text = palette.text_disabled;
  } else if (selected_) {
    // Base and hover become the same colour, so pointing at a selected button changes nothing; the
    // pressed colour still applies.
    colors.base = hover = palette.surface;
    colors.text = palette.text;
    colors.border = palette.border;
  } else if (open_) {
    colors.base = hover = palette.surface_pressed;
  }

  gui::Div element = gui::div();
  element.id(id_)
      .flex_row()
      .items_center()
      .justify_center()
      .gap(gui::rem((size_ == ButtonSize::Field ? 8 : 6) / 16.0f))
      .h(gui::rem(m.height / 16))
      .min_w(gui::px(0))
      .px(gui::rem(m.padding / 16))
      .rounded(gui::rem(m.radius / 16))
      .text_size(gui::rem(m.text / 16))
      .line_height(gui::rem((m.text + 5) / 16))
      .font_weight(size_ == ButtonSize::Field ? 400 : 500)
      .text_color(colors.text)
      .whitespace_nowrap();
  // Texts are shown in the current language; values (a field's choice) are data and stay as given.
  element.role(gui::Role::Button).aria_label(translated(app, label_).str());
  if (value_) element.aria_value(value_->str());
  if (keyshortcuts_) element.aria_keyshortcuts(keyshortcuts_->str());
  if (has_popup_) element.aria_has_popup();
  if (open_) element.aria_expanded(true);
  // Comes after open_ so that an explicit value has the last word; toggled_ follows selected_, and
  // description_ follows the disabled tooltip, for the same reason.
  if (expanded_) element.aria_expanded(*expanded_);
  if (selected_) element.aria_toggled(true);
  if (toggled_) element.aria_toggled(*toggled_);
  if (disabled_) element.aria_disabled();
  // A disabled button cannot show its tooltip to assistive software any other way.
  if (disabled_ && tooltip_) element.aria_description(translated(app, *tooltip_).str());
  if (description_) element.aria_description(translated(app, *description_).str());
  if (a11y_children_) element.a11y_synthetic_children(std::move(a11y_children_));
  // Skipped when the caller chose a height: a minimum of 30, say, would hold a button at 30 that
  // was asked to be 20.
  if (!style_.height) element.min_h(gui::rem(m.height / 16));
  if (m.square) element.w(gui::rem(m.height / 16)).flex_none();
  if (colors.border) element.border_1().border_color(*colors.border);
  if (drag_over_) drag_over_(element);

  // Pill and Field mute their icon and caret next to the text; when disabled they pass no colour,
  // like the other sizes.
  const bool tinted = !disabled_ && (size_ == ButtonSize::Pill || size_ == ButtonSize::Field);
  if (leading_) element.child(*leading_);
  if (icon_) element.child(IconView(*icon_, m.icon, tinted ? std::optional(palette.text_muted) : std::nullopt));
  if (!m.square) {
    gui::Div label = gui::div();
    label.min_w(gui::px(0)).truncate().child(shows_value_ ? shown_ : translated(app, shown_));
    // The label takes up the free width, which pushes the caret to the far end of the field.
    if (size_ == ButtonSize::Field) label.flex_1();
    element.child(std::move(label));
  }
  for (auto& c : children_) element.child(std::move(c));
  if (caret_) {
    const float caret = size_ == ButtonSize::Dense ? 14 : size_ == ButtonSize::Pill ? 12 : 16;
    element.child(IconView(Icon::ChevronDown, caret, tinted ? std::optional(palette.text_muted) : std::nullopt));
  }

  // Disabled buttons keep their tooltip.
  if (tooltip_) element.tooltip(ui::tip(*tooltip_));
  if (disabled_) {
    element.bg(colors.base).cursor(gui::Cursor::OperationNotAllowed);
  } else {
    // The colour comes from the hover state kept under the id, which the on_hover handler below
    // updates with the time of the change; refresh() then asks for the frame that shows it.
    element.bg(hover_color(id_, colors.base, hover, window, app))
        .active([pressed = colors.pressed](gui::StyleRefinement s) { return std::move(s).bg(pressed); })
        .cursor_pointer();
    auto hovered = hover_state(id_, window, app);
    element.on_hover([hovered](bool on, gui::Window& w, gui::App& a) {
      hovered.update(a, [&](Hover& h, gui::Context<Hover>&) { h.set(on, a.now()); });
      w.refresh();
    });
    gui::FocusHandle focus = focus_ ? focus_ : keyed_focus(id_, window, app, tab_stop_);
    // keyed_focus() has already set the tab stop on a handle of its own; one supplied by the
    // caller still needs it.
    if (focus_) focus.set_tab_stop(tab_stop_);
    // Positioned, so that absolutely placed children such as the press canvas are laid out against
    // the button.
    element.track_focus(focus).relative_();
    // The ring follows the corners, a caller's `rounded` included.
    const gui::Length radius = style_.radius_top_left.value_or(gui::rem(m.radius / 16));
    element.child(FocusProbe{}).child(focus_ring_child(focus, window, palette, radius));

    if (!deliberate_key_) {
      for (auto& handler : handlers_) element.on_click(std::move(handler));
    } else {
      // Here the element gets a single click listener that runs the whole list, so one verdict
      // covers all handlers.
      only_deliberate(element, id_, *deliberate_key_, std::move(handlers_), std::move(on_missed_), window, app);
    }
  }
  // Last, so that the caller's style goes over the defaults set above, for disabled buttons as
  // well.
  element.refinement().refine(style_);
  return element.into_any();
}

}  // namespace tovrin_desktop::ui
