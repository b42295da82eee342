/*
 * Finds Markdown-style code in a text and turns a stretch of text into coloured runs for drawing.
 * `find_code` walks the text line by line, pairing fence lines into blocks and handing lines
 * outside a block to `inline_spans`; its results come out in text order as byte ranges. The
 * fenced-block lookups search that list by offset, while `styled_runs` takes its inline entries
 * together with chips, marked text and syntax colours.
 */
#include "text_input/code.h"

#include <algorithm>

namespace tovrin_desktop::text_input {

namespace {

std::size_t skip_whitespace(std::string_view text, std::size_t at, std::size_t end) {
  while (at < end && is_whitespace_at(text, at)) {
    at = next_grapheme(text.substr(0, end), at);
  }
  return at;
}

// Pairs each backtick run with the next run of exactly the same length before `end`. In "``a`b``"
// the opening run has length 2, the single backtick at 3 is passed over, and the run at 5 closes
// the span [0, 7), delimiters included.
void inline_spans(std::string_view text, std::size_t start, std::size_t end, std::vector<Code>& out) {
  std::size_t at = start;
  while (at < end) {
    const std::size_t open = text.find('`', at);
    if (open == std::string_view::npos || open >= end) return;
    std::size_t run = open;
    while (run < end && text[run] == '`') ++run;
    const std::size_t k = run - open;
    std::size_t search = run;
    bool closed = false;
    while (search < end) {
      const std::size_t next = text.find('`', search);
      if (next == std::string_view::npos || next >= end) break;
      std::size_t close = next;
      while (close < end && text[close] == '`') ++close;
      if (close - next == k) {
        out.push_back({open, close, false, false});
        at = close;
        closed = true;
        break;
      }
      search = close;
    }
    // An unmatched run is skipped whole, so its tail is never tried as a shorter opener.
    if (!closed) at = run;
  }
}

}  // namespace

std::vector<Code> find_code(std::string_view text) {
  std::vector<Code> found;
  std::optional<std::size_t> block_start;
  for (std::size_t line = 0;;) {
    const std::size_t end = std::min(text.find('\n', line), text.size());
    const std::size_t trimmed = skip_whitespace(text, line, end);
    const std::string_view rest = text.substr(trimmed, end - trimmed);
    const bool fence = rest.size() >= 3 && rest.starts_with("```");
    // Inside a block any fence line closes it, whatever follows the backticks. Outside, a line
    // such as "```a```" opens nothing, because of its later backticks, and is scanned for inline
    // spans instead.
    if (fence && block_start) {
      found.push_back({*block_start, end, true, false});
      block_start.reset();
    } else if (fence && rest.find('`', 3) == std::string_view::npos) {
      block_start = line;
    } else if (!block_start) {
      inline_spans(text, line, end, found);
    }
    if (end >= text.size()) break;
    line = end + 1;
  }
  // A block without a closing fence runs to the end of the text and is marked open.
  if (block_start) found.push_back({*block_start, text.size(), true, true});
  return found;
}

// The end offset counts as inside only for an open block, so a caret at the end of the text still
// belongs to it.
std::optional<Code> fenced_block(const std::vector<Code>& code, std::size_t offset) {
  const auto found = std::find_if(code.begin(), code.end(), [&](const Code& c) {
    return c.block && c.start <= offset && (offset < c.end || (offset == c.end && c.open));
  });
  if (found == code.end()) return std::nullopt;
  return *found;
}

bool in_fenced_block(const std::vector<Code>& code, std::size_t offset) { return fenced_block(code, offset).has_value(); }

gui::Font code_font(gui::Font font) {
  // The UI layer maps "Menlo" to a monospace face where the system has none of that name.
  font.family = "Menlo";
  return font;
}

std::vector<gui::TextRun> styled_runs(std::size_t rs, std::size_t re, const gui::Font& font, const RunColors& colors,
                                      std::optional<Range> marked, const std::vector<Range>& chips,
                                      std::optional<Range> selected_chip, const std::vector<Code>& inline_code,
                                      const std::vector<SyntaxSpan>& syntax) {
  std::vector<std::size_t> cuts = {rs, re};
  // Clamps a range to [rs, re): with 10 and 20, a range 5 to 12 adds cuts at 10 and 12.
  const auto cut = [&](std::size_t start, std::size_t end) {
    if (start < re && rs < end) {
      cuts.push_back(std::max(start, rs));
      cuts.push_back(std::min(end, re));
    }
  };
  if (marked) cut(marked->start, marked->end);
  for (const Range& chip : chips) cut(chip.start, chip.end);
  for (const Code& code : inline_code) {
    if (!code.block) cut(code.start, code.end);
  }
  // Syntax ranges are relative to `rs`, unlike the others.
  for (const SyntaxSpan& span : syntax) cut(rs + span.range.start, rs + span.range.end);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  // An empty stretch still yields one zero-length run, which carries the font.
  if (cuts.size() == 1) return {gui::TextRun{0, font, colors.base}};

  std::vector<gui::TextRun> runs;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::size_t a = cuts[i], b = cuts[i + 1];
    gui::Rgba color = colors.base;
    // Every overlapping range has cut at its edges, so a piece lies wholly inside or outside it.
    // Chips win over inline code, and code over syntax.
    const auto chip = std::find_if(chips.begin(), chips.end(), [&](const Range& c) { return c.start <= a && b <= c.end; });
    const auto code = std::find_if(inline_code.begin(), inline_code.end(),
                                   [&](const Code& c) { return !c.block && c.start <= a && b <= c.end; });
    const auto span = std::find_if(syntax.begin(), syntax.end(),
                                   [&](const SyntaxSpan& s) { return rs + s.range.start <= a && b <= rs + s.range.end; });
    if (chip != chips.end()) {
      color = selected_chip && *selected_chip == *chip ? colors.selected_chip : colors.chip;
    } else if (code != inline_code.end()) {
      color = colors.inline_code;
    } else if (span != syntax.end()) {
      color = span->color;
    }
    gui::TextRun run{b - a, font, color};
    run.underline = marked && marked->start <= a && b <= marked->end;
    runs.push_back(run);
  }
  return runs;
}

}  // namespace tovrin_desktop::text_input
