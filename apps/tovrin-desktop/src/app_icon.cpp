#include "app_icon.h"

#include "platform/status_bar.h"

#include <iterator>
#include <system_error>
#include <vector>

namespace tovrin_desktop::app_icon {
namespace {

std::filesystem::path running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace

bool is_inside_bundle(const std::filesystem::path& executable) {
  const std::filesystem::path folder = executable.parent_path();
  const std::vector<std::filesystem::path> parts(folder.begin(), folder.end());
  if (parts.size() < 3) return false;
  const auto last = parts.end();
  return *std::prev(last, 1) == "MacOS" && *std::prev(last, 2) == "Contents" && std::prev(last, 3)->extension() == ".app";
}

void show_outside_bundle() {
  // An executable whose path cannot be told counts as outside a bundle.
  if (is_inside_bundle(running_executable())) return;
  (void)platform::set_application_icon(png());
}

}  // namespace tovrin_desktop::app_icon
