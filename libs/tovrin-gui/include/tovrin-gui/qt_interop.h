#pragma once

// The few places where Qt types meet the layer: rasterizing a scene and translating key events.

#include "tovrin-gui/input.h"
#include "tovrin-gui/scene.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <memory>
#include <optional>

namespace gui {

// Replays a scene onto a painter (a widget or an image).
class QPainterRasterizer {
 public:
  QPainterRasterizer();
  ~QPainterRasterizer();
  void paint(const Scene& scene, QPainter& painter);
  // A new ARGB image of `size` logical pixels at `scale`, cleared to transparent.
  QImage render(const Scene& scene, Size size, float scale = 1, Rgba background = Rgba::white());

 private:
  struct Cache;   // rendered SVGs and blurred shadows, kept with the rasterizer
  std::shared_ptr<Cache> cache_;
};

// Qt's ControlModifier is "cmd", MetaModifier is "ctrl", on every platform.
Modifiers modifiers_from_qt(Qt::KeyboardModifiers modifiers);
// None for keys that are only modifiers, or that have no name here.
std::optional<Keystroke> keystroke_from_qt(int key, Qt::KeyboardModifiers modifiers, const QString& text);

}  // namespace gui
