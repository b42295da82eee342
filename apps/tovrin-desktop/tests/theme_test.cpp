/*
 * Pins the colour tables of the dark and light palettes and checks the contrast arithmetic built
 * on them. Expected colours are written as 0xRRGGBBAA literals and go through rgba(), so palette
 * and expectation share one conversion. The readable_on_diff tests recompute the expected mix with
 * blend(), from a starting colour towards the palette's text colour, and compare it through
 * expect_near(). The last test builds a palette by hand to reach the case where no mix is
 * readable.
 */
#include "theme.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::theme {
namespace {

// The colour channels get a small tolerance because the expected mix is computed separately in
// floating point and may round differently. Alpha is compared exactly, since a blended result must
// be fully opaque.
void expect_near(Rgba actual, Rgba expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5);
  EXPECT_NEAR(actual.g, expected.g, 1e-5);
  EXPECT_NEAR(actual.b, expected.b, 1e-5);
  EXPECT_EQ(actual.a, expected.a);
}

// Linear mix per channel: t = 0 gives from, t = 1 gives to. Alpha is set to 1 whatever the inputs
// carry. On a 0-255 scale, 0xFF6600 mixed 0.4 of the way to 0x1A1C20 has red 255 + 0.4 * (26 -
// 255) = 163.4.
Rgba blend(std::uint32_t from, std::uint32_t to, float t) {
  const Rgba a = rgba(from);
  const Rgba b = rgba(to);
  return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b), 1.0f};
}

TEST(Palette, NamedColoursHaveTheKitsValues) {
  const Palette dark = Palette::dark();
  const Palette light = Palette::light();
  const struct {
    const char* name;
    // A pointer to member lets one loop check the same field in both palettes. A new colour needs
    // just one more row with its dark and light values.
    Rgba Palette::*field;
    std::uint32_t dark, light;
  } cases[] = {
      {"sunken", &Palette::sunken, 0x000000FF, 0xF3F4F5FF},
      {"surface", &Palette::surface, 0x16171BFF, 0xFFFFFFFF},
      {"raised", &Palette::raised, 0x1D2025FF, 0xFFFFFFFF},
      {"surface_hover", &Palette::surface_hover, 0x1D2025FF, 0xF7F8F9FF},
      {"surface_pressed", &Palette::surface_pressed, 0x2B2E35FF, 0xEEEFF1FF},
      {"control", &Palette::control, 0x2B2E35FF, 0xF3F4F5FF},
      {"control_hover", &Palette::control_hover, 0x393D46FF, 0xEEEFF1FF},
      {"control_disabled", &Palette::control_disabled, 0x2B2E35FF, 0xF3F4F5FF},
      {"inverse", &Palette::inverse, 0xF3F4F5FF, 0x2A3038FF},
      {"text", &Palette::text, 0xF3F4F5FF, 0x1A1C20FF},
      {"text_muted", &Palette::text_muted, 0xDCDEE3FF, 0x555D6DFF},
      {"text_subtle", &Palette::text_subtle, 0xB0B3BAFF, 0x868B94FF},
      {"text_faint", &Palette::text_faint, 0x868B94FF, 0xB0B3BAFF},
      {"text_disabled", &Palette::text_disabled, 0x5B606AFF, 0xD1D3D8FF},
      {"text_inverse", &Palette::text_inverse, 0x16171BFF, 0xFFFFFFFF},
      {"brand", &Palette::brand, 0xFBBF24FF, 0xFBBF24FF},
      {"brand_strong", &Palette::brand_strong, 0xFFD15CFF, 0xE9A90CFF},
      {"brand_text", &Palette::brand_text, 0xFBBF24FF, 0x8F5B00FF},
      {"on_brand", &Palette::on_brand, 0x1A1C20FF, 0x1A1C20FF},
      {"critical", &Palette::critical, 0xCA2319FF, 0xCA1D13FF},
      {"on_critical", &Palette::on_critical, 0xFFFFFFFF, 0xFFFFFFFF},
      {"status_success", &Palette::status_success, 0x22B27FFF, 0x10AB7DFF},
      {"status_warning", &Palette::status_warning, 0xFBBF24FF, 0xFBBF24FF},
      {"status_danger", &Palette::status_danger, 0xF5544AFF, 0xCA1D13FF},
      {"accent", &Palette::accent, 0x1E82EBFF, 0x217CF9FF},
      {"accent_soft", &Palette::accent_soft, 0x202742FF, 0xEFF6FFFF},
      {"accent_text", &Palette::accent_text, 0xB9D7FBFF, 0x0B4596FF},
      {"selection", &Palette::selection, 0x2C4A78FF, 0xCBE0FFFF},
      {"border", &Palette::border, 0x393D46FF, 0xDCDEE3FF},
      {"divider", &Palette::divider, 0x2B2E35FF, 0xEEEFF1FF},
      {"focus_ring", &Palette::focus_ring, 0xF3F4F5FF, 0x1A1C20FF},
      {"scrim", &Palette::scrim, 0x0000008F, 0x00000047},
      {"hover_background", &Palette::hover_background, 0x1D2025FF, 0xF7F8F9FF},
      {"subtle_background", &Palette::subtle_background, 0x2B2E35FF, 0xF3F4F5FF},
      {"pressed_background", &Palette::pressed_background, 0x393D46FF, 0xEEEFF1FF},
      {"strong", &Palette::strong, 0xF3F4F5FF, 0x2A3038FF},
      {"on_strong", &Palette::on_strong, 0x16171BFF, 0xFFFFFFFF},
      {"text_secondary", &Palette::text_secondary, 0xDCDEE3FF, 0x555D6DFF},
      {"border_strong", &Palette::border_strong, 0xB0B3BAFF, 0x868B94FF},
      {"danger_text", &Palette::danger_text, 0xF8C5C3FF, 0x921708FF},
  };
  for (const auto& c : cases) {
    // Adds the colour's name to a failure message, which would otherwise point at the same two
    // lines for all rows.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dark.*c.field, rgba(c.dark));
    EXPECT_EQ(light.*c.field, rgba(c.light));
  }
  // These colours are read by number instead of by field name. The value 0x202926FF expected here
  // for dark.entry(28) is the one the fallback test below stores at index 27 of its own array.
  EXPECT_EQ(dark.entry(1), rgba(0x41A2F9FF));
  EXPECT_EQ(light.entry(63), rgba(0x0000001A));
  EXPECT_EQ(dark.entry(28), rgba(0x202926FF));
  EXPECT_EQ(light.entry(40), rgba(0xFDF0F0FF));
}

TEST(Palette, ContrastRatioFollowsWcag) {
  // WCAG divides the lighter luminance plus 0.05 by the darker plus 0.05, so white on black is
  // 1.05 / 0.05 = 21. The swapped call below must give the same number, as the order of the
  // arguments does not matter.
  EXPECT_NEAR(contrast_ratio(rgba(0x000000FF), rgba(0xFFFFFFFF)), 21.0f, 1e-4);
  EXPECT_NEAR(contrast_ratio(rgba(0xFFFFFFFF), rgba(0x000000FF)), 21.0f, 1e-4);
  EXPECT_NEAR(contrast_ratio(rgba(0x777777FF), rgba(0x777777FF)), 1.0f, 1e-6);
  // A mid-range grey exercises the luminance curve, which pure black and white would not. This one
  // sits just above the 4.5 that WCAG AA asks of normal text.
  EXPECT_NEAR(contrast_ratio(rgba(0x767676FF), rgba(0xFFFFFFFF)), 4.54f, 0.01);
}

// A step of 0 means the colour comes back with its channels unchanged, even when it differs from
// the text colour: black stays black in the light palette. Otherwise the expected result is the
// mix at the listed tenth, such as 0.6 of the way from black to the dark palette's text colour.
TEST(Palette, ReadableOnDiffStepsTowardsTheTextColour) {
  const struct {
    const char* name;
    bool dark;
    std::uint32_t foreground;
    int step;                                   // the first tenth that is readable
  } cases[] = {
      {"DarkTextAlreadyReadable", true, 0xF3F4F5FF, 0},
      {"DarkGreenAlreadyReadable", true, 0x22B27FFF, 0},
      {"DarkBackgroundAsText", true, 0x16171BFF, 6},
      {"DarkFaintGrey", true, 0x868B94FF, 1},
      {"DarkBlack", true, 0x000000FF, 6},
      {"LightOrange", false, 0xFF6600FF, 4},
      {"LightNearWhite", false, 0xF3F4F5FF, 7},
      {"LightBlackAlreadyReadable", false, 0x000000FF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Palette palette = c.dark ? Palette::dark() : Palette::light();
    // Must equal the text row of the table above for the same palette, or the expected mixes
    // drift.
    const std::uint32_t text = c.dark ? 0xF3F4F5FF : 0x1A1C20FF;
    // The cast comes before the division because an integer step / 10 would be 0 for all the steps
    // listed here.
    expect_near(palette.readable_on_diff(rgba(c.foreground)), blend(c.foreground, text, static_cast<float>(c.step) / 10));
  }
}

// The green is the one listed above as readable at step 0 in the dark palette, so its channels
// must come back exactly and just the half alpha (0x80) is replaced by 1.
TEST(Palette, ReadableOnDiffIsAlwaysOpaque) {
  const Rgba half_green = rgba(0x22B27F80);
  const Rgba result = Palette::dark().readable_on_diff(half_green);
  EXPECT_EQ(result, (Rgba{half_green.r, half_green.g, half_green.b, 1.0f}));
}

TEST(Palette, ReadableOnDiffFallsBackToTheTextColour) {
  // A palette whose text colour is the base background itself: no step can pass.
  Palette::Entries entries{};
  for (Rgba& entry : entries) entry = rgba(0x16171BFF);
  // This one entry differs from the rest. The grey 0x808080 used below has a contrast of about 4.5
  // against 0x16171B but about 3.8 against this colour, and mixing it towards the dark text colour
  // lowers both. The end of the mix, 0x16171B itself, reaches only about 1.2 here.
  entries[27] = rgba(0x202926FF);
  const Palette palette(entries);
  EXPECT_EQ(palette.readable_on_diff(rgba(0x808080FF)), rgba(0x16171BFF));
}

}  // namespace
}  // namespace tovrin_desktop::theme
