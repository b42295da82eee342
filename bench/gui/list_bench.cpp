// Virtual lists: a uniform list of 2,000 and of 200,000 rows scrolled one page per frame (the cost must
// not grow with the count: it prints `ratio gui.list.scroll <200,000 / 2,000>`), and a variable list of
// 10,000 rows spliced in the middle and scrolled to the end.
#include "tovrin-gui/div.h"
#include "tovrin-gui/list.h"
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
#include <optional>
#include <string>

namespace {

using namespace gui;

// Scrolls long lists in a test window and times each frame. Rows shows a uniform list whose scroll
// handle Fixture holds, and Fixture::frame moves that handle by a page before drawing and
// rasterizing. Feed shows a list with rows of mixed height, which its benchmark edits and scrolls
// before drawing, without rasterizing. main divides the time for 200,000 rows by that for 2,000,
// so a value near 1 means the row count does not matter.
constexpr Size viewport{800, 600};

AnyElement row(std::size_t i) {
  return div()
      .id(ElementId("row", static_cast<std::int64_t>(i)))
      .flex_row()
      .items_center()
      .gap(px(6))
      .px(px(8))
      .h(px(24))
      .bg(i % 2 ? rgb(0xF4F5F7) : rgb(0xFFFFFF))
      .child(div().size(px(10)).flex_shrink_0().rounded(px(3)).bg(rgb(0x3B82F6)))
      .child(div().flex_1().min_w(px(0)).truncate().child(text(SharedString("파일 " + std::to_string(i) + ".txt"))))
      .into_any();
}

struct Rows {
  std::size_t count;
  UniformListScrollHandle scroll = {};
  AnyElement render(Window&, Context<Rows>& cx) {
    return div()
        .size_full()
        .flex_col()
        .text_size(px(12))
        .child(uniform_list("rows", count, cx.processor([](Rows&, std::size_t first, std::size_t end, Window&, Context<Rows>&) {
                 std::vector<AnyElement> out;
                 // Builds the half-open range the list asks for, so the work follows end - first
                 // and not count.
                 for (std::size_t i = first; i < end; ++i) out.push_back(row(i));
                 return out;
               }))
                   .track_scroll(scroll)
                   .flex_1()
                   .min_h(px(0)))
        .into_any();
  }
};

struct Fixture {
  test::TestApp cx;
  std::optional<test::TestWindow> window;
  UniformListScrollHandle scroll;
  QImage image{static_cast<int>(viewport.width), static_cast<int>(viewport.height), QImage::Format_ARGB32_Premultiplied};
  QPainterRasterizer rasterizer;
  explicit Fixture(std::size_t count) {
    window.emplace(cx.open_window(viewport, [&](Window&, App& app) {
      auto rows = app.new_entity<Rows>([&] { return Rows{count}; });
      // Keeps the handle of the Rows entity just made, through which frame() reads and sets the
      // position.
      scroll = rows.read(app).scroll;
      return rows;
    }));
  }
  // One page further, back to the top at the end.
  void frame() {
    // Offsets are negative going down: 0 is the top and -600 one page further. 2,000 rows of 24 px
    // make 48,000 px, or 80 pages before the jump back.
    float next = scroll.offset() - viewport.height;
    if (-next > scroll.max_offset()) next = 0;
    scroll.set_offset(next);
    window->window().refresh();
    window->draw();
    image.fill(Qt::white);
    QPainter painter(&image);
    rasterizer.paint(window->scene(), painter);
  }
};

Fixture& fixture(std::size_t count) {
  static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
  // A new count inserts an empty pointer, filled on the next line. Each count keeps its own
  // window, and the benchmark library may call the function several times, so later calls reuse it
  // and go on from the last scroll position.
  auto& f = fixtures[count];
  if (!f) f = std::make_unique<Fixture>(count);
  return *f;
}

void BM_UniformListScroll(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  // Keeps the window's first draw out of the timed loop.
  f.frame();
  for (auto _ : state) {
    f.frame();
    benchmark::DoNotOptimize(f.image.constBits());
  }
}
// The arguments become part of the benchmark names, and main looks up "/200000" and "/2000";
// change them together.
BENCHMARK(BM_UniformListScroll)->Arg(2'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

// Rows of three heights; a splice in the middle, then a scroll to the end.
struct Feed {
  ListState state{10'000, ListAlignment::Top, 200};
  std::size_t generation = 0;
  AnyElement render(Window&, Context<Feed>& cx) {
    return div()
        .size_full()
        .text_size(px(12))
        .child(list(state, cx.processor([](Feed&, std::size_t ix, Window&, Context<Feed>&) {
                 // Heights go 20, 30, 40 and repeat: row 5 has 5 % 3 = 2 and gets 40 px. A
                 // position therefore cannot be found by multiplying the index.
                 return div().h(px(20.0f + 10.0f * static_cast<float>(ix % 3))).child(row(ix)).into_any();
               })).size_full())
        .into_any();
  }
};

void BM_VariableListSpliceAndScrollToEnd(benchmark::State& state) {
  test::TestApp cx;
  // Empty until the callback in open_window fills it; the loop needs it to reach the list state.
  Entity<Feed> feed;
  auto window = cx.open_window(viewport, [&](Window&, App& app) {
    feed = app.new_entity<Feed>();
    return feed;
  });
  for (auto _ : state) {
    feed.update(cx.app(), [](Feed& f, Context<Feed>& fcx) {
      f.state.scroll_to({0, 0});
      // Swaps one row for one, so the count stays at 10,000 however many iterations run. It comes
      // before scroll_to_end, so that the end is sought in the spliced list.
      f.state.splice(5'000, 5'001, 1);
      f.state.scroll_to_end();
      // Announces the change to the entity before the draw below.
      fcx.notify();
    });
    window.draw();
    benchmark::DoNotOptimize(window.scene().size());
  }
}
BENCHMARK(BM_VariableListSpliceAndScrollToEnd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return tovrin_bench::run_with_ratio(argc, argv, "gui.list.scroll", "BM_UniformListScroll/200000", "BM_UniformListScroll/2000");
}
