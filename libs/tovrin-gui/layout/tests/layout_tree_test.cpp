/*
 * Checks the layout engine on small hand-built trees whose boxes can be worked out on paper. Each
 * test creates children before parents, since a parent is made from its children's ids, then calls
 * `compute` on a root and reads the results back by node id. Measured leaves take a callable that
 * answers size questions; several tests pass one that records what it was asked, which exposes the
 * engine's questions as well as its answers. Tables of rows build a fresh tree for each row, so no
 * result carries over between them.
 */
#include "tovrin-gui/layout/layout_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gui::layout {
namespace {

// Sets the size and nothing else. The box can still shrink in a row that is too narrow, so tests
// that need it rigid also set `flex_shrink` to 0.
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

// All four checks are non-fatal and allow only rounding error, so the expected numbers must be
// exact results of the layout arithmetic.
void expect_box(const LayoutTree& tree, NodeId id, Box want) {
  const Layout& l = tree.layout(id);
  EXPECT_FLOAT_EQ(l.origin.x, want.x);
  EXPECT_FLOAT_EQ(l.origin.y, want.y);
  EXPECT_FLOAT_EQ(l.size.width, want.width);
  EXPECT_FLOAT_EQ(l.size.height, want.height);
}

// The growing leaf takes what the fixed one leaves, 800 - 100 = 700. Its auto height is stretched
// to 600, while the fixed leaf keeps its own 20.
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

// Detached subtrees (overlays, list items) are laid out on their own: without a definite space the
// root takes its content size, with a definite width only it fills that width and fits its height.
TEST(LayoutTree, RootTakesItsContentSizeWhereNoSpaceIsDefinite) {
  struct Row {
    Size<AvailableSpace> available;
    Size<float> want;
  };
  // With no definite space the root is as wide as both children and the gap, 50 + 4 + 70 = 124,
  // and as tall as the taller child, 30. Each definite axis replaces its own content figure and
  // leaves the other alone.
  const Row rows[] = {
      {{AvailableSpace::max_content(), AvailableSpace::max_content()}, {50 + 4 + 70, 30}},
      {{AvailableSpace::definite(300), AvailableSpace::max_content()}, {300, 30}},
      {{AvailableSpace::definite(300), AvailableSpace::definite(80)}, {300, 80}},
  };
  for (const Row& row : rows) {
    LayoutTree tree;
    const NodeId a = tree.new_leaf(fixed(50, 20));
    const NodeId b = tree.new_leaf(fixed(70, 30));
    Style overlay;
    overlay.gap.width = 4;
    overlay.align_items = AlignItems::FlexStart;
    const NodeId root = tree.new_node(overlay, std::vector{a, b});
    tree.compute(root, row.available);
    EXPECT_EQ(tree.layout(root).size, row.want);
    // The second child starts after the first and the gap, 50 + 4, whichever space the root was
    // given.
    EXPECT_FLOAT_EQ(tree.layout(b).origin.x, 54);
  }
}

// Laying out a detached subtree of the same frame leaves the boxes computed before untouched.
TEST(LayoutTree, ASecondRootKeepsTheFirstRootsBoxes) {
  LayoutTree tree;
  const NodeId a = tree.new_leaf(fixed(50, 20));
  const NodeId main_root = tree.new_node(Style{}, std::vector{a});
  Style grow;
  grow.flex_grow = 1;
  const NodeId b = tree.new_leaf(grow);
  const NodeId overlay_root = tree.new_node(Style{}, std::vector{b});
  tree.compute(main_root, viewport(400, 300));
  // The second root has its own coordinates: its growing leaf starts at 0, 0 and fills 120 by 40,
  // although the first root's boxes are in the same tree.
  tree.compute(overlay_root, viewport(120, 40));
  expect_box(tree, main_root, {0, 0, 400, 300});
  expect_box(tree, a, {0, 0, 50, 20});
  expect_box(tree, b, {0, 0, 120, 40});
}

// A text-like leaf: as wide as its text unwrapped, wrapping into lines of `word` pixels.
struct Paragraph {
  float words = 10;
  float word = 20;
  float line = 16;
  // The call operator is const, so it records through pointers to vectors owned by the test. These
  // must outlive the `compute` call; null turns recording off.
  std::vector<Size<std::optional<float>>>* known_seen = nullptr;
  std::vector<Size<AvailableSpace>>* available_seen = nullptr;

  Size<float> operator()(Size<std::optional<float>> known, Size<AvailableSpace> available) const {
    if (known_seen) known_seen->push_back(known);
    if (available_seen) available_seen->push_back(available);
    // Starts from the unwrapped width, which stands for a max-content question. A known width
    // overrides it, min-content gives one word, and a definite space can only reduce it.
    float width = words * word;
    if (known.width) width = *known.width;
    else if (available.width.kind == AvailableSpace::Kind::MinContent) width = word;
    else if (available.width.is_definite()) width = std::min(width, available.width.value);
    // At least one word goes on a line, even when the width is smaller than a word; this also
    // keeps the next division away from zero.
    const float per_line = std::max(1.0f, std::floor(width / word));
    // At 100 px a line holds 5 of the 10 words, so there are 2 lines and the height is 32.
    const float lines = std::ceil(words / per_line);
    // A known width is returned as given. Otherwise the answer is rounded down to whole words: an
    // available 110 px still holds five words and gives 100.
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
  // The box is the same in each row: 100 + 3 + 3 wide and 32 + 2 + 2 high. What differs is how the
  // leaf learned its width, so the recorded questions have to be checked too.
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
    // The engine may put several questions to a leaf, so the test looks for one with the content
    // width 100 (106 less the horizontal padding) and ignores the rest.
    const bool saw_known = std::ranges::any_of(known, [](auto k) { return k.width == std::optional<float>(100); });
    EXPECT_EQ(saw_known, row.width_known);
    const bool saw_available = std::ranges::any_of(
        available, [](auto a) { return a.width.is_definite() && a.width.value == 100; });
    // Expected in the stretched row as well: the room is offered as available there in addition to
    // the known width.
    EXPECT_TRUE(saw_available);
  }
}

// A shrinking row asks its measured children for their min-content widths: a label that wraps keeps
// its longest word, one that truncates (min-content 0) gives way entirely.
TEST(MeasuredNode, MinContentDecidesHowFarALabelShrinks) {
  struct Row {
    float min_content;
    float want_width;
  };
  // The button leaves 170 - 150 = 20 px for a label that would like 300. Min-content 40 stops the
  // shrinking at 40, so the row overflows; 0 and 10 are below the room left and the label ends at
  // 20.
  const Row rows[] = {{40, 40}, {0, 20}, {10, 20}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.min_content);
    LayoutTree tree;
    const float min_content = row.min_content;
    // A known width is echoed, a min-content question gets the row's figure, and anything else
    // gets the natural width of 300.
    const NodeId label = tree.new_measured(Style{}, [min_content](Size<std::optional<float>> known, Size<AvailableSpace> a) {
      if (known.width) return Size<float>{*known.width, 16};
      if (a.width.kind == AvailableSpace::Kind::MinContent) return Size<float>{min_content, 16};
      return Size<float>{300, 16};
    });
    Style button = fixed(150, 20);
    // The button must not shrink, or it would take a share of the missing space and the label
    // would end wider than 20.
    button.flex_shrink = 0;
    const NodeId fixed_part = tree.new_leaf(button);
    Style bar = fixed(170, 20);
    const NodeId root = tree.new_node(bar, std::vector{label, fixed_part});
    tree.compute(root, viewport(800, 600));
    EXPECT_FLOAT_EQ(tree.layout(label).size.width, row.want_width);
  }
}

TEST(MeasuredNode, PaddingAndLimitsApplyAroundTheContent) {
  LayoutTree tree;
  Style text;
  text.padding = {1, 2, 3, 4};
  text.border = {1, 1, 1, 1};
  // The limits bound the outer box, padding and border included, not just the measured content.
  text.max_size.width = Dimension::px(50);
  text.min_size.height = Dimension::px(40);
  const NodeId leaf = tree.new_measured(text, [](Size<std::optional<float>> known, Size<AvailableSpace>) {
    return Size<float>{known.width.value_or(100), 10};
  });
  Style column;
  column.flex_direction = FlexDirection::Column;
  column.align_items = AlignItems::FlexStart;
  const NodeId root = tree.new_node(column, std::vector{leaf});
  tree.compute(root, viewport(800, 600));
  // 100 + 6 + 2 capped at 50; 10 + 4 + 2 raised to 40.
  expect_box(tree, leaf, {0, 0, 50, 40});
}

// Auto-sized containers ask their children the same questions many times while they flex; without
// the cache the cost doubles with every level of nesting.
TEST(LayoutCache, DeepAutoNestingMeasuresEachQuestionOnce) {
  LayoutTree tree;
  std::vector<Size<std::optional<float>>> known;
  std::vector<Size<AvailableSpace>> available;
  // The paragraph pushes to both vectors on each call, so known[i] and available[i] together
  // describe question i.
  NodeId node = tree.new_measured(Style{}, Paragraph{10, 20, 16, &known, &available});
  for (int level = 0; level < 16; ++level) {
    Style wrapper;
    // Rows and columns alternate, so both axes take a turn as the main axis on the way down.
    wrapper.flex_direction = level % 2 == 0 ? FlexDirection::Row : FlexDirection::Column;
    wrapper.align_items = AlignItems::FlexStart;
    wrapper.padding = {1, 1, 1, 1};
    // Builds from the inside out: each pass wraps the previous node, giving 16 nested auto-sized
    // containers around the paragraph.
    node = tree.new_node(wrapper, std::vector{node});
  }
  Style root_style;
  root_style.align_items = AlignItems::FlexStart;
  const NodeId root = tree.new_node(root_style, std::vector{node});
  tree.compute(root, viewport(120, 600));

  EXPECT_FLOAT_EQ(tree.layout(root).size.width, 120);
  // A loose bound that still catches a broken cache: doubling over 16 levels would come to 65536
  // calls.
  EXPECT_LT(tree.measure_calls(), 200u);
  for (std::size_t i = 0; i < known.size(); ++i) {
    // Compares each pair of questions once; two are the same only when the known and the available
    // sizes both match.
    for (std::size_t j = i + 1; j < known.size(); ++j) {
      EXPECT_FALSE(known[i] == known[j] && available[i] == available[j]) << "question " << i << " asked again at " << j;
    }
  }
}

TEST(LayoutCache, ANewFrameAsksAgain) {
  LayoutTree tree;
  const NodeId leaf = tree.new_measured(Style{}, Paragraph{});
  const NodeId root = tree.new_node(Style{}, std::vector{leaf});
  tree.compute(root, viewport(300, 100));
  // The counter runs on across `compute` calls, so a higher value after the second one shows that
  // the leaf was asked again.
  const std::size_t first = tree.measure_calls();
  EXPECT_GT(first, 0u);
  tree.compute(root, viewport(100, 100));
  EXPECT_GT(tree.measure_calls(), first);
  // The text would be 200 px wide unwrapped; in the 100 px viewport it shrinks to that width.
  EXPECT_FLOAT_EQ(tree.layout(leaf).size.width, 100);

  // Clearing drops the nodes and also sets the call counter back to zero.
  tree.clear();
  EXPECT_EQ(tree.size(), 0u);
  EXPECT_EQ(tree.measure_calls(), 0u);
}

// Our deviation from CSS: with both insets of an axis auto, an absolute box sits at the padding-box
// start of that axis, whatever the padding, justify-content and align-items of its parent.
TEST(AbsoluteBox, AutoInsetsPutItAtThePaddingBoxStart) {
  struct Row {
    Edges<Dimension> inset;
    Box want;
  };
  const auto a = Dimension::auto_();
  const auto px = [](float v) { return Dimension::px(v); };
  // Insets are in the order top, right, bottom, left. The first box sits at border plus margin, x
  // = 4 + 2 and y = 3 + 1. The last is placed from the far edges: x = 200 - 6 - 10 - 2 - 30 = 152
  // and y = 100 - 5 - 10 - 1 - 20 = 64; the left and top borders added in the table cancel out.
  const Row rows[] = {
      {{a, a, a, a}, {4 + 2, 3 + 1, 30, 20}},
      {{a, a, a, px(10)}, {4 + 10 + 2, 3 + 1, 30, 20}},
      {{px(10), a, a, a}, {4 + 2, 3 + 10 + 1, 30, 20}},
      {{a, px(10), px(10), a}, {4 + 200 - 10 - 30 - 2 - 4 - 6, 3 + 100 - 10 - 20 - 1 - 3 - 5, 30, 20}},
  };
  for (const Row& row : rows) {
    LayoutTree tree;
    Style abs = fixed(30, 20);
    abs.position = Position::Absolute;
    abs.inset = row.inset;
    abs.margin = {1, 2, 1, 2};
    const NodeId box = tree.new_leaf(abs);
    Style parent = fixed(200, 100);
    // Padding and centring are there to be ignored: either one would move the box if the engine
    // applied it to an auto inset.
    parent.padding = {20, 20, 20, 20};
    parent.border = {3, 6, 5, 4};
    parent.justify_content = JustifyContent::Center;
    parent.align_items = AlignItems::Center;
    const NodeId root = tree.new_node(parent, std::vector{box});
    tree.compute(root, viewport(800, 600));
    expect_box(tree, box, row.want);
  }
}

TEST(LayoutTree, ContentSizeIsTheUnionOfMarginBoxes) {
  LayoutTree tree;
  Style tall = fixed(50, 300);
  tall.margin.bottom = 8;
  // Without this the children would be squeezed into the scroller, leaving no overflowing content
  // to measure.
  tall.flex_shrink = 0;
  Style wide = fixed(250, 10);
  wide.margin.right = 4;
  wide.flex_shrink = 0;
  Style abs = fixed(10, 10);
  abs.position = Position::Absolute;
  abs.inset.left = Dimension::px(280);
  abs.inset.top = Dimension::px(5);
  const NodeId a = tree.new_leaf(tall);
  const NodeId b = tree.new_leaf(wide);
  const NodeId c = tree.new_leaf(abs);
  Style scroller = fixed(200, 100);
  scroller.overflow = {Overflow::Hidden, Overflow::Scroll};
  scroller.padding = {5, 5, 5, 5};
  scroller.align_items = AlignItems::FlexStart;
  const NodeId root = tree.new_node(scroller, std::vector{a, b, c});
  tree.compute(root, viewport(800, 600));
  // The row's children end at 309 with the right margin. The absolute box ends at 280 + 10 = 290
  // and so does not decide the width. Right and bottom padding are not part of the sum.
  EXPECT_FLOAT_EQ(tree.layout(root).content_size.width, 5 + 50 + 250 + 4);
  EXPECT_FLOAT_EQ(tree.layout(root).content_size.height, 5 + 300 + 8);
  // The inset counts from the padding-box edge, so the scroller's 5 px of padding is not added.
  EXPECT_FLOAT_EQ(tree.layout(c).origin.x, 280);
}

// A fixed size does not save a hidden node, and its descendants are emptied with it. The visible
// sibling stays at x = 0, which shows that no gap is reserved beside a hidden one.
TEST(LayoutTree, HiddenNodesHaveEmptyBoxes) {
  LayoutTree tree;
  const NodeId inner = tree.new_leaf(fixed(10, 10));
  Style hidden = fixed(40, 40);
  hidden.display = Display::None;
  const NodeId gone = tree.new_node(hidden, std::vector{inner});
  const NodeId kept = tree.new_leaf(fixed(20, 20));
  Style row;
  row.gap.width = 10;
  const NodeId root = tree.new_node(row, std::vector{gone, kept});
  tree.compute(root, viewport(100, 100));
  expect_box(tree, gone, {0, 0, 0, 0});
  expect_box(tree, inner, {0, 0, 0, 0});
  EXPECT_FLOAT_EQ(tree.layout(kept).origin.x, 0);
}

}  // namespace
}  // namespace gui::layout
