// Virtual lists: uniform rows by the hundred thousand, variable rows with measured heights.
#include "tovrin-gui/div.h"
#include "tovrin-gui/list.h"
#include "tovrin-gui/platform_services.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gui {
namespace {

// The list calls back for a range of rows, and asked records each range so that the test can prove
// how few rows were built. The scroll handle is given to the list and also read by the test, which
// gets the row height and offsets from it and sends scroll requests through it.
struct Rows {
  std::size_t count = 200'000;
  UniformListScrollHandle scroll = {};
  std::vector<std::pair<std::size_t, std::size_t>> asked = {};
  AnyElement render(Window&, Context<Rows>& cx) {
    return div()
        .id("root")
        .size_full()
        .flex_col()
        .child(uniform_list("rows", count,
                            cx.processor([](Rows& self, std::size_t first, std::size_t end, Window&, Context<Rows>&) {
                              // The range is half-open: {0, 10} means rows 0 to 9.
                              self.asked.emplace_back(first, end);
                              std::vector<AnyElement> out;
                              for (std::size_t i = first; i < end; ++i) {
                                // The id comes from the row's index, giving names such as "row-9"
                                // that the test looks up. The height is in rem, so 1.5 rem is 24
                                // px at 16 px per rem and follows a change of rem size.
                                out.push_back(div().id(ElementId("row", static_cast<std::int64_t>(i))).h(rem(1.5)).child(
                                    text(SharedString("행 " + std::to_string(i)))).into_any());
                              }
                              return out;
                            }))
                   .track_scroll(scroll)
                   .flex_1()
                   .min_h(px(0)))
        .into_any();
  }
};

TEST(UniformList, BuildsOnlyTheRowsInViewOfTwoHundredThousand) {
  test::TestApp cx;
  auto win = cx.open_window({300, 240}, [](Window&, App& app) { return app.new_entity<Rows>(); });
  const auto& rows = win.root<Rows>();
  EXPECT_FLOAT_EQ(rows.scroll.item_height(), 24);
  // A 240 px window holds exactly ten rows of 24 px.
  EXPECT_EQ(rows.asked.back(), (std::pair<std::size_t, std::size_t>{0, 10}));
  EXPECT_TRUE(win.exists("row-9"));
  EXPECT_FALSE(win.exists("row-10"));
  EXPECT_FLOAT_EQ(rows.scroll.max_offset(), 200'000 * 24 - 240);

  // A negative y moves towards later rows; 240 px is ten rows, so row 10 comes to the top.
  win.scroll("rows", {0, -240});   // one page
  EXPECT_EQ(rows.scroll.first_visible_index(), 10u);
  EXPECT_EQ(win.text("row-10"), "행 10");
  EXPECT_FLOAT_EQ(win.bounds("row-10").top(), 0);

  // The order of the cases matters, since each starts from the position the previous one left. Row
  // 150,020 is placed at the bottom, at 240 - 24 = 216. Row 150,010 is then just above the view
  // and is centred at (240 - 24) / 2 = 108. The last row cannot reach the top: its offset is
  // 4,799,976 but the maximum is 4,799,760, leaving it at 216.
  const struct {
    std::size_t item;
    ScrollStrategy strategy;
    float top;   // the row's top in the viewport afterwards
  } cases[] = {
      {150'000, ScrollStrategy::Top, 0},
      {150'000, ScrollStrategy::Nearest, 0},     // already in view: nothing moves
      {150'020, ScrollStrategy::Nearest, 216},   // below: scrolled just enough
      {150'010, ScrollStrategy::Center, 108},
      {199'999, ScrollStrategy::Top, 216},       // clamped at the end
  };
  for (const auto& c : cases) {
    win.update_root<Rows>([&](Rows& r, Context<Rows>& rcx) {
      r.scroll.scroll_to_item(c.item, c.strategy);
      rcx.notify();
    });
    win.settle();
    const std::string id = "row-" + std::to_string(c.item);
    ASSERT_TRUE(win.exists(id)) << id;
    EXPECT_FLOAT_EQ(win.bounds(id).top(), c.top) << id;
    // The request is kept until a layout carries it out, so it must be gone once the window has
    // settled.
    EXPECT_FALSE(rows.scroll.is_scroll_request_pending());
  }
  // Ten rows fit exactly when aligned; a view that starts partway through a row, as after the
  // centring case, touches eleven.
  for (const auto& [first, end] : rows.asked) EXPECT_LE(end - first, 11u);   // never more than a screenful

  // A larger rem size keeps the first visible row at the top.
  win.update_root<Rows>([&](Rows& r, Context<Rows>& rcx) {
    r.scroll.scroll_to_item(123'456, ScrollStrategy::Top);
    rcx.notify();
  });
  win.settle();
  // The scroll position has to follow the row, not the pixels. Row 123,456 started at 2,962,944 px
  // with 24 px rows, but with 30 px rows that same offset would fall in row 98,764.
  win.window().set_rem_size(20);
  win.settle();
  EXPECT_FLOAT_EQ(rows.scroll.item_height(), 30);
  EXPECT_FLOAT_EQ(win.bounds("row-123456").top(), 0);
}

// Rows of 20, 30 and 40 px, by index.
float row_height(std::size_t i) { return 20.0f + 10.0f * static_cast<float>(i % 3); }

// Keeps the list's state next to the ids it shows. ids needs one entry for each item in state,
// because the row builder indexes it without a check; any change to one must be matched in the
// other before the next render.
struct Feed {
  ListState state{100, ListAlignment::Top, 0};
  std::vector<std::size_t> ids = {};   // the item's identity, so a splice shows which rows moved
  std::size_t built = 0;
  AnyElement render(Window&, Context<Feed>& cx) {
    return div()
        .id("root")
        .size_full()
        .child(list(state, cx.processor([](Feed& self, std::size_t ix, Window&, Context<Feed>&) {
                 ++self.built;
                 // ix is a position in the list, while the element's name and height come from the
                 // id stored there. A row that moves after a splice thus keeps both.
                 const std::size_t id = self.ids[ix];
                 return div().id(ElementId("item", static_cast<std::int64_t>(id))).h(px(row_height(id))).into_any();
               }))
                   .size_full())
        .into_any();
  }
};

Entity<Feed> make_feed(App& app, std::size_t count, ListAlignment alignment) {
  return app.new_entity<Feed>([&] {
    Feed f{ListState(count, alignment, 0)};
    // At first each id equals its position, which lets the tests use a position to name an element
    // until a splice shifts them.
    for (std::size_t i = 0; i < count; ++i) f.ids.push_back(i);
    return f;
  });
}

TEST(VariableList, SpliceInTheMiddleKeepsTheMeasuredHeights) {
  test::TestApp cx;
  auto win = cx.open_window({200, 200}, [](Window&, App& app) { return make_feed(app, 100, ListAlignment::Top); });
  // A reference into the root view, so the later checks see the state as each update leaves it.
  const ListState& state = win.root<Feed>().state;
  EXPECT_EQ(state.measured_height(0), 20);
  EXPECT_EQ(state.measured_height(5), 40);
  EXPECT_EQ(state.measured_height(90), std::nullopt);   // never in view
  // Scroll through the first 60 items, measuring them.
  for (int i = 0; i < 12; ++i) win.scroll("item-" + std::to_string(state.logical_scroll_top().item), {0, -150});
  // Twelve steps of 150 px make 1800 px, and every three rows take 90 px, so about 60 rows have
  // passed. The top is then well below the rows replaced next.
  ASSERT_GE(state.logical_scroll_top().item, 55u);
  std::vector<std::optional<float>> before;
  for (std::size_t i = 0; i < 100; ++i) before.push_back(state.measured_height(i));
  const ListOffset top = state.logical_scroll_top();

  // Items 40 and 41 become three new ones.
  win.update_root<Feed>([&](Feed& f, Context<Feed>& fcx) {
    // ids and state receive the same edit: positions 40 and 41 go, and three items take their
    // place.
    f.ids.erase(f.ids.begin() + 40, f.ids.begin() + 42);
    f.ids.insert(f.ids.begin() + 40, {1000, 1001, 1002});
    f.state.splice(40, 42, 3);
    fcx.notify();
  });
  EXPECT_EQ(state.item_count(), 101u);
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(state.measured_height(i), before[i]) << i;
  // These checks run before the window settles, so the new items have not been laid out and have
  // no height yet.
  for (std::size_t i = 40; i < 43; ++i) EXPECT_EQ(state.measured_height(i), std::nullopt) << i;
  // Two items out and three in shift everything after them by one: the height once at 42 is now at
  // 43.
  for (std::size_t i = 42; i < 100; ++i) EXPECT_EQ(state.measured_height(i + 1), before[i]) << i;
  // The top item lies after the splice, so its index grows by one while the offset inside it stays
  // the same.
  EXPECT_EQ(state.logical_scroll_top(), (ListOffset{top.item + 1, top.offset_in_item}));   // the view stays put
  win.settle();
  // The element is found by its id, which did not change. Its top edge sits above the viewport by
  // the part already scrolled past.
  EXPECT_EQ(win.bounds("item-" + std::to_string(top.item)).top(), -top.offset_in_item);

  // Revealing a row above scrolls it to the top; one far below puts it at the bottom.
  win.update_root<Feed>([&](Feed& f, Context<Feed>& fcx) {
    // Position 41 now holds id 1001, the middle one of the three new items.
    f.state.scroll_to_reveal_item(41);
    fcx.notify();
  });
  win.settle();
  EXPECT_FLOAT_EQ(win.bounds("item-1001").top(), 0);
  EXPECT_EQ(state.measured_height(41), row_height(1001));
  win.update_root<Feed>([&](Feed& f, Context<Feed>& fcx) {
    // Past the splice, positions run one ahead of ids, so position 90 is item 89.
    f.state.scroll_to_reveal_item(90);
    fcx.notify();
  });
  win.settle();
  EXPECT_FLOAT_EQ(win.bounds("item-89").bottom(), 200);
}

TEST(VariableList, FollowsTheTailUntilTheUserScrolls) {
  test::TestApp cx;
  auto win = cx.open_window({200, 200}, [](Window&, App& app) { return make_feed(app, 3, ListAlignment::Bottom); });
  const ListState& state = win.root<Feed>().state;
  // Fewer rows than room: bottom alignment puts them at the bottom.
  EXPECT_FLOAT_EQ(win.bounds("item-2").bottom(), 200);
  // The three rows are 20, 30 and 40 px high, 90 px together.
  EXPECT_FLOAT_EQ(win.bounds("item-0").top(), 200 - 90);
  std::vector<ListOffset> scrolled;
  // Adds n rows at the end. The old size is taken before ids grows, and the empty range from at to
  // at makes the splice insert without removing anything.
  auto append = [&](std::size_t n) {
    win.update_root<Feed>([&](Feed& f, Context<Feed>& fcx) {
      const std::size_t at = f.ids.size();
      for (std::size_t i = 0; i < n; ++i) f.ids.push_back(at + i);
      f.state.splice(at, at, n);
      fcx.notify();
    });
    win.settle();
  };
  win.update_root<Feed>([&](Feed& f, Context<Feed>&) {
    f.state.set_follow_tail(true);
    f.state.on_scroll([&](const ListScrollEvent& e, Window&, App&) { scrolled.push_back(e.top); });
  });
  append(20);
  EXPECT_FLOAT_EQ(win.bounds("item-22").bottom(), 200);
  append(5);
  EXPECT_FLOAT_EQ(win.bounds("item-27").bottom(), 200);
  EXPECT_TRUE(state.is_following_tail());
  win.scroll("item-27", {0, 50});   // the user scrolls up
  EXPECT_FALSE(state.is_following_tail());
  // Only the user's scroll was reported; following the tail through two appends did not call the
  // handler.
  EXPECT_EQ(scrolled.size(), 1u);
  EXPECT_FALSE(win.exists("item-27"));
  // Everything moved down by 50 px. Item 27 (20 px) is now wholly below the view and item 26 (40
  // px) starts at 190, which is where item 25 ends.
  EXPECT_FLOAT_EQ(win.bounds("item-25").bottom(), 190);
  append(5);                        // no longer followed
  EXPECT_FLOAT_EQ(win.bounds("item-25").bottom(), 190);
}

TEST(VariableList, RemSizeChangeRemeasuresEveryItem) {
  test::TestApp cx;
  struct Prose {
    // The last argument is the overdraw: rows up to 100 px beyond the viewport are laid out and
    // measured too.
    ListState state{50, ListAlignment::Top, 100};
    AnyElement render(Window&, Context<Prose>& cx) {
      return div()
          .id("root")
          .size_full()
          .child(list(state, cx.processor([](Prose&, std::size_t ix, Window&, Context<Prose>&) {
                   return div().id(ElementId("p", static_cast<std::int64_t>(ix))).h(rem(2)).into_any();
                 })).size_full())
          .into_any();
    }
  };
  auto win = cx.open_window({200, 200}, [](Window&, App& app) { return app.new_entity<Prose>(); });
  const ListState& state = win.root<Prose>().state;
  EXPECT_EQ(state.measured_height(0), 32);
  // 200 px of view and 100 px of overdraw reach to 300 px, and item 9 starts at 288.
  EXPECT_EQ(state.measured_height(9), 32);     // within the overdraw
  win.window().set_rem_size(10);
  win.settle();
  EXPECT_EQ(state.measured_height(0), 20);
  // Rows are now 2 rem of 10 px, so item 14 runs from 280 to 300 px, the last one inside the same
  // reach.
  EXPECT_EQ(state.measured_height(14), 20);
  EXPECT_EQ(state.measured_height(16), std::nullopt);   // measured before, forgotten with the old rem size
}

// ---- clipboard ----

TEST(Clipboard, TextImagesAndPathsRoundTrip) {
  test::TestApp cx;
  EXPECT_EQ(cx.app().read_from_clipboard(), std::nullopt);
  cx.app().write_to_clipboard(ClipboardItem::text("복사한 글"));
  EXPECT_EQ(cx.clipboard_text(), "복사한 글");
  ClipboardItem mixed;
  // The \x89 escape ends before P only because P is not a hex digit; a letter from A to F there
  // would be read as part of it.
  mixed.entries = {ClipboardImage{"\x89PNG", "png"}, std::vector<std::filesystem::path>{"/tmp/a b.txt", "/tmp/c"}};
  cx.app().write_to_clipboard(mixed);
  auto back = cx.app().read_from_clipboard();
  ASSERT_TRUE(back);
  // The second write replaced the first, so the earlier text is gone and an item without a text
  // entry reports none.
  EXPECT_EQ(back->text(), std::nullopt);
  EXPECT_EQ(back->image(), (ClipboardImage{"\x89PNG", "png"}));
  EXPECT_EQ(back->paths(), (std::vector<std::filesystem::path>{"/tmp/a b.txt", "/tmp/c"}));
}

}  // namespace
}  // namespace gui
