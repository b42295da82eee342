/*
 * Tests elements by what they lay out, paint and say, and the Qt host by the events it passes on.
 * Most cases open a window on a Scripted view whose closure builds the element tree, then look at
 * the result from three sides: element bounds, the list of painted primitives, and pixels of the
 * rendered image. Expected coordinates follow from the paddings, gaps and sizes in each tree, so a
 * change to one of those moves the sample points too. The key and wheel case sends real Qt events
 * to the host widget instead.
 */
#include "tovrin-gui/assets.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/image.h"
#include "tovrin-gui/platform.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include "support/scripted.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <map>

namespace gui {
namespace {

using testing_support::Scripted;

class MapAssets final : public AssetSource {
 public:
  // The transparent comparator lets find take a string_view without first building a string.
  std::map<std::string, std::string, std::less<>> files;
  std::expected<std::string, std::string> load(std::string_view path) const override {
    auto found = files.find(path);
    // A missing path is an ordinary error value with a message, not an exception.
    if (found == files.end()) return std::unexpected("no asset " + std::string(path));
    return found->second;
  }
  // Walks the whole map, so names come out in sorted order; an empty prefix matches every one.
  std::vector<std::string> list(std::string_view prefix) const override {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : files) {
      if (name.starts_with(prefix)) out.push_back(name);
    }
    return out;
  }
};

// A custom element: a fixed-size box that paints one quad and records its bounds.
class Swatch final : public Element {
 public:
  // The caller's Bounds is written again at each prepaint and must outlive the element.
  Swatch(Rgba color, Bounds* seen) : color_(color), seen_(seen) {}
  // The id is what lets the test window look the element up by name.
  std::optional<ElementId> id() const override { return ElementId("swatch"); }
  LayoutId request_layout(Window& window, App&) override {
    Style style;
    style.width = px(30);
    style.height = px(20);
    // Keeps the full 30 px width even when the row runs short of space.
    style.flex_shrink = 0;
    return window.request_layout(style, {});
  }
  // Bounds are known only after layout, so this is the first step that can record the final
  // position.
  void prepaint(Bounds bounds, Window&, App&) override { *seen_ = bounds; }
  void paint(Bounds bounds, Window& window, App&) override {
    window.paint_quad({bounds, Corners<float>::all(4), color_, {}, Rgba::transparent()});
  }

 private:
  Rgba color_;
  Bounds* seen_;
};

TEST(Elements, CustomCanvasSvgAndImg) {
  test::TestApp cx;
  Bounds swatch_bounds, canvas_bounds;
  auto win = cx.open_window({300, 100}, [&](Window&, App& app) {
    return app.new_entity<Scripted>([&] {
      return Scripted{[&](Window&, Context<Scripted>&) {
        return div()
            .id("root")
            .flex_row()
            .gap(px(10))
            .p(px(5))
            .text_color(rgb(0xFF0000))
            .child(Swatch(rgb(0x00FF00), &swatch_bounds))
            .child(canvas([](Bounds b, Window&, App&) { return b.size.width; },
                          [&](Bounds b, float& width, Window& w, App&) {
                            // The width is what the first canvas callback returned, here 40, so
                            // the line runs from (45, 5) to (85, 45).
                            canvas_bounds = b;
                            PathPaint line;
                            line.path.move_to(b.origin).line_to({b.left() + width, b.bottom()});
                            line.stroke = rgb(0x000000);
                            w.paint_path(std::move(line));
                          })
                       .size(px(40)))
            .child(svg("icons/dot.svg").size(px(16)))
            .child(img(SharedString("icons/missing.png")).size(px(16)))
            .into_any();
      }};
    });
  });
  // The 5 px padding places the first child at (5, 5). The canvas follows at x = 5 + 30 + 10 = 45,
  // after the swatch's width and the gap.
  EXPECT_EQ(swatch_bounds, (Bounds{{5, 5}, {30, 20}}));
  EXPECT_EQ(canvas_bounds, (Bounds{{45, 5}, {40, 40}}));
  EXPECT_EQ(win.bounds("swatch"), swatch_bounds);
  int quads = 0, paths = 0, svgs = 0, images = 0;
  for (const auto& p : win.scene().primitives()) {
    quads += std::holds_alternative<Quad>(p.kind);
    paths += std::holds_alternative<PathPaint>(p.kind);
    svgs += std::holds_alternative<SvgPaint>(p.kind);
    images += std::holds_alternative<ImagePaint>(p.kind);
  }
  // Only the swatch paints a quad: the root has no background and adds none.
  EXPECT_EQ(quads, 1);
  EXPECT_EQ(paths, 1);
  EXPECT_EQ(svgs, 0);     // no asset source: a missing asset draws nothing
  EXPECT_EQ(images, 0);
  const QImage image = win.image();
  // The middle of the swatch, well away from its rounded corners.
  EXPECT_EQ(image.pixelColor(20, 15), QColor(0, 255, 0));
}

TEST(Elements, SvgIsTintedWithTheTextColour) {
  auto assets = std::make_shared<MapAssets>();
  assets->files["icons/square.svg"] =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="#000"/></svg>)";
  test::TestApp cx({.assets = assets});
  auto win = cx.open_window({100, 100}, [&](Window&, App& app) {
    return app.new_entity<Scripted>([&] {
      return Scripted{[](Window&, Context<Scripted>&) {
        return div()
            .id("root")
            .p(px(10))
            .text_color(rgb(0xFF0000))
            .child(svg("icons/square.svg").size(px(20)))
            .child(img(SharedString("icons/square.svg")).size(px(20)))
            .into_any();
      }};
    });
  });
  const QImage image = win.image();
  // The padding of 10 puts the first 20 px icon at 10 to 30, so (20, 20) is its centre; the second
  // sits right beside it, with its centre at (40, 20).
  EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 0, 0));   // monochrome, in the text colour
  EXPECT_EQ(image.pixelColor(40, 20), QColor(0, 0, 0));     // img keeps the asset's colours
}

TEST(Elements, OpacityAndOverflowClip) {
  test::TestApp cx;
  auto win = cx.open_window({200, 100}, [&](Window&, App& app) {
    return app.new_entity<Scripted>([&] {
      return Scripted{[](Window&, Context<Scripted>&) {
        return div()
            .id("clip")
            .size(px(50))
            .overflow_hidden()
            .opacity(0.5)
            .child(div().id("big").size(px(100)).flex_shrink_0().bg(rgb(0x0000FF)))
            .into_any();
      }};
    });
  });
  // The clipping box has no background of its own, so the child's quad is the only primitive.
  ASSERT_EQ(win.scene().size(), 1u);
  const Primitive& p = win.scene().primitives()[0];
  // The child is 100 px wide, but the clip recorded with it is the parent's 50 px box.
  EXPECT_EQ(p.clip, (Bounds{{0, 0}, {50, 50}}));
  EXPECT_FLOAT_EQ(p.opacity, 0.5f);
  const QImage image = win.image();
  // Half-opaque blue over white leaves blue at 255 and lowers red to about 128, hence the limit of
  // 140.
  EXPECT_EQ(image.pixelColor(25, 25).blue(), 255);
  EXPECT_LT(image.pixelColor(25, 25).red(), 140);
  // Inside the child's 100 px box but outside the clip, so the white window shows.
  EXPECT_EQ(image.pixelColor(75, 25), QColor(Qt::white));
}

// Real Qt events sent to the window host reach the layer translated.
TEST(QtHost, TranslatesKeyAndWheelEvents) {
  test::TestApp cx;
  std::vector<std::string> keys;
  Point wheel;
  FocusHandle focus = cx.app().focus_handle();
  auto win = cx.open_window({200, 100}, [&](Window&, App& app) {
    return app.new_entity<Scripted>([&] {
      return Scripted{[&](Window&, Context<Scripted>&) {
        return div()
            .id("root")
            .track_focus(focus)
            .size_full()
            .on_key_down([&](const KeyDownEvent& e, Window&, App&) { keys.push_back(e.keystroke.text()); })
            .on_scroll_wheel([&](const ScrollWheelEvent& e, Window& w, App&) { wheel = e.delta.pixels(w.line_height()); })
            .into_any();
      }};
    });
  });
  // Key events go to the focused element, so focus must be set and settled before any are sent.
  focus.focus(win.window());
  win.settle();
  auto* widget = dynamic_cast<QWidget*>(win.window().host());
  ASSERT_NE(widget, nullptr);
  // Qt's Control modifier is expected as cmd and its Meta modifier as ctrl. The name comes from
  // the key, not the text: the first case carries a control character yet reads cmd-s, and Backtab
  // becomes shift-tab.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    const char* expected;
  } cases[] = {
      {Qt::Key_S, Qt::ControlModifier, "\x13", "cmd-s"},
      {Qt::Key_S, Qt::MetaModifier, "", "ctrl-s"},
      {Qt::Key_Tab, Qt::NoModifier, "\t", "tab"},
      {Qt::Key_Backtab, Qt::ShiftModifier, "", "shift-tab"},
      {Qt::Key_Return, Qt::NoModifier, "\r", "enter"},
  };
  for (const auto& c : cases) {
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
    // sendEvent delivers before it returns, so keys is complete when the loop ends.
    QApplication::sendEvent(widget, &press);
  }
  // Must hold before the loop below, which uses an index into keys to read cases.
  ASSERT_EQ(keys.size(), std::size(cases));
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], cases[i].expected);

  // Qt reports one wheel notch as an angle of 120. The pixel delta is empty here, so the host has
  // to turn the angle into lines.
  QWheelEvent notch(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &notch);
  EXPECT_FLOAT_EQ(wheel.y, -3 * win.window().line_height());   // one notch, three lines
  // A device that reports pixels: the 7 must arrive as it is, without scaling by the line height.
  QWheelEvent pixels(QPointF(50, 50), QPointF(50, 50), QPoint(0, 7), QPoint(0, 0), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &pixels);
  EXPECT_FLOAT_EQ(wheel.y, 7);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(Elements, BlurredShadowFallsOffOutsideTheBox) {
  test::TestApp cx;
  auto win = cx.open_window({200, 200}, [&](Window&, App& app) {
    return app.new_entity<Scripted>([&] {
      return Scripted{[](Window&, Context<Scripted>&) {
        return div()
            .id("root")
            .p(px(50))
            .child(div().id("card").size(px(100)).rounded(px(8)).bg(Rgba::white()).shadow(
                {BoxShadow{rgba(0x000000FF), {0, 0}, 16, 0, false}}))
            .into_any();
      }};
    });
  });
  const QImage image = win.image();
  // The card spans 50 to 150, so these samples lie 2 and 20 px below its lower edge. At x = 100
  // they are far from the corners.
  const int near = image.pixelColor(100, 152).red(), far = image.pixelColor(100, 170).red();
  EXPECT_LT(near, far);          // darker next to the box than further out
  EXPECT_GT(far, 120);           // and fading out, not a hard edge
  EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white));   // the box itself covers its shadow
  EXPECT_EQ(image.pixelColor(100, 195), QColor(Qt::white));   // beyond the blur: untouched
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// A component: a plain record rendered once, as the kit's rows and buttons are.
struct Badge {
  ElementId id;
  std::string label;
  // Callable only on an rvalue, since rendering uses the record up and moves its id out. A
  // component is therefore rendered once.
  AnyElement render(Window&, App&) && {
    return div().id(std::move(id)).px(px(4)).rounded(px(4)).border_1().border_color(rgb(0x999999)).child(label).into_any();
  }
};

struct Row {
  AnyElement render(Window&, Context<Row>&) {
    // Stands for a child that is left out: an empty optional adds no element and no text.
    std::optional<Badge> missing;
    return div()
        .id("row")
        .flex_row()
        .child(Badge{"count", "12"})
        .child(std::optional<Badge>(Badge{"state", "열림"}))
        .child(missing)
        .child(SharedString("shared"))
        .child(std::string(" text"))
        .into_any();
  }
};

TEST(Elements, ComponentsOptionalChildrenAndStrings) {
  test::TestApp cx;
  auto win = cx.open_window({300, 50}, [](Window&, App& app) { return app.new_entity<Row>(); });
  EXPECT_EQ(win.text("count"), "12");
  EXPECT_EQ(win.text("state"), "열림");
  // Child texts are joined by newlines in tree order. The empty optional leaves no blank line, and
  // the leading space of the last string is kept.
  EXPECT_EQ(win.text("row"), "12\n열림\nshared\n text");
  EXPECT_FLOAT_EQ(win.bounds("count").right(), win.bounds("state").left());   // side by side in the row
}

}  // namespace
}  // namespace gui
