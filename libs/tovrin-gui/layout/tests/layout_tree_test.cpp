#include "tovrin-gui/layout/layout_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gui::layout {
namespace {

Style fixed(float width, float height) {
  Style s;
  s.size = {Dimension::px(width), Dimension::px(height)};
  return s;
}

Size<AvailableSpace> viewport(float width, float height) {
  return {AvailableSpace::definite(width), AvailableSpace::definite(height)};
}

struct Box {
  float x, y, width, height;
};

void expect_box(const LayoutTree& tree, NodeId id, Box want) {
  const Layout& l = tree.layout(id);
  EXPECT_FLOAT_EQ(l.origin.x, want.x);
  EXPECT_FLOAT_EQ(l.origin.y, want.y);
  EXPECT_FLOAT_EQ(l.size.width, want.width);
  EXPECT_FLOAT_EQ(l.size.height, want.height);
}

TEST(LayoutTree, RootFillsDefiniteViewport) {
  LayoutTree tree;
  Style grow;
  grow.flex_grow = 1;
  const NodeId a = tree.new_leaf(grow);
  const NodeId b = tree.new_leaf(fixed(100, 20));
  const NodeId root = tree.new_node(Style{}, std::vector{a, b});
  tree.compute(root, viewport(800, 600));
  expect_box(tree, root, {0, 0, 800, 600});
  expect_box(tree, a, {0, 0, 700, 600});
  expect_box(tree, b, {700, 0, 100, 20});
}

// A text-like leaf: as wide as its text unwrapped, wrapping into lines of `word` pixels.
struct Paragraph {
  float words = 10;
  float word = 20;
  float line = 16;
  std::vector<Size<std::optional<float>>>* known_seen = nullptr;
  std::vector<Size<AvailableSpace>>* available_seen = nullptr;

  Size<float> operator()(Size<std::optional<float>> known, Size<AvailableSpace> available) const {
    if (known_seen) known_seen->push_back(known);
    if (available_seen) available_seen->push_back(available);
    float width = words * word;
    if (known.width) width = *known.width;
    else if (available.width.kind == AvailableSpace::Kind::MinContent) width = word;
    else if (available.width.is_definite()) width = std::min(width, available.width.value);
    const float per_line = std::max(1.0f, std::floor(width / word));
    const float lines = std::ceil(words / per_line);
    return {known.width ? *known.width : std::min(words, per_line) * word, lines * line};
  }
};

// The contract of a measured leaf: a stretched leaf is told its content width as known; a leaf left
// at its own width is offered the room as available and answers with a fit of its content.
TEST(MeasuredNode, KnownWidthWhenStretchedAvailableWidthOtherwise) {
  struct Row {
    AlignItems align;
    Box want;
    bool width_known;
  };
  const Row rows[] = {
      {AlignItems::Stretch, {0, 0, 106, 36}, true},
      {AlignItems::FlexStart, {0, 0, 106, 36}, false},
      {AlignItems::Center, {0, 0, 106, 36}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.align));
    LayoutTree tree;
    std::vector<Size<std::optional<float>>> known;
    std::vector<Size<AvailableSpace>> available;
    Style text;
    text.padding = {2, 3, 2, 3};
    const NodeId leaf = tree.new_measured(text, Paragraph{10, 20, 16, &known, &available});
    Style column;
    column.flex_direction = FlexDirection::Column;
    column.size.width = Dimension::px(106);
    column.align_items = row.align;
    const NodeId root = tree.new_node(column, std::vector{leaf});
    tree.compute(root, viewport(800, 600));
    // 100 px of content holds five words: two lines of 16 px, with the padding around them.
    expect_box(tree, leaf, row.want);
    const bool saw_known = std::ranges::any_of(known, [](auto k) { return k.width == std::optional<float>(100); });
    EXPECT_EQ(saw_known, row.width_known);
    const bool saw_available = std::ranges::any_of(
        available, [](auto a) { return a.width.is_definite() && a.width.value == 100; });
    EXPECT_TRUE(saw_available);
  }
}

}  // namespace
}  // namespace gui::layout
