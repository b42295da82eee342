/*
 * Holds the dark and the light colour set and decides which one is in force, along with the
 * contrast arithmetic that keeps coloured text legible on a diff. A set is a flat table read by
 * position: the constructor copies it and fills the named colours from the copy, so both tables
 * must agree on what each position means. current() picks a set from the app's stored choice or
 * the system appearance. readable_on_diff() works on whichever set it is called on and measures
 * through contrast_ratio(), luminance() and linear().
 */
#include "theme.h"

#include "platform/appearance.h"

#include "tovrin-gui/app.h"

#include <cmath>

namespace tovrin_desktop::theme {
namespace {

// Position is the only key here. A list that is too short would still compile, and an entry
// inserted in the middle would shift the colours behind it to the wrong names in the constructor.
constexpr Palette::Entries dark_entries = {{
    rgba(0x41A2F9FF), rgba(0x22B27FFF), rgba(0xA78DF0FF), rgba(0xFF6600FF),
    rgba(0xFF6E60FF), rgba(0xB0B3BAFF), rgba(0x000000FF), rgba(0x000000FF),
    rgba(0x16171BFF), rgba(0x1D2025FF), rgba(0x1D2025FF), rgba(0x2B2E35FF),
    rgba(0x2B2E35FF), rgba(0x393D46FF), rgba(0xF3F4F5FF), rgba(0x2B2E35FF),
    rgba(0xF3F4F5FF), rgba(0xDCDEE3FF), rgba(0xB0B3BAFF), rgba(0x868B94FF),
    rgba(0x5B606AFF), rgba(0x16171BFF), rgba(0xFBBF24FF), rgba(0xFFD15CFF),
    rgba(0x302819FF), rgba(0xFBBF24FF), rgba(0x1A1C20FF), rgba(0x202926FF),
    rgba(0xF8C5C3FF), rgba(0x322323FF), rgba(0xEECEBCFF), rgba(0x31241FFF),
    rgba(0xFBBF24FF), rgba(0x302819FF), rgba(0xFBBF24FF), rgba(0xFBBF24FF),
    rgba(0x302819FF), rgba(0x202926FF), rgba(0x93E5C0FF), rgba(0x322323FF),
    rgba(0xF8C5C3FF), rgba(0xCA2319FF), rgba(0xFFFFFFFF), rgba(0x202742FF),
    rgba(0xB9D7FBFF), rgba(0x31241FFF), rgba(0xEECEBCFF), rgba(0x393D46FF),
    rgba(0x2B2E35FF), rgba(0xF3F4F5FF), rgba(0x1E82EBFF), rgba(0x5A4034FF),
    rgba(0xFBBF24FF), rgba(0xF5544AFF), rgba(0x22B27FFF), rgba(0x5B606AFF),
    rgba(0x16171BFF), rgba(0xD7DAE0FF), rgba(0x7C5CFCFF), rgba(0x2C4A78FF),
    rgba(0x0000008F), rgba(0x0000002E), rgba(0x0000001A),
}};

// Same order as dark_entries: index 16, for example, is the text colour in both, near white there
// and near black here.
constexpr Palette::Entries light_entries = {{
    rgba(0x5E98FEFF), rgba(0x10AB7DFF), rgba(0x9F84FBFF), rgba(0xFF6600FF),
    rgba(0xFC6A66FF), rgba(0x868B94FF), rgba(0xF3F4F5FF), rgba(0xF6F7F9FF),
    rgba(0xFFFFFFFF), rgba(0xFFFFFFFF), rgba(0xF7F8F9FF), rgba(0xEEEFF1FF),
    rgba(0xF3F4F5FF), rgba(0xEEEFF1FF), rgba(0x2A3038FF), rgba(0xF3F4F5FF),
    rgba(0x1A1C20FF), rgba(0x555D6DFF), rgba(0x868B94FF), rgba(0xB0B3BAFF),
    rgba(0xD1D3D8FF), rgba(0xFFFFFFFF), rgba(0xFBBF24FF), rgba(0xE9A90CFF),
    rgba(0xFFF7DEFF), rgba(0x8F5B00FF), rgba(0x1A1C20FF), rgba(0xEDFAF6FF),
    rgba(0xA21F18FF), rgba(0xFDEAE8FF), rgba(0xA5400DFF), rgba(0xFFF0E6FF),
    rgba(0x855300FF), rgba(0xFFF5D6FF), rgba(0xB97709FF), rgba(0x805100FF),
    rgba(0xFFF3CEFF), rgba(0xE1F8EFFF), rgba(0x075445FF), rgba(0xFDF0F0FF),
    rgba(0x921708FF), rgba(0xCA1D13FF), rgba(0xFFFFFFFF), rgba(0xEFF6FFFF),
    rgba(0x0B4596FF), rgba(0xFFF2ECFF), rgba(0x862B00FF), rgba(0xDCDEE3FF),
    rgba(0xEEEFF1FF), rgba(0x1A1C20FF), rgba(0x217CF9FF), rgba(0xF3D9CCFF),
    rgba(0xFBBF24FF), rgba(0xCA1D13FF), rgba(0x10AB7DFF), rgba(0xDCDEE3FF),
    rgba(0x16171BFF), rgba(0xD7DAE0FF), rgba(0x7C5CFCFF), rgba(0xCBE0FFFF),
    rgba(0x00000047), rgba(0x0000002E), rgba(0x0000001A),
}};

// These four are numbers for entry(), which counts from 1, while the constructor indexes from 0.
// So 9 reads entries_[8], the same colour as surface, and 40 reads entries_[39], not the
// danger_text at index 40.
constexpr std::size_t base_background = 9;
constexpr std::size_t primary_text = 17;
constexpr std::size_t added_background = 28;
constexpr std::size_t removed_background = 40;

// Undoes the sRGB transfer curve for one channel in the range 0 to 1; close to black that curve is
// a straight line.
float linear(float channel) {
  return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

// The weights add up to 1, so white gives 1 and black gives 0.
float luminance(Rgba colour) {
  return 0.2126f * linear(colour.r) + 0.7152f * linear(colour.g) + 0.0722f * linear(colour.b);
}

}  // namespace

// entries_ is declared before the named colours and so is initialised first; declared below them,
// it would be read before it holds anything. Some names share an index: border_strong and
// text_subtle both read 18, so changing that entry changes both.
Palette::Palette(const Entries& entries)
    : entries_(entries),
      sunken(entries_[6]),
      surface(entries_[8]),
      raised(entries_[9]),
      surface_hover(entries_[10]),
      surface_pressed(entries_[11]),
      control(entries_[12]),
      control_hover(entries_[13]),
      inverse(entries_[14]),
      control_disabled(entries_[15]),
      text(entries_[16]),
      text_muted(entries_[17]),
      text_subtle(entries_[18]),
      text_faint(entries_[19]),
      text_disabled(entries_[20]),
      text_inverse(entries_[21]),
      brand(entries_[22]),
      brand_strong(entries_[23]),
      brand_text(entries_[25]),
      on_brand(entries_[26]),
      danger_text(entries_[40]),
      critical(entries_[41]),
      on_critical(entries_[42]),
      accent_soft(entries_[43]),
      accent_text(entries_[44]),
      border(entries_[47]),
      divider(entries_[48]),
      focus_ring(entries_[49]),
      accent(entries_[50]),
      status_warning(entries_[52]),
      status_danger(entries_[53]),
      status_success(entries_[54]),
      selection(entries_[59]),
      scrim(entries_[60]),
      hover_background(entries_[10]),
      subtle_background(entries_[12]),
      pressed_background(entries_[13]),
      strong(entries_[14]),
      on_strong(entries_[21]),
      text_secondary(entries_[17]),
      border_strong(entries_[18]) {}

Palette Palette::dark() { return Palette(dark_entries); }
Palette Palette::light() { return Palette(light_entries); }

// With no stored Theme the pointer is null and System stands in. The platform is asked only when
// neither fixed choice applies.
Palette Palette::current(const gui::App& app) {
  const Theme* chosen = app.try_global<Theme>();
  const Theme theme = chosen ? *chosen : Theme::System;
  if (theme == Theme::Dark) return dark();
  if (theme == Theme::Light) return light();
  return platform::appearance_is_dark() ? dark() : light();
}

// The lighter colour goes on top, so the order of the arguments does not matter. White and black
// give 1.05 / 0.05 = 21, two equal colours give 1.
float contrast_ratio(Rgba first, Rgba second) {
  const float a = luminance(first);
  const float b = luminance(second);
  return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

Rgba Palette::readable_on_diff(Rgba foreground) const {
  const Rgba target = entry(primary_text);
  const Rgba backgrounds[] = {entry(base_background), entry(added_background), entry(removed_background)};
  // Step 0 is the foreground itself, made opaque, and step 10 is the target. A channel of 0.2
  // heading for 0.8 stands at 0.5 on step 5. Starting at the foreground means the candidate
  // returned is the passing one closest to it.
  for (int step = 0; step <= 10; ++step) {
    const float t = static_cast<float>(step) / 10.0f;
    // Blended in the stored channel values, not in linear light.
    const Rgba candidate{foreground.r + t * (target.r - foreground.r), foreground.g + t * (target.g - foreground.g),
                         foreground.b + t * (target.b - foreground.b), 1.0f};
    bool readable = true;
    // One colour has to pass on all three backgrounds, so the first failure is enough to move on
    // to the next step.
    for (const Rgba& background : backgrounds) {
      if (contrast_ratio(candidate, background) < 4.5f) {
        readable = false;
        break;
      }
    }
    if (readable) return candidate;
  }
  // Reached only when step 10, the target itself up to rounding, also fell short on one of the
  // backgrounds.
  return target;
}

}  // namespace tovrin_desktop::theme
