#pragma once

// Text leaves, measured by the text system and styled by the inherited text style.

#include "tovrin-gui/element.h"
#include "tovrin-gui/style.h"
#include "tovrin-gui/text_system.h"

#include <optional>
#include <string>
#include <vector>

namespace gui {

struct HighlightStyle {
  std::optional<Rgba> color = std::nullopt;
  std::optional<Rgba> background = std::nullopt;
  std::optional<SharedString> font_family = std::nullopt;
  std::optional<int> font_weight = std::nullopt;
  std::optional<bool> italic = std::nullopt;
  std::optional<bool> underline = std::nullopt;
  std::optional<bool> strikethrough = std::nullopt;
};

struct TextRange {
  std::size_t start = 0;
  std::size_t end = 0;
};

class TextElement : public Element {
 public:
  explicit TextElement(SharedString text) : text_(std::move(text)) {}
  // Styles over byte ranges, applied over the inherited text style.
  TextElement& with_highlights(std::vector<std::pair<TextRange, HighlightStyle>> highlights) {
    highlights_ = std::move(highlights);
    return *this;
  }
  AnyElement into_any() { return AnyElement(std::make_unique<TextElement>(std::move(*this))); }

  // The lines of the last paint, for hit tests and selection highlighting: each shaped line, its
  // top-left in window coordinates, its line height and the source byte its text starts at.
  struct LaidOutLine {
    ShapedLine line;
    Point origin;
    float height = 0;
    std::size_t start = 0;
  };
  const std::vector<LaidOutLine>& laid_out_lines() const { return lines_; }
  // The source byte under a window point, none off the text.
  std::optional<std::size_t> index_for_point(Point p) const;

  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  struct Shown;
  std::vector<TextRun> runs_for(std::size_t start, std::size_t end, const Font& font, Rgba color) const;

  SharedString text_;
  std::vector<std::pair<TextRange, HighlightStyle>> highlights_;
  TextStyle style_;
  float rem_size_ = 16;
  std::vector<LaidOutLine> lines_;
};

inline TextElement styled_text(SharedString text) { return TextElement(std::move(text)); }

}  // namespace gui
