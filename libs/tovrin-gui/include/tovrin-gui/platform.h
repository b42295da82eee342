#pragma once

// What the layer needs of the platform: Qt in production, the same Qt host on a test clock in tests.

#include "tovrin-gui/error.h"
#include "tovrin-gui/executor.h"
#include "tovrin-gui/geometry.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/platform_services.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {

class Window;
class Scene;
struct WindowOptions;

// One top-level platform window. The host translates platform events into Window::dispatch calls
// and asks the window to draw in its paint event.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual Size content_size() const = 0;
  virtual float scale_factor() const = 0;
  virtual void request_paint() = 0;          // the window is dirty: draw it soon
  virtual void set_title(const std::string& title) = 0;
  virtual void set_cursor(Cursor cursor) = 0;
  virtual bool is_active() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual void zoom() = 0;
  virtual void minimize() = 0;
  virtual void activate() = 0;
  virtual void start_window_move() = 0;
  virtual void close() = 0;
  virtual void resize(Size size) = 0;
  // The outer bounds (frame included) in the global display space.
  virtual Bounds outer_bounds() const = 0;
  // The palette's window colour is dark.
  virtual bool dark_palette() const = 0;
  // A frame with a new accessibility tree was completed.
  virtual void accessibility_updated() {}
  // The focused input's caret moved, or (reset) the focus left it: tell the input method.
  virtual void update_input_method(bool reset) { (void)reset; }
};

enum class Appearance : unsigned char { Light, Dark };

struct Display {
  std::uint64_t id = 0;
  Bounds bounds;           // full bounds in the global display space
  Bounds visible_bounds;   // without the menu bar, dock or panels
  bool operator==(const Display&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual Instant now() const = 0;
  // Thread-safe: asks the UI thread to drain its queue soon.
  virtual void wake() = 0;
  // Arms the one timer for the earliest deadline (none: disarm).
  virtual void arm_timer(std::optional<Instant> deadline) = 0;
  [[nodiscard]] virtual std::expected<std::unique_ptr<WindowHost>, Error> open_window(const WindowOptions& options,
                                                                                      Window& window) = 0;
  virtual void quit() = 0;
  virtual std::string compositor_name() const = 0;
  virtual void activate(bool ignoring_other_apps) = 0;
  // In the platform's order; the primary display first when the platform says which it is.
  virtual std::vector<Display> displays() const = 0;
  virtual std::optional<Display> primary_display() const = 0;
  // True in tests: windows are drawn when the test asks, not from paint events.
  virtual bool draws_on_request() const = 0;

  virtual void write_to_clipboard(const ClipboardItem& item) = 0;
  virtual std::optional<ClipboardItem> read_from_clipboard() = 0;
  // Non-modal prompts: `done` runs once on the UI thread with the answer.
  virtual void prompt_for_paths(const PathPromptOptions& options, std::move_only_function<void(PathsResult)> done) = 0;
  virtual void prompt_for_new_path(const std::filesystem::path& folder, const std::string& suggested_name,
                                   std::move_only_function<void(NewPathResult)> done) = 0;
  virtual void open_url(const std::string& url) = 0;
  virtual void open_with_system(const std::filesystem::path& path) = 0;
  // Shows the path in the file manager (on Linux: opens its parent folder).
  virtual void reveal_path(const std::filesystem::path& path) = 0;
  // Takes the app's windows off the screen until it is activated again.
  virtual void hide() = 0;
  // An assistive client is listening (always in tests).
  virtual bool accessibility_active() const = 0;
};

}  // namespace gui
