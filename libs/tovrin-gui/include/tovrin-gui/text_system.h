#pragma once

// Text shaping, measuring, wrapping and truncation. One TextSystem per app, UI thread only.
// Every offset is a UTF-8 byte offset on a character boundary unless its name says utf16.

#include "tovrin-gui/geometry.h"
#include "tovrin-gui/shared_string.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

struct Font {
  SharedString family = "DejaVu Sans";
  int weight = 400;
  bool italic = false;
  std::vector<SharedString> fallbacks = {};
  bool operator==(const Font&) const = default;
};

// Style of a byte range of a text: runs cover the text in order.
struct TextRun {
  std::size_t length = 0;   // bytes
  Font font;
  Rgba color = Rgba::black();
  std::optional<Rgba> background = std::nullopt;
  bool underline = false;
  bool strikethrough = false;
  bool operator==(const TextRun&) const = default;
};

// One shaped visual line. Cheap to copy (shared, immutable).
class ShapedLine {
 public:
  struct Impl;
  ShapedLine() = default;
  explicit ShapedLine(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

  float width() const;
  float ascent() const;
  float descent() const;
  const std::string& text() const;
  // The x of the first glyph at or after `byte`, or the width past the end.
  float x_for_index(std::size_t byte) const;
  // The grapheme boundary nearest to x.
  std::size_t closest_index_for_x(float x) const;
  // The byte under x; none outside the line.
  std::optional<std::size_t> index_for_x(float x) const;
  const Impl* impl() const { return impl_.get(); }
  explicit operator bool() const { return static_cast<bool>(impl_); }

 private:
  std::shared_ptr<const Impl> impl_;
};

struct WrapBoundary {
  std::size_t start = 0;   // byte offset of the row's first character
  std::size_t end = 0;     // byte offset past the row's last character (trailing spaces included)
  bool soft = false;       // the row ends at a soft wrap (not at a line feed or the end)
};

struct FontMetrics {
  float ascent = 0;
  float descent = 0;
};

class TextSystem {
 public:
  TextSystem();
  ~TextSystem();
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  // Shapes one line (no line feeds) with runs over it; an empty run list uses `font` and black.
  ShapedLine shape_line(std::string_view text, const Font& font, float font_size, std::span<const TextRun> runs = {});
  // Shapes, then places glyph i at i × advance (two advances for wide glyphs); no fallback fonts.
  ShapedLine shape_grid_run(std::string_view text, const Font& font, float font_size, float advance);
  FontMetrics metrics(const Font& font, float font_size);
  // The advance of one character of the font (for fixed-width faces).
  float advance(const Font& font, float font_size, char32_t character);

  // Rows for a width, at word boundaries with a fall-back break inside a word; line feeds break too.
  std::vector<WrapBoundary> wrap(std::string_view text, const Font& font, float font_size, float width);
  // The widest run that cannot be broken (min-content of wrapping text).
  float widest_word(std::string_view text, const Font& font, float font_size);

  // Longest grapheme prefix whose width plus "…" fits; the text itself when it fits.
  std::string truncate_end(std::string_view text, const Font& font, float font_size, float width);
  // Head and tail of equal width around "…".
  std::string truncate_middle(std::string_view text, const Font& font, float font_size, float width);

  // Shaping caches live two frames: what a frame did not use is dropped at the end of the next.
  void finish_frame();
  std::size_t cached_lines() const;

  struct Impl;

 private:
  std::string truncate_end_uncached(std::string_view text, const Font& font, float font_size, float width);
  std::unique_ptr<Impl> impl_;
};

// UTF-16 ↔ UTF-8 offsets. A UTF-16 offset inside a surrogate pair maps to the character's start;
// past the end maps to the length.
std::size_t utf16_to_byte(std::string_view text, std::size_t utf16_offset);
std::size_t byte_to_utf16(std::string_view text, std::size_t byte_offset);

}  // namespace gui
