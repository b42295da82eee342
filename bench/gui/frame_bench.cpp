// A full frame (render, layout, paint into an image) of a 5,000-element tree with 1,000 text leaves,
// against the same boxes and texts drawn with plain QPainter calls.
#include "tovrin-gui/div.h"
#include "tovrin-gui/qt_interop.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include "ratio_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace gui;

// Draws one grid of cells in two ways and times both. Grid builds the element tree, Fixture owns
// the window, image and rasterizer that turn it into pixels, and BM_PlainQPainterFrame paints
// boxes and texts at coordinates worked out by hand from the same cell. The benchmarks that go
// through the UI layer share one Fixture, so a change to its Grid has to be undone before the next
// one runs. main divides BM_GuiFrame by BM_PlainQPainterFrame; the other two are reported without
// a ratio.
constexpr int columns = 20;
constexpr int rows = 50;               // 1,000 cells of five elements each, plus the root
// Exactly filled by the grid: 20 cells of 100 px across and 50 of 40 px down.
constexpr Size viewport{2000, 2000};
constexpr bool fresh_text = true;

// A negative frame leaves the suffix off: label(3, -1) ends after the Korean word, while label(3,
// 8) adds " 1", from 8 % 7.
std::string label(int i, int frame) {
  return "Item " + std::to_string(i) + " 항목" + (frame >= 0 ? " " + std::to_string(frame % 7) : std::string());
}

struct Grid {
  int frame = -1;   // -1: the same texts every frame
  AnyElement render(Window&, Context<Grid>&) {
    std::vector<AnyElement> cells;
    cells.reserve(columns * rows);
    for (int i = 0; i < columns * rows; ++i) {
      cells.push_back(div()
                          .flex_row()
                          .items_center()
                          .gap(px(4))
                          .px(px(4))
                          .w(px(100))
                          .h(px(40))
                          .bg(i % 2 ? rgb(0xF4F5F7) : rgb(0xFFFFFF))
                          .border_1()
                          .border_color(rgb(0xD0D3D9))
                          .rounded(px(6))
                          .child(div().size(px(8)).flex_shrink_0().rounded(px(4)).bg(rgb(0x3B82F6)))
                          .child(div().flex_1().min_w(px(0)).truncate().child(label(i, frame)))
                          .child(div().w(px(6)).h(px(14)).flex_shrink_0().bg(rgb(0xE5E7EB)))
                          .into_any());
    }
    // No explicit rows: wrapping breaks the line after 20 cells, because 20 x 100 px fills the
    // 2000 px width. Changing a cell's width changes the grid and parts it from the baseline's
    // coordinates.
    return div().flex_row().flex_wrap().size_full().text_size(px(12)).text_color(rgb(0x16171B)).children(std::move(cells)).into_any();
  }
};

struct Fixture {
  // Declared before window, so it is destroyed after it; the constructor also needs it to open the
  // window.
  test::TestApp cx;
  std::optional<test::TestWindow> window;
  QImage image{static_cast<int>(viewport.width), static_cast<int>(viewport.height), QImage::Format_ARGB32_Premultiplied};
  QPainterRasterizer rasterizer;
  Fixture() { window.emplace(cx.open_window(viewport, [](Window&, App& app) { return app.new_entity<Grid>(); })); }

  void frame() {
    window->window().refresh();
    // draw fills the scene that the rasterizer reads below, so it has to come first. The painter
    // ends when this method returns, before the callers look at the image.
    window->draw();
    image.fill(Qt::white);
    QPainter painter(&image);
    rasterizer.paint(window->scene(), painter);
  }
};

Fixture& fixture() {
  // Built on the first call, when run_with_ratio has already made the QApplication. A global would
  // be built before main.
  static Fixture f;
  return f;
}

void BM_GuiFrame(benchmark::State& state) {
  Fixture& f = fixture();
  // One untimed frame keeps first-time costs, such as building the fixture, out of the loop.
  f.frame();
  for (auto _ : state) {
    f.frame();
    benchmark::DoNotOptimize(f.image.constBits());
  }
}

// Render, layout and paint into the scene, without rasterizing: the layer's own cost.
void BM_GuiFrameWithoutRaster(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // The same refresh and draw as in Fixture::frame, but the image is left alone.
    f.window->window().refresh();
    f.window->draw();
    benchmark::DoNotOptimize(f.window->scene().size());
  }
}

// Every text new each frame: shaping is paid in full.
void BM_GuiFrameFreshText(benchmark::State& state) {
  Fixture& f = fixture();
  int n = 0;
  for (auto _ : state) {
    auto root = f.window->window().root().downcast<Grid>();
    root->update(f.cx.app(), [&](Grid& g, Context<Grid>&) { g.frame = fresh_text ? 7 * ++n : -1; });
    f.frame();
    benchmark::DoNotOptimize(f.image.constBits());
  }
  // Back to labels without a suffix, the ones the baseline draws, since the Grid is shared with
  // the other benchmarks.
  auto root = f.window->window().root().downcast<Grid>();
  root->update(f.cx.app(), [](Grid& g, Context<Grid>&) { g.frame = -1; });
}

// The baseline: the boxes and texts of the same frame, positions computed once, drawn with QPainter.
void BM_PlainQPainterFrame(benchmark::State& state) {
  struct Box {
    QRectF rect;
    QColor fill;
    bool border;
    double radius;
  };
  struct Text {
    QPointF at;
    QString text;
    QRectF clip;
  };
  std::vector<Box> boxes;
  std::vector<Text> texts;
  for (int i = 0; i < columns * rows; ++i) {
    const double x = (i % columns) * 100.0, y = (i / columns) * 40.0;
    // Positions follow Grid's cell: 1 px border plus 4 px padding puts the icon at x + 5, and
    // centring 8 px in 40 gives y + 16. The bar starts at 100 - 5 - 6 = 89. A change to the cell
    // has to be repeated here.
    boxes.push_back({QRectF(x, y, 100, 40), i % 2 ? QColor(0xF4, 0xF5, 0xF7) : QColor(Qt::white), true, 6});
    boxes.push_back({QRectF(x + 5, y + 16, 8, 8), QColor(0x3B, 0x82, 0xF6), false, 4});
    boxes.push_back({QRectF(x + 89, y + 13, 6, 14), QColor(0xE5, 0xE7, 0xEB), false, 0});
    // Text starts at 5 + 8 + 4 = 17 and may run to 4 px before the bar, so the clip is 89 - 4 - 17
    // = 68 px wide. Strings are converted here, outside the timed loop.
    texts.push_back({QPointF(x + 17, y + 25), QString::fromStdString(label(i, -1)), QRectF(x + 17, y + 1, 68, 38)});
  }
  QImage image(static_cast<int>(viewport.width), static_cast<int>(viewport.height), QImage::Format_ARGB32_Premultiplied);
  QFont font;
  font.setFamilies({"DejaVu Sans", "Noto Sans CJK KR"});
  font.setPixelSize(12);
  const QPen border(QColor(0xD0, 0xD3, 0xD9), 1);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    for (const Box& b : boxes) {
      if (b.radius > 0) {
        p.setPen(b.border ? border : Qt::NoPen);
        p.setBrush(b.fill);
        // A 1 px pen is centred on the outline, so pulling the rectangle in by half a pixel keeps
        // the border inside the 100 x 40 box.
        p.drawRoundedRect(b.border ? b.rect.adjusted(0.5, 0.5, -0.5, -0.5) : b.rect, b.radius, b.radius);
      } else {
        p.fillRect(b.rect, b.fill);
      }
    }
    // The last rounded box, an icon, left the painter with no pen, and text is drawn with the pen.
    p.setPen(QColor(0x16, 0x17, 0x1B));
    for (const Text& t : texts) {
      // Each call replaces the previous clip. The boxes are painted before any clip is set.
      p.setClipRect(t.clip);
      p.drawText(t.at, t.text);
    }
    // Ends painting on the image before its pixels are read.
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

BENCHMARK(BM_GuiFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiFrameWithoutRaster)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiFrameFreshText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainQPainterFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tovrin_bench::run_with_ratio(argc, argv, "gui.frame", "BM_GuiFrame", "BM_PlainQPainterFrame");
}
