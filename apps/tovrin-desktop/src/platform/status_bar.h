#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_desktop::platform {

// The system's status area and its items: the macOS menu bar, a tray icon on Linux desktops
// that have one. UI thread only.

// One status item with its menu; dropping it detaches the menu and removes the item.
class StatusItem {
 public:
  virtual ~StatusItem() = default;
};

struct StatusMenuEntry {
  std::string title;
  std::function<void()> chosen;                 // runs on the UI thread
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  // A new item titled `title` whose menu holds `entries` in order; none when the system has
  // no status area or refuses the item.
  virtual std::unique_ptr<StatusItem> add_item(std::string_view title, std::vector<StatusMenuEntry> entries) = 0;
};

// The status area of the running desktop. Needs the UI application to exist.
std::unique_ptr<StatusBar> system_status_bar();

// Sets the application's icon (the Dock icon on macOS, every window's icon on Linux) from PNG
// bytes; false when the image cannot be decoded or the call is not on the UI thread.
bool set_application_icon(std::string_view png);

}  // namespace tovrin_desktop::platform
