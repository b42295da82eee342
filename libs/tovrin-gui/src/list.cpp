/*
 * Lays out, scrolls and paints two kinds of list that build rows around the viewport instead of
 * the whole content. One gives its rows a single shared height and scrolls by a pixel offset that
 * is zero or negative; the other measures rows and scrolls by a top item plus a distance into it,
 * so heights far above need not be known. Prepaint settles pending scroll requests, corrects the
 * position and builds the rows, and paint then draws those same rows. The wheel handlers
 * registered in paint change the shared scroll state and ask for a refresh, so the next prepaint
 * shows the result.
 */
#include "tovrin-gui/list.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace gui {

namespace {

// Builds one row as a detached subtree of the frame's layout, `height` definite or its own.
LayoutId lay_out_row(AnyElement& row, float width, std::optional<float> height, Window& window, App& app) {
  const LayoutId id = row.request_layout(window, app);
  // The definite width comes first in importance: with max-content height the row then takes the
  // height its content needs at that width.
  window.compute_layout(id, {layout::AvailableSpace::definite(width),
                             height ? layout::AvailableSpace::definite(*height) : layout::AvailableSpace::max_content()});
  return id;
}

void prepaint_at(AnyElement& row, Point origin, Window& window, App& app) {
  const auto& l = window.layout_of(row.layout_id());
  // The row's own layout origin is taken off because its prepaint adds it again. For a target y of
  // 200 and a layout origin of 5, 195 is pushed and the row lands at 200.
  window.push_parent_origin(origin - Point{l.origin.x, l.origin.y});
  row.prepaint(window, app);
  window.pop_parent_origin();
}

}  // namespace

// ---- uniform list -------------------------------------------------------------------------------------

float UniformListScrollHandle::max_offset() const {
  // This is a positive distance, while the stored offset runs from its negative up to 0. With 100
  // rows of 20 in a viewport of 300 it is 1700; content that fits gives 0.
  return std::max(0.0f, state_->item_height * static_cast<float>(state_->count) - state_->viewport.size.height);
}

UniformList::UniformList(ElementId id, std::size_t count, Items items)
    : id_(std::move(id)), count_(count), items_(std::move(items)) {}

LayoutId UniformList::request_layout(Window& window, App&) {
  Style style;
  style.refine(base_);
  // No children are passed, so the rows have no say in the list's size; they are built in
  // prepaint, once the bounds are known.
  return window.request_layout(style, {});
}

void UniformList::prepaint(Bounds bounds, Window& window, App& app) {
  bounds_ = bounds;
  hitbox_ = window.insert_hitbox(bounds, false, window.current_global_id());
  auto& s = handle_.state();
  s.viewport = bounds;
  s.count = count_;
  rows_.clear();
  // Leaving early keeps count_ - 1 below from wrapping around, and dropping the request stops it
  // from acting on items added later.
  if (count_ == 0) {
    s.offset = 0;
    s.first_visible = 0;
    s.request.reset();
    return;
  }
  const float width = bounds.size.width, viewport = bounds.size.height;
  // One row tells the height of all of them.
  const std::size_t measured = std::min(measured_item_.value_or(0), count_ - 1);
  float height = 0;
  {
    // The probe row is used for its height and then dropped; if it is visible, it is built again
    // with the others.
    auto probe = items_(measured, measured + 1, window, app);
    if (!probe.empty()) height = window.layout_of(lay_out_row(probe[0], width, std::nullopt, window, app)).size.height;
  }
  // The height is a divisor below, so it must be above zero.
  if (height <= 0) height = 1;
  // A new row height (the rem size changed) keeps the first visible row.
  if (s.item_height > 0 && s.item_height != height) s.offset = -static_cast<float>(s.first_visible) * height;
  s.item_height = height;
  const float max = std::max(0.0f, height * static_cast<float>(count_) - viewport);
  if (s.request) {
    const auto [index, strategy] = *s.request;
    const float top = height * static_cast<float>(std::min(index, count_ - 1));
    switch (strategy) {
      case ScrollStrategy::Top: s.offset = -top; break;
      // For row 10 of height 20 in a viewport of 100, top is 200 and the offset -160, which puts
      // the row at 40 to 60.
      case ScrollStrategy::Center: s.offset = -(top - (viewport - height) / 2); break;
      case ScrollStrategy::Nearest:
        // A row above the view goes to its top, one below goes to its bottom, and one fully in
        // view moves nothing. With rows of 20, a viewport of 100 and offset -60, row 9 ends at
        // 200, so the offset becomes -100.
        if (top < -s.offset) {
          s.offset = -top;
        } else if (top + height > -s.offset + viewport) {
          s.offset = -(top + height - viewport);
        }
        break;
    }
    s.request.reset();
  }
  // This catches requests near either end, such as centring row 0, and an old offset left too far
  // down after the count shrank.
  s.offset = std::clamp(s.offset, -max, 0.0f);
  // Rows cut by an edge count as visible: offset -50, height 20 and viewport 100 give first 2 and
  // end 8, so rows 2 to 7 are built.
  const auto first = static_cast<std::size_t>(std::floor(-s.offset / height));
  const auto end = std::min(count_, static_cast<std::size_t>(std::ceil((-s.offset + viewport) / height)));
  s.first_visible = first;
  if (first >= end) return;
  rows_ = items_(first, end, window, app);
  window.push_content_mask(bounds);
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    lay_out_row(rows_[k], width, height, window, app);
    prepaint_at(rows_[k], {bounds.left(), bounds.top() + s.offset + height * static_cast<float>(first + k)}, window, app);
  }
  window.pop_content_mask();
}

void UniformList::paint(Bounds bounds, Window& window, App& app) {
  window.push_content_mask(bounds);
  for (auto& row : rows_) row.paint(window, app);
  window.pop_content_mask();
  window.on_scroll_wheel(hitbox_, DispatchPhase::Bubble,
                         [handle = handle_](const ScrollWheelEvent& e, Window& w, App&) {
                           auto& s = handle.state();
                           const float before = s.offset;
                           s.offset = std::clamp(s.offset + e.delta.pixels(w.line_height()).y, -handle.max_offset(), 0.0f);
                           // An unchanged offset means the list is at its limit, so the event is
                           // left for whatever scrolls around it.
                           if (s.offset != before) {
                             w.refresh();
                             w.stop_propagation();
                           }
                         });
}

// ---- variable list ------------------------------------------------------------------------------------

struct ListState::State {
  std::vector<float> heights;   // negative: not measured yet
  ListAlignment alignment = ListAlignment::Top;
  float overdraw = 0;
  // Between layouts the distance into the item may be negative or longer than the item; prepaint
  // brings it back into range.
  ListOffset top;
  // A request for one layout, cleared by prepaint, whereas follow_tail pins each layout to the end
  // until it is switched off or the wheel is used.
  bool to_end = false;
  bool follow_tail = false;
  bool at_end = false;          // the last layout showed the end
  std::optional<std::size_t> reveal = std::nullopt;
  float rem_size = 0;
  Bounds viewport;
  // Items placed by the last prepaint with their bounds, overdrawn ones included.
  std::vector<std::pair<std::size_t, Bounds>> shown;
  std::vector<std::move_only_function<void(const ListScrollEvent&, Window&, App&)>> on_scroll;
};

ListState::ListState(std::size_t count, ListAlignment alignment, float overdraw) : state_(std::make_shared<State>()) {
  state_->heights.assign(count, -1);
  state_->alignment = alignment;
  state_->overdraw = overdraw;
  if (alignment == ListAlignment::Bottom) state_->to_end = true;
}

void ListState::reset(std::size_t count) {
  state_->heights.assign(count, -1);
  state_->top = {};
  state_->shown.clear();
  if (state_->alignment == ListAlignment::Bottom) state_->to_end = true;
}

void ListState::splice(std::size_t start, std::size_t end, std::size_t count) {
  auto& h = state_->heights;
  end = std::min(end, h.size());
  // Clamping end first and start against it afterwards keeps start <= end <= size for the erase.
  start = std::min(start, end);
  h.erase(h.begin() + static_cast<std::ptrdiff_t>(start), h.begin() + static_cast<std::ptrdiff_t>(end));
  h.insert(h.begin() + static_cast<std::ptrdiff_t>(start), count, -1.0f);
  // The top item keeps its place when it lies after the range; inside it, the range's start is shown.
  ListOffset& top = state_->top;
  if (top.item >= end) {
    // Replacing items 2 to 4 by one item moves a top of 10 to 8. An insertion exactly at the top
    // item also shifts it, so the same row stays on top.
    top.item = top.item - (end - start) + count;
  } else if (top.item >= start) {
    // When the tail was removed, start may equal the new count; prepaint clamps it.
    top = {start, 0};
  }
  state_->shown.clear();
}

// Negative entries make measured_height answer with nothing until the row is built again.
void ListState::remeasure() { std::fill(state_->heights.begin(), state_->heights.end(), -1.0f); }
void ListState::remeasure_items(std::size_t start, std::size_t end) {
  end = std::min(end, state_->heights.size());
  for (std::size_t i = start; i < end; ++i) state_->heights[i] = -1;
}
std::size_t ListState::item_count() const { return state_->heights.size(); }
std::optional<float> ListState::measured_height(std::size_t index) const {
  if (index >= state_->heights.size() || state_->heights[index] < 0) return std::nullopt;
  return state_->heights[index];
}

void ListState::scroll_to(ListOffset top) {
  state_->top = top;
  state_->to_end = false;
}
void ListState::scroll_by(float distance) {
  // The sum may leave the item in either direction, since heights may be unknown here; the next
  // prepaint walks to the right item.
  state_->top.offset_in_item += distance;
  state_->to_end = false;
}
void ListState::scroll_to_end() { state_->to_end = true; }
// Resolving this needs row heights, so the index waits for the next prepaint, and a later call
// replaces it.
void ListState::scroll_to_reveal_item(std::size_t index) { state_->reveal = index; }
ListOffset ListState::logical_scroll_top() const { return state_->top; }
void ListState::on_scroll(std::move_only_function<void(const ListScrollEvent&, Window&, App&)> f) {
  state_->on_scroll.push_back(std::move(f));
}

std::optional<Bounds> ListState::bounds_for_item(std::size_t index) const {
  for (const auto& [i, b] : state_->shown) {
    if (i == index) return b;
  }
  return std::nullopt;
}
Bounds ListState::viewport_bounds() const { return state_->viewport; }
void ListState::set_follow_tail(bool follow) {
  state_->follow_tail = follow;
  if (follow) state_->to_end = true;
}
bool ListState::is_following_tail() const { return state_->follow_tail; }

List::List(ListState state, Item item) : state_(std::move(state)), item_(std::move(item)) {}

LayoutId List::request_layout(Window& window, App&) {
  Style style;
  style.refine(base_);
  return window.request_layout(style, {});
}

void List::prepaint(Bounds bounds, Window& window, App& app) {
  bounds_ = bounds;
  hitbox_ = window.insert_hitbox(bounds, false, 0);
  ListState::State& s = state_.state();
  s.viewport = bounds;
  s.shown.clear();
  rows_.clear();
  const std::size_t count = s.heights.size();
  if (window.rem_size() != s.rem_size) {
    // Every height depends on the rem size.
    std::fill(s.heights.begin(), s.heights.end(), -1.0f);
    s.rem_size = window.rem_size();
  }
  // The last-item arithmetic below needs at least one item. Setting at_end lets a downward wheel
  // event pass on.
  if (count == 0) {
    s.top = {};
    s.at_end = true;
    return;
  }
  const float width = bounds.size.width, viewport = bounds.size.height;
  // Rows built this frame, each laid out once.
  std::map<std::size_t, AnyElement> built;
  // Each row is measured when first asked for, even if an older height is stored, because the
  // element itself is needed later.
  auto height_of = [&](std::size_t i) -> float {
    auto found = built.find(i);
    if (found == built.end()) {
      found = built.emplace(i, item_(i, window, app)).first;
      s.heights[i] = window.layout_of(lay_out_row(found->second, width, std::nullopt, window, app)).size.height;
    }
    return s.heights[i];
  };
  // The top that puts `last`'s bottom at the viewport's bottom.
  auto top_ending_at = [&](std::size_t last) {
    // With a viewport of 100 and rows of 40, y runs 60, 20, -20, so the top is two items before
    // last with 20 pixels hidden.
    float y = viewport;
    std::size_t i = last + 1;
    while (i > 0 && y > 0) {
      --i;
      y -= height_of(i);
    }
    // Room left over: everything fits, from the first item.
    return y > 0 ? ListOffset{0, 0} : ListOffset{i, -y};
  };
  s.top.item = std::min(s.top.item, count - 1);
  // The end is applied before a reveal, so a reveal asked for in the same frame has the last word.
  if (s.follow_tail || s.to_end) s.top = top_ending_at(count - 1);
  s.to_end = false;
  if (s.reveal) {
    const std::size_t target = std::min(*s.reveal, count - 1);
    if (target < s.top.item || (target == s.top.item && s.top.offset_in_item > 0)) {
      s.top = {target, 0};
    } else {
      float y = -s.top.offset_in_item;
      // After the loop y is the target's bottom edge measured from the viewport's top. All rows
      // between the top and the target get built for this, so a distant reveal costs more.
      for (std::size_t i = s.top.item; i <= target; ++i) y += height_of(i);
      if (y > viewport) s.top = top_ending_at(target);
    }
    s.reveal.reset();
  }
  // Normalise the top into the item it lies in.
  while (s.top.offset_in_item < 0 && s.top.item > 0) {
    // A top of item 5 at -30 becomes item 4 at 20 when item 4 is 50 high.
    --s.top.item;
    s.top.offset_in_item += height_of(s.top.item);
  }
  if (s.top.offset_in_item < 0) s.top.offset_in_item = 0;
  // A distance equal to the height moves on to the next item; the last item is never left, and the
  // check after fill corrects an overshoot there.
  while (s.top.item + 1 < count && s.top.offset_in_item >= height_of(s.top.item)) {
    s.top.offset_in_item -= height_of(s.top.item);
    ++s.top.item;
  }
  // Fill down; past the end, move back so the last row ends at the bottom.
  auto fill = [&]() {
    float y = -s.top.offset_in_item;
    std::size_t i = s.top.item;
    while (i < count && y < viewport + s.overdraw) y += height_of(i++);
    return std::pair{i, y};
  };
  auto [end, bottom] = fill();
  // The very start is excluded because a short list has nothing above to pull down.
  if (end == count && bottom < viewport && !(s.top == ListOffset{0, 0})) {
    s.top = top_ending_at(count - 1);
    std::tie(end, bottom) = fill();
  }
  // The half pixel absorbs rounding in the summed heights.
  s.at_end = end == count && bottom <= viewport + 0.5f;
  float y = -s.top.offset_in_item;
  std::size_t first = s.top.item;
  // Overdraw above.
  float above = y;
  while (first > 0 && above > -s.overdraw) above -= height_of(--first);
  float shift = 0;
  // A bottom-aligned list that does not fill the viewport is pushed down: 60 pixels of rows in 100
  // get a shift of 40.
  if (s.alignment == ListAlignment::Bottom && first == 0 && end == count && bottom - above < viewport) {
    shift = viewport - (bottom - above);
  }
  window.push_content_mask(bounds);
  float at = above + shift;
  for (std::size_t i = first; i < end; ++i) {
    // Rows from first to end have all gone through height_of, in fill or in the loop above, so
    // at() finds each one.
    AnyElement row = std::move(built.at(i));
    const Bounds b{{bounds.left(), bounds.top() + at}, {width, s.heights[i]}};
    prepaint_at(row, b.origin, window, app);
    s.shown.emplace_back(i, b);
    rows_.push_back(std::move(row));
    at += s.heights[i];
  }
  window.pop_content_mask();
}

void List::paint(Bounds bounds, Window& window, App& app) {
  window.push_content_mask(bounds);
  for (auto& row : rows_) row.paint(window, app);
  window.pop_content_mask();
  window.on_scroll_wheel(hitbox_, DispatchPhase::Bubble, [state = state_](const ScrollWheelEvent& e, Window& w, App& app) {
    ListState::State& s = state.state();
    const float dy = e.delta.pixels(w.line_height()).y;
    // An exhausted list passes the wheel on.
    if ((dy > 0 && s.top == ListOffset{0, 0}) || (dy < 0 && s.at_end) || dy == 0) return;
    s.top.offset_in_item -= dy;
    s.to_end = false;
    // If the tail were still followed, the next prepaint would jump back to the end and undo the
    // scroll.
    s.follow_tail = false;
    w.refresh();
    w.stop_propagation();
    // Listeners get the top as the wheel left it, before prepaint has normalised it.
    ListScrollEvent event{s.top, false};
    for (auto& f : s.on_scroll) f(event, w, app);
  });
}

}  // namespace gui
