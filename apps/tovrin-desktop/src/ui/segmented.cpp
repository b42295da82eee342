/*
 * Draws a set of options as a radio group and turns clicks and keys into a chosen index.
 * Segmented::render builds the track, then one option per segment; the track's key handler,
 * through segmented_key, and the options' click handlers report to the same shared listener.
 * Nothing here changes selected_, so the caller must pass the new index to the control it builds
 * for the next frame. Without a listener the control takes neither focus, keys nor clicks.
 */
#include "ui/segmented.h"

#include "ui/button.h"
#include "ui/focus_scroll.h"

#include "tovrin-gui/div.h"

namespace tovrin_desktop::ui {

std::optional<std::size_t> segmented_key(const gui::Keystroke& key, std::optional<std::size_t> selected,
                                         std::size_t count) {
  if (key.modifiers.any() || count == 0) return std::nullopt;
  const std::string& k = key.key;
  if (k == "right" || k == "down") return selected ? (*selected + 1) % count : 0;
  // Adding count before subtracting keeps the unsigned value from going below zero: with 3
  // options, left from 0 gives (0 + 3 - 1) % 3 = 2.
  if (k == "left" || k == "up") return selected ? (*selected + count - 1) % count : count - 1;
  if (k == "home") return 0;
  if (k == "end") return count - 1;
  // Space and enter choose the first option only while none is chosen; otherwise they are left for
  // other handlers.
  if ((k == "space" || k == "enter") && !selected) return 0;
  return std::nullopt;
}

// The sizes go into style_, which render applies last, so this height replaces the one tall_
// picks. 240 pixels become 15 rem.
Segmented& Segmented::equal_width(float pixels) {
  equal_width_ = true;
  style_.width = gui::rem(pixels / 16);
  style_.height = gui::rem(2);
  style_.padding_top = style_.padding_right = style_.padding_bottom = style_.padding_left = gui::rem(0.1875f);
  return *this;
}

gui::AnyElement Segmented::render(gui::Window& window, gui::App& app) && {
  const theme::Palette palette = theme::Palette::current(app);
  gui::FocusHandle focus = keyed_focus(id_, window, app);
  const std::size_t count = segments_.size();

  gui::Div track = gui::div();
  track.id(id_)
      .flex_row()
      .flex_none()
      .max_w(gui::relative(1))
      .self_start()
      .h(gui::rem(tall_ ? 2.25f : 1.75f))
      .p(gui::rem(0.125f))
      .rounded(gui::rem(0.5f))
      .bg(palette.subtle_background)
      .role(gui::Role::RadioGroup)
      .aria_label(translated(app, label_).str());
  const bool focused = focus.is_focused(window);
  if (listener_) {
    track.track_focus(focus)
        .on_key_down([listener = listener_, selected = selected_, count](const gui::KeyDownEvent& e, gui::Window& w,
                                                                         gui::App& a) {
          const auto chosen = segmented_key(e.keystroke, selected, count);
          if (!chosen) return;
          w.stop_propagation();
          // The key is consumed even when it lands on the current option, as home does on index 0,
          // but the listener hears only of a change.
          if (chosen != selected) (*listener)(*chosen, w, a);
        })
        .child(FocusProbe{})
        .child(focus_ring_child(focus, window, palette));
  }
  for (std::size_t index = 0; index < count; ++index) {
    Segment& segment = segments_[index];
    // An empty or out-of-range selected_ equals no index here, so no option is drawn as chosen.
    const bool chosen = selected_ == index;
    const gui::SharedString label = translated(app, segment.label);
    // An unchosen option's border is the track's own colour, so it does not show.
    gui::Rgba text = palette.text;
    if (!chosen) text = segment.icon ? palette.text_subtle : listener_ ? palette.text_muted : palette.text_disabled;
    gui::Div option = gui::div();
    option.id(segment.id)
        .flex_row()
        .items_center()
        .justify_center()
        .h_full()
        .min_w(gui::px(0))
        .border_1()
        .border_color(chosen ? palette.border : palette.control)
        .rounded(gui::rem(0.375f))
        .text_size(gui::rem(0.75f))
        .line_height(gui::rem(1.0625f))
        .font_weight(chosen ? 600 : 500)
        .text_color(text)
        .role(gui::Role::RadioButton)
        .aria_label(label.str())
        .aria_toggled(chosen)
        .aria_position_in_set(index + 1)
        .aria_size_of_set(count);
    // Assistive software announces the chosen option while the track holds the focus.
    if (chosen && focused) option.aria_active_descendant();
    if (chosen) option.bg(palette.surface);
    if (segment.icon) {
      // The tooltip gets the untranslated label because it translates its text itself when
      // rendered.
      option.w(gui::rem(1.75f)).flex_none().tooltip(tip(segment.label)).child(IconView(*segment.icon, 16));
    } else {
      option.px(gui::rem(0.6875f)).child(gui::div().min_w(gui::px(0)).truncate().child(label));
      if (equal_width_) option.flex_1();
    }
    // The chosen option gets no click handler, so clicking it does not report the same index
    // again.
    if (listener_ && !chosen) {
      option.cursor_pointer()
          .hover([c = palette.text](gui::StyleRefinement s) { return std::move(s).text_color(c); })
          .active([c = palette.control_hover](gui::StyleRefinement s) { return std::move(s).bg(c); })
          .on_click([listener = listener_, index](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
            (*listener)(index, w, a);
          });
    }
    track.child(std::move(option));
  }
  // Refined last, so the caller's style wins over the defaults set above.
  track.refinement().refine(style_);
  return track.into_any();
}

}  // namespace tovrin_desktop::ui
