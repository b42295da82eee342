#include "tovrin-gui/layout/layout_tree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <deque>
#include <utility>

// NOTES ON THE ALGORITHM
//
// The flex layout of CSS (Flexible Box Layout, section 9) for the subset in style.h, written around
// one question a parent asks a child: "given these fixed sizes (known), this room (available) and
// this containing size for percentages, how big is your border box?", optionally followed by
// "... and place your children" (perform). Every call is cached per node for the frame.
//
// Where CSS distinguishes definite from indefinite sizes, widths are definite whenever they are known
// (block layout always knows its width), while a known height is definite only when it comes from the
// style, from a definite flex container's main size, or from stretching; `height_definite` carries
// that flag down to the child so its children's percentages resolve like the browser's.
//
// Where CSS leaves room or browsers differ from it, Chromium is the reference (the
// conformance cases were computed by it): an item's contribution to an auto-sized container is
// capped or floored at its flex basis when it cannot grow or shrink; a box sized by its content is
// laid out again at the width it found when percentages inside depend on it; a wrapping column
// breaks its lines only at a definite or max height, its min-content width is its widest item, and
// a column sized by its items counts it at its content height.
//
// Our one deliberate difference from CSS: an absolute box whose insets on an axis are both auto is
// put at its parent's padding-box start on that axis, not at its static position.
//
// Speed comes from asking few distinct questions: a height never depends on the room below it,
// parts of a question a node cannot use (its parent's size without percentages, definiteness
// without percentages below) are dropped, automatic minimums and min-content sizes are measured
// only when a line shrinks or a max-content size does not fit, and fixed-size leaves skip the cache.

namespace gui::layout {

namespace {

// An optional size. Not std::optional, whose disengaged copies GCC 12 reports as maybe-uninitialized
// all through this file.
class OptF {
 public:
  constexpr OptF() = default;
  constexpr OptF(std::nullopt_t) {}
  constexpr OptF(float v) : value_(v), has_(true) {}
  constexpr OptF(std::optional<float> v) : value_(v.value_or(0.0f)), has_(v.has_value()) {}
  constexpr bool has_value() const { return has_; }
  constexpr explicit operator bool() const { return has_; }
  constexpr float operator*() const { return value_; }
  constexpr float value_or(float fallback) const { return has_ ? value_ : fallback; }
  std::optional<float> std() const { return has_ ? std::optional<float>(value_) : std::nullopt; }
  constexpr bool operator==(const OptF& other) const {
    return has_ == other.has_ && (!has_ || value_ == other.value_);
  }

 private:
  float value_ = 0;
  bool has_ = false;
};

constexpr std::uint8_t content_width = 1;
constexpr std::uint8_t content_height = 2;

struct Request {
  Size<OptF> known{};        // border-box sizes fixed by the parent
  Size<OptF> parent_size{};  // the containing block's size where definite, for percentages
  Size<AvailableSpace> available{};  // room for the margin box
  bool height_definite = false;      // known.height counts as definite for the node's children
  bool perform = false;
  // Asks for the content-based size along one axis (the parent's main axis): the node's own size,
  // min and max size on that axis are ignored (CSS's min- or max-content size, as opposed to a
  // contribution). Bit 1: width, bit 2: height.
  std::uint8_t content_only = 0;
};

// Cache keys are packed bit patterns: an absent size and the two intrinsic spaces are NaNs no layout
// produces, so comparing a key is comparing seven words.
constexpr std::uint32_t absent_bits = 0x7fc0'0001u;
constexpr std::uint32_t min_content_bits = 0x7fc0'0002u;
constexpr std::uint32_t max_content_bits = 0x7fc0'0003u;

std::uint32_t encode(OptF v) { return v ? std::bit_cast<std::uint32_t>(*v) : absent_bits; }
std::uint32_t encode(AvailableSpace a) {
  switch (a.kind) {
    case AvailableSpace::Kind::Definite: return std::bit_cast<std::uint32_t>(a.value);
    case AvailableSpace::Kind::MinContent: return min_content_bits;
    case AvailableSpace::Kind::MaxContent: return max_content_bits;
  }
  return max_content_bits;
}

// Left uninitialised on purpose: an entry is read only after it was written in the same generation,
// and zeroing thousands of them at every frame shows in the frame time.
struct CacheKey {
  std::array<std::uint32_t, 7> words;
  bool operator==(const CacheKey&) const = default;
};

struct CacheEntry {
  CacheKey key;
  float width;
  float height;
};

// What a measure function was asked and answered, for its content box.
struct MeasureEntry {
  std::array<std::uint32_t, 4> question{};
  Size<float> content{};
};

constexpr std::size_t cache_slots = 8;
constexpr std::size_t measure_slots = 6;

inline OptF resolve(Dimension d, OptF basis) {
  if (d.kind == Dimension::Kind::Pixels) return d.value;
  if (d.kind == Dimension::Kind::Fraction && basis) return *basis * d.value;
  return {};
}

Size<OptF> resolve(const Size<Dimension>& d, const Size<OptF>& basis) {
  return {resolve(d.width, basis.width), resolve(d.height, basis.height)};
}

// As CSS: a minimum beats a maximum.
float clamp_to(float v, OptF min, OptF max) {
  if (max && v > *max) v = *max;
  if (min && v < *min) v = *min;
  return v;
}

OptF clamp_opt(OptF v, OptF min, OptF max) {
  if (!v) return v;
  return clamp_to(*v, min, max);
}

AvailableSpace shrink_space(AvailableSpace a, float by) {
  if (!a.is_definite()) return a;
  return AvailableSpace::definite(std::max(0.0f, a.value - by));
}

bool is_row(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
bool is_reverse(FlexDirection d) {
  return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse;
}

template <class T>
T& main_of(Size<T>& s, bool row) {
  return row ? s.width : s.height;
}
template <class T>
T& cross_of(Size<T>& s, bool row) {
  return row ? s.height : s.width;
}
template <class T>
const T& main_of(const Size<T>& s, bool row) {
  return row ? s.width : s.height;
}
template <class T>
const T& cross_of(const Size<T>& s, bool row) {
  return row ? s.height : s.width;
}

template <class T>
Size<T> make_size(bool row, T main, T cross) {
  return row ? Size<T>{main, cross} : Size<T>{cross, main};
}

Edges<float> padding_border(const Style& s) {
  return {s.padding.top + s.border.top, s.padding.right + s.border.right,
          s.padding.bottom + s.border.bottom, s.padding.left + s.border.left};
}

Size<float> horizontal_vertical(const Edges<float>& e) {
  return {e.left + e.right, e.top + e.bottom};
}

AlignItems used_alignment(AlignSelf self, AlignItems items) {
  switch (self) {
    case AlignSelf::Auto: return items;
    case AlignSelf::Stretch: return AlignItems::Stretch;
    case AlignSelf::FlexStart: return AlignItems::FlexStart;
    case AlignSelf::FlexEnd: return AlignItems::FlexEnd;
    case AlignSelf::Center: return AlignItems::Center;
  }
  return items;
}

struct FlexItem {
  NodeId id = 0;
  Size<OptF> size{};  // resolved preferred border-box size
  Size<OptF> min{};
  Size<OptF> max{};
  Edges<float> margin{};
  Size<float> margin_sum{};
  Size<float> pb_sum{};
  AlignItems align = AlignItems::Stretch;
  // Stretched across its line: aligned with stretch and a cross size of auto (a percentage of an
  // indefinite size behaves as auto for sizing, but does not stretch).
  bool stretches = false;
  float grow = 0;
  float shrink = 1;

  float flex_base = 0;
  bool content_based = false;   // the basis is the max-content size, measured as content_measure
  Size<float> content_measure{};
  bool min_known = false;       // the automatic minimum is measured only when needed
  float min_main = 0;
  OptF max_main;
  float hypothetical_main = 0;
  float target_main = 0;
  float violation = 0;
  bool frozen = false;

  float hypothetical_cross = 0;
  float target_cross = 0;
  bool cross_definite = false;
  float offset_main = 0;   // margin-box start from the line's main start
  float offset_cross = 0;  // margin-box start from the line's cross start
};

struct FlexLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  float cross = 0;
  float offset = 0;
};

struct Scratch {
  std::vector<FlexItem> items;
  std::vector<FlexLine> lines;
};

}  // namespace

struct LayoutTree::Node {
  Node() = default;
  explicit Node(const Style& s) : style(s) {}
  Style style;
  std::uint32_t first_child = 0;
  std::uint32_t child_count = 0;
  std::uint32_t measured = no_measure;  // index into measured_
  // Whether the node's own sizes use fractions (then the parent's size is part of each question),
  // and whether any descendant does (then so is the definiteness of the node's height).
  bool own_fractions = false;
  bool descendant_fractions = false;
  bool has_size_limits = false;  // any size, min or max set: content-only questions differ
  bool column_wrap = false;
  // Whether a definite height changes anything here or below: percentages, and where a wrapping
  // column breaks its lines.
  bool height_definiteness_matters = false;
  // Only a wrapping column (more columns when shorter) makes a box's width depend on its height.
  bool width_follows_height = false;
  // Derived from the style once, when the node is made.
  Edges<float> pb{};
  Size<float> pb_sum{};
  Size<float> margin_sum{};
  Size<OptF> px_size{};  // the sizes, min and max sizes, when none of them is a fraction
  Size<OptF> px_min{};
  Size<OptF> px_max{};
  Layout layout;
  static constexpr std::uint32_t no_measure = ~0u;
};

struct LayoutTree::NodeCache {
  std::uint32_t generation = 0;
  std::uint8_t count = 0;
  std::uint8_t next = 0;
  bool has_performed = false;
  CacheKey performed;
  std::array<CacheEntry, cache_slots> entries;
};

struct LayoutTree::Measured {
  MeasureFn measure;
  std::uint32_t generation = 0;
  std::uint8_t count = 0;
  std::uint8_t next = 0;
  std::array<MeasureEntry, measure_slots> entries{};
};

class FlexAlgorithm {
 public:
  FlexAlgorithm(LayoutTree& tree, std::uint32_t generation) : tree_(tree), generation_(generation) {}

  Size<float> compute(NodeId id, Request req) {
    const auto& node = tree_.nodes_[id];
    if (node.style.display == Display::None) {
      if (req.perform) hide(id);
      return {};
    }
    // The room offered on an axis whose size is already fixed changes nothing, and a height never
    // depends on the room below it (block sizes have one content size). Parts of a question that
    // cannot change the answer are dropped too: fewer distinct questions, fewer cache entries.
    if (req.known.width) req.available.width = AvailableSpace::definite(*req.known.width);
    req.available.height = req.known.height ? AvailableSpace::definite(*req.known.height) : AvailableSpace::max_content();
    if (!node.own_fractions) req.parent_size = {};
    if (!node.height_definiteness_matters) req.height_definite = false;
    if (!node.has_size_limits) req.content_only = 0;

    // A leaf with both sizes fixed costs less to answer than to look up.
    if (node.child_count == 0 && node.measured == LayoutTree::Node::no_measure && req.known.width && req.known.height) {
      if (req.perform) {
        tree_.nodes_[id].layout.size = {*req.known.width, *req.known.height};
        tree_.nodes_[id].layout.content_size = {};
      }
      return {*req.known.width, *req.known.height};
    }

    const CacheKey key{{encode(req.known.width), encode(req.known.height), encode(req.parent_size.width),
                        encode(req.parent_size.height), encode(req.available.width), encode(req.available.height),
                        static_cast<std::uint32_t>(req.height_definite) | (static_cast<std::uint32_t>(req.content_only) << 1)}};
    auto& cache = tree_.caches_[id];
    if (cache.generation != generation_) {
      cache.generation = generation_;
      cache.count = 0;
      cache.next = 0;
      cache.has_performed = false;
    }
    if (req.perform) {
      if (cache.has_performed && cache.performed == key) return node.layout.size;
    } else {
      for (std::size_t i = 0; i < cache.count; ++i) {
        if (cache.entries[i].key == key) return {cache.entries[i].width, cache.entries[i].height};
      }
    }

    const Size<float> result = node.measured != LayoutTree::Node::no_measure ? compute_measured(id, req) : compute_flex(id, req);

    auto& stored = tree_.caches_[id];
    if (req.perform) {
      tree_.nodes_[id].layout.size = result;
      stored.has_performed = true;
      stored.performed = key;
    }
    stored.entries[stored.next] = {key, result.width, result.height};
    stored.next = static_cast<std::uint8_t>((stored.next + 1) % cache_slots);
    stored.count = static_cast<std::uint8_t>(std::min<std::size_t>(stored.count + 1, cache_slots));
    return result;
  }

  void hide(NodeId id) {
    auto& node = tree_.nodes_[id];
    node.layout = {};
    tree_.caches_[id].has_performed = false;
    for (std::uint32_t i = 0; i < node.child_count; ++i) hide(tree_.child_ids_[node.first_child + i]);
  }

 private:
  Scratch& scratch() {
    if (depth_ >= scratch_.size()) scratch_.emplace_back();
    return scratch_[depth_];
  }

  // The preferred border-box size of a box from its style and the sizes its parent fixed.
  struct BoxSizes {
    Edges<float> pb{};
    Size<float> pb_sum{};
    Size<OptF> style_size{};
    Size<OptF> min{};
    Size<OptF> max{};
    Size<OptF> node_size{};
  };

  static void resolve_sizes(const LayoutTree::Node& n, Size<OptF> basis, Size<OptF>& size, Size<OptF>& min,
                            Size<OptF>& max) {
    if (!n.own_fractions) {
      size = n.px_size;
      min = n.px_min;
      max = n.px_max;
      return;
    }
    size = resolve(n.style.size, basis);
    min = resolve(n.style.min_size, basis);
    max = resolve(n.style.max_size, basis);
  }

  static BoxSizes box_sizes(const LayoutTree::Node& n, const Request& req) {
    BoxSizes b;
    b.pb = n.pb;
    b.pb_sum = n.pb_sum;
    resolve_sizes(n, req.parent_size, b.style_size, b.min, b.max);
    if (req.content_only & content_width) b.style_size.width = b.min.width = b.max.width = OptF{};
    if (req.content_only & content_height) b.style_size.height = b.min.height = b.max.height = OptF{};
    auto pick = [](OptF known, OptF style, OptF min, OptF max, float pb) -> OptF {
      if (known) return std::max(*known, pb);
      if (style) return std::max(clamp_to(*style, min, max), pb);
      return std::nullopt;
    };
    b.node_size = {pick(req.known.width, b.style_size.width, b.min.width, b.max.width, b.pb_sum.width),
                   pick(req.known.height, b.style_size.height, b.min.height, b.max.height, b.pb_sum.height)};
    return b;
  }

  Size<float> compute_measured(NodeId id, const Request& req) {
    const Style& s = tree_.nodes_[id].style;
    const BoxSizes b = box_sizes(tree_.nodes_[id], req);
    if (b.node_size.width && b.node_size.height) return {*b.node_size.width, *b.node_size.height};

    const Size<float> margin = horizontal_vertical(s.margin);
    Size<OptF> known_content{};
    if (b.node_size.width) known_content.width = *b.node_size.width - b.pb_sum.width;
    if (b.node_size.height) known_content.height = *b.node_size.height - b.pb_sum.height;
    Size<AvailableSpace> available{shrink_space(req.available.width, margin.width + b.pb_sum.width),
                                   shrink_space(req.available.height, margin.height + b.pb_sum.height)};
    if (known_content.width) available.width = AvailableSpace::definite(*known_content.width);
    if (known_content.height) available.height = AvailableSpace::definite(*known_content.height);

    const Size<float> content = measure(id, known_content, available);
    auto finish = [](OptF fixed, float measured, float pb, OptF min, OptF max) {
      if (fixed) return *fixed;
      return std::max(clamp_to(measured + pb, min, max), pb);
    };
    return {finish(b.node_size.width, content.width, b.pb_sum.width, b.min.width, b.max.width),
            finish(b.node_size.height, content.height, b.pb_sum.height, b.min.height, b.max.height)};
  }

  // Where a wrapping column breaks its lines while its height is unknown: at its max height, or,
  // when its content height is asked for, at the height its style gives (as Chromium measures it).
  static OptF wrap_limit(const LayoutTree::Node& n, const Request& req, const BoxSizes& b) {
    if (!(req.content_only & content_height)) return b.max.height;
    Size<OptF> size, min, max;
    resolve_sizes(n, req.parent_size, size, min, max);
    if (size.height) return clamp_to(*size.height, min.height, max.height);
    return max.height;
  }

  // Different questions about the box (with or without its own size, for another percentage basis)
  // often come down to the same question about the content; text shaping is asked each only once.
  Size<float> measure(NodeId id, Size<OptF> known, Size<AvailableSpace> available) {
    auto& m = tree_.measured_[tree_.nodes_[id].measured];
    if (m.generation != generation_) {
      m.generation = generation_;
      m.count = 0;
      m.next = 0;
    }
    const std::array<std::uint32_t, 4> question{encode(known.width), encode(known.height), encode(available.width),
                                                encode(available.height)};
    for (std::size_t i = 0; i < m.count; ++i) {
      if (m.entries[i].question == question) return m.entries[i].content;
    }
    ++tree_.measure_calls_;
    const Size<float> content = m.measure({known.width.std(), known.height.std()}, available);
    m.entries[m.next] = {question, content};
    m.next = static_cast<std::uint8_t>((m.next + 1) % measure_slots);
    m.count = static_cast<std::uint8_t>(std::min<std::size_t>(m.count + 1, measure_slots));
    return content;
  }

  // Asks a flex item for its border-box size without placing anything.
  Size<float> measure_item(const FlexItem& item, Size<OptF> known, Size<AvailableSpace> available,
                           Size<OptF> container_inner, bool height_definite, std::uint8_t content_only = 0) {
    ++depth_;
    const Size<float> s = compute(item.id, Request{known, container_inner, available,
                                                   height_definite && known.height, false, content_only});
    --depth_;
    return s;
  }

  Size<float> compute_flex(NodeId id, const Request& req) {
    const Style& s = tree_.nodes_[id].style;
    const BoxSizes b = box_sizes(tree_.nodes_[id], req);
    if (!req.perform && b.node_size.width && b.node_size.height) {
      return {*b.node_size.width, *b.node_size.height};
    }
    const bool row = is_row(s.flex_direction);
    const bool reverse = is_reverse(s.flex_direction);
    const bool wrap = s.flex_wrap == FlexWrap::Wrap;
    const Size<float> margin = horizontal_vertical(s.margin);
    const float gap_main = main_of(s.gap, row);
    const float gap_cross = cross_of(s.gap, row);

    // The size children's percentages resolve against: widths whenever known, heights only when
    // definite.
    const bool height_definite = b.style_size.height.has_value() || (req.known.height && req.height_definite);
    Size<OptF> inner{};
    if (b.node_size.width) inner.width = *b.node_size.width - b.pb_sum.width;
    if (b.node_size.height && height_definite) inner.height = *b.node_size.height - b.pb_sum.height;

    auto inner_available = [&](AvailableSpace offered, OptF node, OptF max, float margin_sum, float pb) {
      if (node) return AvailableSpace::definite(*node - pb);
      AvailableSpace a = shrink_space(offered, margin_sum + pb);
      if (a.is_definite() && max) a.value = std::min(a.value, std::max(0.0f, *max - pb));
      return a;
    };
    const Size<AvailableSpace> available{
        inner_available(req.available.width, b.node_size.width, b.max.width, margin.width, b.pb_sum.width),
        inner_available(req.available.height, b.node_size.height, b.max.height, margin.height, b.pb_sum.height)};

    Scratch& sc = scratch();
    sc.items.clear();
    sc.lines.clear();
    auto& items = sc.items;

    const auto& node = tree_.nodes_[id];
    const std::uint32_t first_child = node.first_child;
    const std::uint32_t child_count = node.child_count;
    for (std::uint32_t i = 0; i < child_count; ++i) {
      const NodeId child = tree_.child_ids_[first_child + i];
      const LayoutTree::Node& cn = tree_.nodes_[child];
      const Style& cs = cn.style;
      if (cs.display == Display::None || cs.position == Position::Absolute) continue;
      FlexItem& item = items.emplace_back();
      item.id = child;
      resolve_sizes(cn, inner, item.size, item.min, item.max);
      item.margin = cs.margin;
      item.margin_sum = cn.margin_sum;
      item.pb_sum = cn.pb_sum;
      item.align = used_alignment(cs.align_self, s.align_items);
      item.stretches = item.align == AlignItems::Stretch && (row ? cs.size.height : cs.size.width).is_auto();
      item.grow = cs.flex_grow;
      item.shrink = cs.flex_shrink;
    }

    const OptF container_main = main_of(b.node_size, row);
    const OptF container_cross = cross_of(b.node_size, row);
    const AvailableSpace available_cross = cross_of(available, row);
    const OptF inner_main = main_of(inner, row);
    const bool main_definite = inner_main.has_value();
    // An item's flexed main size is definite in a definite container; in one sized by its content
    // nothing flexes, so an item whose basis is a definite length keeps a definite size (Chromium).
    auto main_is_definite = [&](const FlexItem& item) { return main_definite || !item.content_based; };

    // The cross size an item is measured at before the lines exist: its own, or the container's
    // when it will be stretched across a single line of definite size. A height known only from the
    // content (a row in an auto-height column) is not definite: measuring with it would also ask
    // every item a second question when the row is placed.
    const OptF definite_cross = cross_of(inner, row);
    auto early_cross = [&](const FlexItem& item) -> OptF {
      if (const OptF c = cross_of(item.size, row)) {
        return std::max(clamp_to(*c, cross_of(item.min, row), cross_of(item.max, row)), cross_of(item.pb_sum, row));
      }
      // A row item's width does not change with its height unless a wrapping column is inside it,
      // so its height is left out of the question (the same question, whether the row's height is
      // known yet or not).
      if (row && !tree_.nodes_[item.id].width_follows_height) return std::nullopt;
      if (!wrap && item.stretches && definite_cross) {
        const float line = *definite_cross;
        return std::max(clamp_to(line - cross_of(item.margin_sum, row), cross_of(item.min, row), cross_of(item.max, row)),
                        cross_of(item.pb_sum, row));
      }
      return std::nullopt;
    };
    // Whatever early_cross() fixes is definite: a row item's height from its style or from stretching
    // in a container of definite height, and a column item's width.
    constexpr bool early_cross_definite = true;
    auto measure_main = [&](std::size_t index, AvailableSpace main_space, bool content_only) {
      // A height does not depend on the room below it: a column's items have one content height.
      if (!row) main_space = AvailableSpace::max_content();
      const FlexItem& item = items[index];
      const Size<OptF> known = make_size<OptF>(row, std::nullopt, early_cross(item));
      const Size<AvailableSpace> space = make_size(row, main_space, available_cross);
      return measure_item(item, known, space, inner, early_cross_definite,
                          content_only ? (row ? content_width : content_height) : std::uint8_t{0});
    };
    auto automatic_minimum = [&](std::size_t index) {
      FlexItem& item = items[index];
      if (item.min_known) return;
      float content = main_of(measure_main(index, AvailableSpace::min_content(), true), row);
      FlexItem& again = items[index];
      if (again.max_main) content = std::min(content, *again.max_main);
      if (const OptF specified = main_of(again.size, row)) content = std::min(content, *specified);
      again.min_main = content;
      again.min_known = true;
    };

    // Flex base sizes, hypothetical main sizes and automatic minimums.
    for (std::size_t i = 0; i < items.size(); ++i) {
      FlexItem& item = items[i];
      const Style& cs = tree_.nodes_[item.id].style;
      const float pb_main = main_of(item.pb_sum, row);
      OptF basis = resolve(cs.flex_basis, inner_main);
      if (!basis && cs.flex_basis.is_auto()) basis = main_of(item.size, row);
      float flex_base = 0;
      if (basis) {
        flex_base = *basis;
      } else {
        // The max-content size of the content: the item's own min and max sizes apply only to the
        // hypothetical size below.
        const Size<float> measured = measure_main(i, AvailableSpace::max_content(), true);
        flex_base = main_of(measured, row);
        items[i].content_measure = measured;
      }
      FlexItem& it = items[i];
      it.content_based = !basis;
      it.flex_base = std::max(flex_base, pb_main);
      it.max_main = main_of(it.max, row);
      const Dimension min_style = row ? cs.min_size.width : cs.min_size.height;
      const Overflow overflow_main = row ? cs.overflow.x : cs.overflow.y;
      if (!min_style.is_auto()) {
        it.min_main = main_of(it.min, row).value_or(0.0f);
        it.min_known = true;
      } else if (overflow_main != Overflow::Visible) {
        it.min_main = 0;
        it.min_known = true;
      } else if (!cs.flex_basis.is_auto()) {
        automatic_minimum(i);
      }
      // A basis from the content or the item's own size is never below the automatic minimum (that
      // is at most the min-content size, the specified size and the max size), so measuring it waits
      // until a line shrinks.
      FlexItem& done = items[i];
      done.hypothetical_main = std::max(clamp_to(done.flex_base, done.min_main, done.max_main), pb_main);
    }

    // The container's inner main size.
    float main_size = 0;
    if (container_main) {
      main_size = *container_main - main_of(b.pb_sum, row);
    } else {
      if (row) {
        const AvailableSpace offered = main_of(available, row);
        auto intrinsic = [&](auto& self, AvailableSpace kind) -> float {
          float sum = 0;
          float largest = 0;
          bool any_capped = false;
          const std::function<float(std::size_t)> minimum = [&](std::size_t i) {
            automatic_minimum(i);
            return items[i].min_main;
          };
          for (std::size_t i = 0; i < items.size(); ++i) {
            const float c = contribution(items, i, kind, inner, available_cross, row, wrap,
                                         make_size<OptF>(row, std::nullopt, early_cross(items[i])),
                                         early_cross_definite, minimum, &any_capped);
            sum += c;
            largest = std::max(largest, c);
          }
          if (!items.empty()) sum += gap_main * static_cast<float>(items.size() - 1);
          if (!wrap) return sum;
          if (kind.kind == AvailableSpace::Kind::MinContent) return largest;
          // Capped contributions or negative margins may add up to less than the widest item, which
          // must still fit: the max-content size is never below the min-content size.
          return any_capped || sum < largest ? std::max(sum, self(self, AvailableSpace::min_content())) : sum;
        };
        if (offered.kind == AvailableSpace::Kind::MinContent) {
          main_size = intrinsic(intrinsic, AvailableSpace::min_content());
        } else if (offered.kind == AvailableSpace::Kind::MaxContent) {
          main_size = intrinsic(intrinsic, AvailableSpace::max_content());
        } else {
          // Fit-content: the min-content size matters only when the max-content size does not fit.
          const float most = intrinsic(intrinsic, AvailableSpace::max_content());
          main_size = most <= offered.value ? most
                                            : std::max(intrinsic(intrinsic, AvailableSpace::min_content()), offered.value);
        }
      } else if (const OptF max_main = wrap_limit(tree_.nodes_[id], req, b); wrap && max_main) {
        // A wrapping column of auto height breaks its lines at its max height and is as tall as its
        // longest line.
        const float limit = *max_main - main_of(b.pb_sum, row);
        float line = 0;
        bool first = true;
        for (const FlexItem& item : items) {
          const float outer = item.hypothetical_main + main_of(item.margin_sum, row);
          if (!first && line + gap_main + outer > limit + 0.001f) {
            main_size = std::max(main_size, line);
            line = outer;
          } else {
            line += (first ? 0.0f : gap_main) + outer;
          }
          first = false;
        }
        main_size = std::max(main_size, line);
      } else {
        for (const FlexItem& item : items) main_size += item.hypothetical_main + main_of(item.margin_sum, row);
        if (!items.empty()) main_size += gap_main * static_cast<float>(items.size() - 1);
      }
      const float pb_main = main_of(b.pb_sum, row);
      main_size = std::max(clamp_to(main_size + pb_main, main_of(b.min, row), main_of(b.max, row)), pb_main) - pb_main;
    }

    // A width found from the content is the width the content is then laid out at: percentages
    // inside, indefinite while it was being found, now resolve against it.
    if (row && !container_main && tree_.nodes_[id].descendant_fractions) {
      Request at_width = req;
      at_width.known.width = main_size + main_of(b.pb_sum, row);
      return compute_flex(id, at_width);
    }

    // Lines. A column whose height is not definite and has no max height has
    // nowhere to break: all its items share one line, whatever negative margins do to the sums.
    auto& lines = sc.lines;
    const bool breaks = wrap && (row || main_definite || wrap_limit(tree_.nodes_[id], req, b));
    {
      FlexLine line;
      float used = 0;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const float outer = items[i].hypothetical_main + main_of(items[i].margin_sum, row);
        if (breaks && i > line.begin && used + gap_main + outer > main_size + 0.001f) {
          line.end = i;
          lines.push_back(line);
          line = FlexLine{};
          line.begin = i;
          used = outer;
        } else {
          used += (i > line.begin ? gap_main : 0.0f) + outer;
        }
      }
      line.end = items.size();
      if (!items.empty()) lines.push_back(line);
    }

    for (const FlexLine& line : lines) {
      if (line_shrinks(items, line, main_size, gap_main, row)) {
        for (std::size_t i = line.begin; i < line.end; ++i) automatic_minimum(i);
      }
      resolve_flexible_lengths(items, line, main_size, gap_main, row);
    }

    // Hypothetical cross sizes.
    for (std::size_t i = 0; i < items.size(); ++i) {
      FlexItem& item = items[i];
      const float pb_cross = cross_of(item.pb_sum, row);
      const OptF min_cross = cross_of(item.min, row);
      const OptF max_cross = cross_of(item.max, row);
      if (const OptF c = cross_of(item.size, row)) {
        item.hypothetical_cross = std::max(clamp_to(*c, min_cross, max_cross), pb_cross);
        item.cross_definite = true;
        continue;
      }
      // On a single line as thick as the container, a stretched item's own cross size is never used.
      if (!wrap && container_cross && item.stretches) {
        item.hypothetical_cross = 0;
        continue;
      }
      // Laid out at the width it was measured at, an item is as tall as it was measured, unless
      // percentages inside it, indefinite while it was measured, now resolve.
      if (item.content_based && item.target_main == main_of(item.content_measure, row) &&
          !tree_.nodes_[item.id].descendant_fractions) {
        item.hypothetical_cross =
            std::max(clamp_to(cross_of(item.content_measure, row), min_cross, max_cross), pb_cross);
        continue;
      }
      // A column sized by its items takes their own widths: a wrapping column inside counts with
      // its content height, not the height this column gives it (Chromium).
      const bool own_width = !row && !container_cross && tree_.nodes_[item.id].width_follows_height;
      const OptF known_main = own_width ? OptF{} : OptF{item.target_main};
      const Size<OptF> known = make_size<OptF>(row, known_main, std::nullopt);
      const Size<AvailableSpace> space =
          make_size(row, own_width ? AvailableSpace::max_content() : AvailableSpace::definite(item.target_main),
                    available_cross);
      const Size<float> measured = measure_item(item, known, space, inner, !row && main_is_definite(item));
      FlexItem& again = items[i];
      again.hypothetical_cross = std::max(clamp_to(cross_of(measured, row), min_cross, max_cross), pb_cross);
    }

    // Line cross sizes and the container's inner cross size.
    const float pb_cross = cross_of(b.pb_sum, row);
    float cross_size = 0;
    for (FlexLine& line : lines) {
      line.cross = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        line.cross = std::max(line.cross, items[i].hypothetical_cross + cross_of(items[i].margin_sum, row));
      }
    }
    if (!wrap) {
      if (container_cross) {
        cross_size = *container_cross - pb_cross;
      } else {
        const float content = lines.empty() ? 0.0f : lines.front().cross;
        cross_size = std::max(clamp_to(content + pb_cross, cross_of(b.min, row), cross_of(b.max, row)), pb_cross) - pb_cross;
      }
      if (!lines.empty()) lines.front().cross = cross_size;
    } else {
      float sum = 0;
      for (const FlexLine& line : lines) sum += line.cross;
      if (!lines.empty()) sum += gap_cross * static_cast<float>(lines.size() - 1);
      if (!row && !container_cross && available_cross.kind != AvailableSpace::Kind::MaxContent) {
        // A wrapping column's max-content width has every column side by side; its min-content width
        // is its widest item, as it may wrap into any number of columns each at least that wide
        // (Chromium); in definite room it takes the fit between the two.
        float widest = 0;
        for (const FlexItem& item : items) widest = std::max(widest, item.hypothetical_cross + cross_of(item.margin_sum, row));
        sum = available_cross.is_definite() ? std::max(widest, std::min(sum, available_cross.value)) : widest;
      }
      if (container_cross) {
        cross_size = *container_cross - pb_cross;
      } else {
        cross_size = std::max(clamp_to(sum + pb_cross, cross_of(b.min, row), cross_of(b.max, row)), pb_cross) - pb_cross;
      }
      if (s.align_content == AlignContent::Stretch && cross_size > sum && !lines.empty()) {
        const float extra = (cross_size - sum) / static_cast<float>(lines.size());
        for (FlexLine& line : lines) line.cross += extra;
      }
    }

    if (!row && !container_cross && tree_.nodes_[id].descendant_fractions) {
      Request at_width = req;
      at_width.known.width = cross_size + pb_cross;
      return compute_flex(id, at_width);
    }

    // Used cross sizes: stretched items fill their line and count as definite.
    for (const FlexLine& line : lines) {
      for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        if (item.stretches) {
          item.target_cross = std::max(clamp_to(line.cross - cross_of(item.margin_sum, row), cross_of(item.min, row),
                                                cross_of(item.max, row)),
                                       cross_of(item.pb_sum, row));
          item.cross_definite = true;
        } else {
          item.target_cross = item.hypothetical_cross;
        }
      }
    }

    const Size<float> border_box{row ? main_size + b.pb_sum.width : cross_size + b.pb_sum.width,
                                 row ? cross_size + b.pb_sum.height : main_size + b.pb_sum.height};
    if (!req.perform) return border_box;

    // Main-axis alignment.
    for (const FlexLine& line : lines) {
      float used = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        used += items[i].target_main + main_of(items[i].margin_sum, row);
      }
      const std::size_t count = line.end - line.begin;
      if (count > 1) used += gap_main * static_cast<float>(count - 1);
      const float free = main_size - used;
      float position = 0;
      float between = 0;
      switch (s.justify_content) {
        case JustifyContent::FlexStart: break;
        case JustifyContent::FlexEnd: position = free; break;
        case JustifyContent::Center: position = free / 2; break;
        case JustifyContent::SpaceBetween:
          if (count > 1 && free > 0) between = free / static_cast<float>(count - 1);
          break;
      }
      for (std::size_t i = line.begin; i < line.end; ++i) {
        items[i].offset_main = position;
        position += items[i].target_main + main_of(items[i].margin_sum, row) + gap_main + between;
      }
    }

    // Cross-axis alignment of the lines, then of the items in them.
    {
      float sum = 0;
      for (const FlexLine& line : lines) sum += line.cross;
      if (!lines.empty()) sum += gap_cross * static_cast<float>(lines.size() - 1);
      const float free = cross_size - sum;
      float position = 0;
      float between = 0;
      if (wrap) {
        switch (s.align_content) {
          case AlignContent::Stretch:
          case AlignContent::FlexStart: break;
          case AlignContent::FlexEnd: position = free; break;
          case AlignContent::Center: position = free / 2; break;
          case AlignContent::SpaceBetween:
            if (lines.size() > 1 && free > 0) between = free / static_cast<float>(lines.size() - 1);
            break;
        }
      }
      for (FlexLine& line : lines) {
        line.offset = position;
        position += line.cross + gap_cross + between;
      }
    }

    const Size<float> final_inner{row ? main_size : cross_size, row ? cross_size : main_size};
    const Size<OptF> children_basis{final_inner.width, height_definite ? OptF{final_inner.height} : OptF{}};
    Size<float> content{};
    for (const FlexLine& line : lines) {
      for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        const float outer_cross = item.target_cross + cross_of(item.margin_sum, row);
        float cross_offset = 0;
        switch (item.align) {
          case AlignItems::Stretch:
          case AlignItems::FlexStart: break;
          case AlignItems::FlexEnd: cross_offset = line.cross - outer_cross; break;
          case AlignItems::Center: cross_offset = (line.cross - outer_cross) / 2; break;
        }
        const Size<float> item_size = make_size(row, item.target_main, item.target_cross);
        Point<float> origin{};
        const float margin_box_main = item.offset_main;
        const float margin_box_cross = line.offset + cross_offset;
        if (row) {
          origin.x = reverse ? border_box.width - b.pb.right - margin_box_main - item.margin.right - item_size.width
                             : b.pb.left + margin_box_main + item.margin.left;
          origin.y = b.pb.top + margin_box_cross + item.margin.top;
        } else {
          origin.y = reverse ? border_box.height - b.pb.bottom - margin_box_main - item.margin.bottom - item_size.height
                             : b.pb.top + margin_box_main + item.margin.top;
          origin.x = b.pb.left + margin_box_cross + item.margin.left;
        }
        const bool child_height_definite = row ? item.cross_definite : main_is_definite(item);
        const NodeId child = item.id;
        ++depth_;
        compute(child, Request{{item_size.width, item_size.height}, children_basis,
                               make_size(row, AvailableSpace::definite(item.target_main), available_cross),
                               child_height_definite, true});
        --depth_;
        origin = relative_offset(child, origin, children_basis);
        place(child, origin, content);
      }
    }

    layout_absolute_children(id, border_box, content);
    tree_.nodes_[id].layout.content_size = content;
    return border_box;
  }

  // An item's min- or max-content contribution to its container's main size, as Chromium computes
  // it: the content's size, capped at a definite flex basis when the item cannot grow and floored at
  // it when it cannot shrink, then clamped by the min (automatic minimum included) and max sizes.
  // (CSS's own algorithm with flex fractions is not what browsers ship.)
  float contribution(std::vector<FlexItem>& items, std::size_t index, AvailableSpace kind, Size<OptF> inner,
                     AvailableSpace available_cross, bool row, bool wrap, Size<OptF> known, bool cross_definite,
                     const std::function<float(std::size_t)>& automatic_minimum, bool* any_capped) {
    const FlexItem& item = items[index];
    const float pb_main = main_of(item.pb_sum, row);
    float size = 0;
    if (const OptF specified = main_of(item.size, row)) {
      size = *specified;
    } else {
      const Size<float> measured =
          measure_item(item, known, make_size(row, kind, available_cross), inner, cross_definite);
      size = main_of(measured, row);
    }
    // A wrapping container's min-content size (its largest item) takes the content as it is.
    bool capped = false;
    const bool flexes = !wrap || kind.kind == AvailableSpace::Kind::MaxContent;
    if (const OptF basis = resolve(tree_.nodes_[item.id].style.flex_basis, main_of(inner, row)); basis && flexes) {
      if (item.grow == 0 && *basis < size) {
        size = *basis;
        capped = true;
        if (any_capped) *any_capped = true;
      }
      if (item.shrink == 0) size = std::max(size, *basis);
    }
    // The content's own size never falls below the automatic minimum; a capped one may.
    OptF min;
    if (items[index].min_known) {
      min = items[index].min_main;
    } else if (capped) {
      min = automatic_minimum(index);
    }
    size = clamp_to(size, min, main_of(items[index].max, row));
    return std::max(size, pb_main) + main_of(item.margin_sum, row);
  }


  static bool line_shrinks(const std::vector<FlexItem>& items, const FlexLine& line, float main_size,
                           float gap_main, bool row) {
    const std::size_t count = line.end - line.begin;
    float used = count > 1 ? gap_main * static_cast<float>(count - 1) : 0.0f;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      used += items[i].hypothetical_main + main_of(items[i].margin_sum, row);
    }
    return used > main_size;
  }

  static void resolve_flexible_lengths(std::vector<FlexItem>& items, const FlexLine& line, float main_size,
                                       float gap_main, bool row) {
    const std::size_t count = line.end - line.begin;
    const float gaps = count > 1 ? gap_main * static_cast<float>(count - 1) : 0.0f;
    float used = gaps;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      used += items[i].hypothetical_main + main_of(items[i].margin_sum, row);
    }
    const bool growing = used < main_size;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      FlexItem& item = items[i];
      item.target_main = item.hypothetical_main;
      const float factor = growing ? item.grow : item.shrink;
      item.frozen = factor == 0 || (growing && item.flex_base > item.hypothetical_main) ||
                    (!growing && item.flex_base < item.hypothetical_main);
    }
    auto free_space = [&] {
      float space = main_size - gaps;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        const FlexItem& item = items[i];
        space -= (item.frozen ? item.target_main : item.flex_base) + main_of(item.margin_sum, row);
      }
      return space;
    };
    const float initial_free = free_space();
    for (std::size_t round = 0; round <= count; ++round) {
      bool any_unfrozen = false;
      float factors = 0;
      float scaled = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        const FlexItem& item = items[i];
        if (item.frozen) continue;
        any_unfrozen = true;
        factors += growing ? item.grow : item.shrink;
        scaled += item.shrink * (item.flex_base - main_of(item.pb_sum, row));
      }
      if (!any_unfrozen) break;
      float remaining = free_space();
      if (factors < 1) {
        const float limited = initial_free * factors;
        if (std::fabs(limited) < std::fabs(remaining)) remaining = limited;
      }
      float total_violation = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        if (item.frozen) continue;
        float target = item.flex_base;
        if (remaining != 0) {
          if (growing && factors > 0) {
            target = item.flex_base + remaining * (item.grow / factors);
          } else if (!growing && scaled > 0) {
            const float ratio = item.shrink * (item.flex_base - main_of(item.pb_sum, row)) / scaled;
            target = item.flex_base - std::fabs(remaining) * ratio;
          }
        }
        const float clamped = std::max(clamp_to(target, item.min_main, item.max_main), main_of(item.pb_sum, row));
        item.violation = clamped - target;
        item.target_main = clamped;
        total_violation += item.violation;
      }
      for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items[i];
        if (item.frozen) continue;
        if (total_violation == 0 || (total_violation > 0 && item.violation > 0) ||
            (total_violation < 0 && item.violation < 0)) {
          item.frozen = true;
        }
      }
    }
  }

  Point<float> relative_offset(NodeId child, Point<float> origin, Size<OptF> basis) const {
    const Style& cs = tree_.nodes_[child].style;
    if (cs.position != Position::Relative) return origin;
    if (const OptF left = resolve(cs.inset.left, basis.width)) {
      origin.x += *left;
    } else if (const OptF right = resolve(cs.inset.right, basis.width)) {
      origin.x -= *right;
    }
    if (const OptF top = resolve(cs.inset.top, basis.height)) {
      origin.y += *top;
    } else if (const OptF bottom = resolve(cs.inset.bottom, basis.height)) {
      origin.y -= *bottom;
    }
    return origin;
  }

  void place(NodeId child, Point<float> origin, Size<float>& content) {
    auto& node = tree_.nodes_[child];
    node.layout.origin = origin;
    const Edges<float>& m = node.style.margin;
    content.width = std::max(content.width, origin.x + node.layout.size.width + m.right);
    content.height = std::max(content.height, origin.y + node.layout.size.height + m.bottom);
  }

  void layout_absolute_children(NodeId id, Size<float> border_box, Size<float>& content) {
    const Style& s = tree_.nodes_[id].style;
    const float pw = border_box.width - s.border.left - s.border.right;
    const float ph = border_box.height - s.border.top - s.border.bottom;
    const Size<OptF> basis{pw, ph};
    const std::uint32_t first_child = tree_.nodes_[id].first_child;
    const std::uint32_t child_count = tree_.nodes_[id].child_count;
    for (std::uint32_t i = 0; i < child_count; ++i) {
      const NodeId child = tree_.child_ids_[first_child + i];
      const Style& cs = tree_.nodes_[child].style;
      if (cs.display == Display::None) {
        hide(child);
        continue;
      }
      if (cs.position != Position::Absolute) continue;
      const OptF left = resolve(cs.inset.left, basis.width);
      const OptF right = resolve(cs.inset.right, basis.width);
      const OptF top = resolve(cs.inset.top, basis.height);
      const OptF bottom = resolve(cs.inset.bottom, basis.height);
      const Size<OptF> min = resolve(cs.min_size, basis);
      const Size<OptF> max = resolve(cs.max_size, basis);
      const Size<float> pb = horizontal_vertical(padding_border(cs));
      const Size<float> margin = horizontal_vertical(cs.margin);
      Size<OptF> size = resolve(cs.size, basis);
      // The room between the insets is never negative; negative margins may still widen the box.
      if (!size.width && left && right) size.width = std::max(0.0f, pw - *left - *right) - margin.width;
      if (!size.height && top && bottom) size.height = std::max(0.0f, ph - *top - *bottom) - margin.height;
      const bool height_definite = size.height.has_value();
      size.width = clamp_opt(size.width, min.width, max.width);
      size.height = clamp_opt(size.height, min.height, max.height);
      if (size.width) size.width = std::max(*size.width, pb.width);
      if (size.height) size.height = std::max(*size.height, pb.height);
      if (!size.width || !size.height) {
        const Size<AvailableSpace> space{AvailableSpace::definite(pw - left.value_or(0) - right.value_or(0)),
                                         AvailableSpace::definite(ph - top.value_or(0) - bottom.value_or(0))};
        ++depth_;
        const Size<float> measured = compute(child, Request{size, basis, space, height_definite, false});
        --depth_;
        if (!size.width) size.width = measured.width;
        if (!size.height) size.height = measured.height;
      }
      const Size<float> final_size{*size.width, *size.height};
      ++depth_;
      compute(child, Request{size, basis,
                             {AvailableSpace::definite(final_size.width), AvailableSpace::definite(final_size.height)},
                             height_definite, true});
      --depth_;
      Point<float> origin{};
      if (left) {
        origin.x = s.border.left + *left + cs.margin.left;
      } else if (right) {
        origin.x = s.border.left + pw - *right - cs.margin.right - final_size.width;
      } else {
        origin.x = s.border.left + cs.margin.left;
      }
      if (top) {
        origin.y = s.border.top + *top + cs.margin.top;
      } else if (bottom) {
        origin.y = s.border.top + ph - *bottom - cs.margin.bottom - final_size.height;
      } else {
        origin.y = s.border.top + cs.margin.top;
      }
      place(child, origin, content);
    }
  }

  LayoutTree& tree_;
  std::uint32_t generation_;
  std::deque<Scratch> scratch_;
  std::size_t depth_ = 0;
};

LayoutTree::LayoutTree() = default;
LayoutTree::~LayoutTree() = default;
LayoutTree::LayoutTree(LayoutTree&&) noexcept = default;
LayoutTree& LayoutTree::operator=(LayoutTree&&) noexcept = default;

NodeId LayoutTree::new_leaf(const Style& style) { return new_node(style, {}); }

namespace {

bool is_fraction(Dimension d) { return d.kind == Dimension::Kind::Fraction; }
bool any_fraction(const Size<Dimension>& s) { return is_fraction(s.width) || is_fraction(s.height); }
bool any_set(const Size<Dimension>& s) { return !s.width.is_auto() || !s.height.is_auto(); }

}  // namespace

NodeId LayoutTree::new_node(const Style& style, std::span<const NodeId> children) {
  // emplace_back copies `style` before it moves the old nodes, so a style of this tree is fine.
  Node& node = nodes_.emplace_back(style);
  const Style& s = node.style;
  node.first_child = static_cast<std::uint32_t>(child_ids_.size());
  node.child_count = static_cast<std::uint32_t>(children.size());
  node.own_fractions = any_fraction(s.size) || any_fraction(s.min_size) || any_fraction(s.max_size);
  node.has_size_limits = any_set(s.size) || any_set(s.min_size) || any_set(s.max_size);
  node.pb = padding_border(s);
  node.pb_sum = horizontal_vertical(node.pb);
  node.margin_sum = horizontal_vertical(s.margin);
  if (!node.own_fractions) {
    node.px_size = resolve(s.size, Size<OptF>{});
    node.px_min = resolve(s.min_size, Size<OptF>{});
    node.px_max = resolve(s.max_size, Size<OptF>{});
  }
  node.column_wrap = !is_row(s.flex_direction) && s.flex_wrap == FlexWrap::Wrap;
  node.width_follows_height = node.column_wrap;
  for (const NodeId child : children) {
    assert(child < nodes_.size() - 1 && "a child must be made before its parent");
    const Node& c = nodes_[child];
    node.width_follows_height = node.width_follows_height || c.width_follows_height;
    node.height_definiteness_matters = node.height_definiteness_matters || c.height_definiteness_matters;
    const Edges<Dimension>& in = c.style.inset;
    node.descendant_fractions = node.descendant_fractions || c.own_fractions || c.descendant_fractions ||
                                is_fraction(c.style.flex_basis) || is_fraction(in.top) || is_fraction(in.right) ||
                                is_fraction(in.bottom) || is_fraction(in.left);
  }
  node.height_definiteness_matters =
      node.height_definiteness_matters || node.descendant_fractions || node.column_wrap;
  child_ids_.insert(child_ids_.end(), children.begin(), children.end());
  // Caches outlive clear(): entries of an older generation are never read.
  if (caches_.size() < nodes_.size()) caches_.emplace_back();
  return static_cast<NodeId>(nodes_.size() - 1);
}

NodeId LayoutTree::new_measured(const Style& style, MeasureFn measure) {
  const NodeId id = new_leaf(style);
  nodes_[id].measured = static_cast<std::uint32_t>(measured_.size());
  measured_.emplace_back();
  measured_.back().measure = std::move(measure);
  return id;
}

void LayoutTree::compute(NodeId root, Size<AvailableSpace> available) {
  assert(root < nodes_.size() && "compute from a node this tree did not make");
  // A new generation empties every cache without touching it.
  ++generation_;
  const Style& s = nodes_[root].style;
  const Size<OptF> parent{available.width.is_definite() ? OptF{available.width.value} : OptF{},
                          available.height.is_definite() ? OptF{available.height.value} : OptF{}};
  const Size<float> margin = horizontal_vertical(s.margin);
  auto fill = [](OptF style, AvailableSpace offered, float margin_sum, OptF min, OptF max) -> OptF {
    if (style) return clamp_to(*style, min, max);
    if (offered.is_definite()) return clamp_to(offered.value - margin_sum, min, max);
    return std::nullopt;
  };
  const Size<OptF> min = resolve(s.min_size, parent);
  const Size<OptF> max = resolve(s.max_size, parent);
  const Size<OptF> style_size = resolve(s.size, parent);
  const Size<OptF> known{fill(style_size.width, available.width, margin.width, min.width, max.width),
                         fill(style_size.height, available.height, margin.height, min.height, max.height)};
  FlexAlgorithm algorithm(*this, generation_);
  algorithm.compute(root, Request{known, parent, available, known.height.has_value(), true});
  nodes_[root].layout.origin = {s.margin.left, s.margin.top};
}

const Layout& LayoutTree::layout(NodeId node) const {
  assert(node < nodes_.size() && "layout of a node this tree did not make");
  return nodes_[node].layout;
}

const Style& LayoutTree::style(NodeId node) const {
  assert(node < nodes_.size() && "style of a node this tree did not make");
  return nodes_[node].style;
}

std::span<const NodeId> LayoutTree::children(NodeId node) const {
  assert(node < nodes_.size() && "children of a node this tree did not make");
  return {child_ids_.data() + nodes_[node].first_child, nodes_[node].child_count};
}

std::size_t LayoutTree::size() const { return nodes_.size(); }

void LayoutTree::clear() {
  nodes_.clear();
  measured_.clear();
  child_ids_.clear();
  measure_calls_ = 0;
}

}  // namespace gui::layout
