/*
 * Checks the embedded icon by reading its PNG header bytes, and the rule that tells from a path
 * alone whether the program runs inside a macOS app bundle.
 */
#include "app_icon.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::app_icon {
namespace {

TEST(AppIcon, IsAnEmbeddedRgbaPngOf512Pixels) {
  const std::string_view image = png();
  // The signature takes 8 bytes and the whole IHDR chunk 25, so past this check every fixed index
  // below is in range.
  ASSERT_GT(image.size(), 33u);
  EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(image.substr(12, 4), "IHDR");
  // PNG numbers are big-endian: 0, 0, 2, 0 gives 2 << 8 = 512. The casts keep bytes above 127 from
  // turning negative.
  const auto number = [&](std::size_t at) {
    return (static_cast<unsigned char>(image[at]) << 24) | (static_cast<unsigned char>(image[at + 1]) << 16) |
           (static_cast<unsigned char>(image[at + 2]) << 8) | static_cast<unsigned char>(image[at + 3]);
  };
  EXPECT_EQ(number(16), 512u);
  EXPECT_EQ(number(20), 512u);
  EXPECT_EQ(image[24], 8);                      // bits per channel
  EXPECT_EQ(image[25], 6);                      // RGBA
}

TEST(AppIcon, KnowsABundleByItsFolders) {
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"/Applications/Tovrin.app/Contents/MacOS/tovrin-desktop", true},
      {"/x/Tovrin.APP/Contents/MacOS/tovrin-desktop", false},   // the extension is "app" exactly
      {"/x/Tovrin.apps/Contents/MacOS/tovrin-desktop", false},
      {"/x/Tovrin/Contents/MacOS/tovrin-desktop", false},
      {"/x/Tovrin.app/MacOS/tovrin-desktop", false},
      {"/work/build/dev/apps/tovrin-desktop/tovrin-desktop", false},
      {"tovrin-desktop", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_inside_bundle(c.path), c.inside);
  }
}

}  // namespace
}  // namespace tovrin_desktop::app_icon
