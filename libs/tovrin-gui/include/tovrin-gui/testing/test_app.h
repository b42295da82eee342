#pragma once

// An application on a test clock with offscreen windows drawn on request. Tests drive input at element
// ids and ask about the laid-out tree, never about text pixels. Needs a QApplication (the test main).

#include "tovrin-gui/app.h"
#include "tovrin-gui/platform.h"
#include "tovrin-gui/window.h"

#include <QImage>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

class QAccessibleEvent;

namespace gui::test {

class TestPlatform;

class TestWindow {
 public:
  TestWindow(App app, Window* window) : app_(app), window_(window) {}

  Window& window() const { return *window_; }
  // One frame now.
  void draw();
  // Draws while the window is dirty (input, notifies), at most a few frames.
  void settle();
  QImage image(float scale = 1);
  const Scene& scene() const { return window_->scene(); }

  // Input. An id is the last id segment ("close", {"tab", 3}) or a path ("dialog/confirm") and must
  // match exactly one element of the last frame.
  void click(const ElementId& id);
  void click_at(Point p, MouseButton button = MouseButton::Left, Modifiers modifiers = {});
  void double_click(const ElementId& id);
  void right_click(const ElementId& id);
  void hover(const ElementId& id);
  void move_mouse(Point p);
  void scroll(const ElementId& id, Point delta);
  // "cmd-shift-p" or a sequence "ctrl-x ctrl-s": key-down and key-up for each.
  void press(std::string_view keystrokes);
  // Press on `from`, move past the drag threshold, move to `to`'s centre and release there.
  void drag(const ElementId& from, const ElementId& to);
  // Files dragged in from outside and dropped on the element's centre.
  void drop_paths(const ElementId& id, std::vector<std::filesystem::path> paths);
  // The test input method: committed text, a composition (caret at its end), its commit.
  void type(std::string_view text);
  void compose(std::string_view preedit);
  void commit(std::string_view text);

  // Questions about the last frame.
  Bounds bounds(const ElementId& id) const;
  std::string text(const ElementId& id) const;
  bool exists(const ElementId& id) const;
  // The accessibility node of the element (role, label, states, position in set).
  const A11yNode& a11y(const ElementId& id) const;
  std::string focused_id() const;
  // f(V&, Context<V>&) on the root view.
  template <class V, class F>
  void update_root(F&& f) {
    auto entity = window_->root().template downcast<V>();
    GUI_ASSERT(entity.has_value(), "the root view has another type");
    entity->update(app_, std::forward<F>(f));
  }
  template <class V>
  const V& root() const {
    auto entity = window_->root().template downcast<V>();
    GUI_ASSERT(entity.has_value(), "the root view has another type");
    return entity->read(app_);
  }

 private:
  const Window::ElementRecord& find(const ElementId& id) const;
  App app_;
  Window* window_;
};

class TestApp {
 public:
  explicit TestApp(AppOptions options = {});
  ~TestApp();
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;

  App& app() { return app_; }
  operator App&() { return app_; }

  // build(Window&, App&) -> Entity<V>. The window is drawn once before this returns.
  template <class F>
  TestWindow open_window(Size size, F&& build) {
    WindowOptions options;
    options.bounds.bounds = {{0, 0}, size};
    options.show = false;
    auto handle = app_.open_window(options, std::forward<F>(build));
    GUI_ASSERT(handle.has_value(), "the test window did not open");
    TestWindow window(app_, handle->window(app_));
    window.draw();
    return window;
  }

  // Moves the test clock and fires due timers, then settles.
  void advance_clock(std::chrono::milliseconds d);
  Instant now() const;
  // The displays the app sees; the first is the primary one. Default: one 1920 × 1080 display whose
  // visible area leaves 25 px at the top.
  void set_displays(std::vector<Display> displays);
  // Scripted path prompts: answers the pending prompt, or the next one to come.
  void answer_next_path_prompt(PathsResult answer);
  void answer_next_new_path_prompt(NewPathResult answer);
  const std::vector<PathPromptOptions>& path_prompts() const;
  // What the app asked the desktop to open or show.
  const std::vector<std::string>& opened_urls() const;
  const std::vector<std::filesystem::path>& opened_paths() const;
  const std::vector<std::filesystem::path>& revealed_paths() const;
  bool is_hidden() const;
  void set_appearance(Appearance appearance);
  // Whether an assistive client is connected, so windows build their accessibility tree (default yes).
  void set_accessibility_active(bool active);
  // The in-memory clipboard's text.
  std::optional<std::string> clipboard_text() const;
  // Whether App::quit reached the platform.
  bool quit_requested() const;
  // Accessibility events as a connected assistive client gets them: while a listener is set, windows
  // hand it each event they would send to the platform. An empty function, or this app's end, stops it.
  void listen_to_accessibility_events(std::function<void(QAccessibleEvent&)> listener);
  // Waits for background work, drains the UI queue, draws dirty windows; repeats until nothing changes.
  void run_until_parked();

 private:
  TestPlatform* platform_ = nullptr;
  std::shared_ptr<AppState> state_;
  App app_;
};

}  // namespace gui::test
