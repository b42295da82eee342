/*
 * Lets drawn text be selected with the mouse and copied. The mouse handlers that Selectable::paint
 * registers store the drag's two window points in the global Active, not byte indices. In each
 * frame a Selectable finds its rows again in prepaint, and paint maps those points to a byte range
 * of its own text, highlights it and keeps the selected part as a Piece. The selection holds weak
 * pointers to the pieces, and the keystroke interceptor joins the live ones for the clipboard. A
 * selection can therefore span several texts without any of them knowing the others.
 */
#include "ui/selection.h"

#include "text_input/model.h"
#include "theme.h"

#include "tovrin-gui/platform_services.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tovrin_desktop::ui {

namespace {

void clear(gui::App& app, gui::Window& window) {
  bool had = false;
  app.update_global<Active>([&](Active& a, gui::App&) {
    had = a.selection.has_value();
    a.selection.reset();
  });
  // Presses and scrolls come here even when nothing is selected, so a redraw is asked for only if
  // a selection was dropped.
  if (had) window.refresh();
}

gui::Font font_of(const gui::TextStyle& style) { return gui::Font{style.font_family, style.font_weight, style.italic, {}}; }

constexpr std::string_view ellipsis = "…";

// Where the ellipsis of a cut line begins, when `shown` is the line with [head, tail) replaced by
// an ellipsis; none when it is not.
std::optional<TextLayout::Cut> cut_of(std::string_view line, std::string_view shown) {
  if (shown.size() < ellipsis.size() || shown.size() - ellipsis.size() > line.size()) return std::nullopt;
  const std::size_t kept = shown.size() - ellipsis.size();
  // From the last one: the text itself may hold an ellipsis before the one the cut put in.
  for (std::size_t head = shown.rfind(ellipsis); head != std::string_view::npos;
       head = head == 0 ? std::string_view::npos : shown.rfind(ellipsis, head - 1)) {
    // The bytes after the ellipsis must be the line's last ones, which fixes the tail. For
    // "abcdefgh" shown as "ab…gh", kept is 4 and head is 2, so tail is 8 - (4 - 2) = 6 and bytes 2
    // to 6 are hidden. head is at most kept, so the subtraction cannot wrap.
    const std::size_t tail = line.size() - (kept - head);
    if (head <= tail && line.substr(0, head) == shown.substr(0, head) &&
        line.substr(tail) == shown.substr(head + ellipsis.size())) {
      return TextLayout::Cut{head, tail, head};
    }
  }
  return std::nullopt;
}

// The rows a text element draws its text in, found the way it finds them: wrapped to the width
// (the last row of a clamped text ending in an ellipsis over the rest), or split at line feeds
// only when the text does not wrap (a row too wide for the box cut with its ellipsis).
TextLayout lay_out(std::string_view text, const gui::TextStyle& style, float rem_size, gui::Bounds bounds,
                   gui::App& app) {
  TextLayout layout;
  layout.bounds = bounds;
  layout.line_height = style.line_height_px(rem_size);
  layout.length = text.size();
  gui::TextSystem& system = app.text_system();
  const gui::Font font = font_of(style);
  const float size = style.font_size, width = bounds.size.width;
  // The same tolerance as the text element's, so both cut the same rows.
  const float slack = 0.01f;
  // A cut arrives with from and to relative to the row and leaves with both as offsets into the
  // whole text; its shown field stays relative to the row's shown text.
  const auto add = [&](std::size_t start, std::size_t end, std::string_view shown, std::optional<TextLayout::Cut> cut) {
    if (cut) {
      cut->from += start;
      cut->to += start;
    }
    TextLayout::Row row{start, end, system.shape_line(shown, font, size), bounds.left(), cut};
    // A 120 wide line in a 200 wide box starts 40 further right when centred and 80 when
    // right-aligned.
    if (style.align == gui::TextAlign::Center) row.x += (width - row.line.width()) / 2;
    if (style.align == gui::TextAlign::Right) row.x += width - row.line.width();
    layout.rows.push_back(std::move(row));
  };
  if (style.nowrap) {
    // Empty text still yields one empty row, and a trailing line feed yields a last empty one:
    // "a\n" gives the rows [0, 1) and [2, 2).
    for (std::size_t start = 0;;) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const std::string_view line = text.substr(start, end - start);
      std::string shown(line);
      if (style.overflow != gui::TextOverflow::None && system.shape_line(line, font, size).width() > width + slack) {
        shown = style.overflow == gui::TextOverflow::EllipsisMiddle ? system.truncate_middle(line, font, size, width)
                                                                     : system.truncate_end(line, font, size, width);
      }
      add(start, end, shown, shown == line ? std::nullopt : cut_of(line, shown));
      if (end >= text.size()) break;
      start = end + 1;
    }
    return layout;
  }
  const auto wrapped = system.wrap(text, font, size, width);
  const std::size_t limit = style.line_clamp > 0 ? std::min(wrapped.size(), static_cast<std::size_t>(style.line_clamp))
                                                 : wrapped.size();
  for (std::size_t i = 0; i < limit; ++i) {
    const auto& row = wrapped[i];
    // Trailing spaces and line feeds are trimmed from the row, so its end may lie before the next
    // row's start.
    std::size_t end = row.end;
    while (end > row.start && (text[end - 1] == ' ' || text[end - 1] == '\n')) --end;
    const std::string_view piece = text.substr(row.start, end - row.start);
    if (i + 1 < limit || limit == wrapped.size()) {
      add(row.start, end, piece, std::nullopt);
      continue;
    }
    // The last kept row of a clamped text: its ellipsis stands for everything that follows.
    std::string rest(text.substr(row.start));
    // One byte replaces one byte, so offsets into rest still match the source text.
    std::replace(rest.begin(), rest.end(), '\n', ' ');
    std::string shown = system.truncate_end(rest, font, size, width);
    // What is left may fit on one line once its line feeds are spaces, and then nothing was cut.
    // "ab\ncd" clamped to one row in a wide box gives rest "ab cd", so the ellipsis is put on by
    // hand: "ab…", with head 2 and bytes 2 to 5 hidden.
    if (shown == rest) shown = std::string(piece) + std::string(ellipsis);
    const std::size_t head = shown.size() - ellipsis.size();
    // The row ends at the end of the text, not of its own piece, so that selecting past the
    // ellipsis takes in the hidden remainder.
    add(row.start, text.size(), shown, TextLayout::Cut{head, text.size() - row.start, head});
  }
  return layout;
}

}  // namespace

// With "abcdefgh" shown as "ab…gh", index 2 stays 2, index 5 (the end of the three-byte ellipsis)
// becomes 6, and index 6 becomes 7. An index inside the ellipsis also gives 6.
std::size_t TextLayout::Row::source_of(std::size_t shown_index) const {
  if (!cut || shown_index <= cut->shown) return std::min(start + shown_index, end);
  const std::size_t after = cut->shown + ellipsis.size();
  return std::min(cut->to + (shown_index > after ? shown_index - after : 0), end);
}

// Undoes source_of except for hidden bytes: in "ab…gh" the source bytes 3 to 6 all give 5, and 7
// gives 6. An index outside the row is first clamped to it.
std::size_t TextLayout::Row::shown_of(std::size_t source_index) const {
  const std::size_t at = std::clamp(source_index, start, end);
  if (!cut || at <= cut->from) return at - start;
  return cut->shown + ellipsis.size() + (at > cut->to ? at - cut->to : 0);
}

std::size_t TextLayout::nearest_index(gui::Point p) const {
  if (rows.empty()) return 0;
  // The floor of one pixel avoids a division by zero, and the negated test below sends a NaN row
  // to 0 as well.
  const float row = std::floor((p.y - bounds.top()) / std::max(line_height, 1.0f));
  if (!(row >= 0)) return 0;
  if (row >= static_cast<float>(rows.size())) return length;
  const Row& r = rows[static_cast<std::size_t>(row)];
  return r.source_of(r.line.closest_index_for_x(p.x - r.x));
}

std::optional<std::size_t> TextLayout::index_under(gui::Point p) const {
  if (line_height <= 0) return std::nullopt;
  const float row = std::floor((p.y - bounds.top()) / line_height);
  if (!(row >= 0) || row >= static_cast<float>(rows.size())) return std::nullopt;
  const Row& r = rows[static_cast<std::size_t>(row)];
  const auto byte = r.line.index_for_x(p.x - r.x);
  if (!byte) return std::nullopt;
  // Over the ellipsis: the first of the characters it hides.
  if (r.cut && *byte >= r.cut->shown && *byte < r.cut->shown + ellipsis.size()) return r.cut->from;
  const std::size_t at = r.source_of(*byte);
  // A boundary at the row's end has no character after it, so it does not count as a hit.
  if (at >= r.end) return std::nullopt;
  return at;
}

std::optional<std::pair<gui::Point, std::size_t>> TextLayout::position_of(std::size_t index) const {
  if (rows.empty()) return std::nullopt;
  // Takes the last row that starts at or before index, so an index where one row ends and the next
  // begins belongs to the later row. An index among trimmed spaces is drawn at its row's end,
  // since shown_of clamps it.
  std::size_t i = 0;
  while (i + 1 < rows.size() && rows[i + 1].start <= index) ++i;
  const Row& r = rows[i];
  return std::pair{gui::Point{r.x + r.line.x_for_index(r.shown_of(index)), bounds.top() + line_height * static_cast<float>(i)}, i};
}

// Painting passes shared as true, so the texts of a Body or Tagged group each find their part. The
// drag handlers pass false, so only the text that was pressed moves the selection's end.
bool Selection::belongs_to(gui::WindowId window_id, gui::EntityId view_id, gui::Point text_origin,
                           SelectionGroup text_group, bool shared) const {
  if (window != window_id || view != view_id || !(group == text_group)) return false;
  if (shared && !group.stays_in_its_text()) return true;
  return origin.x == text_origin.x && origin.y == text_origin.y;
}

// Both drag points are looked up in this text's own rows. A text lying between them gets 0 and its
// length, so it is selected whole; one above both gets its length twice, which is empty. Ordering
// the pair makes an upward drag work like a downward one.
std::optional<std::pair<std::size_t, std::size_t>> Selection::range(const Selection& selection, const TextLayout& layout,
                                                                    SelectionGroup group, const gui::Window& window) {
  if (!selection.belongs_to(window.id(), gui::current_view(), layout.bounds.origin, group, true)) return std::nullopt;
  const std::size_t a = layout.nearest_index(selection.start), b = layout.nearest_index(selection.end);
  if (a == b) return std::nullopt;
  return std::pair{std::min(a, b), std::max(a, b)};
}

std::optional<std::string> selected_text(const Selection& selection) {
  std::vector<std::shared_ptr<Piece>> live;
  for (const auto& weak : selection.pieces) {
    // Pieces whose text is no longer drawn or selected have expired and are left out; the locks
    // keep the others alive while they are sorted and joined.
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

void highlight(const TextLayout& layout, std::size_t start, std::size_t end, gui::Window& window, gui::App& app) {
  if (!(layout.line_height > 0)) return;
  const auto from = layout.position_of(start), to = layout.position_of(end);
  if (!from || !to) return;
  const gui::Rgba color = theme::Palette::current(app).selection;
  const float left = layout.bounds.left(), right = layout.bounds.left() + layout.bounds.size.width;
  for (std::size_t row = from->second; row <= to->second; ++row) {
    const float x0 = row == from->second ? from->first.x : left;
    const float x1 = row == to->second ? to->first.x : right;
    // A selection that ends exactly at the start of a left-aligned row has no width there, so that
    // row gets no rectangle.
    if (!(x1 > x0)) continue;
    const float y = layout.bounds.top() + layout.line_height * static_cast<float>(row);
    window.paint_quad(gui::Quad{{{x0, y}, {x1 - x0, layout.line_height}}, {}, color, {}, {}});
  }
}

void Active::install(gui::App& app) {
  // Each painted Selectable calls this, so later calls must not register a second interceptor.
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

Selectable::Selectable(gui::SharedString text, gui::TextElement element, SelectionGroup group)
    : text_(std::move(text)), child_(element.into_any()), group_(group) {}

Selectable::Selectable(gui::SharedString text, gui::InteractiveText element, SelectionGroup group)
    : text_(std::move(text)), child_(element.into_any()), group_(group) {}

gui::LayoutId Selectable::request_layout(gui::Window& window, gui::App& app) {
  // The wrapped element measures and wraps itself; the rows are found again from the same style.
  style_ = window.text_style();
  rem_size_ = window.rem_size();
  return child_.request_layout(window, app);
}

void Selectable::prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) {
  layout_ = lay_out(text_.view(), style_, rem_size_, bounds, app);
  hitbox_ = window.insert_hitbox(bounds, false, window.current_global_id());
  glyph_hitboxes_.clear();
  // One hitbox per row, as wide as its drawn line, lets paint show the text cursor over the glyphs
  // rather than over the whole box.
  if (group_.kind == SelectionGroup::OwnGlyphs) {
    for (std::size_t i = 0; i < layout_.rows.size(); ++i) {
      const auto& row = layout_.rows[i];
      const gui::Bounds over{{row.x, bounds.top() + layout_.line_height * static_cast<float>(i)},
                             {row.line.width(), layout_.line_height}};
      glyph_hitboxes_.push_back(window.insert_hitbox(over, false, window.current_global_id()));
    }
  }
  const auto& l = window.layout_of(child_.layout_id());
  // The offset leaves out the child's own layout origin, so that the child lands on bounds. The
  // push must be matched by the pop after the child's prepaint.
  window.push_parent_origin(bounds.origin - gui::Point{l.origin.x, l.origin.y});
  child_.prepaint(window, app);
  window.pop_parent_origin();
}

void Selectable::paint(gui::Bounds bounds, gui::Window& window, gui::App& app) {
  // Must come before Active is first created in another way: install returns early once the global
  // exists, and copying would then have no interceptor.
  Active::install(app);
  const std::string_view text = text_.view();
  const gui::EntityId view = gui::current_view();
  Active& active = app.default_global<Active>();
  // The piece lives as long as this text is drawn at this place in consecutive frames; the element
  // itself lasts one. Keyed by the origin, so texts that share an element path keep their own.
  auto& kept = window.element_state<std::shared_ptr<Piece>>(
      window.current_global_id(), fmt::format("selection-piece {} {}", bounds.left(), bounds.top()));
  // Dropping last frame's piece expires the selection's weak pointer to it, so a text that is no
  // longer selected also leaves the copy.
  kept.reset();
  if (active.selection) {
    const auto range = Selection::range(*active.selection, layout_, group_, window);
    // A range that would split a multi-byte character is neither highlighted nor copied.
    if (range && text_input::is_char_boundary(text, range->first) && text_input::is_char_boundary(text, range->second)) {
      highlight(layout_, range->first, range->second, window, app);
      kept = std::make_shared<Piece>(Piece{std::string(text.substr(range->first, range->second - range->first)), bounds.origin});
      // A selected text adds a new piece in each frame it is painted, so the expired ones are
      // removed to keep the list from growing.
      std::erase_if(active.selection->pieces, [](const auto& w) { return w.expired(); });
      active.selection->pieces.push_back(kept);
    }
  }
  if (group_.kind == SelectionGroup::OwnGlyphs) {
    for (const gui::HitboxId glyphs : glyph_hitboxes_) window.set_cursor(glyphs, gui::Cursor::IBeam);
  } else {
    window.set_cursor(hitbox_, gui::Cursor::IBeam);
  }
  // Painted after the highlight, so the text lies on top of it.
  child_.paint(window, app);

  // The handlers below run after this element is gone, so they capture copies and not the element.
  const gui::WindowId id = window.id();
  const SelectionGroup group = group_;
  const gui::Point origin = bounds.origin;
  // Capture runs before bubble, so the old selection is cleared before the handler below may start
  // a new one.
  window.on_mouse_down(0, gui::DispatchPhase::Capture, std::nullopt,
                       [](const gui::MouseDownEvent&, gui::Window& w, gui::App& a) { clear(a, w); });
  std::optional<TextLayout> glyphs;
  // The layout is copied only for OwnGlyphs, whose press handler must check for a character under
  // the pointer; otherwise glyphs stays empty and the check is skipped.
  if (group_.kind == SelectionGroup::OwnGlyphs) glyphs = layout_;
  window.on_mouse_down(hitbox_, gui::DispatchPhase::Bubble, gui::MouseButton::Left,
                       [id, view, group, origin, glyphs = std::move(glyphs)](const gui::MouseDownEvent& e, gui::Window& w,
                                                                            gui::App& a) {
                         if (glyphs && !glyphs->index_under(e.position)) return;
                         a.update_global<Active>([&](Active& act, gui::App&) {
                           // Start and end are the same point, so the range stays empty until the
                           // mouse moves.
                           act.selection = Selection{{}, id, view, origin, e.position, e.position, group, true};
                         });
                         w.refresh();
                       });
  window.on_mouse_move(0, gui::DispatchPhase::Capture,
                       [id, view, group, origin](const gui::MouseMoveEvent& e, gui::Window& w, gui::App& a) {
                         Active& act = a.default_global<Active>();
                         if (e.pressed_button != gui::MouseButton::Left || !act.selection || !act.selection->dragging ||
                             !act.selection->belongs_to(id, view, origin, group, false)) {
                           return;
                         }
                         act.selection->end = e.position;
                         w.refresh();
                         w.stop_propagation();
                       });
  window.on_mouse_up(0, gui::DispatchPhase::Capture, gui::MouseButton::Left,
                     [id, view, group, origin](const gui::MouseUpEvent& e, gui::Window& w, gui::App& a) {
                       Active& act = a.default_global<Active>();
                       if (!act.selection || !act.selection->dragging ||
                           !act.selection->belongs_to(id, view, origin, group, false)) {
                         return;
                       }
                       act.selection->dragging = false;
                       act.selection->end = e.position;
                       const float dx = e.position.x - act.selection->start.x, dy = e.position.y - act.selection->start.y;
                       // Up to 3 pixels counts as a click: a move of (2, 2) is about 2.8 and drops
                       // the selection, while (3, 1) is about 3.2 and keeps it.
                       if (std::sqrt(dx * dx + dy * dy) > 3) {
                         // A drag: no click reaches what lies beneath.
                         w.stop_propagation();
                       } else {
                         // A plain click selects nothing and passes on, so clickable ranges still work.
                         act.selection.reset();
                       }
                       w.refresh();
                     });
  // The drag points are window coordinates, so they would cover different text once the content
  // scrolls.
  window.on_scroll_wheel(0, gui::DispatchPhase::Capture,
                         [](const gui::ScrollWheelEvent&, gui::Window& w, gui::App& a) { clear(a, w); });
}

}  // namespace tovrin_desktop::ui
