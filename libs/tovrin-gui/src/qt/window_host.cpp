/*
 * Connects a QWidget to a gui Window. Qt events are translated into the toolkit's own events and
 * passed to the window's dispatch, while the remaining methods apply requests to the widget or
 * report its state. Painting first lets a dirty window draw its scene, then rasterizes that scene.
 * With draws_on_request_ set, the widget neither shows itself, schedules repaints nor starts a
 * draw; it paints the scene as it stands. For text input, inputMethodQuery reads from the window's
 * input handler and inputMethodEvent sends changes back.
 */
#include "qt/window_host.h"

#include "qt/conversions.h"

#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

namespace gui {

namespace {

// Other buttons map to nothing, and the press and release handlers then drop the event.
std::optional<MouseButton> button_from_qt(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    case Qt::BackButton: return MouseButton::Back;
    case Qt::ForwardButton: return MouseButton::Forward;
    default: return std::nullopt;
  }
}

// There is no default case, so a compiler can warn when a new Cursor value has no mapping. The
// return after the switch serves values outside the enum.
Qt::CursorShape cursor_to_qt(Cursor c) {
  switch (c) {
    case Cursor::Arrow: return Qt::ArrowCursor;
    case Cursor::PointingHand: return Qt::PointingHandCursor;
    case Cursor::IBeam: return Qt::IBeamCursor;
    case Cursor::ResizeLeftRight: return Qt::SizeHorCursor;
    case Cursor::ResizeUpDown: return Qt::SizeVerCursor;
    case Cursor::Crosshair: return Qt::CrossCursor;
    case Cursor::OperationNotAllowed: return Qt::ForbiddenCursor;
    case Cursor::Grab: return Qt::OpenHandCursor;
    case Cursor::Grabbing: return Qt::ClosedHandCursor;
  }
  return Qt::ArrowCursor;
}

Point to_point(const QPointF& p) { return {static_cast<float>(p.x()), static_cast<float>(p.y())}; }

}  // namespace

QtWindowHost::QtWindowHost(Window& window, const WindowOptions& options, bool draws_on_request)
    : window_(&window), draws_on_request_(draws_on_request) {
  install_accessibility_factory();
  // Promises Qt that paintEvent covers every pixel, so Qt does not clear the background first. The
  // white fill there keeps that promise where the scene draws nothing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Without tracking, Qt reports moves only while a button is held, and hovering would go unseen.
  setMouseTracking(true);
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(QString::fromStdString(options.title));
  if (options.min_size.width > 0 || options.min_size.height > 0) {
    setMinimumSize(static_cast<int>(options.min_size.width), static_cast<int>(options.min_size.height));
  }
  const Bounds& b = options.bounds.bounds;
  setGeometry(static_cast<int>(b.left()), static_cast<int>(b.top()), static_cast<int>(b.size.width),
              static_cast<int>(b.size.height));
  // Qualified because the class's own resize takes a Size and also refreshes the window.
  QWidget::resize(static_cast<int>(b.size.width), static_cast<int>(b.size.height));
  if (!draws_on_request && options.show) {
    switch (options.bounds.state) {
      case WindowState::Maximized: showMaximized(); break;
      case WindowState::Fullscreen: showFullScreen(); break;
      case WindowState::Windowed: show(); break;
    }
  }
}

// Drops the accessibility nodes while the host is still whole, before its members and the QWidget
// base are destroyed.
QtWindowHost::~QtWindowHost() { nodes_.clear(); }

void QtWindowHost::accessibility_updated() {
  nodes_.after_frame(this, window_->a11y_tree(), window_->take_a11y_selection_changed());
}

// In device-independent pixels: a width of 800 at scale factor 2 covers 1600 physical pixels.
Size QtWindowHost::content_size() const { return {static_cast<float>(width()), static_cast<float>(height())}; }
float QtWindowHost::scale_factor() const { return static_cast<float>(devicePixelRatioF()); }
void QtWindowHost::request_paint() {
  // update only schedules a paintEvent, and Qt merges several requests made before it runs.
  if (!draws_on_request_) update();
}
void QtWindowHost::set_title(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }
void QtWindowHost::set_cursor(Cursor cursor) { setCursor(cursor_to_qt(cursor)); }
bool QtWindowHost::is_active() const { return isActiveWindow(); }
bool QtWindowHost::is_maximized() const { return isMaximized(); }
bool QtWindowHost::is_fullscreen() const { return isFullScreen(); }
void QtWindowHost::zoom() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
}
void QtWindowHost::minimize() { showMinimized(); }
void QtWindowHost::activate() {
  raise();
  activateWindow();
}
void QtWindowHost::start_window_move() {
  // The handle is null until the native window exists; the call then does nothing.
  if (auto* handle = windowHandle()) handle->startSystemMove();
}
// Goes through closeEvent, where the window may still refuse.
void QtWindowHost::close() { QWidget::close(); }
void QtWindowHost::resize(Size size) {
  QWidget::resize(static_cast<int>(size.width), static_cast<int>(size.height));
  // Qt sends no resizeEvent when the size stays the same, and holds it back while the widget is
  // hidden, so the refresh is asked for here as well.
  window_->refresh();
}

// Without focus the input method is serving another widget and must be left alone. A reset ends
// the composition in progress; an update makes the method ask inputMethodQuery again.
void QtWindowHost::update_input_method(bool reset) {
  auto* method = QGuiApplication::inputMethod();
  if (!method || !hasFocus()) return;
  if (reset) {
    method->reset();
  } else {
    method->update(Qt::ImQueryInput | Qt::ImEnabled | Qt::ImHints);
  }
}

using qt::qs;

// Offsets pass between the handler and Qt unconverted, so the handler has to count UTF-16 units as
// Qt does. Without a handler, text input is reported as disabled, and without a selection both
// caret and anchor are 0.
QVariant QtWindowHost::inputMethodQuery(Qt::InputMethodQuery query) const {
  InputHandler* handler = window_->input_handler();
  if (!handler) return query == Qt::ImEnabled ? QVariant(false) : QWidget::inputMethodQuery(query);
  const auto selection = handler->selected_text_range();
  const std::size_t caret = selection ? selection->caret() : 0;
  const std::size_t anchor = selection ? selection->anchor() : 0;
  switch (query) {
    case Qt::ImEnabled: return handler->accepts_text_input();
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
      const std::size_t at = query == Qt::ImCursorRectangle ? caret : anchor;
      // An empty range asks for the place of the caret itself rather than of a character.
      auto b = handler->bounds_for_range({at, at});
      if (!b) return QRectF();
      return QRectF(b->left(), b->top(), b->size.width, b->size.height);
    }
    // The end lies far beyond any real text, so the request spans all of it.
    case Qt::ImSurroundingText: return qs(handler->text_for_range({0, static_cast<std::size_t>(-1) / 2}, nullptr).value_or(""));
    case Qt::ImCursorPosition: return static_cast<int>(caret);
    case Qt::ImAnchorPosition: return static_cast<int>(anchor);
    case Qt::ImCurrentSelection:
      return selection ? qs(handler->text_for_range(selection->range, nullptr).value_or("")) : QString();
    case Qt::ImHints: {
      const InputPurpose purpose = handler->purpose();
      Qt::InputMethodHints hints = Qt::ImhNone;
      // Asks the input method to hide the text, not to store it and not to offer predictions from
      // it.
      if (purpose.masked) hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
      if (purpose.multiline) hints |= Qt::ImhMultiLine;
      return static_cast<int>(hints);
    }
    default: return QWidget::inputMethodQuery(query);
  }
}

// Without a selection attribute, commit and preedit go out together in one ImeInput. With one, the
// event is split into commit, selection and preedit, in that order, because the selection refers
// to the text as it is after the commit.
void QtWindowHost::inputMethodEvent(QInputMethodEvent* e) {
  ImeInput input;
  input.commit = e->commitString().toStdString();
  input.replacement_start = e->replacementStart();
  // A negative length would turn into a huge unsigned value, so it becomes 0. The start is
  // relative and may rightly be negative, so it is passed on as it is.
  input.replacement_length = static_cast<std::size_t>(std::max(0, e->replacementLength()));
  input.preedit = e->preeditString().toStdString();
  std::optional<Range16> selection;
  for (const auto& attribute : e->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) {
      const auto at = static_cast<std::size_t>(std::max(0, attribute.start));
      input.preedit_selection = Range16{at, at};
    } else if (attribute.type == QInputMethodEvent::Selection) {
      // In the whole text, not the preedit; a negative length selects backwards from start.
      const int a = std::max(0, std::min(attribute.start, attribute.start + attribute.length));
      // Start 7 with length -3 gives the range 4–7.
      const int b = std::max(0, std::max(attribute.start, attribute.start + attribute.length));
      selection = Range16{static_cast<std::size_t>(a), static_cast<std::size_t>(b)};
    }
  }
  if (!selection) {
    if (window_->dispatch_ime(input)) {
      e->accept();
    } else {
      e->ignore();
    }
    return;
  }
  // As Qt's own editors do: the commit lands first, then the selection moves, and the preedit
  // (if any) is placed at the new selection.
  ImeInput preedit{.preedit = std::move(input.preedit), .preedit_selection = input.preedit_selection};
  // The caret position belongs to the preedit and travels with it, so the commit goes out without
  // one.
  input.preedit_selection.reset();
  if (!window_->dispatch_ime(input)) {
    e->ignore();
    return;
  }
  // Looked up after the commit was dispatched, so it is the handler that is current now; there may
  // be none.
  if (InputHandler* handler = window_->input_handler()) handler->set_selected_range(*selection);
  if (!preedit.preedit.empty()) window_->dispatch_ime(preedit);
  // The selection was changed outside dispatch_ime, so the redraw is requested here.
  window_->refresh();
  e->accept();
}

using qt::local_paths;

// Accepts only drags that carry local files. Qt sends no move or drop for a refused drag, so the
// later handlers need no such check. Only the Entered event carries the paths; whoever handles
// Submit must have kept them from there.
void QtWindowHost::dragEnterEvent(QDragEnterEvent* e) {
  auto paths = local_paths(e->mimeData());
  if (paths.empty()) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  window_->dispatch(FileDropEvent{FileDropEvent::Phase::Entered, to_point(e->position()), std::move(paths)});
}
void QtWindowHost::dragMoveEvent(QDragMoveEvent* e) {
  e->acceptProposedAction();
  window_->dispatch(FileDropEvent{FileDropEvent::Phase::Moved, to_point(e->position())});
}
void QtWindowHost::dragLeaveEvent(QDragLeaveEvent*) { window_->dispatch(FileDropEvent{FileDropEvent::Phase::Exited, {}}); }
void QtWindowHost::dropEvent(QDropEvent* e) {
  e->acceptProposedAction();
  window_->dispatch(FileDropEvent{FileDropEvent::Phase::Submit, to_point(e->position())});
}

void QtWindowHost::paintEvent(QPaintEvent*) {
  // Drawing comes before the painter reads the scene, so a dirty window is shown in its new state
  // in this same paint.
  if (window_->is_dirty() && !draws_on_request_) window_->draw();
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  rasterizer_.paint(window_->scene(), painter);
}

void QtWindowHost::resizeEvent(QResizeEvent*) {
  // A new size needs a new draw, while moveEvent only reports the new bounds.
  window_->refresh();
  window_->bounds_changed();
}
void QtWindowHost::moveEvent(QMoveEvent*) { window_->bounds_changed(); }

Bounds QtWindowHost::outer_bounds() const {
  // Includes the title bar and borders, unlike content_size.
  const QRect r = frameGeometry();
  return {{static_cast<float>(r.x()), static_cast<float>(r.y())}, {static_cast<float>(r.width()), static_cast<float>(r.height())}};
}
// Qt 6.4 has no colour-scheme hint: a dark window colour means a dark appearance.
bool QtWindowHost::dark_palette() const { return palette().color(QPalette::Window).lightnessF() < 0.5; }

void QtWindowHost::mousePressEvent(QMouseEvent* e) {
  auto button = button_from_qt(e->button());
  if (!button) return;
  // The press that activates an inactive window is its first mouse.
  window_->dispatch(MouseDownEvent{*button, to_point(e->position()), modifiers_from_qt(e->modifiers()), 1, !isActiveWindow()});
}
// Qt sends this in place of the second press, so without forwarding that press would be lost. It
// goes out with a count of 1 like any other.
void QtWindowHost::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }
void QtWindowHost::mouseReleaseEvent(QMouseEvent* e) {
  auto button = button_from_qt(e->button());
  if (!button) return;
  window_->dispatch(MouseUpEvent{*button, to_point(e->position()), modifiers_from_qt(e->modifiers()), 1});
}
void QtWindowHost::mouseMoveEvent(QMouseEvent* e) {
  std::optional<MouseButton> pressed;
  // Only a held left button is reported; a move with another button down looks like a plain hover.
  if (e->buttons() & Qt::LeftButton) pressed = MouseButton::Left;
  window_->dispatch(MouseMoveEvent{to_point(e->position()), pressed, modifiers_from_qt(e->modifiers())});
}
void QtWindowHost::wheelEvent(QWheelEvent* e) {
  ScrollDelta delta;
  // Devices that report pixels, such as many touchpads, are taken at their exact distance.
  // Otherwise the angle counts, and half a notch, 60 units, becomes 1.5 lines.
  if (!e->pixelDelta().isNull()) {
    delta = {ScrollDelta::Unit::Pixels, to_point(QPointF(e->pixelDelta()))};
  } else {
    // 120 units are one notch; a notch scrolls three lines.
    delta = {ScrollDelta::Unit::Lines,
             {static_cast<float>(e->angleDelta().x()) / 40.0f, static_cast<float>(e->angleDelta().y()) / 40.0f}};
  }
  window_->dispatch(ScrollWheelEvent{to_point(e->position()), delta, modifiers_from_qt(e->modifiers())});
  e->accept();
}
void QtWindowHost::keyPressEvent(QKeyEvent* e) {
  auto k = keystroke_from_qt(e->key(), e->modifiers(), e->text());
  if (!k) return;
  window_->dispatch(KeyDownEvent{*k, e->isAutoRepeat()});
}
void QtWindowHost::keyReleaseEvent(QKeyEvent* e) {
  // Some platforms send a release before each repeated press while a key is held; only the real
  // release is passed on.
  if (e->isAutoRepeat()) return;
  auto k = keystroke_from_qt(e->key(), e->modifiers(), e->text());
  if (!k) return;
  window_->dispatch(KeyUpEvent{*k});
}
void QtWindowHost::leaveEvent(QEvent*) { window_->dispatch(MouseExitEvent{}); }
void QtWindowHost::closeEvent(QCloseEvent* e) {
  App app = window_->app();
  // Both the user's close and close() arrive here. Refusing keeps the widget open, and the window
  // is removed only once the close is accepted.
  if (!window_->should_close(app)) {
    e->ignore();
    return;
  }
  e->accept();
  window_->remove();
}
void QtWindowHost::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange || e->type() == QEvent::WindowStateChange ||
      e->type() == QEvent::PaletteChange) {
    // Activation and appearance changes hide tooltips and redraw inside the window's own handlers.
    if (e->type() == QEvent::ActivationChange) window_->activation_changed();
    if (e->type() == QEvent::WindowStateChange) {
      // Maximizing or restoring changes the window's extent, so both the drawing and the reported
      // bounds are renewed.
      window_->refresh();
      window_->bounds_changed();
    }
    if (e->type() == QEvent::PaletteChange) window_->appearance_changed();
  }
  QWidget::changeEvent(e);
}
bool QtWindowHost::event(QEvent* e) {
  // Every key belongs to the layer: no Qt shortcut may take it first.
  if (e->type() == QEvent::ShortcutOverride) {
    // Qt sends this before it matches shortcuts. Accepting it makes the key arrive as an ordinary
    // press in keyPressEvent.
    e->accept();
    return true;
  }
  return QWidget::event(e);
}

}  // namespace gui
