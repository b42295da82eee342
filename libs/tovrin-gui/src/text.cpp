/*
 * Measures, breaks and paints a string, either wrapped to a width or as unwrapped rows that may be
 * shortened with an ellipsis. request_layout() saves the current style and hands the layout engine
 * a measuring function; paint() breaks the text again at the final width with that saved style,
 * applies highlights and keeps the placed lines. index_for_point() reads those lines, so its
 * answers belong to the last paint.
 */
#include "tovrin-gui/text.h"

#include "tovrin-gui/text_system.h"
#include "tovrin-gui/window.h"

#include <algorithm>
#include <cmath>

namespace gui {

AnyElement text(SharedString s) { return AnyElement(std::make_unique<TextElement>(std::move(s))); }

namespace {

Font font_of(const TextStyle& style) { return Font{style.font_family, style.font_weight, style.italic, {}}; }

// Overflow styles count only for unwrapped text; wrapped text is cut by line_clamp instead.
bool truncates(const TextStyle& style) { return style.nowrap && style.overflow != TextOverflow::None; }

// Calls f with each row, split at line feeds only (no list: most labels are one row).
template <class F>
void for_each_hard_line(std::string_view text, F&& f) {
  // f is called at least once, so an empty string still takes up one row, and "a\n" gives two
  // rows, "a" and an empty one.
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      f(text.substr(start));
      return;
    }
    f(text.substr(start, nl - start));
    start = nl + 1;
  }
}

}  // namespace

LayoutId TextElement::request_layout(Window& window, App& app) {
  // Kept in the element because paint() runs later and must break and size rows by the style that
  // was measured.
  style_ = window.text_style();
  rem_size_ = window.rem_size();
  TextSystem* system = &app.text_system();
  const Font font = font_of(style_);
  const float size = style_.font_size;
  const float line_height = style_.line_height_px(rem_size_);
  const TextStyle style = style_;
  // The unwrapped size does not depend on the question asked; measure it once.
  float max_width = 0;
  std::size_t hard = 0;
  for_each_hard_line(text_.view(), [&](std::string_view line) {
    max_width = std::max(max_width, system->shape_line(line, font, size).width());
    ++hard;
  });
  // The measuring function may run after this method has returned, and more than once, so it holds
  // copies and not the element itself. The text system is the exception: it is held by pointer and
  // must outlive the layout node.
  return window.request_measured_layout(
      Style{}, [system, text = text_, font, size, line_height, style, max_width, hard](
                   layout::Size<std::optional<float>> known, layout::Size<layout::AvailableSpace> available) {
        const auto& avail = available.width;
        if (style.nowrap) {
          float width = max_width;
          if (truncates(style)) {
            // A truncating label gives way like a box with hidden overflow: no content minimum.
            if (known.width) {
              width = *known.width;
            } else if (avail.is_definite()) {
              // A label 200 wide offered 120 asks for 120; offered 300, it still asks for 200.
              width = std::min(max_width, avail.value);
            } else if (avail.kind == layout::AvailableSpace::Kind::MinContent) {
              width = 0;
            }
          } else if (known.width) {
            width = *known.width;
          }
          return layout::Size<float>{width, line_height * static_cast<float>(hard)};
        }
        float target = max_width;
        if (known.width) {
          target = *known.width;
        } else if (avail.is_definite()) {
          target = std::min(max_width, avail.value);
        } else if (avail.kind == layout::AvailableSpace::Kind::MinContent) {
          // The widest word is the narrowest width that does not force a break inside a word.
          target = system->widest_word(text.view(), font, size);
        }
        // A negative target, as from a known width below zero, is raised to 0 before wrapping.
        const auto wrapped = system->wrap(text.view(), font, size, std::max(target, 0.0f));
        std::size_t rows = wrapped.size();
        // A clamp of 0 or less means no limit. Otherwise the rows beyond it add neither height nor
        // width: five rows clamped to three measure three line heights.
        if (style.line_clamp > 0) rows = std::min<std::size_t>(rows, static_cast<std::size_t>(style.line_clamp));
        float width = 0;
        if (known.width) {
          width = *known.width;
        } else {
          // The widest row decides, so a wrapped paragraph does not claim more than it uses.
          for (std::size_t i = 0; i < rows; ++i) {
            std::string_view row = text.view().substr(wrapped[i].start, wrapped[i].end - wrapped[i].start);
            while (!row.empty() && (row.back() == ' ' || row.back() == '\n')) row.remove_suffix(1);
            width = std::max(width, system->shape_line(row, font, size).width());
          }
        }
        return layout::Size<float>{width, line_height * static_cast<float>(rows)};
      });
}

void TextElement::prepaint(Bounds, Window&, App&) {}

// Cuts the byte range into consecutive runs, plain and highlighted. For bytes 0 to 10 with a
// highlight on 3 to 5, the lengths are 3, 2 and 5. Highlights have to be sorted by start, since at
// only moves forward; where two overlap, the earlier one keeps the shared bytes. With no
// highlights the list is empty, and the caller's base colour and decorations apply.
std::vector<TextRun> TextElement::runs_for(std::size_t start, std::size_t end, const Font& font, Rgba color) const {
  std::vector<TextRun> runs;
  if (highlights_.empty()) return runs;
  std::size_t at = start;
  auto base_run = [&](std::size_t length) {
    TextRun run;
    run.length = length;
    run.font = font;
    run.color = color;
    run.underline = style_.underline;
    run.strikethrough = style_.strikethrough;
    return run;
  };
  for (const auto& [range, highlight] : highlights_) {
    // Clips the highlight to this row and to what is already covered; one that falls wholly
    // outside is skipped.
    const std::size_t s = std::max(range.start, at), e = std::min(range.end, end);
    if (s >= e) continue;
    if (s > at) runs.push_back(base_run(s - at));
    TextRun run = base_run(e - s);
    if (highlight.color) run.color = *highlight.color;
    run.background = highlight.background;
    if (highlight.font_family) run.font.family = *highlight.font_family;
    if (highlight.font_weight) run.font.weight = *highlight.font_weight;
    if (highlight.italic) run.font.italic = *highlight.italic;
    if (highlight.underline) run.underline = *highlight.underline;
    if (highlight.strikethrough) run.strikethrough = *highlight.strikethrough;
    runs.push_back(run);
    at = e;
  }
  if (at < end) runs.push_back(base_run(end - at));
  return runs;
}

void TextElement::paint(Bounds bounds, Window& window, App& app) {
  TextSystem& system = app.text_system();
  const Font font = font_of(style_);
  const float size = style_.font_size;
  const float line_height = style_.line_height_px(rem_size_);
  const float width = bounds.size.width;
  const std::string_view all = text_.view();

  struct Row {
    std::string text;
    std::size_t start, end;   // byte range of the source, for runs
    bool exact;               // the row is the source's bytes (runs apply)
  };
  std::vector<Row> rows;
  // Absorbs float rounding, so a label given its own measured width is not shortened: at width
  // 100, a row of 100.005 stays whole and one of 100.02 counts as too wide.
  const float slack = 0.01f;
  if (style_.nowrap) {
    std::size_t offset = 0;
    for_each_hard_line(all, [&](std::string_view line) {
      const std::size_t start = offset;
      // The extra one steps over the line feed, keeping offsets true to the source: in "ab\ncd"
      // the second row starts at 3.
      offset += line.size() + 1;
      const ShapedLine shaped = system.shape_line(line, font, size);
      if (shaped.width() > width + slack && style_.overflow == TextOverflow::EllipsisEnd) {
        rows.push_back({system.truncate_end(line, font, size, width), start, start + line.size(), false});
      } else if (shaped.width() > width + slack && style_.overflow == TextOverflow::EllipsisMiddle) {
        rows.push_back({system.truncate_middle(line, font, size, width), start, start + line.size(), false});
      } else {
        rows.push_back({std::string(line), start, start + line.size(), true});
      }
    });
  } else {
    const auto wrapped = system.wrap(all, font, size, width);
    const std::size_t limit = style_.line_clamp > 0 ? static_cast<std::size_t>(style_.line_clamp) : wrapped.size();
    for (std::size_t i = 0; i < wrapped.size() && i < limit; ++i) {
      const auto& row = wrapped[i];
      std::string_view piece = all.substr(row.start, row.end - row.start);
      while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\n')) piece.remove_suffix(1);
      if (i + 1 == limit && limit < wrapped.size()) {
        // The last kept line ends with an ellipsis over everything that follows.
        std::string rest(all.substr(row.start));
        for (char& c : rest) {
          if (c == '\n') c = ' ';
        }
        std::string cut = system.truncate_end(rest, font, size, width);
        // If the rest fits on one row, nothing was cut and no ellipsis was added. That happens
        // when a short row ends at a line feed: "a\nb" clamped to one row becomes "a b", which
        // fits, so the row is shown as "a…".
        if (cut == rest) cut = std::string(piece) + "…";
        rows.push_back({std::move(cut), row.start, row.end, false});
      } else {
        // The end is that of the trimmed piece, so that the run lengths add up to the bytes really
        // drawn.
        rows.push_back({std::string(piece), row.start, row.start + piece.size(), true});
      }
    }
  }

  std::string shown;
  lines_.clear();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    if (i) shown += '\n';
    shown += row.text;
    // Runs count source bytes, which no longer line up with a row that was shortened, so such a
    // row is drawn in the base style without highlights.
    const auto runs = row.exact ? runs_for(row.start, row.end, font, style_.color) : std::vector<TextRun>{};
    const ShapedLine shaped = system.shape_line(row.text, font, size, runs);
    float x = bounds.left();
    // In a width of 100, a row 60 wide starts 20 in when centred and 40 in when aligned right.
    if (style_.align == TextAlign::Center) x += (width - shaped.width()) / 2;
    if (style_.align == TextAlign::Right) x += width - shaped.width();
    window.paint_shaped_line(shaped, {x, bounds.top() + line_height * static_cast<float>(i)}, line_height, style_.color,
                             style_.underline, style_.strikethrough);
    // The row's start in the source is stored with it, so a hit inside the line can be turned into
    // an index into the whole text.
    lines_.push_back({shaped, {x, bounds.top() + line_height * static_cast<float>(i)}, line_height, row.start});
  }
  window.record_text(std::move(shown));
}

// Returns a byte index into the text, or nothing if the point is on no row or nothing has been
// painted yet. A row includes its top edge but not its bottom, so with rows 20 high from y = 0, y
// = 20 belongs to the second.
std::optional<std::size_t> TextElement::index_for_point(Point p) const {
  for (const LaidOutLine& l : lines_) {
    if (p.y < l.origin.y || p.y >= l.origin.y + l.height) continue;
    auto byte = l.line.index_for_x(p.x - l.origin.x);
    if (!byte) return std::nullopt;
    return l.start + *byte;
  }
  return std::nullopt;
}

}  // namespace gui
