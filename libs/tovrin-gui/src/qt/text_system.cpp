/*
 * Shapes text with QTextLayout and caches the results under byte keys made from everything that
 * affects them. shape_line and truncate_end stamp their entries with the current frame on each
 * use, and finish_frame evicts by that stamp, so it has to run once per frame. Wrapping, word
 * measuring, middle truncation and grid runs are worked out anew on each call. Callers index text
 * in UTF-8 bytes while Qt counts UTF-16 units, so positions are converted on the way in and on the
 * way out.
 */
#include "tovrin-gui/text_system.h"

#include "qt/conversions.h"
#include "qt/shaped_line_impl.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace gui {

namespace {

using qt::qs;

double logical_dpi() {
  if (auto* screen = QGuiApplication::primaryScreen()) return screen->logicalDotsPerInchY();
  return 96.0;
}

}  // namespace

QFont to_qfont(const Font& font, float pixel_size) {
  QFont q;
  // Substitutions are expanded here: with a family list Qt does not consult the substitution table.
  QStringList families;
  auto add = [&](const QString& family) {
    families << family;
    // Each family is followed directly by its substitutes, so these are tried before the next
    // fallback.
    families << QFont::substitutes(family);
  };
  add(qs(font.family.view()));
  for (const auto& f : font.fallbacks) add(qs(f.view()));
  // Hangul has no glyphs in the UI face; Noto CJK carries it.
  families << QStringLiteral("Noto Sans CJK KR");
  q.setFamilies(families);
  // The inverse of Qt's scaling from points to pixels: 16 pixels at 96 DPI are 12 points.
  q.setPointSizeF(static_cast<double>(pixel_size) * 72.0 / logical_dpi());
  q.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 100, 900)));
  q.setItalic(font.italic);
  q.setKerning(true);
  return q;
}

struct TextSystem::Impl {
  // Entries stamped with the last frame that used them; finish_frame drops what the previous frame
  // did not use either, so a text survives one undrawn frame and nothing is copied per frame.
  template <class V>
  struct Stamped {
    V value;
    std::uint64_t frame;
  };
  std::unordered_map<std::string, Stamped<ShapedLine>> lines;
  std::unordered_map<std::string, Stamped<std::string>> cuts;   // truncations, same lifetime
  // Goes up by one in finish_frame; hits and insertions copy it into their stamps.
  std::uint64_t frame = 0;
  // Entries stay as long as the Impl does. unordered_map keeps references to its elements valid
  // when it grows, so shape can hold the base font by reference while qfont adds the fonts of the
  // runs.
  std::unordered_map<std::string, QFont> fonts;
  // Lookup keys are built in these and copied only when an entry is added: no allocation per hit.
  std::string line_key;
  std::string cut_key;

  // Raw bytes, not formatted numbers: keys are built for every text of every frame.
  template <class T>
  static void append_raw(std::string& key, const T& value) {
    // The object's own bytes become part of the key, so T must be a plain value without pointers
    // or padding; otherwise equal values could give different keys.
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  // Family A with fallback B gives "A,B|", then the bytes of weight, italic and size. A new font
  // property that to_qfont reads must be added here too, or two different fonts would share one
  // entry.
  static void append_font(std::string& key, const Font& font, float size) {
    key += font.family.view();
    for (const auto& f : font.fallbacks) {
      key += ',';
      key += f.view();
    }
    key += '|';
    append_raw(key, font.weight);
    append_raw(key, font.italic);
    append_raw(key, size);
  }
  static std::string font_key(const Font& font, float size) {
    std::string key;
    append_font(key, font, size);
    return key;
  }
  const QFont& qfont(const Font& font, float size) {
    std::string key = font_key(font, size);
    auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;
    return fonts.emplace(std::move(key), to_qfont(font, size)).first->second;
  }
};

TextSystem::TextSystem() : impl_(std::make_unique<Impl>()) {
  // Fills the table that to_qfont reads through QFont::substitutes. It has to happen before the
  // first qfont call, because a font built earlier would stay cached without these families.
  QFont::insertSubstitutions(QStringLiteral("Menlo"), {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK KR")});
}
TextSystem::~TextSystem() = default;

namespace {

// Lays the text out as a single line and collects its glyph runs. The lengths in runs are bytes
// and follow one another from the start of the text: for "éa", lengths 2 and 1 become the UTF-16
// spans 0–1 and 1–2. If Qt gives no line, the result has text and layout but no runs and zero
// measurements.
std::shared_ptr<ShapedLine::Impl> shape(std::string_view text, const QFont& base, float size,
                                        std::span<const TextRun> runs, TextSystem::Impl& system) {
  auto impl = std::make_shared<ShapedLine::Impl>();
  impl->text = std::string(text);
  const QString qtext = qs(text);
  impl->layout = std::make_unique<QTextLayout>(qtext, base);
  QList<QTextLayout::FormatRange> formats;
  struct Span {
    int start, length;
    // Points into the caller's runs, so spans must not outlive this call.
    const TextRun* run;
  };
  std::vector<Span> spans;
  std::size_t byte = 0;
  for (const TextRun& run : runs) {
    const int start = static_cast<int>(byte_to_utf16(text, byte));
    const int end = static_cast<int>(byte_to_utf16(text, byte + run.length));
    byte += run.length;
    // A run that covers no UTF-16 unit gets no format, but its bytes have already been counted, so
    // the runs after it keep their place.
    if (end <= start) continue;
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = end - start;
    range.format.setFont(system.qfont(run.font, size));
    formats.push_back(range);
    spans.push_back({start, end - start, &run});
  }
  if (!formats.isEmpty()) impl->layout->setFormats(formats);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  impl->layout->setTextOption(option);
  impl->layout->beginLayout();
  QTextLine line = impl->layout->createLine();
  if (line.isValid()) {
    line.setPosition({0, 0});
  }
  // No line width is set above, so it is endLayout that finishes the open line. Width, ascent and
  // glyph runs can be read only after it.
  impl->layout->endLayout();
  if (!line.isValid()) return impl;
  impl->width = static_cast<float>(line.naturalTextWidth());
  impl->ascent = static_cast<float>(line.ascent());
  impl->descent = static_cast<float>(line.descent());
  // Without styled runs the glyphs cover the whole line, the colours stay unset and x and width
  // stay 0.
  if (spans.empty()) {
    for (const QGlyphRun& g : impl->layout->glyphRuns()) impl->runs.push_back({g, std::nullopt, std::nullopt, 0, 0});
  } else {
    for (const Span& s : spans) {
      const float x0 = static_cast<float>(line.cursorToX(s.start));
      const float x1 = static_cast<float>(line.cursorToX(s.start + s.length));
      bool first = true;
      // One span can give several glyph runs, for instance when a fallback font supplies some
      // characters. Only the first carries the background, so it is listed once for the full
      // extent of the span, while colour and underline are repeated on each.
      for (const QGlyphRun& g : impl->layout->glyphRuns(s.start, s.length)) {
        ShapedLine::Impl::Run run{g, s.run->color, first ? s.run->background : std::nullopt, x0, x1 - x0,
                                  s.run->underline, s.run->strikethrough};
        impl->runs.push_back(run);
        first = false;
      }
    }
  }
  return impl;
}

// Must cover everything that shape reads, since a hit returns the stored line without comparing
// anything else.
void cache_key(std::string& key, std::string_view text, const Font& font, float size, std::span<const TextRun> runs) {
  using Impl = TextSystem::Impl;
  key.clear();
  key += text;
  key += '\x1f';
  Impl::append_font(key, font, size);
  for (const TextRun& r : runs) {
    key += '\x1e';
    Impl::append_raw(key, r.length);
    // Runs are shaped at the size of the line, which is already in the key, so 0 fills the place.
    Impl::append_font(key, r.font, 0);
    // Colours and decorations do not change the glyphs, but the cached line carries them, so they
    // have to tell entries apart.
    Impl::append_raw(key, r.color);
    Impl::append_raw(key, r.underline);
    Impl::append_raw(key, r.strikethrough);
    // An unset background adds nothing, because the storage of an empty optional has no defined
    // bytes to compare.
    if (r.background) Impl::append_raw(key, *r.background);
  }
}

}  // namespace

ShapedLine TextSystem::shape_line(std::string_view text, const Font& font, float font_size, std::span<const TextRun> runs) {
  cache_key(impl_->line_key, text, font, font_size, runs);
  if (auto found = impl_->lines.find(impl_->line_key); found != impl_->lines.end()) {
    found->second.frame = impl_->frame;
    return found->second.value;
  }
  std::string key = impl_->line_key;
  ShapedLine line(shape(text, impl_->qfont(font, font_size), font_size, runs, *impl_));
  impl_->lines.emplace(std::move(key), Impl::Stamped<ShapedLine>{line, impl_->frame});
  return line;
}

// Shapes the text afresh and then moves the glyphs onto a fixed grid. The result stays out of the
// cache: its key would be that of shape_line, whose glyphs keep their natural positions.
ShapedLine TextSystem::shape_grid_run(std::string_view text, const Font& font, float font_size, float advance) {
  Font exact = font;
  auto impl = shape(text, impl_->qfont(exact, font_size), font_size, {}, *impl_);
  // Each glyph goes to i × advance; a glyph wider than 1.5 advances takes two cells.
  float x = 0;
  // x runs on across glyph runs, so glyphs from a fallback font continue the same grid.
  for (auto& run : impl->runs) {
    auto positions = run.glyphs.positions();
    auto indexes = run.glyphs.glyphIndexes();
    const auto advances = run.glyphs.rawFont().advancesForGlyphIndexes(indexes);
    for (qsizetype i = 0; i < positions.size(); ++i) {
      positions[i].setX(x);
      // With advance 8, glyphs 8, 16 and 8 wide land at 0, 8 and 24, and the line becomes 32 wide.
      // A glyph without a reported advance takes one cell.
      x += (i < advances.size() && advances[i].x() > advance * 1.5f) ? 2 * advance : advance;
    }
    run.glyphs.setPositions(positions);
  }
  impl->width = x;
  return ShapedLine(std::move(impl));
}

FontMetrics TextSystem::metrics(const Font& font, float font_size) {
  QFontMetricsF m(impl_->qfont(font, font_size));
  return {static_cast<float>(m.ascent()), static_cast<float>(m.descent())};
}

float TextSystem::advance(const Font& font, float font_size, char32_t character) {
  QFontMetricsF m(impl_->qfont(font, font_size));
  return static_cast<float>(m.horizontalAdvance(QString::fromUcs4(&character, 1)));
}

// Splits at newlines and lets Qt wrap each piece alone. Offsets are bytes in the whole text and
// leave out the newline: with enough width, "ab\n\ncd" gives 0–2, 3–3 and 4–6. Empty text gives
// one empty row, and a trailing newline adds one. The flag is true when the next row continues the
// same source line.
std::vector<WrapBoundary> TextSystem::wrap(std::string_view text, const Font& font, float font_size, float width) {
  std::vector<WrapBoundary> rows;
  const QFont& qfont = impl_->qfont(font, font_size);
  std::size_t line_start = 0;
  while (true) {
    std::size_t line_end = text.find('\n', line_start);
    const bool last = line_end == std::string_view::npos;
    if (last) line_end = text.size();
    const std::string_view line = text.substr(line_start, line_end - line_start);
    if (line.empty()) {
      rows.push_back({line_start, line_end, false});
    } else {
      QTextLayout layout(qs(line), qfont);
      QTextOption option;
      // Breaks inside a word only when the word alone is wider than the row.
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      layout.setTextOption(option);
      layout.beginLayout();
      std::vector<std::pair<int, int>> pieces;
      while (true) {
        QTextLine l = layout.createLine();
        if (!l.isValid()) break;
        // This call lays the row out, so its start and length are valid only afterwards, and the
        // next createLine continues from its end. A negative width counts as 0.
        l.setLineWidth(std::max(0.0, static_cast<double>(width)));
        pieces.emplace_back(l.textStart(), l.textLength());
      }
      layout.endLayout();
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Qt's offsets count from the start of this source line. For "éab" starting at byte 4, the
        // piece at 1 with length 2 is bytes 2–4 of the line and 6–8 of the text.
        const std::size_t s = utf16_to_byte(line, static_cast<std::size_t>(pieces[i].first));
        const std::size_t e = utf16_to_byte(line, static_cast<std::size_t>(pieces[i].first + pieces[i].second));
        rows.push_back({line_start + s, line_start + e, i + 1 < pieces.size()});
      }
    }
    if (last) break;
    line_start = line_end + 1;
  }
  return rows;
}

// With a width of 0 and WordWrap, Qt breaks wherever it may but not inside a word, so each line
// holds one unbreakable piece and the widest of them is the answer.
float TextSystem::widest_word(std::string_view text, const Font& font, float font_size) {
  QTextLayout layout(qs(text), impl_->qfont(font, font_size));
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  float widest = 0;
  while (true) {
    QTextLine l = layout.createLine();
    if (!l.isValid()) break;
    l.setLineWidth(0);
    widest = std::max(widest, static_cast<float>(l.naturalTextWidth()));
  }
  layout.endLayout();
  return widest;
}

namespace {
// UTF-16 offsets in rising order, from 0 to the end of the text. Cutting at these keeps a letter
// and its combining mark together: "e", U+0301, "x" gives 0, 2, 3. Empty text gives just 0.
std::vector<int> grapheme_boundaries(const QString& text) {
  std::vector<int> out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  out.push_back(0);
  while (finder.toNextBoundary() != -1) out.push_back(static_cast<int>(finder.position()));
  return out;
}
}  // namespace

namespace {
void cut_key(std::string& key, std::string_view text, const Font& font, float size, float width, char mode) {
  key.assign(text);
  key += '\x1f';
  key += mode;
  TextSystem::Impl::append_font(key, font, size);
  TextSystem::Impl::append_raw(key, width);
}
}  // namespace

std::string TextSystem::truncate_end(std::string_view text, const Font& font, float font_size, float width) {
  cut_key(impl_->cut_key, text, font, font_size, width, 'e');
  if (auto found = impl_->cuts.find(impl_->cut_key); found != impl_->cuts.end()) {
    // A hit shapes nothing, so the full line may leave the line cache while its truncation lives
    // on.
    found->second.frame = impl_->frame;
    return found->second.value;
  }
  std::string key = impl_->cut_key;
  std::string cut = truncate_end_uncached(text, font, font_size, width);
  return impl_->cuts.emplace(std::move(key), Impl::Stamped<std::string>{std::move(cut), impl_->frame}).first->second.value;
}

// Keeps the longest head that fits together with the ellipsis. With width 50, an ellipsis of 10
// and characters of 8, five characters end at 40 and just fit. If not even the ellipsis fits, keep
// stays 0 and the ellipsis is returned alone.
std::string TextSystem::truncate_end_uncached(std::string_view text, const Font& font, float font_size, float width) {
  const ShapedLine full = shape_line(text, font, font_size);
  if (full.width() <= width) return std::string(text);
  const float ellipsis = shape_line("…", font, font_size).width();
  // The QTextLine is a handle into the layout owned by full, so full has to stay alive while it is
  // used.
  const QTextLine line = full.impl()->layout->lineAt(0);
  const auto bounds = grapheme_boundaries(full.impl()->layout->text());
  int keep = 0;
  for (int b : bounds) {
    if (static_cast<float>(line.cursorToX(b)) + ellipsis <= width) keep = b;
  }
  std::string head(text.substr(0, utf16_to_byte(text, static_cast<std::size_t>(keep))));
  while (!head.empty() && head.back() == ' ') head.pop_back();
  return head + "…";
}

// Shares the room beside the ellipsis equally between both ends. Twelve characters of 8 are 96
// wide; with width 50 and an ellipsis of 10, each half is 20, so the head ends at offset 2 and the
// tail starts at 10.
std::string TextSystem::truncate_middle(std::string_view text, const Font& font, float font_size, float width) {
  const ShapedLine full = shape_line(text, font, font_size);
  if (full.width() <= width) return std::string(text);
  const float ellipsis = shape_line("…", font, font_size).width();
  const float half = std::max(0.0f, (width - ellipsis) / 2);
  const QTextLine line = full.impl()->layout->lineAt(0);
  const auto bounds = grapheme_boundaries(full.impl()->layout->text());
  int head = 0, tail = bounds.empty() ? 0 : bounds.back();
  for (int b : bounds) {
    if (static_cast<float>(line.cursorToX(b)) <= half) head = b;
  }
  for (auto it = bounds.rbegin(); it != bounds.rend(); ++it) {
    // Walking backwards, the last match is the earliest boundary whose remainder fits. The test
    // against head keeps the two parts from overlapping, so no text appears twice.
    if (full.width() - static_cast<float>(line.cursorToX(*it)) <= half && *it >= head) tail = *it;
  }
  return std::string(text.substr(0, utf16_to_byte(text, static_cast<std::size_t>(head)))) + "…" +
         std::string(text.substr(utf16_to_byte(text, static_cast<std::size_t>(tail))));
}

void TextSystem::finish_frame() {
  // An entry last used in frame 5 survives the ends of frames 5 and 6 and goes at the end of frame
  // 7. The test for 0 is needed because the unsigned subtraction would wrap and drop everything.
  const std::uint64_t keep_from = impl_->frame == 0 ? 0 : impl_->frame - 1;
  std::erase_if(impl_->lines, [&](const auto& entry) { return entry.second.frame < keep_from; });
  std::erase_if(impl_->cuts, [&](const auto& entry) { return entry.second.frame < keep_from; });
  ++impl_->frame;
}

std::size_t TextSystem::cached_lines() const { return impl_->lines.size(); }

// ---- ShapedLine ---------------------------------------------------------------------------------------

float ShapedLine::width() const { return impl_ ? impl_->width : 0; }
float ShapedLine::ascent() const { return impl_ ? impl_->ascent : 0; }
float ShapedLine::descent() const { return impl_ ? impl_->descent : 0; }
const std::string& ShapedLine::text() const {
  // Static, so that a line without an impl can still return a valid reference.
  static const std::string empty;
  return impl_ ? impl_->text : empty;
}
float ShapedLine::x_for_index(std::size_t byte) const {
  if (!impl_ || impl_->layout->lineCount() == 0) return 0;
  if (byte >= impl_->text.size()) return impl_->width;
  return static_cast<float>(impl_->layout->lineAt(0).cursorToX(static_cast<int>(byte_to_utf16(impl_->text, byte))));
}
// Picks the nearer edge between characters, as for placing a caret: with characters 10 wide, x = 7
// gives index 1, where index_for_x gives 0.
std::size_t ShapedLine::closest_index_for_x(float x) const {
  if (!impl_ || impl_->layout->lineCount() == 0) return 0;
  const int u16 = impl_->layout->lineAt(0).xToCursor(x, QTextLine::CursorBetweenCharacters);
  return utf16_to_byte(impl_->text, static_cast<std::size_t>(u16));
}
// Finds the character under x and gives nothing outside the half-open range from 0 to the width.
std::optional<std::size_t> ShapedLine::index_for_x(float x) const {
  if (!impl_ || x < 0 || x >= impl_->width || impl_->layout->lineCount() == 0) return std::nullopt;
  const int u16 = impl_->layout->lineAt(0).xToCursor(x, QTextLine::CursorOnCharacter);
  return utf16_to_byte(impl_->text, static_cast<std::size_t>(u16));
}

}  // namespace gui
