// Internal drags with previews, drop targets, and files dropped from outside.
#include "tovrin-gui/div.h"
#include "tovrin-gui/drag.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include "support/scripted.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace gui {
namespace {

using testing_support::Scripted;
using testing_support::open;


// The drag's payload. Its type is what matches it to the on_drop<Card> and drag_over<Card>
// handlers.
struct Card {
  int number;
};

// The view drawn under the pointer during a drag. It is an entity of its own with a copy of the
// number.
struct CardPreview {
  int number;
  AnyElement render(Window&, Context<CardPreview>&) {
    return div().id("preview").w(px(80)).h(px(20)).child(text(SharedString("카드 " + std::to_string(number)))).into_any();
  }
};

TEST(Drag, PreviewFollowsThePointerAndDropsOnTheTarget) {
  test::TestApp cx;
  std::vector<std::string> log;
  bool column_drag_over = false;
  bool card_stops = true;
  // This closure renders the window again on each redraw and refers to locals of the test, so
  // those are declared before win and outlive it.
  auto win = open(cx, {400, 300}, [&](Window&, Context<Scripted>& scx) {
    column_drag_over = false;
    return div()
        .id("root")
        .size_full()
        .flex_row()
        .child(div()
                   .id("todo")
                   .flex_col()
                   .w(px(150))
                   .child(div()
                              .id("card-7")
                              .m(px(10))
                              .h(px(40))
                              .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("click card"); })
                              .on_drag(Card{7}, [](const Card& c, Point, Window&, App& app) {
                                return app.new_entity<CardPreview>([&] { return CardPreview{c.number}; });
                              })))
        .child(div()
                   .id("done")
                   .flex_col()
                   .w(px(150))
                   .h_full()
                   .drag_over<Card>([&](StyleRefinement s) { return std::move(s).bg(rgb(0x00FF00)); })
                   .on_drag_move<Card>([&](const DragMoveEvent<Card>& e, Window&, App&) {
                     log.push_back("move " + std::to_string(e.value.number));
                   })
                   .on_drop<Card>([&](const Card& c, Window&, App&) { log.push_back("drop on done " + std::to_string(c.number)); })
                   .child(div().id("slot").h(px(60)).on_drop<Card>([&](const Card& c, Window& w, App&) {
                     // Handlers run from the innermost target outwards. Stopping propagation here
                     // keeps the column from seeing the same drop, and card_stops switches that
                     // off later in the test.
                     log.push_back("drop on slot " + std::to_string(c.number));
                     if (card_stops) w.stop_propagation();
                   })))
        .into_any();
    (void)scx;
  });
  // Looks in the painted scene for the first quad with exactly the element's bounds and compares
  // its colour. An element that painted no background gives false.
  auto green = [&](const char* id) {
    for (const auto& p : win.scene().primitives()) {
      if (auto* q = std::get_if<Quad>(&p.kind); q && q->bounds == win.bounds(id)) return q->background == rgb(0x00FF00);
    }
    return false;
  };
  Window& w = win.window();
  const Point start = win.bounds("card-7").center();   // (75, 30); the card's top-left is (10, 10)
  // A move with no button held comes first, so the press lands on an element the pointer is
  // already over.
  w.dispatch(MouseMoveEvent{start, std::nullopt, {}});
  w.dispatch(MouseDownEvent{MouseButton::Left, start, {}, 1, false});
  w.dispatch(MouseMoveEvent{start + Point{2, 0}, MouseButton::Left, {}});
  win.settle();
  EXPECT_FALSE(cx.app().has_active_drag());   // under the 3 px threshold
  // Exactly 3 px from the press, which is enough to start the drag.
  w.dispatch(MouseMoveEvent{start + Point{3, 0}, MouseButton::Left, {}});
  win.settle();
  ASSERT_NE(cx.app().active_drag<Card>(), nullptr);
  EXPECT_EQ(cx.app().active_drag<Card>()->number, 7);
  EXPECT_EQ(win.text("preview"), "카드 7");
  // The grab offset (65, 20) is clamped to the preview's size, so the pointer stays over it.
  EXPECT_EQ(win.bounds("preview").origin, (start + Point{3, 0} - Point{65, 20}));

  // The column is as tall as the window, 300 px, so its centre is at y = 150. That is below the 60
  // px slot, and the drop reaches the column alone.
  const Point over_done = win.bounds("done").center();
  w.dispatch(MouseMoveEvent{over_done, MouseButton::Left, {}});
  win.settle();
  EXPECT_TRUE(green("done"));
  EXPECT_EQ(win.bounds("preview").origin, (over_done - Point{65, 20}));
  w.dispatch(MouseUpEvent{MouseButton::Left, over_done, {}, 1});
  win.settle();
  // One move over the column gives one entry; the earlier moves over the other column gave none.
  // The release after a drag is not counted as a click either.
  EXPECT_EQ(log, (std::vector<std::string>{"move 7", "drop on done 7"}));
  EXPECT_FALSE(cx.app().has_active_drag());
  EXPECT_FALSE(win.exists("preview"));
  EXPECT_FALSE(green("done"));

  // The innermost target takes the drop and keeps it from the column.
  log.clear();
  win.drag("card-7", "slot");
  // Only the last entry is compared, because the moves on the way log entries of their own.
  EXPECT_EQ(log.back(), "drop on slot 7");
  EXPECT_EQ(std::count(log.begin(), log.end(), "drop on done 7"), 0);
  card_stops = false;
  log.clear();
  win.drag("card-7", "slot");
  // The slot no longer stops the event, so the column gets it next. The slice skips the move
  // entries before the two drops.
  EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
            (std::vector<std::string>{"drop on slot 7", "drop on done 7"}));

  // On nothing: no effect. Escape cancels.
  log.clear();
  // This column has no drop handler, and moves over it do not reach the handler of the other one.
  win.drag("card-7", "todo");
  EXPECT_TRUE(log.empty());
  w.dispatch(MouseDownEvent{MouseButton::Left, start, {}, 1, false});
  w.dispatch(MouseMoveEvent{over_done, MouseButton::Left, {}});
  win.settle();
  EXPECT_TRUE(cx.app().has_active_drag());
  win.press("escape");
  EXPECT_FALSE(cx.app().has_active_drag());
  // The button is still down after the cancel, so its release arrives over a valid target and must
  // drop nothing. The one log entry comes from the move before Escape.
  w.dispatch(MouseUpEvent{MouseButton::Left, over_done, {}, 1});
  EXPECT_EQ(log, std::vector<std::string>{"move 7"});
  // A press and release without movement is still a click.
  log.clear();
  win.click("card-7");
  EXPECT_EQ(log, std::vector<std::string>{"click card"});
}

TEST(Drag, ExternalFilesDropAsPaths) {
  test::TestApp cx;
  std::vector<std::filesystem::path> dropped;
  // Counts renders made while a drag is active, which shows that an external drag also redraws the
  // window.
  int hovering = 0;
  auto win = open(cx, {300, 200}, [&](Window&, Context<Scripted>& scx) {
    if (scx.has_active_drag()) ++hovering;
    return div()
        .id("root")
        .size_full()
        .child(div().id("inbox").size(px(100)).on_drop<ExternalPaths>([&](const ExternalPaths& p, Window&, App&) {
          dropped = p.paths;
        }))
        .into_any();
  });
  // Feeds the paths in through the test window, with no Qt drag events involved; those get their
  // own check below.
  win.drop_paths("inbox", {"/tmp/보고서.pdf", "/tmp/b.png"});
  EXPECT_EQ(dropped, (std::vector<std::filesystem::path>{"/tmp/보고서.pdf", "/tmp/b.png"}));
  EXPECT_GT(hovering, 0);
  EXPECT_FALSE(cx.app().has_active_drag());

  // The same through real Qt drag events.
  dropped.clear();
  auto* widget = dynamic_cast<QWidget*>(win.window().host());
  // Qt's drag events keep only a pointer to the mime data, so this object must outlive all of
  // them. It is shared by both enters and the drop.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/c.txt"), QUrl("https://example.com/x")});
  // The point (50, 50) lies inside the 100 px inbox, so the drop below hits its handler.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_NE(cx.app().active_drag<ExternalPaths>(), nullptr);
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &drop);
  EXPECT_EQ(dropped, std::vector<std::filesystem::path>{"/tmp/c.txt"});   // local files only
  // A drag that leaves ends without a drop.
  QDragEnterEvent again(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The earlier drop ended its drag, so this enter begins a new one, and the leave has something
  // to end.
  QApplication::sendEvent(widget, &again);
  QDragLeaveEvent leave;
  QApplication::sendEvent(widget, &leave);
  EXPECT_FALSE(cx.app().has_active_drag());
}

}  // namespace
}  // namespace gui
