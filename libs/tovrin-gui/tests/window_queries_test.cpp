/*
 * Checks two things a window can be asked about: which view is being painted, and whether a focus
 * id is a tab stop. A probe element notes current_view() each time it paints, into a vector that
 * the test owns and both views point to. The outer view paints one probe before the inner view and
 * one after it, so the order of the notes shows the nesting. Two focus handles, only one of them
 * made a tab stop, serve the second question.
 */
#include "tovrin-gui/div.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace gui {
namespace {

// Records the view it is painted in.
class ViewProbe : public Element {
 public:
  explicit ViewProbe(std::vector<EntityId>* seen) : seen_(seen) {}
  // Moves a copy to the heap. The copy keeps the same pointer, so its notes still reach the test's
  // vector.
  AnyElement into_any() { return AnyElement(std::make_unique<ViewProbe>(*this)); }
  LayoutId request_layout(Window& window, App&) override { return window.request_layout(Style{}, {}); }
  void prepaint(Bounds, Window&, App&) override {}
  // Read during paint, because outside a frame there is no current view to ask for.
  void paint(Bounds, Window&, App&) override { seen_->push_back(current_view()); }

 private:
  std::vector<EntityId>* seen_;
};

struct Inner {
  std::vector<EntityId>* seen;
  AnyElement render(Window&, Context<Inner>&) { return div().child(ViewProbe(seen)).into_any(); }
};

// The probe after the inner view matters most: it shows that the outer view becomes current again
// once the nested one is done.
struct Outer {
  std::vector<EntityId>* seen;
  Entity<Inner> inner;
  FocusHandle stop, plain;
  AnyElement render(Window&, Context<Outer>&) {
    return div()
        .child(ViewProbe(seen))
        .child(inner)
        .child(ViewProbe(seen))
        .child(div().id("stop").track_focus(stop))
        .child(div().id("plain").track_focus(plain))
        .into_any();
  }
};

TEST(WindowQueries, TheViewBeingPaintedAndTabStops) {
  test::TestApp cx;
  std::vector<EntityId> seen;
  EntityId outer_id = 0, inner_id = 0;
  FocusHandle stop, plain;
  auto win = cx.open_window({200, 200}, [&](Window&, App& app) {
    auto inner = app.new_entity<Inner>([&] { return Inner{&seen}; });
    stop = app.focus_handle();
    stop.set_tab_stop(true);
    plain = app.focus_handle();
    auto outer = app.new_entity<Outer>([&] { return Outer{&seen, inner, stop, plain}; });
    // The ids are saved here because the entities are local to this callback.
    outer_id = outer.id();
    inner_id = inner.id();
    return outer;
  });
  // The nested view while it paints, the outer one before and after it; none outside a frame.
  ASSERT_GE(seen.size(), 3u);
  // Only the last three notes are compared, since opening may paint more than one frame.
  EXPECT_EQ(std::vector<EntityId>(seen.end() - 3, seen.end()), (std::vector<EntityId>{outer_id, inner_id, outer_id}));
  EXPECT_EQ(current_view(), 0u);
  EXPECT_TRUE(win.window().is_tab_stop(stop.id()));
  EXPECT_FALSE(win.window().is_tab_stop(plain.id()));
  // An id that no handle in this test has is answered with false, not with a failure.
  EXPECT_FALSE(win.window().is_tab_stop(FocusId{987654}));
}

}  // namespace
}  // namespace gui
