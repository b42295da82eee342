/*
 * Collects the version, commit, platform and architecture fixed at build time and writes them as a
 * text line or a JSON object.
 */
#include "build_info.h"

#include "build_commit.h"
#include "build_version.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tovrin_desktop {
namespace {

// Chosen by the preprocessor, so it names the target of the build and is not looked up at run
// time.
constexpr std::string_view platform_name() {
#if defined(__APPLE__)
  return "macos";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

constexpr std::string_view architecture_name() {
#if defined(__aarch64__)
  return "aarch64";
#elif defined(__x86_64__)
  return "x86_64";
#else
  return "unknown";
#endif
}

}  // namespace

BuildInfo build_info() {
  // A null commit becomes an empty optional, so callers do not have to test a pointer.
  const char* commit = TOVRIN_SOURCE_COMMIT;
  return BuildInfo{
      .version = TOVRIN_VERSION,
      .source_commit = commit ? std::optional<std::string_view>(commit) : std::nullopt,
      .platform = platform_name(),
      .architecture = architecture_name(),
  };
}

std::string version_line(const BuildInfo& info) { return fmt::format("Tovrin Desktop {}", info.version); }

std::string version_json(const BuildInfo& info) {
  // ordered_json keeps the four keys in the order they are set.
  nlohmann::ordered_json record;
  record["version"] = std::string(info.version);
  // Without a commit the key stays in the object with null as its value.
  record["sourceCommit"] = info.source_commit ? nlohmann::ordered_json(std::string(*info.source_commit)) : nullptr;
  record["platform"] = std::string(info.platform);
  record["architecture"] = std::string(info.architecture);
  return record.dump();
}

}  // namespace tovrin_desktop
