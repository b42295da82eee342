/*
 * Works out the base folders for data and caches and the path of the running program, with one
 * branch for macOS and one for other systems. The folders are computed from the arguments alone,
 * without reading the environment or the disk; the program's path is asked of the system.
 */
#include "platform/system_paths.h"

#if defined(__APPLE__)
#include <mach-o/dyld.h>

#include <cstdint>
#include <vector>
#endif

#include <system_error>

namespace tovrin_desktop::platform {
namespace {

// Unused in the macOS branch, hence the attribute. "/srv/data" is taken as it is, while "data"
// gives the fallback.
[[maybe_unused]] std::filesystem::path xdg_folder(const std::optional<std::string>& value,
                                                  const std::filesystem::path& fallback) {
  if (value && !value->empty() && std::filesystem::path(*value).is_absolute()) return std::filesystem::path(*value);
  return fallback;
}

}  // namespace

ApplicationRoots application_roots(const std::filesystem::path& home, const std::optional<std::string>& xdg_data_home,
                                   const std::optional<std::string>& xdg_cache_home) {
#if defined(__APPLE__)
  (void)xdg_data_home;
  (void)xdg_cache_home;
  return {.data = home / "Library" / "Application Support", .cache = home / "Library" / "Caches"};
#else
  return {.data = xdg_folder(xdg_data_home, home / ".local" / "share"), .cache = xdg_folder(xdg_cache_home, home / ".cache")};
#endif
}

std::filesystem::path running_executable() {
#if defined(__APPLE__)
  std::uint32_t size = 0;
  // Without a buffer this call only stores the needed size; the second call then fills a buffer of
  // that size.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  return std::filesystem::path(buffer.data());
#else
  std::error_code error;
  // The error_code overload reports a failed read without throwing, so it can become an empty
  // path.
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
#endif
}

}  // namespace tovrin_desktop::platform
