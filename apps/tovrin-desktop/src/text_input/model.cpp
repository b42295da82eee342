/*
 * Holds a text field's UTF-8 content with its cursor, marked text and chips, and carries out the
 * edits on it. Partial edits go through replace_bytes, which grows the range over touched chips,
 * adds separating spaces and shifts the chips behind it, but leaves cursor and marked text to its
 * caller. The input method's edits therefore fix their target while marked_ still holds, then
 * reset it, edit, and place the cursor from the range that comes back. Grapheme and word
 * boundaries come from ICU. chips_ stays sorted by start and free of overlaps, which the chip code
 * relies on.
 */
#include "text_input/model.h"

#include "tovrin-gui/text_system.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace tovrin_desktop::text_input {

namespace {

// The code point at `offset` and its length; a broken sequence counts as one byte.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t offset) {
  const auto byte = static_cast<unsigned char>(text[offset]);
  std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
  // A lead byte that promises more bytes than the text has left, such as 0xE2 as the last byte, is
  // read alone, so the loop below stays within the text.
  if (offset + length > text.size()) length = 1;
  if (length == 1) return {byte, 1};
  // The lead byte keeps only its payload bits: mask 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For é (C3 A9) that gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  char32_t c = byte & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[offset + i]) & 0x3F);
  return {c, length};
}

std::size_t char_start_before(std::string_view text, std::size_t offset) {
  if (offset == 0) return 0;
  // Steps back over continuation bytes (10xxxxxx) to the byte that starts the character.
  std::size_t at = offset - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// A break iterator over UTF-8 text, in byte offsets (UText indexes UTF-8 natively).
class Breaks {
 public:
  Breaks(std::string_view text, bool words) {
    // ICU calls do nothing once `status` holds a failure, so the one check at the end covers the
    // whole chain. The UText refers to the caller's bytes, which must outlive this object.
    UErrorCode status = U_ZERO_ERROR;
    text_ = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    iterator_.reset(words ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
                          : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && iterator_) iterator_->setText(text_, status);
    ok_ = U_SUCCESS(status) && iterator_;
  }
  ~Breaks() { utext_close(text_); }
  // The UText is owned here; a copy would close it a second time.
  Breaks(const Breaks&) = delete;
  Breaks& operator=(const Breaks&) = delete;
  bool ok() const { return ok_; }
  icu::BreakIterator& it() { return *iterator_; }

 private:
  UText* text_ = nullptr;
  std::unique_ptr<icu::BreakIterator> iterator_;
  bool ok_ = false;
};

// Alphabetic, or a number of any kind (digits, letter numbers such as Ⅻ, others such as ① and ½).
bool alphanumeric(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER ||
         type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool holds_alphanumeric(std::string_view text, std::size_t start, std::size_t end) {
  for (std::size_t at = start; at < end;) {
    const auto [c, length] = decode(text, at);
    if (alphanumeric(c)) return true;
    at += length;
  }
  return false;
}

}  // namespace

// The end of the text is a boundary, an offset past it is not.
bool is_char_boundary(std::string_view text, std::size_t offset) {
  return offset == text.size() || (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
}

// False at the end of the text, so callers that accept the end as a separator test for it
// themselves.
bool is_whitespace_at(std::string_view text, std::size_t offset) {
  return offset < text.size() && u_isUWhiteSpace(static_cast<UChar32>(decode(text, offset).first));
}

bool is_whitespace_before(std::string_view text, std::size_t offset) {
  return offset > 0 && is_whitespace_at(text, char_start_before(text, offset));
}

std::size_t previous_grapheme(std::string_view text, std::size_t offset) {
  if (offset == 0) return 0;
  Breaks breaks(text, false);
  // If ICU cannot start, the step falls back to one code point.
  if (!breaks.ok()) return char_start_before(text, offset);
  // The last boundary strictly before `offset`. For "e" with a combining acute (3 bytes), offset 3
  // gives 0, where a code point step would stop at 1.
  const int32_t at = breaks.it().preceding(static_cast<int32_t>(offset));
  return at == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(at);
}

std::size_t next_grapheme(std::string_view text, std::size_t offset) {
  // Answered first because decode reads the byte at `offset`, which must exist.
  if (offset >= text.size()) return text.size();
  Breaks breaks(text, false);
  if (!breaks.ok()) return offset + decode(text, offset).second;
  const int32_t at = breaks.it().following(static_cast<int32_t>(offset));
  return at == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(at);
}

std::size_t previous_word_start(std::string_view text, std::size_t offset) {
  std::size_t found = 0;
  for (const Range& word : words(text)) {
    // Words come in text order, so the last one starting before `offset` wins: in "ab cd", 4 gives
    // 3 and 3 gives 0. With no such word the answer is the start of the text.
    if (word.start >= offset) break;
    found = word.start;
  }
  return found;
}

std::size_t next_word_end(std::string_view text, std::size_t offset) {
  for (const Range& word : words(text)) {
    // Strictly greater, so a cursor already at a word's end goes on to the next: in "ab cd", 2
    // gives 5.
    if (word.end > offset) return word.end;
  }
  return text.size();
}

std::vector<std::size_t> grapheme_ends(std::string_view text) {
  std::vector<std::size_t> ends;
  Breaks breaks(text, false);
  if (!breaks.ok()) {
    for (std::size_t at = 0; at < text.size();) ends.push_back(at += decode(text, at).second);
    return ends;
  }
  // Position 0 is passed over, so the list holds ends only: empty text gives an empty list,
  // otherwise the last entry is the text's size.
  breaks.it().first();
  for (int32_t end = breaks.it().next(); end != icu::BreakIterator::DONE; end = breaks.it().next()) {
    ends.push_back(static_cast<std::size_t>(end));
  }
  return ends;
}

std::vector<Range> words(std::string_view text) {
  std::vector<Range> found;
  Breaks breaks(text, true);
  if (!breaks.ok()) return found;
  auto start = static_cast<std::size_t>(breaks.it().first());
  for (int32_t end = breaks.it().next(); end != icu::BreakIterator::DONE; end = breaks.it().next()) {
    const auto stop = static_cast<std::size_t>(end);
    // The boundaries cut the text into touching segments, with spaces and punctuation among them,
    // and this test drops those. "a, b" gives {0, 1} and {3, 4}.
    if (holds_alphanumeric(text, start, stop)) found.push_back({start, stop});
    start = stop;
  }
  return found;
}

std::string mask(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = decode(text, at);
    if (c == '\n') {
      out += '\n';
    } else {
      switch (length) {
        case 1: out += '*'; break;
        case 2: out += "\u00B7"; break;
        case 3: out += "\u2022"; break;
        default: out += "\U0001F512"; break;
      }
    }
    at += length;
  }
  return out;
}

TextInput::TextInput(std::string label, std::string_view text) : label_(std::move(label)) { set_value(text); }

void TextInput::set_value(std::string_view text) {
  // The copy is made before the assignment, so `text` may be a view into content_ itself.
  content_ = std::string(text);
  anchor_ = cursor_ = content_.size();
  marked_.reset();
  chips_.clear();
  scroll_cache.reset();
  // Marks layouts made for the earlier value as stale, even when the new text is the same.
  ++values_set_;
}

void TextInput::set_value_with_chips(std::string_view text, const std::vector<Range>& ranges) {
  set_value(text);
  std::vector<Range> kept;
  for (const Range& r : ranges) {
    // Empty, out-of-range or mid-character ranges are dropped without an error; the text is set in
    // any case.
    if (r.start < r.end && r.end <= content_.size() && is_char_boundary(content_, r.start) &&
        is_char_boundary(content_, r.end)) {
      kept.push_back(r);
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  for (const Range& r : kept) {
    // Of two overlapping ranges the one that starts first stays, and on equal starts the one given
    // first, thanks to the stable sort. {0, 5} and {3, 8} leave {0, 5}; {0, 5} and {5, 8} only
    // touch, so both stay.
    if (!chips_.empty() && r.start < chips_.back().end) continue;
    chips_.push_back(r);
  }
}

std::vector<std::string> TextInput::chips() const {
  std::vector<std::string> texts;
  for (const Range& r : chips_) texts.emplace_back(content_.substr(r.start, r.length()));
  return texts;
}

Range TextInput::grow_over_chips(Range range) const {
  // An empty range is an insertion point and does not grow, even inside a chip.
  if (range.start >= range.end) return range;
  for (const Range& chip : chips_) {
    // Touching at an edge is no overlap. With a chip at {3, 8}, {5, 6} grows to {3, 8} while {8,
    // 9} stays. One pass is enough, since chips do not overlap and growth cannot reach another
    // one.
    if (chip.start < range.end && chip.end > range.start) {
      if (chip.end >= range.end) range.end = chip.end;
      if (range.start >= chip.start) range.start = chip.start;
    }
  }
  return range;
}

void TextInput::drop_joined_chips(std::size_t start, std::size_t length) {
  std::erase_if(chips_, [&](const Range& chip) {
    // Looks only at chips that border the edit, in the text as it is after the edit, so content_
    // and chips_ must both be updated before the call. Deleting the space in "@ann hi" leaves the
    // chip {0, 4} against "h", and it becomes plain text.
    if (chip.end != start && chip.start != start + length) return false;
    const bool before_ok = chip.start == 0 || is_whitespace_before(content_, chip.start);
    const bool after_ok = chip.end == content_.size() || is_whitespace_at(content_, chip.end);
    return !(before_ok && after_ok);
  });
}

Range TextInput::replace_bytes(std::size_t start, std::size_t end, std::string_view text) {
  // Clamping `end` first and `start` to it keeps start <= end <= size for whatever the caller
  // passes.
  end = std::min(end, content_.size());
  start = std::min(start, end);
  const Range grown = grow_over_chips({start, end});
  start = grown.start;
  end = grown.end;

  std::string inserted;
  std::size_t lead = 0;
  // Text put against a chip gets a space in between unless it brings its own whitespace. Typing
  // "x" after a chip {0, 4} inserts " x" and returns {5, 6}: `lead` keeps the added space out of
  // the result. A plain deletion adds nothing.
  if (!text.empty()) {
    const bool ends_chip = std::any_of(chips_.begin(), chips_.end(), [&](const Range& c) { return c.end == start; });
    const bool starts_chip = std::any_of(chips_.begin(), chips_.end(), [&](const Range& c) { return c.start == end; });
    if (ends_chip && !is_whitespace_at(text, 0)) {
      inserted += ' ';
      lead = 1;
    }
    inserted += text;
    if (starts_chip && !is_whitespace_before(text, text.size())) inserted += ' ';
  }
  const std::size_t length = inserted.size();
  content_.replace(start, end - start, inserted);

  // Signed, because an edit can shorten the text: replacing [2, 6) by one byte gives -3, and a
  // chip at {10, 14} moves to {7, 11}.
  const auto delta = static_cast<std::ptrdiff_t>(length) - static_cast<std::ptrdiff_t>(end - start);
  std::vector<Range> kept;
  // A chip that is neither wholly before nor wholly after the edit is left out. It was either
  // replaced, or split by an insertion inside it, and then its remaining text is ordinary text.
  for (const Range& chip : chips_) {
    if (chip.end <= start) {
      kept.push_back(chip);
    } else if (chip.start >= end) {
      kept.push_back({static_cast<std::size_t>(static_cast<std::ptrdiff_t>(chip.start) + delta),
                      static_cast<std::size_t>(static_cast<std::ptrdiff_t>(chip.end) + delta)});
    }
  }
  chips_ = std::move(kept);
  drop_joined_chips(start, length);
  return {start + lead, start + lead + text.size()};
}

void TextInput::insert_chips(std::optional<std::size_t> at, const std::vector<std::string>& labels) {
  if (labels.empty()) return;
  // replace_bytes does not move marked_, so the mark would point at the wrong bytes afterwards.
  marked_.reset();
  Range range;
  if (at) {
    std::size_t p = std::min(*at, content_.size());
    if (auto chip = chip_containing(p)) p = chip->start;
    range = {p, p};
  } else {
    // Grown here already, because the offsets in `added` are counted from range.start and would be
    // off if the edit widened the range later.
    range = grow_over_chips(selection());
  }
  std::string built;
  if (range.start != 0 && !is_whitespace_before(content_, range.start)) built += ' ';
  std::vector<Range> added;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) built += ' ';
    // Offsets are for the text after the edit. Adding "@a" and "@b" at the end of "hi" builds " @a
    // @b " and records {3, 5} and {6, 8}.
    added.push_back({range.start + built.size(), range.start + built.size() + labels[i].size()});
    built += labels[i];
  }
  if (!is_whitespace_at(content_, range.end)) built += ' ';
  // `built` starts and ends with the separation it needs, so the edit adds no spaces of its own
  // unless the range touches a chip; the new chips then sit where the edit put the text.
  const Range placed = replace_bytes(range.start, range.end, built);
  const std::size_t shift = placed.start - range.start;
  for (Range& r : added) {
    r.start += shift;
    r.end += shift;
    chips_.push_back(r);
  }
  // The new chips were appended, so order by start is restored.
  std::sort(chips_.begin(), chips_.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  anchor_ = cursor_ = placed.end;
}

bool TextInput::edit_selection(Range range, std::string_view text, std::optional<std::size_t> select_leading) {
  // All checks come before the first change, so a false result leaves the input as it was.
  if (range.start > range.end || range.end > content_.size() || !is_char_boundary(content_, range.start) ||
      !is_char_boundary(content_, range.end)) {
    return false;
  }
  if (select_leading && (*select_leading > text.size() || !is_char_boundary(text, *select_leading))) {
    return false;
  }
  // Has to run before the reset, since it looks at marked_.
  composed();
  marked_.reset();
  const Range placed = replace_bytes(range.start, range.end, text);
  if (select_leading) {
    anchor_ = placed.start;
    cursor_ = placed.start + *select_leading;
  } else {
    anchor_ = cursor_ = placed.end;
  }
  return true;
}

std::size_t TextInput::byte_offset(std::size_t utf16) const { return gui::utf16_to_byte(content_, utf16); }

Range TextInput::byte_range(std::size_t utf16_start, std::size_t utf16_end) const {
  return {byte_offset(utf16_start), byte_offset(utf16_end)};
}

std::size_t TextInput::utf16_offset(std::size_t byte) const { return gui::byte_to_utf16(content_, byte); }

Range TextInput::utf16_range(Range bytes) const { return {utf16_offset(bytes.start), utf16_offset(bytes.end)}; }

std::optional<Range> TextInput::chip_containing(std::size_t offset) const {
  for (const Range& chip : chips_) {
    if (chip.start < offset && offset < chip.end) return chip;
  }
  return std::nullopt;
}
std::optional<Range> TextInput::chip_ending_at(std::size_t offset) const {
  for (const Range& chip : chips_) {
    if (chip.end == offset) return chip;
  }
  return std::nullopt;
}
std::optional<Range> TextInput::chip_starting_at(std::size_t offset) const {
  for (const Range& chip : chips_) {
    if (chip.start == offset) return chip;
  }
  return std::nullopt;
}

std::size_t TextInput::snap(std::size_t target) const {
  // Uses the cursor as it stands before the move, so a chip is crossed in the direction of travel.
  // For a chip {3, 8} and target 5, a cursor at 10 gives 3 and one at 0 gives 8.
  if (auto chip = chip_containing(target)) return target < cursor_ ? chip->start : chip->end;
  return target;
}
std::size_t TextInput::snap_to_start(std::size_t target) const {
  if (auto chip = chip_containing(target)) return chip->start;
  return target;
}
std::size_t TextInput::snap_to_end(std::size_t target) const {
  if (auto chip = chip_containing(target)) return chip->end;
  return target;
}

namespace {

std::string normalise_breaks(std::string_view text, bool single_line) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A CR LF pair is taken as one break, so "a\r\nb" becomes "a\nb", or "a b" on a single line,
    // not two breaks.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      c = '\n';
    } else if (c == '\r') {
      c = '\n';
    }
    out += (single_line && c == '\n') ? ' ' : c;
  }
  return out;
}

}  // namespace

bool TextInput::composed() {
  if (!auto_grow || !marked_) return false;
  just_composed = true;
  return true;
}

bool TextInput::end_composition() {
  just_composed = false;
  // Tells the caller whether there was a mark to remove, and so whether a redraw is needed.
  const bool had = marked_.has_value();
  marked_.reset();
  return had;
}

void TextInput::replace_text_in_range(std::optional<Range> utf16, std::string_view text) {
  const std::string normalised = normalise_breaks(text, rows < 2);
  composed();
  // Worked out before the mark is reset and the text changes, as both the marked range and the
  // UTF-16 offsets refer to the old state.
  const Range target = utf16 ? byte_range(utf16->start, utf16->end) : marked_ ? *marked_ : selection();
  marked_.reset();
  const Range placed = replace_bytes(target.start, target.end, normalised);
  anchor_ = cursor_ = placed.end;
}

void TextInput::replace_and_mark_text_in_range(std::optional<Range> utf16, std::string_view text,
                                               std::optional<Range> new_selection_utf16) {
  const Range target = utf16 ? byte_range(utf16->start, utf16->end) : marked_ ? *marked_ : selection();
  marked_.reset();
  const Range placed = replace_bytes(target.start, target.end, text);
  if (new_selection_utf16) {
    // The new selection is counted from the start of the inserted text, not of the content: with
    // text placed at {4, 6}, an ASCII "ab" and selection {1, 1} put the cursor at 5.
    anchor_ = placed.start + gui::utf16_to_byte(text, new_selection_utf16->start);
    cursor_ = placed.start + gui::utf16_to_byte(text, new_selection_utf16->end);
  } else {
    anchor_ = cursor_ = placed.end;
  }
  // Empty text leaves nothing marked, which ends the composition.
  if (placed.start < placed.end) marked_ = placed;
}

void TextInput::unmark() {
  composed();
  marked_.reset();
}

void TextInput::set_selected_range(Range utf16) {
  const Range bytes = byte_range(utf16.start, utf16.end);
  std::size_t a = bytes.start;
  // A range keeps the whole chip, while a bare cursor lands after it: for a chip {3, 8}, {5, 6}
  // selects {3, 8} and {5, 5} gives {8, 8}, still empty.
  if (auto chip = chip_containing(a)) a = a < bytes.end ? chip->start : chip->end;
  anchor_ = a;
  cursor_ = snap_to_end(bytes.end);
}

std::pair<std::string, Range> TextInput::text_for_range(Range utf16) const {
  // A reversed range is read as empty at its start, so the length cannot wrap below zero.
  const Range bytes = byte_range(utf16.start, std::max(utf16.start, utf16.end));
  const std::string part = content_.substr(bytes.start, bytes.length());
  return {masked ? mask(part) : part, utf16_range(bytes)};
}

std::optional<Range> TextInput::marked_range_utf16() const {
  if (!marked_) return std::nullopt;
  return utf16_range(*marked_);
}

std::optional<std::string> TextInput::copy_text() const {
  const Range s = selection();
  if (s.empty() || masked) return std::nullopt;
  return content_.substr(s.start, s.length());
}

void TextInput::select(std::size_t anchor, std::size_t cursor) {
  // Only the length is enforced; character boundaries and chip edges are up to the caller.
  anchor_ = std::min(anchor, content_.size());
  cursor_ = std::min(cursor, content_.size());
}

}  // namespace tovrin_desktop::text_input
