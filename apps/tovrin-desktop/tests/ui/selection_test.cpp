/*
 * Checks selecting text with the mouse and copying it, by driving views in a test window. A test
 * opens a view, reads element bounds once it is laid out, drags between two points and compares
 * what copied() returns, where "(nothing)" stands for no selection; two tests look at the painted
 * highlight instead. Points in monospaced texts are given in columns and rows, which Wrapped and
 * Cut turn into pixels from a measured character advance and the box read back from the window.
 * The group given to a Selectable decides which other texts a drag may run on into.
 */
#include "ui/selection.h"

#include "kit_fixture.h"
#include "theme.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::ui {
namespace {

using testing::copied;
using testing::KitTest;

// The three body texts can be selected together, while the last text is selected by itself. With
// items_start each box is only as wide as its text, so a fraction of a box's width is also a
// fraction of its text, and right() is where the text ends.
gui::AnyElement paragraphs() {
  return gui::div()
      .flex_col()
      .items_start()
      .gap(gui::px(10))
      .child(gui::div().id("p1").child(body_text("first paragraph")))
      .child(gui::div().id("p2").child(body_text("second one")))
      .child(gui::div().id("p3").child(body_text("third")))
      .child(gui::div().id("own").child(selectable_text("alone")))
      .into_any();
}

void drag(gui::test::TestWindow& w, gui::Point from, gui::Point to) { KitTest::drag(w, from, to); }

// The drag starts in the last paragraph and ends in the first, so its start lies later in the text
// than its end. The copy must still come out from top to bottom, with a line break between
// paragraphs.
TEST(Selectable, DragsOverParagraphsAndCopiesThemInReadingOrder) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) { return paragraphs(); });
  const gui::Bounds p1 = w.bounds("p1"), p3 = w.bounds("p3");
  // Upwards, from the middle of the third to the middle of the first.
  drag(w, {p3.left() + p3.size.width / 2, p3.center().y}, {p1.left() + p1.size.width / 2, p1.center().y});
  const std::string text = copied(kit, w);
  // The end of the first, all of the second, the start of the third, in reading order.
  const std::size_t first_break = text.find('\n');
  const std::size_t second_break = text.rfind('\n');
  // find and rfind give the same position when there is one line break, and both give npos when
  // there is none. Different values therefore prove at least two breaks, which the substrings
  // below rely on.
  ASSERT_NE(first_break, second_break) << text;
  // Where the middle of a paragraph falls depends on the font, so the exact cut is not checked.
  // The head only has to be some non-empty end of the first text, and the tail some non-empty
  // beginning of the third.
  const std::string head = text.substr(0, first_break);
  const std::string tail = text.substr(second_break + 1);
  EXPECT_FALSE(head.empty());
  EXPECT_TRUE(std::string("first paragraph").ends_with(head)) << head;
  EXPECT_EQ(text.substr(first_break + 1, second_break - first_break - 1), "second one");
  EXPECT_FALSE(tail.empty());
  EXPECT_TRUE(std::string("third").starts_with(tail)) << tail;
  // The own text below was not part of it.
  EXPECT_EQ(text.find("alone"), std::string::npos);
}

TEST(Selectable, KeysOtherThanCopyClearTheSelection) {
  struct Case {
    const char* keys;
    // Whether the key press itself puts the selected text on the clipboard.
    bool copies;
    // Whether the text is still selected afterwards, found out by a second copy.
    bool keeps;
  };
  const Case cases[] = {
      {"cmd-c", true, true},          // a copy keeps the selection
      {"x", false, false},            // typing clears it
      {"cmd-shift-c", false, false},  // not a copy
      {"cmd-alt-c", false, false},
      {"escape", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each case gets a new kit and window, so that no selection carries over from the keys tried
    // before.
    KitTest kit;
    auto w = kit.open([](gui::Window&, gui::App&) { return paragraphs(); });
    const gui::Bounds own = w.bounds("own");
    drag(w, {own.left() + 1, own.center().y}, {own.right() + 50, own.center().y});
    // Puts a known text on the clipboard, so that a key that copies nothing leaves it there to be
    // seen.
    kit.app().app().write_to_clipboard(gui::ClipboardItem::text("(nothing)"));
    w.press(c.keys);
    // The clipboard has to be read before copied() is called, because that makes a copy of its own
    // and would hide what the key did.
    EXPECT_EQ(kit.app().clipboard_text(), c.copies ? "alone" : "(nothing)");
    EXPECT_EQ(copied(kit, w), c.keeps ? "alone" : "(nothing)");
  }
}

TEST(Selectable, AnOwnTextKeepsItsSelectionAndAClickSelectsNothing) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) { return paragraphs(); });
  const gui::Bounds own = w.bounds("own");
  // Leaving the text selects up to its nearest index.
  drag(w, {own.left() + 1, own.center().y}, {own.right() + 200, own.center().y + 300});
  EXPECT_EQ(copied(kit, w), "alone");

  // Moving at most 3 px is a click.
  drag(w, {own.left() + 5, own.center().y}, {own.left() + 7, own.center().y + 2});
  // The pointer went 2 px right and 2 px down, about 2.8 px in all, so this counts as a click. It
  // also drops the selection left by the drag before.
  EXPECT_EQ(copied(kit, w), "(nothing)");

  // A press elsewhere and a wheel scroll both clear a selection.
  drag(w, {own.left() + 1, own.center().y}, {own.right(), own.center().y});
  w.click_at({400, 300});
  EXPECT_EQ(copied(kit, w), "(nothing)");
  // The click has removed the selection, so it is made again. Otherwise the scroll would have
  // nothing to clear and its check would prove nothing.
  drag(w, {own.left() + 1, own.center().y}, {own.right(), own.center().y});
  w.window().dispatch(gui::ScrollWheelEvent{own.center(), {gui::ScrollDelta::Unit::Pixels, {0, -10}}, {}});
  w.settle();
  EXPECT_EQ(copied(kit, w), "(nothing)");
}

TEST(Selectable, CopiesNothingOnceTheSelectedTextIsGone) {
  KitTest kit;
  // The view reads this flag through a reference whenever it is built, so changing it and
  // refreshing removes the text or brings it back.
  bool shown = true;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    gui::Div root = gui::div();
    root.flex_col().items_start();
    if (shown) root.child(gui::div().id("gone").child(selectable_text("soon gone")));
    return root.into_any();
  });
  const gui::Bounds b = w.bounds("gone");
  drag(w, {b.left() + 1, b.center().y}, {b.right(), b.center().y});
  shown = false;
  w.window().refresh();
  w.settle();
  ASSERT_FALSE(w.exists("gone"));
  EXPECT_EQ(copied(kit, w), "(nothing)");
  // That Cmd-C cleared the selection: the text comes back unselected.
  shown = true;
  w.window().refresh();
  w.settle();
  EXPECT_EQ(copied(kit, w), "(nothing)");
}

// A monospaced text in a box ten and a half characters wide: "aaaa bbbb " / "cccc dddd " / "eeee";
// clamped to two rows, the second ends in an ellipsis over the rest: "cccc dddd…".
struct Wrapped {
  static constexpr const char* text = "aaaa bbbb cccc dddd eeee";
  // Shared by view() and at(), so that the rows a test aims at are the rows that are laid out.
  static constexpr float line_height = 20;
  float advance = 0;
  // Bounds of the "wrapped" element, filled in after the window has opened. Points from at() are
  // only meaningful from then on.
  gui::Bounds box;

  // Ten characters fit on a row with half a character to spare, so the wrap does not hang on
  // rounding. A clamp of 0 leaves the number of rows unlimited.
  static gui::AnyElement view(float advance, int clamp = 0) {
    gui::Div holder = gui::div();
    holder.id("wrapped")
        .w(gui::px(advance * 10.5f))
        .font_family("DejaVu Sans Mono")
        .text_size(gui::px(16))
        .line_height(gui::px(line_height))
        .child(selectable_text(text));
    if (clamp > 0) holder.line_clamp(clamp);
    return gui::div().flex_col().items_start().child(std::move(holder)).into_any();
  }
  // The point a fifth of a character right of column `col` on row `row`.
  gui::Point at(float col, float row) const {
    // The fifth of a character keeps the point off the exact boundary, yet nearest to the one at
    // `col`. With an advance of 10, at(2, 0) is 22 px right of the box's left edge and 10 px below
    // its top. Rows outside the text work too: row -3 lies 50 px above the top.
    return {box.left() + (col + 0.2f) * advance, box.top() + (row + 0.5f) * line_height};
  }
};

float mono_advance(KitTest& kit) {
  // Family and size must match those set in Wrapped::view() and Cut::view(), or columns would
  // drift away from the characters. One letter is enough, as a monospaced font gives the others
  // the same width.
  return kit.app().app().text_system().advance(gui::Font{"DejaVu Sans Mono"}, 16, U'a');
}

// The selection colour's rectangles painted in the last frame.
std::vector<gui::Bounds> highlighted(KitTest& kit, gui::test::TestWindow& w) {
  // Quads are recognised by their colour alone and kept in the scene's order, which lets a test
  // take painted[0] as the first row.
  const gui::Rgba selection = theme::Palette::current(kit.app()).selection;
  std::vector<gui::Bounds> painted;
  for (const auto& p : w.scene().primitives()) {
    if (const auto* q = std::get_if<gui::Quad>(&p.kind); q && q->background == selection) painted.push_back(q->bounds);
  }
  return painted;
}

// The first two rows hold ten characters each, so a point names the source position row * 10 +
// col. From (2, 0) to (7, 1) is 2 to 17, "aa bbbb cccc dd": the soft wrap adds no line break and
// its space is kept. Far right on row 1 means 19, before the space where that row wraps.
TEST(Selectable, SelectsAcrossWrappedRowsAndCopiesTheSourceText) {
  struct Case {
    const char* name;
    float from_col, from_row, to_col, to_row;
    const char* copied;
    int clamp = 0;
  };
  const Case cases[] = {
      {"down over a soft wrap", 2, 0, 7, 1, "aa bbbb cccc dd"},
      {"the same upwards", 7, 1, 2, 0, "aa bbbb cccc dd"},
      {"within the second row", 0, 1, 4, 1, "cccc"},
      {"from the last row up to the first", 3, 2, 8, 0, "b cccc dddd eee"},
      {"past a row's end stops before its wrap", 1, 0, 30, 1, "aaa bbbb cccc dddd"},
      {"below the text runs to its end", 2, 0, 2, 9, "aa bbbb cccc dddd eeee"},
      {"above the text runs from its start", 2, 1, 2, -3, "aaaa bbbb cc"},
      {"clamped, within the shown rows", 2, 0, 4, 1, "aa bbbb cccc", 2},
      {"clamped, onto the ellipsis's first half", 2, 0, 9, 1, "aa bbbb cccc dddd", 2},
      {"clamped, past its middle: all it hides", 2, 0, 9.6f, 1, "aa bbbb cccc dddd eeee", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitTest kit;
    // The advance is needed to build the view, while the box is known only once that view is laid
    // out, so the two are filled in at different times.
    Wrapped wrapped{mono_advance(kit), {}};
    auto w = kit.open([&](gui::Window&, gui::App&) { return Wrapped::view(wrapped.advance, c.clamp); });
    wrapped.box = w.bounds("wrapped");
    // The cases name positions by row and column, so the rows must be as expected before a drag
    // means anything. The shown text has a line break at each wrap, unlike the copied one.
    ASSERT_EQ(w.text("wrapped"), c.clamp ? "aaaa bbbb\ncccc dddd…" : "aaaa bbbb\ncccc dddd\neeee");
    drag(w, wrapped.at(c.from_col, c.from_row), wrapped.at(c.to_col, c.to_row));
    EXPECT_EQ(copied(kit, w), c.copied);
  }
}

TEST(Selectable, HighlightsEachWrappedRowToTheTextsEdges) {
  KitTest kit;
  Wrapped wrapped{mono_advance(kit), {}};
  auto w = kit.open([&](gui::Window&, gui::App&) { return Wrapped::view(wrapped.advance); });
  wrapped.box = w.bounds("wrapped");
  drag(w, wrapped.at(2, 0), wrapped.at(3, 2));
  const auto painted = highlighted(kit, w);
  ASSERT_EQ(painted.size(), 3u);
  const float a = wrapped.advance, left = wrapped.box.left(), right = wrapped.box.right(), top = wrapped.box.top();
  // First row from the start position to the right edge, the middle one whole, the last from the left edge.
  EXPECT_NEAR(painted[0].left(), left + 2 * a, 0.01);
  // A row the selection goes on from is filled to the box's edge, 10.5 characters in, and not just
  // to its last character.
  EXPECT_NEAR(painted[0].right(), right, 0.01);
  EXPECT_NEAR(painted[1].left(), left, 0.01);
  EXPECT_NEAR(painted[1].right(), right, 0.01);
  EXPECT_NEAR(painted[2].left(), left, 0.01);
  EXPECT_NEAR(painted[2].right(), left + 3 * a, 0.01);
  for (std::size_t i = 0; i < painted.size(); ++i) {
    // The row tops lie 0, 20 and 40 px below the top of the box, one line height apart, so the
    // bands touch without gap or overlap.
    EXPECT_NEAR(painted[i].top(), top + 20 * static_cast<float>(i), 0.01);
    EXPECT_NEAR(painted[i].size.height, 20, 0.01);
  }
}

// A monospaced text cut short in a box ten and a half characters wide. The ellipsis is one
// character wide too, so an end cut shows nine characters and the ellipsis in the tenth column.
struct Cut {
  float advance = 0;
  gui::Bounds box;

  static gui::AnyElement view(float advance, const char* text, gui::TextOverflow overflow,
                              SelectionGroup group = SelectionGroup::Own) {
    gui::Div holder = gui::div();
    holder.id("cut")
        .w(gui::px(advance * 10.5f))
        .font_family("DejaVu Sans Mono")
        .text_size(gui::px(16))
        .line_height(gui::px(20));
    // Kept on one row, the text runs wider than the box, which is what makes an ellipsis appear.
    holder.whitespace_nowrap().overflow_x_hidden();
    if (overflow == gui::TextOverflow::EllipsisMiddle) holder.text_ellipsis_middle();
    if (overflow == gui::TextOverflow::EllipsisEnd) holder.text_ellipsis();
    holder.child(Selectable(text, gui::styled_text(text), group));
    return gui::div().flex_col().items_start().child(std::move(holder)).into_any();
  }
  gui::Point at(float col, float row = 0) const {
    return {box.left() + (col + 0.2f) * advance, box.top() + (row + 0.5f) * 20};
  }
};

// The source has 16 characters. Cut at the end, column 9 is the ellipsis and stands for positions
// 9 to 16; cut in the middle, column 4 stands for 4 to 12, so columns 2 to 7 copy "cd", the hidden
// "efghijkl" and "mn". A point in the ellipsis's first half counts as before the hidden text, one
// in its second half as after it.
TEST(Selectable, AnEllipsisStandsForTheTextItHides) {
  struct Case {
    const char* name;
    gui::TextOverflow overflow;
    // Columns of the shown text, where the ellipsis takes one column, and not positions in the
    // source.
    float from, to;
    const char* copied;
  };
  // Shown "abcdefghi…" (end) and "abcd…mnop" (middle, which keeps equal widths either side).
  const Case cases[] = {
      {"within the shown characters", gui::TextOverflow::EllipsisEnd, 0, 4, "abcd"},
      {"onto the ellipsis's first half", gui::TextOverflow::EllipsisEnd, 0, 9, "abcdefghi"},
      {"past the ellipsis's middle takes the hidden rest", gui::TextOverflow::EllipsisEnd, 0, 9.6f,
       "abcdefghijklmnop"},
      {"out of the box takes the hidden rest", gui::TextOverflow::EllipsisEnd, 3, 40, "defghijklmnop"},
      {"from the ellipsis backwards", gui::TextOverflow::EllipsisEnd, 9.6f, 3, "defghijklmnop"},
      {"a middle ellipsis hides the middle", gui::TextOverflow::EllipsisMiddle, 2, 7, "cdefghijklmn"},
      {"up to a middle ellipsis", gui::TextOverflow::EllipsisMiddle, 1, 4, "bcd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitTest kit;
    Cut cut{mono_advance(kit), {}};
    auto w = kit.open([&](gui::Window&, gui::App&) { return Cut::view(cut.advance, "abcdefghijklmnop", c.overflow); });
    cut.box = w.bounds("cut");
    ASSERT_EQ(w.text("cut"), c.overflow == gui::TextOverflow::EllipsisEnd ? "abcdefghi…" : "abcd…mnop");
    drag(w, cut.at(c.from), cut.at(c.to));
    EXPECT_EQ(copied(kit, w), c.copied);
  }
}

TEST(Selectable, HighlightsACutRowAsItIsShown) {
  struct Case {
    const char* name;
    float from, to;
    // The band ends at column 10, where the ellipsis ends, even when the drag leaves the box,
    // whose edge is at 10.5. Stopping in the ellipsis's first half leaves the band at column 9.
    float left, right;   // in columns
  };
  const Case cases[] = {
      {"over the ellipsis", 2, 9.6f, 2, 10},
      {"short of it", 2, 9, 2, 9},
      {"out of the box", 0, 40, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitTest kit;
    Cut cut{mono_advance(kit), {}};
    auto w = kit.open(
        [&](gui::Window&, gui::App&) { return Cut::view(cut.advance, "abcdefghijklmnop", gui::TextOverflow::EllipsisEnd); });
    cut.box = w.bounds("cut");
    drag(w, cut.at(c.from), cut.at(c.to));
    const auto painted = highlighted(kit, w);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_NEAR(painted[0].left(), cut.box.left() + c.left * cut.advance, 0.01);
    EXPECT_NEAR(painted[0].right(), cut.box.left() + c.right * cut.advance, 0.01);
  }
}

TEST(Selectable, OwnGlyphsCountsTheEllipsisAsACharacter) {
  KitTest kit;
  Cut cut{mono_advance(kit), {}};
  auto w = kit.open([&](gui::Window&, gui::App&) {
    return Cut::view(cut.advance, "abcdefghijklmnop", gui::TextOverflow::EllipsisEnd, SelectionGroup::OwnGlyphs);
  });
  cut.box = w.bounds("cut");
  // Right of the ellipsis, still in the text's box: nothing starts.
  drag(w, cut.at(10.1f), cut.at(3));
  // The press was 10.3 characters in, past the ten shown columns but still inside the box of 10.5.
  EXPECT_EQ(copied(kit, w), "(nothing)");
  // On the ellipsis's second half: from the end of what it hides.
  drag(w, cut.at(9.6f), cut.at(3));
  // The press was 9.8 characters in, past the ellipsis's middle at 9.5. The selection therefore
  // starts at the source's end, 16, and going back to column 3 takes thirteen characters.
  EXPECT_EQ(copied(kit, w), "defghijklmnop");
}

// Texts of several groups, one under another.
gui::AnyElement grouped() {
  const auto line = [](const char* id, const char* text, SelectionGroup group) {
    return std::move(gui::div().id(id).child(Selectable(text, gui::styled_text(text), group)));
  };
  // Texts of one group are kept apart by texts of others, so a selection has to skip what lies
  // between: "b1" stands between "t1" and "t2", which share tag and value.
  return gui::div()
      .flex_col()
      .items_start()
      .child(line("t1", "tagged one", SelectionGroup::tagged(1, 7)))
      .child(line("b1", "body one", SelectionGroup::Body))
      .child(line("t2", "tagged two", SelectionGroup::tagged(1, 7)))
      .child(line("t3", "other value", SelectionGroup::tagged(1, 8)))
      .child(line("t4", "other tag", SelectionGroup::tagged(2, 7)))
      .child(line("b2", "body two", SelectionGroup::Body))
      .child(line("o1", "own text", SelectionGroup::Own))
      .into_any();
}

TEST(Selectable, ASelectionRunsOnlyOverTextsOfItsGroup) {
  struct Case {
    const char* from;
    const char* copied;
  };
  const Case cases[] = {
      {"t1", "tagged one\ntagged two"},   // same tag and value
      {"b1", "body one\nbody two"},       // every body text of the view
      {"t3", "other value"},              // no other text has its value
      {"t4", "other tag"},
      {"o1", "own text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    KitTest kit;
    auto w = kit.open([](gui::Window&, gui::App&) { return grouped(); });
    const gui::Bounds from = w.bounds(c.from);
    // From the start of the text to far below everything.
    drag(w, {from.left() + 0.5f, from.center().y}, {from.left() + 5, 340});
    EXPECT_EQ(copied(kit, w), c.copied);
  }
}

// A view of its own holding one body paragraph.
struct Sidebar {
  gui::AnyElement render(gui::Window&, gui::Context<Sidebar>&) {
    return gui::div().id("side").child(body_text("in another view")).into_any();
  }
};

TEST(Selectable, BodyTextsOfAnotherViewAreNotPartOfTheSelection) {
  KitTest kit;
  // Created when the view is first built and kept outside the lambda, so later builds show the
  // same sidebar instead of a new one.
  std::optional<gui::Entity<Sidebar>> sidebar;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    if (!sidebar) sidebar = app.new_entity<Sidebar>();
    return gui::div()
        .flex_col()
        .items_start()
        .child(gui::div().id("here").child(body_text("in this view")))
        .child(*sidebar)
        .child(gui::div().id("there").child(body_text("in this view too")))
        .into_any();
  });
  // The sidebar stands between these two, so the drag crosses its text on the way down and the
  // copy has to leave it out.
  const gui::Bounds here = w.bounds("here"), there = w.bounds("there");
  drag(w, {here.left() + 0.5f, here.center().y}, {there.right() + 5, there.center().y});
  EXPECT_EQ(copied(kit, w), "in this view\nin this view too");

  // Started in the other view, it stays there.
  const gui::Bounds side = w.bounds("side");
  drag(w, {side.left() + 0.5f, side.center().y}, {there.right() + 5, there.bottom() + 40});
  EXPECT_EQ(copied(kit, w), "in another view");
}

TEST(Selectable, OwnGlyphsStartsOnlyOnACharacter) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .child(gui::div().id("glyphs").w(gui::px(300)).child(
            Selectable("short", gui::styled_text("short"), SelectionGroup::OwnGlyphs)))
        .into_any();
  });
  // The element is 300 px wide, more than the five characters need, which leaves empty space
  // inside the text's own box to press on.
  const gui::Bounds box = w.bounds("glyphs");
  // Right of the characters, in the text's own box: nothing starts.
  drag(w, {box.right() - 5, box.center().y}, {box.left(), box.center().y});
  EXPECT_EQ(copied(kit, w), "(nothing)");
  // On the first character.
  drag(w, {box.left() + 1, box.center().y}, {box.right() - 5, box.center().y});
  // Only the start is tied to a character: this drag ends in the empty space and still selects up
  // to the last one.
  EXPECT_EQ(copied(kit, w), "short");
}

TEST(Selectable, InteractiveTextKeepsItsClicksAndADragDoesNotClick) {
  KitTest kit;
  int clicks = 0;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    const gui::SharedString text = "see the link here";
    // The clickable range 0 to 17 is the whole text, so the drag further down also starts and ends
    // on it and would raise the count if it were taken for a click.
    auto interactive = std::move(gui::interactive_text("linked", gui::styled_text(text))
                                     .on_click({{0, 17}}, [&clicks](std::size_t, gui::Window&, gui::App&) { ++clicks; }));
    return gui::div()
        .flex_col()
        .items_start()
        .child(gui::div().id("holder").child(Selectable(text, std::move(interactive), SelectionGroup::Own)))
        .into_any();
  });
  const gui::Bounds box = w.bounds("holder");
  w.click_at({box.left() + 10, box.center().y});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(copied(kit, w), "(nothing)");

  drag(w, {box.left() + 1, box.center().y}, {box.right() - 1, box.center().y});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(copied(kit, w), "see the link here");
}

TEST(Selectable, AMultiByteTextSelectsWholeCharacters) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div().flex_col().items_start().child(gui::div().id("ko").child(selectable_text("안녕하세요"))).into_any();
  });
  const gui::Bounds box = w.bounds("ko");
  // The five syllables are taken as equally wide, so 1.1 and 3.1 steps fall just after the first
  // and third. In UTF-8 each takes three bytes, which makes the selection bytes 3 to 9; a cut
  // inside a syllable would not give "녕하".
  const float step = box.size.width / 5;
  drag(w, {box.left() + step * 1.1f, box.center().y}, {box.left() + step * 3.1f, box.center().y});
  EXPECT_EQ(copied(kit, w), "녕하");
}

}  // namespace
}  // namespace tovrin_desktop::ui
