#include "ui/selection.h"

#include "theme.h"
#include "text_input/model.h"

#include "tovrin-gui/platform_services.h"

#include <algorithm>
#include <cmath>

namespace tovrin_desktop::ui {

namespace {

bool matches(const Selection& s, gui::WindowId window, gui::Point origin, SelectionGroup group) {
  if (s.window != window || s.group != group) return false;
  return group == SelectionGroup::Body || (s.origin.x == origin.x && s.origin.y == origin.y);
}

void clear(gui::App& app, gui::Window& window) {
  bool had = false;
  app.update_global<Active>([&](Active& a, gui::App&) {
    had = a.selection.has_value();
    a.selection.reset();
  });
  if (had) window.refresh();
}

}  // namespace

std::optional<std::string> selected_text(const Selection& selection) {
  std::vector<std::shared_ptr<Piece>> live;
  for (const auto& weak : selection.pieces) {
    if (auto piece = weak.lock()) live.push_back(piece);
  }
  if (live.empty()) return std::nullopt;
  std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
    return a->origin.y != b->origin.y ? a->origin.y < b->origin.y : a->origin.x < b->origin.x;
  });
  std::string joined;
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += live[i]->text;
  }
  return joined;
}

void Active::install(gui::App& app) {
  if (app.try_global<Active>()) return;
  Active active;
  active.interceptor = std::make_shared<gui::Subscription>(
      app.intercept_keystrokes([](const gui::Keystroke& k, gui::Window& window, gui::App& a) {
        const Active* current = a.try_global<Active>();
        if (!current || !current->selection || current->selection->window != window.id()) return false;
        const bool copy = k.modifiers.platform && !k.modifiers.alt && !k.modifiers.shift && k.key == "c";
        if (copy) {
          if (auto text = selected_text(*current->selection)) {
            a.write_to_clipboard(gui::ClipboardItem::text(*text));
            return true;
          }
        }
        clear(a, window);
        return false;
      }));
  app.set_global(std::move(active));
}

gui::LayoutId Selectable::request_layout(gui::Window& window, gui::App& app) {
  style_ = window.text_style();
  line_height_ = style_.line_height_px(window.rem_size());
  lines_.clear();
  const gui::Font font{style_.font_family, style_.font_weight, style_.italic};
  const std::string_view text = text_.view();
  float width = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    Line line{start, app.text_system().shape_line(text.substr(start, end - start), font, style_.font_size)};
    width = std::max(width, line.shaped.width());
    lines_.push_back(std::move(line));
    if (end >= text.size()) break;
    start = end + 1;
  }
  const float height = line_height_ * static_cast<float>(lines_.size());
  return window.request_measured_layout(gui::Style{}, [width, height](auto, auto) {
    return gui::layout::Size<float>{width, height};
  });
}

std::size_t Selectable::index_at(gui::Point p, gui::Bounds bounds) const {
  if (lines_.empty()) return 0;
  const float row = std::floor((p.y - bounds.top()) / std::max(line_height_, 1.0f));
  const std::size_t i = row < 0 ? 0 : std::min(lines_.size() - 1, static_cast<std::size_t>(row));
  if (row < 0) return 0;
  if (row >= static_cast<float>(lines_.size())) return text_.view().size();
  return lines_[i].start + lines_[i].shaped.closest_index_for_x(p.x - bounds.left());
}

gui::Point Selectable::position_of(std::size_t index, gui::Bounds bounds) const {
  std::size_t i = 0;
  while (i + 1 < lines_.size() && lines_[i + 1].start <= index) ++i;
  return {bounds.left() + lines_[i].shaped.x_for_index(index - lines_[i].start),
          bounds.top() + line_height_ * static_cast<float>(i)};
}

void Selectable::prepaint(gui::Bounds bounds, gui::Window& window, gui::App&) {
  hitbox_ = window.insert_hitbox(bounds, false, window.current_global_id());
}

void Selectable::paint(gui::Bounds bounds, gui::Window& window, gui::App& app) {
  Active::install(app);
  const std::string_view text = text_.view();
  Active& active = app.default_global<Active>();
  // The piece lives as long as this text is drawn in consecutive frames: the element itself lasts one.
  auto& kept = window.element_state<std::shared_ptr<Piece>>(window.current_global_id(), "selection-piece");
  kept.reset();
  if (active.selection && matches(*active.selection, window.id(), bounds.origin, group_)) {
    std::size_t a = index_at(active.selection->start, bounds), b = index_at(active.selection->end, bounds);
    // A point above this text counts as its start, below it as its end: a drag runs over whole paragraphs.
    const std::size_t lo = std::min(a, b), hi = std::max(a, b);
    if (lo < hi && text_input::is_char_boundary(text, lo) && text_input::is_char_boundary(text, hi)) {
      const theme::Palette palette = theme::Palette::current(app);
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::size_t line_start = lines_[i].start;
        const std::size_t line_end = i + 1 < lines_.size() ? lines_[i + 1].start - 1 : text.size();
        if (hi < line_start || lo > line_end) continue;
        const float x0 = bounds.left() + lines_[i].shaped.x_for_index(std::max(lo, line_start) - line_start);
        const float x1 = bounds.left() + lines_[i].shaped.x_for_index(std::min(hi, line_end) - line_start);
        if (x1 > x0) {
          window.paint_quad(gui::Quad{{{x0, bounds.top() + line_height_ * static_cast<float>(i)}, {x1 - x0, line_height_}},
                                      {}, palette.selection, {}, {}});
        }
      }
      kept = std::make_shared<Piece>(Piece{std::string(text.substr(lo, hi - lo)), bounds.origin});
      std::erase_if(active.selection->pieces, [](const auto& w) { return w.expired(); });
      active.selection->pieces.push_back(kept);
    }
  }
  window.set_cursor(hitbox_, gui::Cursor::IBeam);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    window.paint_shaped_line(lines_[i].shaped, {bounds.left(), bounds.top() + line_height_ * static_cast<float>(i)},
                             line_height_, style_.color);
  }
  window.record_text(std::string(text));

  const gui::WindowId id = window.id();
  const SelectionGroup group = group_;
  const gui::Point origin = bounds.origin;
  window.on_mouse_down(0, gui::DispatchPhase::Capture, std::nullopt, [](const gui::MouseDownEvent&, gui::Window& w, gui::App& a) {
    clear(a, w);
  });
  window.on_mouse_down(hitbox_, gui::DispatchPhase::Bubble, gui::MouseButton::Left,
                       [id, group, origin](const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
                         a.update_global<Active>([&](Active& act, gui::App&) {
                           act.selection = Selection{{}, id, origin, e.position, e.position, group, true};
                         });
                         w.refresh();
                       });
  window.on_mouse_move(0, gui::DispatchPhase::Capture, [id, group, origin](const gui::MouseMoveEvent& e, gui::Window& w, gui::App& a) {
    Active& act = a.default_global<Active>();
    if (e.pressed_button != gui::MouseButton::Left || !act.selection || !act.selection->dragging ||
        !matches(*act.selection, id, origin, group)) {
      return;
    }
    act.selection->end = e.position;
    w.refresh();
    w.stop_propagation();
  });
  window.on_mouse_up(0, gui::DispatchPhase::Capture, gui::MouseButton::Left,
                     [id, group, origin](const gui::MouseUpEvent& e, gui::Window& w, gui::App& a) {
                       Active& act = a.default_global<Active>();
                       if (!act.selection || !act.selection->dragging || !matches(*act.selection, id, origin, group)) return;
                       act.selection->dragging = false;
                       act.selection->end = e.position;
                       const float dx = e.position.x - act.selection->start.x, dy = e.position.y - act.selection->start.y;
                       if (std::sqrt(dx * dx + dy * dy) > 3) {
                         w.stop_propagation();
                       } else {
                         act.selection.reset();
                       }
                       w.refresh();
                     });
  window.on_scroll_wheel(0, gui::DispatchPhase::Capture, [](const gui::ScrollWheelEvent&, gui::Window& w, gui::App& a) { clear(a, w); });
}

}  // namespace tovrin_desktop::ui
