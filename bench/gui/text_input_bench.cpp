// The text input's editor typing at the end of a file of 200 and of 20,000 lines, one frame a
// character (it prints `ratio gui.text_input.type <20,000 / 200>`, without an assistive client).
// Only the rows in view are shaped and painted; what still grows with the file is a few byte scans
// of the text (line feeds, UTF-16 offsets for the input method). The same with an assistive client
// connected, whose tree holds the whole text, is reported beside it.
#include "text_input/view.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/window.h"

#include "ratio_main.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace tovrin_desktop;

struct Editor {
  gui::Entity<text_input::TextInputView> input;
  gui::AnyElement render(gui::Window&, gui::Context<Editor>&) {
    return gui::div().size_full().flex_col().child(input).into_any();
  }
};

struct Fixture {
  gui::test::TestApp cx;
  std::optional<gui::test::TestWindow> window;
  gui::Entity<text_input::TextInputView> input;

  Fixture(std::size_t lines, bool assistive_client) {
    cx.set_accessibility_active(assistive_client);
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += "    const auto value_" + std::to_string(i) + " = compute(" + std::to_string(i) + ");\n";
    window.emplace(cx.open_window({900, 600}, [&](gui::Window&, gui::App& app) {
      input = app.new_entity<text_input::TextInputView>([&] { return text_input::TextInputView("", text, app.focus_handle()); });
      input.update(app, [](text_input::TextInputView& v, gui::Context<text_input::TextInputView>&) {
        v.model().variant = 3;
        v.model().rows = 2;
      });
      return app.new_entity<Editor>([&] { return Editor{input}; });
    }));
    input.read(cx.app()).focus_handle().focus(window->window());
    window->settle();
  }

  // One typed character and the frame that shows it; a line feed now and then keeps the row short.
  void type(std::size_t i) {
    window->type(i % 40 == 39 ? "\n" : "x");
    window->settle();
  }
};

Fixture& fixture(std::size_t lines, bool assistive_client) {
  static std::map<std::pair<std::size_t, bool>, std::unique_ptr<Fixture>> fixtures;
  auto& f = fixtures[{lines, assistive_client}];
  if (!f) f = std::make_unique<Fixture>(lines, assistive_client);
  return *f;
}

void BM_EditorTypeAtTheEnd(benchmark::State& state) {
  Fixture& f = fixture(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  std::size_t i = 0;
  for (auto _ : state) {
    f.type(i++);
    benchmark::DoNotOptimize(f.window->scene().size());
  }
}
BENCHMARK(BM_EditorTypeAtTheEnd)->ArgsProduct({{200, 20'000}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return tovrin_bench::run_with_ratio(argc, argv, "gui.text_input.type", "BM_EditorTypeAtTheEnd/20000/0",
                                      "BM_EditorTypeAtTheEnd/200/0");
}
