#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrin_desktop {

// What the build knows about itself: fixed when the executable is built.
struct BuildInfo {
  std::string_view version;                     // "0.1.6"
  std::optional<std::string_view> source_commit;  // none when the build was made outside a git checkout
  std::string_view platform;                    // "linux", "macos"
  std::string_view architecture;                // "x86_64", "aarch64"
};

BuildInfo build_info();

// "Tovrin Desktop 0.1.6": the line of the plain version mode, without its line feed.
std::string version_line(const BuildInfo& info);

// The compact JSON object of the version mode: exactly version, sourceCommit, platform and
// architecture in that order, no white space, without its line feed.
std::string version_json(const BuildInfo& info);

}  // namespace tovrin_desktop
