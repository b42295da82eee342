/*
 * Joins Qt's widget world to the library's own window interface by deriving from both QWidget and
 * WindowHost. Qt calls the protected event handlers, while the library calls the public WindowHost
 * overrides, and both sides work on the same Window, rasterizer and table of accessible nodes.
 */
#pragma once

#include "qt/accessibility.h"
#include "tovrin-gui/platform.h"
#include "tovrin-gui/qt_interop.h"

#include <QWidget>

namespace gui {

class Window;

// One top-level widget per window: its paint event draws the window when dirty and replays the scene;
// its input events become Window::dispatch calls.
class QtWindowHost final : public QWidget, public WindowHost {
 public:
  QtWindowHost(Window& window, const WindowOptions& options, bool draws_on_request);
  ~QtWindowHost() override;
  Window& gui_window() const { return *window_; }
  // The lookup takes a non-const host, so this const method casts its own constness away.
  QAccessibleInterface* accessible_node(A11yNodeId id) const { return nodes_.get(const_cast<QtWindowHost*>(this), id); }
  void accessibility_updated() override;

  Size content_size() const override;
  float scale_factor() const override;
  void request_paint() override;
  void set_title(const std::string& title) override;
  void set_cursor(Cursor cursor) override;
  bool is_active() const override;
  bool is_maximized() const override;
  bool is_fullscreen() const override;
  void zoom() override;
  void minimize() override;
  void activate() override;
  void start_window_move() override;
  void close() override;
  void resize(Size size) override;
  void update_input_method(bool reset) override;
  Bounds outer_bounds() const override;
  bool dark_palette() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void leaveEvent(QEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void changeEvent(QEvent*) override;
  void inputMethodEvent(QInputMethodEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent*) override;
  bool event(QEvent*) override;
  // Returning false tells Qt that no focus move took place, so its default event handling passes
  // Tab and Shift+Tab on as key presses instead of using them up.
  bool focusNextPrevChild(bool) override { return false; }

 private:
  // gui_window() dereferences this with no null check, so it has to point to a live Window
  // whenever that can be called.
  Window* window_;
  bool draws_on_request_;
  QPainterRasterizer rasterizer_;
  // Mutable because accessible_node() is const but calls get() on it.
  mutable AccessibleNodes nodes_;
};

}  // namespace gui
