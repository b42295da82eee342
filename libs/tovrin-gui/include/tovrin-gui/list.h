#pragma once

// Virtual lists: only the rows in view (plus an overdraw) are built, laid out and painted, so a frame
// costs the same for 2,000 rows as for 200,000.
//
// uniform_list(id, count, items(first, end, Window&, App&) -> vector<AnyElement>): every row is as tall
// as the measured one (item 0, or .width_from_item(i)).
// list(state, item(index, Window&, App&) -> AnyElement): rows of their own heights, measured as they
// come into view and kept in the ListState across frames.

#include "tovrin-gui/element.h"
#include "tovrin-gui/style.h"
#include "tovrin-gui/window.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gui {

enum class ScrollStrategy : unsigned char { Top, Center, Nearest };

class UniformListScrollHandle {
 public:
  struct State {
    float offset = 0;        // negative: scrolled down by -offset
    float item_height = 0;
    std::size_t count = 0;
    Bounds viewport;
    std::size_t first_visible = 0;
    std::optional<std::pair<std::size_t, ScrollStrategy>> request = std::nullopt;
  };
  UniformListScrollHandle() : state_(std::make_shared<State>()) {}
  // Applied at the next prepaint, once the row height is known.
  void scroll_to_item(std::size_t index, ScrollStrategy strategy = ScrollStrategy::Nearest) {
    state_->request = {index, strategy};
  }
  bool is_scroll_request_pending() const { return state_->request.has_value(); }
  std::size_t first_visible_index() const { return state_->first_visible; }
  float offset() const { return state_->offset; }
  void set_offset(float offset) { state_->offset = offset; }
  float max_offset() const;
  Bounds viewport() const { return state_->viewport; }
  float item_height() const { return state_->item_height; }
  State& state() const { return *state_; }

 private:
  std::shared_ptr<State> state_;
};

class UniformList : public Element, public Styled<UniformList> {
 public:
  using Items = std::move_only_function<std::vector<AnyElement>(std::size_t first, std::size_t end, Window&, App&)>;
  UniformList(ElementId id, std::size_t count, Items items);

  StyleOptions& refinement() { return base_; }
  UniformList& track_scroll(const UniformListScrollHandle& handle) {
    handle_ = handle;
    return *this;
  }
  // The row measured for the height of every row.
  UniformList& width_from_item(std::optional<std::size_t> index) {
    measured_item_ = index;
    return *this;
  }
  AnyElement into_any() { return AnyElement(std::make_unique<UniformList>(std::move(*this))); }

  std::optional<ElementId> id() const override { return id_; }
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  ElementId id_;
  std::size_t count_;
  Items items_;
  StyleOptions base_;
  UniformListScrollHandle handle_;
  std::optional<std::size_t> measured_item_ = std::nullopt;
  // Per frame.
  std::vector<AnyElement> rows_;
  HitboxId hitbox_ = 0;
  Bounds bounds_;
};

template <class F>
UniformList uniform_list(ElementId id, std::size_t count, F&& items) {
  return UniformList(std::move(id), count, UniformList::Items(std::forward<F>(items)));
}

enum class ListAlignment : unsigned char { Top, Bottom };

// A position in a variable list: an item and how far into it the viewport's top lies.
struct ListOffset {
  std::size_t item = 0;
  float offset_in_item = 0;
  bool operator==(const ListOffset&) const = default;
};

struct ListScrollEvent {
  ListOffset top;
  bool is_following_tail = false;
};

class ListState {
 public:
  struct State;
  ListState(std::size_t count, ListAlignment alignment, float overdraw);

  // Contents.
  void reset(std::size_t count);
  // Items [start, end) become `count` new, unmeasured items; heights outside the range are kept.
  void splice(std::size_t start, std::size_t end, std::size_t count);
  void remeasure();
  void remeasure_items(std::size_t start, std::size_t end);
  std::size_t item_count() const;
  // The height measured for an item, none while unmeasured.
  std::optional<float> measured_height(std::size_t index) const;

  // Scrolling, applied at the next layout.
  void scroll_to(ListOffset top);
  void scroll_by(float distance);   // positive: further down the list
  void scroll_to_end();
  void scroll_to_reveal_item(std::size_t index);
  ListOffset logical_scroll_top() const;
  void on_scroll(std::move_only_function<void(const ListScrollEvent&, Window&, App&)> f);

  // Geometry of the last layout (window coordinates).
  std::optional<Bounds> bounds_for_item(std::size_t index) const;
  Bounds viewport_bounds() const;

  // Following the tail keeps the end in view as items come; a user's wheel scroll turns it off.
  void set_follow_tail(bool follow);
  bool is_following_tail() const;

  State& state() const { return *state_; }
  bool operator==(const ListState& o) const { return state_ == o.state_; }

 private:
  std::shared_ptr<State> state_;
};

class List : public Element, public Styled<List> {
 public:
  using Item = std::move_only_function<AnyElement(std::size_t index, Window&, App&)>;
  List(ListState state, Item item);

  StyleOptions& refinement() { return base_; }
  AnyElement into_any() { return AnyElement(std::make_unique<List>(std::move(*this))); }

  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  ListState state_;
  Item item_;
  StyleOptions base_;
  std::vector<AnyElement> rows_;
  HitboxId hitbox_ = 0;
  Bounds bounds_;
};

template <class F>
List list(ListState state, F&& item) {
  return List(std::move(state), List::Item(std::forward<F>(item)));
}

}  // namespace gui
