/*
 * Wraps a text element so that byte ranges of its text react to clicks and show tooltips. Layout
 * and drawing are delegated to the text; prepaint adds the hitbox, and paint stores the laid-out
 * lines and attaches listeners to that hitbox, so the phases must run in that order. Both features
 * map a pointer position to a range through the same lookup.
 */
#include "tovrin-gui/interactive_text.h"

namespace gui {

// Listeners hold this through a shared_ptr, so it stays alive for them even after the element is
// gone.
struct InteractiveText::Shared {
  std::vector<TextRange> ranges;
  ClickListener click;
  RangeTooltip tooltip;
  std::vector<TextElement::LaidOutLine> lines;

  std::optional<std::size_t> range_at(Point p) const {
    for (const auto& l : lines) {
      // The bottom edge is excluded, so a point on the border of two touching lines belongs to the
      // lower one.
      if (p.y < l.origin.y || p.y >= l.origin.y + l.height) continue;
      auto byte = l.line.index_for_x(p.x - l.origin.x);
      if (!byte) return std::nullopt;
      // Turns a byte within the line into one within the text: a line starting at 20 and byte 5
      // give 25, which is outside a range of 20 to 25 because ends are exclusive. Where ranges
      // overlap, the first one wins.
      const std::size_t at = l.start + *byte;
      for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (at >= ranges[i].start && at < ranges[i].end) return i;
      }
      return std::nullopt;
    }
    return std::nullopt;
  }
};

InteractiveText::InteractiveText(ElementId id, TextElement text)
    : id_(std::move(id)), text_(std::move(text)), shared_(std::make_shared<Shared>()) {}

InteractiveText& InteractiveText::on_click(std::vector<TextRange> ranges, ClickListener f) {
  shared_->ranges = std::move(ranges);
  shared_->click = std::move(f);
  return *this;
}

// Tooltips use the ranges given to on_click, so without that call no range is found and no tooltip
// is built.
InteractiveText& InteractiveText::tooltip_for_range(RangeTooltip f) {
  shared_->tooltip = std::move(f);
  return *this;
}

LayoutId InteractiveText::request_layout(Window& window, App& app) { return text_.request_layout(window, app); }

void InteractiveText::prepaint(Bounds bounds, Window& window, App& app) {
  hitbox_ = window.insert_hitbox(bounds, false, window.current_global_id());
  text_.prepaint(bounds, window, app);
}

void InteractiveText::paint(Bounds bounds, Window& window, App& app) {
  text_.paint(bounds, window, app);
  shared_->lines = text_.laid_out_lines();
  // The press is kept in element state: the release may come after a redraw.
  (void)window.element_state<std::optional<std::size_t>>(window.current_global_id(), "pressed-range");
  window.on_mouse_down(hitbox_, DispatchPhase::Bubble, MouseButton::Left,
                       [shared = shared_, id = window.current_global_id()](const MouseDownEvent& e, Window& w, App&) {
                         // A press outside the ranges stores an empty value, so the following
                         // release does not click.
                         w.element_state<std::optional<std::size_t>>(id, "pressed-range") = shared->range_at(e.position);
                       });
  window.on_mouse_up(hitbox_, DispatchPhase::Bubble, MouseButton::Left,
                     [shared = shared_, id = window.current_global_id()](const MouseUpEvent& e, Window& w, App& app) {
                       auto& down = w.element_state<std::optional<std::size_t>>(id, "pressed-range");
                       const auto up = shared->range_at(e.position);
                       // Clears the press whatever the outcome, so it cannot pair with a later
                       // release.
                       const auto was = std::exchange(down, std::nullopt);
                       // Press and release must hit the same range: pressing 1 and releasing on 2
                       // does nothing. The test of up comes first because two empty values would
                       // compare equal and *up would then be invalid.
                       if (up && was == up && shared->click) shared->click(*up, w, app);
                     });
  if (shared_->tooltip) {
    window.set_tooltip(hitbox_, window.current_global_id(), [shared = shared_](Window& w, App& app) -> AnyView {
      // The range is looked up when the tooltip is built, from the mouse position at that moment.
      auto range = shared->range_at(w.mouse_position());
      if (!range) return AnyView();
      return shared->tooltip(*range, w, app);
    });
  }
}

}  // namespace gui
