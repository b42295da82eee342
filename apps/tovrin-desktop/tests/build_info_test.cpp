/*
 * Pins the two printed forms of the version, one plain line and one compact JSON object, on
 * hand-made `BuildInfo` values, then checks what the running build reports about itself.
 */
#include "build_info.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovrin_desktop {
namespace {

TEST(BuildInfo, VersionLineNamesTheProduct) {
  const BuildInfo info{.version = "0.1.6", .source_commit = std::nullopt, .platform = "linux", .architecture = "x86_64"};
  EXPECT_EQ(version_line(info), "Tovrin Desktop 0.1.6");
}

// The text is compared whole, so key order and spacing count. A missing commit stays as a null key
// instead of being dropped.
TEST(BuildInfo, JsonIsCompactWithTheFourKeysInOrder) {
  const struct {
    BuildInfo info;
    std::string_view expected;
  } cases[] = {
      {{.version = "0.1.6", .source_commit = std::nullopt, .platform = "macos", .architecture = "aarch64"},
       R"({"version":"0.1.6","sourceCommit":null,"platform":"macos","architecture":"aarch64"})"},
      {{.version = "0.1.6", .source_commit = "0123abc", .platform = "linux", .architecture = "x86_64"},
       R"({"version":"0.1.6","sourceCommit":"0123abc","platform":"linux","architecture":"x86_64"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(version_json(c.info), c.expected);
  }
}

TEST(BuildInfo, ThisBuildDescribesItself) {
  const BuildInfo info = build_info();
  // The version is written out here, so raising it means changing this test too.
  EXPECT_EQ(info.version, "0.1.6");
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(info.platform, "linux");
  EXPECT_EQ(info.architecture, "x86_64");
#endif
  // A build may lack a commit; if it has one, it must be the full 40 characters, not a short form.
  if (info.source_commit) {
    EXPECT_EQ(info.source_commit->size(), 40u);
  }
}

}  // namespace
}  // namespace tovrin_desktop
