/*
 * Shows status items in the system tray through Qt. SystemStatusBar checks the thread and the tray
 * before it makes a TrayItem, which owns both the icon and its menu. A tray item takes the
 * application's window icon once, when it is made, so set_application_icon has to run earlier for
 * its picture to appear there.
 */
#include "platform/status_bar.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QThread>

namespace tovrin_desktop::platform {
namespace {

bool on_ui_thread() { return QCoreApplication::instance() && QThread::currentThread() == qApp->thread(); }

class TrayItem final : public StatusItem {
 public:
  TrayItem(std::string_view title, std::vector<StatusMenuEntry> entries) {
    const QString text = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    // A tray shows an icon, not a title: the title becomes its tooltip.
    icon_.setIcon(QApplication::windowIcon());
    icon_.setToolTip(text);
    for (StatusMenuEntry& entry : entries) {
      QAction* action = menu_.addAction(QString::fromStdString(entry.title));
      // The callback moves into the connection and lives as long as the action. An empty one is
      // skipped on the click, since calling it would throw.
      QObject::connect(action, &QAction::triggered, [chosen = std::move(entry.chosen)] {
        if (chosen) chosen();
      });
    }
    icon_.setContextMenu(&menu_);
    icon_.show();
  }

  ~TrayItem() override {
    icon_.setContextMenu(nullptr);
    icon_.hide();
  }

 private:
  // Declared before the icon so that it is destroyed after it: setContextMenu takes no ownership,
  // and the icon must not outlive its menu.
  QMenu menu_;
  QSystemTrayIcon icon_;
};

class SystemStatusBar final : public StatusBar {
 public:
  std::unique_ptr<StatusItem> add_item(std::string_view title, std::vector<StatusMenuEntry> entries) override {
    if (!on_ui_thread() || !QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
    return std::make_unique<TrayItem>(title, std::move(entries));
  }
};

}  // namespace

std::unique_ptr<StatusBar> system_status_bar() { return std::make_unique<SystemStatusBar>(); }

bool set_application_icon(std::string_view png) {
  if (!on_ui_thread()) return false;
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG")) return false;
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
  return true;
}

}  // namespace tovrin_desktop::platform
