/*
 * Defines what a shaped line keeps: its text, the Qt layout that answers position queries, and the
 * glyph runs taken from it.
 */
#pragma once

#include "tovrin-gui/text_system.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {

struct ShapedLine::Impl {
  std::string text;
  std::unique_ptr<QTextLayout> layout;
  struct Run {
    QGlyphRun glyphs;
    std::optional<Rgba> color;
    std::optional<Rgba> background;
    // Extent of the styled span, shared by its runs.
    float x = 0, width = 0;
    bool underline = false, strikethrough = false;
  };
  std::vector<Run> runs;   // positions relative to the line's top-left, baseline at `ascent`
  float width = 0, ascent = 0, descent = 0;
};

QFont to_qfont(const Font& font, float pixel_size);

}  // namespace gui
