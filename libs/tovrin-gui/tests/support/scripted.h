#pragma once

#include "tovrin-gui/app.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/window.h"

#include <functional>

namespace gui::testing_support {

// A view whose render is a function the test sets, so each test states its tree inline.
struct Scripted {
  std::function<AnyElement(Window&, Context<Scripted>&)> body;
  AnyElement render(Window& w, Context<Scripted>& cx) { return body(w, cx); }
};

inline test::TestWindow open(test::TestApp& cx, Size size,
                             std::function<AnyElement(Window&, Context<Scripted>&)> body) {
  return cx.open_window(size, [&](Window&, App& app) { return app.new_entity<Scripted>([&] { return Scripted{body}; }); });
}

}  // namespace gui::testing_support
