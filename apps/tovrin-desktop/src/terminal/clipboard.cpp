#include "terminal/clipboard.h"

#include "tovrin-gui/app.h"

namespace tovrin_desktop::terminal::clipboard {
namespace {

// Stands in for the platform clipboard until the UI layer offers one.
struct Held {
  std::optional<std::string> text;
};

}  // namespace

void write_text(gui::App& app, std::string text) { app.default_global<Held>().text = std::move(text); }

std::optional<std::string> read_text(gui::App& app) { return app.default_global<Held>().text; }

}  // namespace tovrin_desktop::terminal::clipboard
