#pragma once

// The terminal's use of the clipboard: plain text in and out.

#include <optional>
#include <string>

namespace gui {
class App;
}

namespace tovrin_desktop::terminal::clipboard {

void write_text(gui::App& app, std::string text);
// The clipboard's text; none when it holds no text.
[[nodiscard]] std::optional<std::string> read_text(gui::App& app);

}  // namespace tovrin_desktop::terminal::clipboard
