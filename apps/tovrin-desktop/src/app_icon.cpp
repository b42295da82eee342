/*
 * Decides from the executable's folder whether the program runs inside an application bundle, and
 * sets the icon at run time only when it does not.
 */
#include "app_icon.h"

#include "platform/status_bar.h"
#include "platform/system_paths.h"

#include <iterator>
#include <vector>

namespace tovrin_desktop::app_icon {

bool is_inside_bundle(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  const std::vector<std::filesystem::path> parts(folder.begin(), folder.end());
  // The steps back from the end reach three components, so fewer would run past the beginning.
  if (parts.size() < 3) return false;
  const auto last = parts.end();
  return *std::prev(last, 1) == "MacOS" && *std::prev(last, 2) == "Contents" && std::prev(last, 3)->extension() == ".app";
}

void show_outside_bundle() {
  // An executable whose path cannot be told counts as outside a bundle.
  if (is_inside_bundle(platform::running_executable())) return;
  (void)platform::set_application_icon(png());
}

}  // namespace tovrin_desktop::app_icon
