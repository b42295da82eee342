#pragma once

// The flexbox layout engine of the UI layer. A frame builds one LayoutTree (children before their
// parent, as a depth-first render produces them), computes it once from the root, and reads each
// node's box back. Nothing survives clear(): results are cached per node for one frame only, keyed
// by the sizes a parent asks about, so a node measured several times while its parent flexes is
// laid out once per distinct question. UI thread only; no call blocks or fails.

#include "tovrin-gui/layout/style.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace gui::layout {

using NodeId = std::uint32_t;

// The space a parent offers: a definite number of pixels, or the box's min- or max-content size.
struct AvailableSpace {
  enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };
  Kind kind = Kind::MaxContent;
  float value = 0;  // Definite only

  static constexpr AvailableSpace definite(float px) { return {Kind::Definite, px}; }
  static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0}; }
  static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
  constexpr bool is_definite() const { return kind == Kind::Definite; }
  bool operator==(const AvailableSpace&) const = default;
};

// A measured leaf (text, an input line) answers for its content box. `known` holds the sizes that
// are already fixed (a definite width to wrap at, a stretched height); `available` the room offered
// on each axis. The result is the content size; padding and borders of the leaf's style are added
// around it and its min and max sizes applied by the engine. A height never depends on the room below
// it, so `available.height` is max-content unless the height is known; and the width a leaf answers
// must not depend on `known.height` (text and input lines only ever wrap by width). Each distinct
// question is asked at most once per frame for a node (within a handful of distinct questions).
using MeasureFn = std::move_only_function<Size<float>(Size<std::optional<float>> known,
                                                      Size<AvailableSpace> available)>;

struct Layout {
  Point<float> origin{};  // the border box's top-left, relative to the parent's border box
  Size<float> size{};     // the border box
  // From the border box's top-left to the far right and bottom edges of the union of the children's
  // margin boxes (0 without children): what a scrolling container's extent is made of.
  Size<float> content_size{};
};

class LayoutTree {
 public:
  LayoutTree();
  ~LayoutTree();
  LayoutTree(LayoutTree&&) noexcept;
  LayoutTree& operator=(LayoutTree&&) noexcept;

  NodeId new_leaf(const Style& style);
  NodeId new_node(const Style& style, std::span<const NodeId> children);
  NodeId new_measured(const Style& style, MeasureFn measure);

  // Lays out the tree under `root`. The root's auto sizes fill a definite available space (a window
  // root fills the viewport) and take the content size otherwise; its origin is its margin start.
  // May be called again for another root of the same tree (a detached subtree: a list item, an
  // overlay), which leaves the boxes of the earlier roots as they are.
  void compute(NodeId root, Size<AvailableSpace> available);

  const Layout& layout(NodeId node) const;
  const Style& style(NodeId node) const;
  std::span<const NodeId> children(NodeId node) const;
  std::size_t size() const;

  // Forgets every node but keeps the storage, for the next frame.
  void clear();

  // How many times measure functions ran since the last clear(), for tests of the cache.
  std::size_t measure_calls() const { return measure_calls_; }

 private:
  friend class FlexAlgorithm;
  struct Node;
  struct NodeCache;
  struct Measured;
  std::vector<Node> nodes_;
  std::vector<NodeCache> caches_;  // beside the nodes, so walking styles stays compact
  std::vector<Measured> measured_;
  std::vector<NodeId> child_ids_;
  std::size_t measure_calls_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace gui::layout
