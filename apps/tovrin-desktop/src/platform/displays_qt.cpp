/*
 * Lists Qt's screens in Qt's order, turning their integer rectangles into float bounds made of an
 * origin and a size.
 */
#include "platform/displays.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace tovrin_desktop::platform {
namespace {

gui::Bounds bounds_of(const QRect& rect) {
  return {{static_cast<float>(rect.x()), static_cast<float>(rect.y())},
          {static_cast<float>(rect.width()), static_cast<float>(rect.height())}};
}

}  // namespace

Displays displays() {
  Displays result;
  if (!QGuiApplication::instance()) return result;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    // Taken before the push, so the size is the index this screen is about to get; without a match
    // `primary` stays unset.
    if (screen == primary) result.primary = result.all.size();
    result.all.push_back(Display{.bounds = bounds_of(screen->geometry()), .visible = bounds_of(screen->availableGeometry())});
  }
  return result;
}

}  // namespace tovrin_desktop::platform
