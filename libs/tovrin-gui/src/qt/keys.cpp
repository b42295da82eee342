#include "tovrin-gui/qt_interop.h"

#include <cctype>

namespace gui {

Modifiers modifiers_from_qt(Qt::KeyboardModifiers m) {
  Modifiers out;
  out.platform = m.testFlag(Qt::ControlModifier);
  out.control = m.testFlag(Qt::MetaModifier);
  out.alt = m.testFlag(Qt::AltModifier);
  out.shift = m.testFlag(Qt::ShiftModifier);
  return out;
}

std::optional<Keystroke> keystroke_from_qt(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  Keystroke k;
  k.modifiers = modifiers_from_qt(modifiers);
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_unknown: return std::nullopt;
    case Qt::Key_Return:
    case Qt::Key_Enter: k.key = "enter"; break;
    case Qt::Key_Escape: k.key = "escape"; break;
    case Qt::Key_Tab: k.key = "tab"; break;
    case Qt::Key_Backtab:
      k.key = "tab";
      k.modifiers.shift = true;
      break;
    case Qt::Key_Backspace: k.key = "backspace"; break;
    case Qt::Key_Delete: k.key = "delete"; break;
    case Qt::Key_Space: k.key = "space"; break;
    case Qt::Key_Left: k.key = "left"; break;
    case Qt::Key_Right: k.key = "right"; break;
    case Qt::Key_Up: k.key = "up"; break;
    case Qt::Key_Down: k.key = "down"; break;
    case Qt::Key_Home: k.key = "home"; break;
    case Qt::Key_End: k.key = "end"; break;
    case Qt::Key_PageUp: k.key = "pageup"; break;
    case Qt::Key_PageDown: k.key = "pagedown"; break;
    case Qt::Key_Insert: k.key = "insert"; break;
    case Qt::Key_Menu: k.key = "menu"; break;
    default:
      if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        k.key = "f" + std::to_string(key - Qt::Key_F1 + 1);
      } else if (key > 0x20 && key < 0x7F) {
        // Letters lower-cased whatever the shift state; shift stays a modifier.
        k.key = std::string(1, static_cast<char>(std::tolower(key)));
      } else if (!text.isEmpty() && text.at(0).isPrint()) {
        k.key = text.toLower().toStdString();
      } else {
        return std::nullopt;
      }
  }
  if (!text.isEmpty() && text.at(0).isPrint()) k.key_char = text.toStdString();
  return k;
}

}  // namespace gui
