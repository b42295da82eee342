// Layout alone for a window-sized tree of 5,500 nodes, built afresh each frame as the UI layer does:
// a scrolled list of rows, each an icon, a truncating title, a badge and a group of buttons, with a
// thousand text leaves whose measuring is cheap (as when every text is in the shaping cache).

#include "tovrin-gui/layout/layout_tree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace gui::layout;

// Builds a flexbox tree from scratch and times its layout without drawing anything. build_row
// makes one list row from fixed boxes and measured texts, and build_frame stacks 250 of them under
// a header. BM_LayoutFrame clears, builds and computes in every iteration, while
// BM_LayoutComputeOnly builds once and repeats the computation, so the gap between them shows
// roughly what building costs. The text callback uses plain arithmetic, which keeps font work out
// of the figures.
Style fixed(float width, float height) {
  Style s;
  s.size = {Dimension::px(width), Dimension::px(height)};
  return s;
}

// A text of `chars` characters of 7 px, wrapping at words of 5 characters, lines of 16 px.
MeasureFn text(float chars) {
  return [chars](Size<std::optional<float>> known, Size<AvailableSpace> available) {
    const float full = chars * 7;
    float width = full;
    // A width already settled by the layout wins. Otherwise min-content gives one word, 5 x 7 = 35
    // px, a definite space caps the full width, and anything else leaves the text on one line.
    if (known.width) width = *known.width;
    else if (available.width.kind == AvailableSpace::Kind::MinContent) width = 35;
    else if (available.width.is_definite()) width = std::min(full, available.width.value);
    // 20 characters are 140 px; in 100 px they need ceil(1.4) = 2 lines, 32 px high. The floor of
    // 35 stops a width of 0 from dividing by zero and gives 4 lines instead.
    const float lines = std::ceil(full / std::max(35.0f, width));
    // The min keeps short texts at their own width: 3 characters report 21 px under min-content,
    // not 35.
    return Size<float>{known.width ? *known.width : std::min(full, width), lines * 16};
  };
}

// 22 nodes a row, 4 of them text.
NodeId build_row(LayoutTree& tree, int index) {
  std::vector<NodeId> parts;
  parts.push_back(tree.new_leaf(fixed(14, 14)));

  Style title;
  title.flex_grow = 1;
  // As in CSS, a flex item does not shrink below its content by default; a minimum of 0 lets the
  // title give way to the badge and buttons.
  title.min_size.width = Dimension::px(0);
  title.overflow.x = Overflow::Hidden;
  // Lengths vary by row, 20 to 59 characters here and 30 to 54 below, so rows differ in wrapping
  // and height.
  const NodeId title_text = tree.new_measured(Style{}, text(static_cast<float>(20 + index % 40)));
  const NodeId subtitle_text = tree.new_measured(Style{}, text(static_cast<float>(30 + index % 25)));
  Style title_column;
  title_column.flex_direction = FlexDirection::Column;
  title_column.flex_grow = 1;
  title_column.min_size.width = Dimension::px(0);
  const NodeId titles = tree.new_node(title_column, std::vector{title_text, subtitle_text});
  parts.push_back(tree.new_node(title, std::vector{titles}));

  Style badge;
  badge.padding = {2, 6, 2, 6};
  badge.border = {1, 1, 1, 1};
  const NodeId badge_text = tree.new_measured(Style{}, text(3));
  parts.push_back(tree.new_node(badge, std::vector{badge_text}));

  std::vector<NodeId> buttons;
  for (int b = 0; b < 4; ++b) {
    Style button = fixed(24, 24);
    button.justify_content = JustifyContent::Center;
    button.align_items = AlignItems::Center;
    const NodeId icon = tree.new_leaf(fixed(14, 14));
    Style dot_abs = fixed(4, 4);
    // Absolute position takes the marker out of the flow, so the icon alone is centred and the
    // marker hangs from the top right corner.
    dot_abs.position = Position::Absolute;
    dot_abs.inset.right = Dimension::px(2);
    dot_abs.inset.top = Dimension::px(2);
    const NodeId marker = tree.new_leaf(dot_abs);
    buttons.push_back(tree.new_node(button, std::vector{icon, marker}));
  }
  Style group;
  group.gap.width = 4;
  parts.push_back(tree.new_node(group, buttons));
  parts.push_back(tree.new_measured(Style{}, text(8)));

  Style row;
  row.align_items = AlignItems::Center;
  row.gap.width = 8;
  row.padding = {4, 8, 4, 8};
  row.min_size.height = Dimension::px(32);
  // Rows 0, 10, 20 and so on may wrap, 25 of the 250, so the multi-line path is measured too.
  row.flex_wrap = index % 10 == 0 ? FlexWrap::Wrap : FlexWrap::NoWrap;
  return tree.new_node(row, parts);
}

NodeId build_frame(LayoutTree& tree) {
  std::vector<NodeId> rows;
  for (int i = 0; i < 250; ++i) rows.push_back(build_row(tree, i));
  Style list;
  list.flex_direction = FlexDirection::Column;
  list.overflow.y = Overflow::Scroll;
  list.flex_grow = 1;
  // Lets the list be shorter than its rows, which need at least 250 x 32 = 8,000 px against a
  // window 800 px high.
  list.min_size.height = Dimension::px(0);
  const NodeId body = tree.new_node(list, rows);
  const NodeId header = tree.new_leaf(fixed(0, 32));
  Style root;
  root.flex_direction = FlexDirection::Column;
  // With header, body and root the tree has 250 x 22 + 3 = 5,503 nodes, the figure the nodes
  // counter should show.
  return tree.new_node(root, std::vector{header, body});
}

void BM_LayoutFrame(benchmark::State& state) {
  LayoutTree tree;
  std::size_t nodes = 0;
  for (auto _ : state) {
    // Without this the previous frame's nodes would stay in the tree. Ids from before the call
    // must not be used afterwards, so root is taken anew in each pass.
    tree.clear();
    const NodeId root = build_frame(tree);
    tree.compute(root, {AvailableSpace::definite(1280), AvailableSpace::definite(800)});
    benchmark::DoNotOptimize(tree.layout(root).content_size);
    nodes = tree.size();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["measure_calls"] = static_cast<double>(tree.measure_calls());
}
BENCHMARK(BM_LayoutFrame)->Unit(benchmark::kMicrosecond);

void BM_LayoutComputeOnly(benchmark::State& state) {
  LayoutTree tree;
  // Built before the loop; the same root is laid out again and again in the same 1280 x 800 space.
  const NodeId root = build_frame(tree);
  for (auto _ : state) {
    tree.compute(root, {AvailableSpace::definite(1280), AvailableSpace::definite(800)});
    benchmark::DoNotOptimize(tree.layout(root).content_size);
  }
  state.counters["nodes"] = static_cast<double>(tree.size());
}
BENCHMARK(BM_LayoutComputeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
