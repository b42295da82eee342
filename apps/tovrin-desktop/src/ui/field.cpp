/*
 * Builds the pieces of a form: a labelled control, hint and error lines, a check mark, and the
 * clickable row of a Checkbox. Labels and hints pass through SelectableLine, which translates them
 * when drawn, since their builders have no app at hand. Checkbox::render has one and translates
 * its label directly; its box comes from the same helper as the check mark.
 */
#include "ui/field.h"

#include "ui/focus_scroll.h"
#include "ui/icons.h"
#include "ui/selection.h"
#include "ui/style.h"

namespace tovrin_desktop::ui {

namespace {

// Selectable text in the current language; the language is only known when it is drawn.
struct SelectableLine {
  gui::SharedString text;
  gui::AnyElement render(gui::Window&, gui::App& app) && { return selectable_text(translated(app, text)).into_any(); }
};

gui::Div hint_line(gui::SharedString text, gui::Rgba color) {
  gui::Div line = gui::div();
  line.text_size(gui::rem(0.75f)).line_height(gui::rem(1.0625f)).text_color(color).child(SelectableLine{std::move(text)});
  return line;
}

}  // namespace

// The label keeps a fixed height and is cut off rather than wrapped, so a long one does not push
// its control down. The zero minimum width lets the column become narrower than its content.
gui::AnyElement field(gui::SharedString label, gui::AnyElement control, const theme::Palette& palette) {
  return gui::div()
      .flex_col()
      .min_w(gui::px(0))
      .child(gui::div()
                 .h(gui::rem(1.25f))
                 .flex_none()
                 .truncate()
                 .text_size(gui::rem(0.75f))
                 .line_height(gui::rem(1.0625f))
                 .text_color(palette.text_secondary)
                 .child(SelectableLine{std::move(label)}))
      .child(std::move(control))
      .into_any();
}

gui::AnyElement hint_text(gui::SharedString text, const theme::Palette& palette) {
  return hint_line(std::move(text), palette.text_secondary).into_any();
}

gui::AnyElement error_text(gui::SharedString text, const theme::Palette& palette) {
  return hint_line(std::move(text), palette.danger_text).into_any();
}

namespace {

gui::AnyElement check_box(bool checked, bool emphasis, const theme::Palette& palette, float size) {
  gui::Div box = gui::div();
  box.flex().flex_none().items_center().justify_center().size(gui::rem(size)).rounded(gui::rem(0.25f));
  if (checked) {
    box.bg(palette.strong).child(IconView(Icon::Check, 12, palette.on_strong));
  } else {
    // Emphasis changes only the border of an unchecked box; a checked one looks the same either
    // way.
    box.bg(palette.surface).border_1().border_color(emphasis ? palette.border_strong : palette.border);
  }
  return box.into_any();
}

}  // namespace

gui::AnyElement check_mark(bool checked, bool emphasis, const theme::Palette& palette) {
  return check_box(checked, emphasis, palette, 1);
}

gui::AnyElement Checkbox::render(gui::Window& window, gui::App& app) && {
  const theme::Palette palette = theme::Palette::current(app);
  // The disabled state is the presence of a reason, so a disabled checkbox has one to show.
  const bool enabled = !disabled_reason_;
  const gui::SharedString label = translated(app, label_);

  gui::AnyElement indicator;
  if (switch_) {
    // The track is 2.25 rem wide with 0.125 rem of padding on each side, leaving 2 rem for a 1 rem
    // thumb. Aligning the thumb to the end when checked therefore shifts it by 1 rem.
    gui::Div track = gui::div();
    track.flex_none()
        .flex_row()
        .items_center()
        .w(gui::rem(2.25f))
        .h(gui::rem(1.25f))
        .rounded(gui::rem(0.625f))
        .px(gui::rem(0.125f))
        .bg(checked_ ? palette.strong : palette.border_strong)
        .child(gui::div().size(gui::rem(1)).rounded(gui::rem(0.5f)).bg(palette.surface));
    if (checked_) track.justify_end();
    indicator = track.into_any();
  } else {
    indicator = check_box(checked_, false, palette, large_ ? 1.125f : 1);
  }
  // Only the indicator is faded; the label gets its own disabled colour below.
  if (!enabled) {
    indicator = gui::div().opacity(0.5f).flex_none().child(std::move(indicator)).into_any();
  }

  // A disabled row gets an empty handle that is not tracked below, which keeps the row itself from
  // taking focus.
  const gui::FocusHandle focus = enabled ? keyed_focus(id_, window, app) : gui::FocusHandle();
  gui::Div row = gui::div();
  // The negative margin cancels the side padding, so the indicator lines up with its surroundings
  // while the hover background reaches 0.25 rem further out.
  row.id(id_)
      .flex_row()
      .items_center()
      .self_start()
      .max_w(gui::relative(1))
      .min_h(gui::rem(1.5f))
      .gap(gui::rem(large_ ? 0.875f : 0.5f))
      .px(gui::rem(0.25f))
      .mx(gui::rem(-0.25f))
      .rounded(gui::rem(0.375f))
      .text_size(gui::rem(large_ ? 0.875f : 0.8125f))
      .line_height(gui::rem(1.125f))
      .font_weight(500)
      .role(gui::Role::CheckBox)
      .aria_label(label.str())
      .aria_toggled(checked_)
      .child(std::move(indicator));
  if (enabled) {
    row.text_color(palette.text)
        .cursor_pointer()
        .hover([c = palette.hover_background](gui::StyleRefinement s) { return std::move(s).bg(c); })
        .active([c = palette.pressed_background](gui::StyleRefinement s) { return std::move(s).bg(c); })
        .track_focus(focus)
        .child(FocusProbe{})
        .child(focus_ring_child(focus, window, palette, gui::rem(0.375f)));
    // The listener is moved out, as this render consumes the Checkbox. Nothing here flips the
    // checked state, so the mark changes when the row is built again with a new value.
    if (listener_) row.on_click(std::move(*listener_));
  } else {
    row.text_color(palette.text_disabled)
        .tooltip(tip(*disabled_reason_))
        .aria_description(translated(app, *disabled_reason_).str())
        .aria_disabled();
  }
  row.child(gui::div().min_w(gui::px(0)).child(label));
  // The indicator was added before the label, so reversing the row puts the label on the left and
  // the switch at the far right of the full width.
  if (switch_) row.w_full().flex_row_reverse().justify_between();
  return row.into_any();
}

}  // namespace tovrin_desktop::ui
