// Renders the demo view offscreen into a PNG: gui-demo <output.png>
#include "demo_view.h"

#include "tovrin-gui/testing/test_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui-demo <output.png>\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  gui::test::TestApp cx;
  auto window = cx.open_window({720, 460}, [](gui::Window&, gui::App& app) { return app.new_entity<gui::demo::DemoView>(); });
  window.scroll("branches", {0, -60});   // the list shows a scrolled position
  window.hover("branch-5");
  const QImage image = window.image(2);
  if (!image.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "gui-demo: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
