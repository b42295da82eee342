#include "ui/selection.h"

#include "kit_fixture.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::ui {
namespace {

using testing::KitTest;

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

void drag(gui::test::TestWindow& w, gui::Point from, gui::Point to) {
  w.window().dispatch(gui::MouseMoveEvent{from, std::nullopt, {}});
  w.window().dispatch(gui::MouseDownEvent{gui::MouseButton::Left, from, {}, 1, false});
  w.window().dispatch(gui::MouseMoveEvent{to, gui::MouseButton::Left, {}});
  w.window().dispatch(gui::MouseUpEvent{gui::MouseButton::Left, to, {}, 1});
  w.settle();
}

TEST(Selectable, DragsOverParagraphsAndCopiesThemInReadingOrder) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) { return paragraphs(); });
  const gui::Bounds p1 = w.bounds("p1"), p3 = w.bounds("p3");
  // Upwards, from the middle of the third to the middle of the first.
  drag(w, {p3.left() + p3.size.width / 2, p3.center().y}, {p1.left() + p1.size.width / 2, p1.center().y});
  const Active* active = kit.app().app().try_global<Active>();
  ASSERT_TRUE(active);
  ASSERT_TRUE(active->selection);
  EXPECT_FALSE(active->selection->pieces.empty());
  w.press("cmd-c");
  const auto copied = kit.app().clipboard_text();
  ASSERT_TRUE(copied);
  // The end of the first, all of the second, the start of the third, in reading order.
  const std::size_t first_break = copied->find('\n');
  const std::size_t second_break = copied->rfind('\n');
  ASSERT_NE(first_break, second_break) << *copied;
  const std::string head = copied->substr(0, first_break);
  const std::string tail = copied->substr(second_break + 1);
  EXPECT_FALSE(head.empty());
  EXPECT_TRUE(std::string("first paragraph").ends_with(head)) << head;
  EXPECT_EQ(copied->substr(first_break + 1, second_break - first_break - 1), "second one");
  EXPECT_FALSE(tail.empty());
  EXPECT_TRUE(std::string("third").starts_with(tail)) << tail;

  // Cmd-C keeps the selection; another key clears it, so a second copy copies nothing.
  kit.app().app().write_to_clipboard(gui::ClipboardItem::text("kept"));
  w.press("x");
  w.press("cmd-c");
  EXPECT_EQ(kit.app().clipboard_text(), "kept");
}

TEST(Selectable, AnOwnTextKeepsItsSelectionAndAClickSelectsNothing) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) { return paragraphs(); });
  const gui::Bounds own = w.bounds("own");
  drag(w, {own.left() + 1, own.center().y}, {own.right() + 200, own.center().y + 300});
  w.press("cmd-c");
  EXPECT_EQ(kit.app().clipboard_text(), "alone");

  kit.app().app().write_to_clipboard(gui::ClipboardItem::text("kept"));
  drag(w, {own.left() + 5, own.center().y}, {own.left() + 7, own.center().y});
  w.press("cmd-c");
  EXPECT_EQ(kit.app().clipboard_text(), "kept");
}

}  // namespace
}  // namespace tovrin_desktop::ui
