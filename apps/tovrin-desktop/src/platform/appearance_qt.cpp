#include "platform/appearance.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace tovrin_desktop::platform {

bool appearance_is_dark() {
  if (!QGuiApplication::instance()) return false;
  return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

// Qt 6.4 does not report the desktop's reduce-motion choice.
bool reduce_motion() { return false; }

}  // namespace tovrin_desktop::platform
