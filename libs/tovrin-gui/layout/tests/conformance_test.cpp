// Compares the engine with boxes Chromium computed for the same trees (tools/flex-fixtures).
// Each case file holds a tree of boxes with CSS styles and every box's expected rectangle.

#include "tovrin-gui/layout/layout_tree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gui::layout {
namespace {

// The allowance is absolute, in pixels: 33.30 passes against an expected 33.333 (0.033 apart),
// while 33.25 fails.
constexpr float tolerance = 0.05f;

// Runs of whitespace count as one separator, and an empty or blank text gives an empty vector,
// which `edges` then reports as a bad shorthand.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// "auto" and "none" share one result, so `max-width: none` is stored as an auto limit. A
// percentage is kept as a fraction, "50%" becoming 0.5. The one bare number accepted is "0"; "12"
// without a unit fails the test.
Dimension dimension(const std::string& text) {
  if (text == "auto" || text == "none") return Dimension::auto_();
  if (text.ends_with("%")) return Dimension::relative(std::stof(text.substr(0, text.size() - 1)) / 100.0f);
  if (text.ends_with("px")) return Dimension::px(std::stof(text.substr(0, text.size() - 2)));
  if (text == "0") return Dimension::px(0);
  // ADD_FAILURE marks the test failed but does not leave the function, so a default value is
  // returned and the remaining properties are still parsed.
  ADD_FAILURE() << "unsupported length " << text;
  return {};
}

// For properties stored as plain floats. The check is non-fatal: "50%" is reported as a failure
// and the parse carries on with the value 0.5.
float pixels(const std::string& text) {
  const Dimension d = dimension(text);
  EXPECT_EQ(d.kind, Dimension::Kind::Pixels) << text;
  return d.value;
}

// CSS's one-to-four value shorthand order: top, right, bottom, left.
template <class T, class F>
Edges<T> edges(const std::string& text, F&& parse) {
  const auto w = words(text);
  std::vector<T> v;
  for (const auto& x : w) v.push_back(parse(x));
  // A missing side copies the opposite one, or the top when there is a single value: "1px 2px 3px"
  // gives top 1, right 2, bottom 3 and left 2.
  switch (v.size()) {
    case 1: return {v[0], v[0], v[0], v[0]};
    case 2: return {v[0], v[1], v[0], v[1]};
    case 3: return {v[0], v[1], v[2], v[1]};
    case 4: return {v[0], v[1], v[2], v[3]};
    default: ADD_FAILURE() << "bad shorthand " << text; return {};
  }
}

// Returns false and changes nothing for an unknown side, which lets `parse_style` use the call as
// a branch condition and fall through to the next one. The caller cuts the side out of the key:
// "border-left-width" has 17 characters, so substr(7, 17 - 13) leaves "left".
template <class T>
bool set_side(Edges<T>& e, const std::string& side, T value) {
  if (side == "top") e.top = value;
  else if (side == "right") e.right = value;
  else if (side == "bottom") e.bottom = value;
  else if (side == "left") e.left = value;
  else return false;
  return true;
}

Overflow overflow(const std::string& v) {
  if (v == "hidden") return Overflow::Hidden;
  if (v == "scroll") return Overflow::Scroll;
  return Overflow::Visible;
}

Style parse_style(const nlohmann::json& css) {
  Style s;
  // The JSON library iterates object keys in sorted order, so "margin" is applied before
  // "margin-left" and a side set on its own overrides the shorthand. The same holds for padding
  // and for overflow.
  for (const auto& [key, raw] : css.items()) {
    // Case files may write numbers without quotes. Dumping them back to text lets one set of
    // parsers serve both forms: 1.5 becomes "1.5", and 0 becomes "0", which `dimension` accepts.
    const std::string v = raw.is_string() ? raw.get<std::string>() : raw.dump();
    // Margins, padding and border widths are pixel floats, whereas an inset may also be auto or a
    // percentage, hence two parsers for `edges`.
    auto px_edge = [](const std::string& x) { return pixels(x); };
    auto dim_edge = [](const std::string& x) { return dimension(x); };
    // In the keyword chains below, a word that is not listed ends on the last choice without a
    // failure. Add a new keyword to its chain before a case relies on it.
    if (key == "display") s.display = v == "none" ? Display::None : Display::Flex;
    else if (key == "position") s.position = v == "absolute" ? Position::Absolute : Position::Relative;
    else if (key == "flex-direction") {
      s.flex_direction = v == "column"        ? FlexDirection::Column
                         : v == "row-reverse" ? FlexDirection::RowReverse
                         : v == "column-reverse" ? FlexDirection::ColumnReverse
                                                 : FlexDirection::Row;
    } else if (key == "flex-wrap") s.flex_wrap = v == "wrap" ? FlexWrap::Wrap : FlexWrap::NoWrap;
    else if (key == "justify-content") {
      s.justify_content = v == "flex-end"        ? JustifyContent::FlexEnd
                          : v == "center"        ? JustifyContent::Center
                          : v == "space-between" ? JustifyContent::SpaceBetween
                                                 : JustifyContent::FlexStart;
    } else if (key == "align-items") {
      s.align_items = v == "flex-start" ? AlignItems::FlexStart
                      : v == "flex-end" ? AlignItems::FlexEnd
                      : v == "center"   ? AlignItems::Center
                                        : AlignItems::Stretch;
    } else if (key == "align-self") {
      s.align_self = v == "flex-start" ? AlignSelf::FlexStart
                     : v == "flex-end" ? AlignSelf::FlexEnd
                     : v == "center"   ? AlignSelf::Center
                     : v == "stretch"  ? AlignSelf::Stretch
                                       : AlignSelf::Auto;
    } else if (key == "align-content") {
      s.align_content = v == "flex-start"      ? AlignContent::FlexStart
                        : v == "flex-end"      ? AlignContent::FlexEnd
                        : v == "center"        ? AlignContent::Center
                        : v == "space-between" ? AlignContent::SpaceBetween
                                               : AlignContent::Stretch;
    } else if (key == "gap") {
      // CSS puts the row gap first: "4px 10px" sets height 4 and width 10, and a single value sets
      // both.
      const auto w = words(v);
      s.gap.height = pixels(w[0]);
      s.gap.width = pixels(w.size() > 1 ? w[1] : w[0]);
    } else if (key == "row-gap") s.gap.height = pixels(v);
    else if (key == "column-gap") s.gap.width = pixels(v);
    else if (key == "flex-grow") s.flex_grow = std::stof(v);
    else if (key == "flex-shrink") s.flex_shrink = std::stof(v);
    else if (key == "flex-basis") s.flex_basis = dimension(v);
    else if (key == "width") s.size.width = dimension(v);
    else if (key == "height") s.size.height = dimension(v);
    else if (key == "min-width") s.min_size.width = dimension(v);
    else if (key == "min-height") s.min_size.height = dimension(v);
    else if (key == "max-width") s.max_size.width = dimension(v);
    else if (key == "max-height") s.max_size.height = dimension(v);
    else if (key == "margin") s.margin = edges<float>(v, px_edge);
    else if (key == "padding") s.padding = edges<float>(v, px_edge);
    else if (key == "border-width") s.border = edges<float>(v, px_edge);
    else if (key == "inset") s.inset = edges<Dimension>(v, dim_edge);
    else if (key == "overflow") s.overflow = {overflow(v), overflow(v)};
    else if (key == "overflow-x") s.overflow.x = overflow(v);
    else if (key == "overflow-y") s.overflow.y = overflow(v);
    else if (key.starts_with("margin-") && set_side(s.margin, key.substr(7), pixels(v))) {
    } else if (key.starts_with("padding-") && set_side(s.padding, key.substr(8), pixels(v))) {
    } else if (key.starts_with("border-") && key.ends_with("-width") &&
               set_side(s.border, key.substr(7, key.size() - 13), pixels(v))) {
    } else if (set_side(s.inset, key, dimension(v))) {
    } else {
      // Reached when no branch accepted the key, including a prefix with an unknown side such as
      // "margin-foo". The inset branch parses the value before it looks at the key, so a
      // non-length value is reported as an unsupported length as well.
      ADD_FAILURE() << "unsupported property " << key;
    }
  }
  return s;
}

// Works from the leaves up, because `new_node` needs the ids of children that already exist.
// Children keep their order in the JSON, and `compare` pairs them by that index.
NodeId build(LayoutTree& tree, const nlohmann::json& node) {
  std::vector<NodeId> children;
  if (node.contains("children")) {
    for (const auto& child : node["children"]) children.push_back(build(tree, child));
  }
  // A node without "style" is parsed from an empty object and so gets the default Style.
  return tree.new_node(parse_style(node.value("style", nlohmann::json::object())), children);
}

// Walks the case and the computed tree side by side; `where` names the box by its child indices.
void compare(const LayoutTree& tree, NodeId id, const nlohmann::json& node, const std::string& where) {
  // A fatal assertion returns from this call only: the subtree of this box is skipped, while the
  // caller's loop goes on with its siblings.
  ASSERT_TRUE(node.contains("expected")) << where << ": run tools/flex-fixtures/generate.mjs";
  const auto& e = node["expected"];
  const Layout& l = tree.layout(id);
  const float got[4] = {l.origin.x, l.origin.y, l.size.width, l.size.height};
  const char* names[4] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    // "expected" is an array in the order x, y, width, height. The check is non-fatal, so one run
    // shows every side that is off.
    EXPECT_NEAR(got[i], e[i].get<float>(), tolerance) << where << " " << names[i];
  }
  const auto children = tree.children(id);
  if (!node.contains("children")) return;
  // `build` made one tree child per JSON child, so the same index is valid in both. The path
  // "root/1/0" names the first child of the root's second child.
  for (std::size_t i = 0; i < children.size(); ++i) {
    compare(tree, children[i], node["children"][i], where + "/" + std::to_string(i));
  }
}

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  // Every .json file in the directory becomes a test, so a new case needs no change here.
  // Directory order is unspecified; the sort below keeps the test order stable.
  for (const auto& entry : std::filesystem::directory_iterator(TOVRIN_LAYOUT_CASES_DIR)) {
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Conformance : public testing::TestWithParam<std::string> {};

TEST_P(Conformance, MatchesChromium) {
  std::ifstream in(std::filesystem::path(TOVRIN_LAYOUT_CASES_DIR) / (GetParam() + ".json"));
  ASSERT_TRUE(in) << GetParam();
  const nlohmann::json c = nlohmann::json::parse(in);
  LayoutTree tree;
  const NodeId root = build(tree, c["root"]);
  // The expected rectangles hold for this 1200 by 900 space; changing it means generating them
  // again.
  tree.compute(root, {AvailableSpace::definite(1200), AvailableSpace::definite(900)});
  // Adds the case's description to each failure reported by `compare`; a case without one gets an
  // empty line.
  SCOPED_TRACE(c.value("description", ""));
  compare(tree, root, c["root"], "root");
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  // googletest accepts only letters, digits and underscores here, so "grow-2.a" becomes
  // "grow_2_a". It also rejects duplicates, so two file names must differ in more than
  // punctuation. The cast is needed because isalnum is undefined for negative char values.
  std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Conformance, testing::ValuesIn(case_names()), test_name);

}  // namespace
}  // namespace gui::layout
