#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tovrin_desktop::platform {

// The folders below which applications keep their data and their caches: "Library/Application
// Support" and "Library/Caches" in the home folder on macOS; the XDG data and cache homes
// elsewhere (a variable that is unset, empty or relative is ignored, as XDG says).
struct ApplicationRoots {
  std::filesystem::path data;
  std::filesystem::path cache;
};
ApplicationRoots application_roots(const std::filesystem::path& home, const std::optional<std::string>& xdg_data_home,
                                   const std::optional<std::string>& xdg_cache_home);

// The path of the running executable; empty when it cannot be told.
std::filesystem::path running_executable();

}  // namespace tovrin_desktop::platform
