#include "text_input/accessible.h"

#include "localization.h"

#include "tovrin-base/siphash.h"
#include "tovrin-base/text.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_desktop::text_input {

namespace {

// A cluster of this many bytes or more is read out by its scalar values, so that every character's
// length fits in one byte.
constexpr std::size_t long_cluster_bytes = 256;

struct Character {
  std::size_t start = 0;
  std::size_t length = 0;
  std::size_t end() const { return start + length; }
};

// The text cut into characters, and where words (segments holding a letter or digit) begin; both
// in byte offsets, from one pass of each ICU iterator over the whole text. Grapheme clusters and
// words both break around every line feed, so the whole text segments as its lines would.
struct Segments {
  std::vector<Character> characters;
  std::vector<std::size_t> word_starts;
};

// Each scalar value of [start, end) as a character; a byte that starts no valid sequence is one.
void push_scalars(std::string_view text, std::size_t start, std::size_t end, std::vector<Character>& out) {
  for (std::size_t at = start; at < end;) {
    const std::size_t valid = tovrin_base::utf8_sequence_length(text.substr(at, end - at));
    const std::size_t length = std::clamp<std::size_t>(valid, 1, end - at);
    out.push_back({at, length});
    at += length;
  }
}

Segments segment(std::string_view text) {
  Segments out;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> clusters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status) && clusters && words) {
    clusters->setText(utext, status);
    words->setText(utext, status);
  }
  if (U_FAILURE(status) || !clusters || !words) {
    // Without ICU's data every scalar value stands alone and no word is known.
    utext_close(utext);
    push_scalars(text, 0, text.size(), out.characters);
    return out;
  }
  std::size_t start = static_cast<std::size_t>(clusters->first());
  for (int32_t end = clusters->next(); end != icu::BreakIterator::DONE; end = clusters->next()) {
    const auto stop = static_cast<std::size_t>(end);
    if (stop - start >= long_cluster_bytes) {
      push_scalars(text, start, stop, out.characters);
    } else {
      out.characters.push_back({start, stop - start});
    }
    start = stop;
  }
  int32_t word_start = words->first();
  for (int32_t end = words->next(); end != icu::BreakIterator::DONE; word_start = end, end = words->next()) {
    if (words->getRuleStatus() >= UBRK_WORD_NUMBER) out.word_starts.push_back(static_cast<std::size_t>(word_start));
  }
  utext_close(utext);
  return out;
}

struct Position {
  gui::A11yNodeId run = 0;
  std::size_t index = 0;
};

}  // namespace

gui::A11yNodeId text_run_id(gui::A11yNodeId input, std::size_t run) {
  tovrin_base::SipHasher13 hasher(0, 0);
  hasher.write_u64_le(input);
  hasher.write_u64_le(run);
  return hasher.finish();
}

void add_accessible_text(gui::A11yBuilder& builder, std::string_view text, std::size_t anchor, std::size_t cursor) {
  const gui::A11yNodeId input = builder.parent_id().value_or(0);
  const Segments segments = segment(text);
  const std::vector<Character>& characters = segments.characters;
  std::size_t run_number = 0;
  std::size_t next_word = 0;
  std::optional<Position> anchor_at, focus_at;
  Position end_of_text;

  // The runs of the line made of characters [first, last); an empty line gives one empty run.
  const auto add_line = [&](std::size_t first, std::size_t last) {
    const std::size_t run_count = std::max<std::size_t>(1, (last - first + max_run_characters - 1) / max_run_characters);
    for (std::size_t run_index = 0; run_index < run_count; ++run_index, ++run_number) {
      const std::size_t begin = first + run_index * max_run_characters;
      const std::size_t end = std::min(last, begin + max_run_characters);
      const gui::A11yNodeId id = text_run_id(input, run_number);
      gui::A11yTextRun run;
      if (run_index > 0) run.previous_on_line = text_run_id(input, run_number - 1);
      if (run_index + 1 < run_count) run.next_on_line = text_run_id(input, run_number + 1);
      if (begin < end) {
        run.text = std::string(text.substr(characters[begin].start, characters[end - 1].end() - characters[begin].start));
      }
      for (std::size_t at = begin; at < end; ++at) {
        const Character& c = characters[at];
        run.character_lengths.push_back(static_cast<std::uint8_t>(c.length));
        while (next_word < segments.word_starts.size() && segments.word_starts[next_word] < c.start) ++next_word;
        if (next_word < segments.word_starts.size() && segments.word_starts[next_word] < c.end()) {
          run.word_starts.push_back(at - begin);
        }
        if (c.start <= anchor && anchor < c.end()) anchor_at = Position{id, at - begin};
        if (c.start <= cursor && cursor < c.end()) focus_at = Position{id, at - begin};
      }
      end_of_text = Position{id, end - begin};
      gui::A11yProperties properties;
      properties.role = gui::Role::TextRun;
      properties.text_run = std::move(run);
      builder.add(id, std::move(properties), {});
    }
  };

  // Each line keeps its line feed as its last character.
  for (std::size_t first = 0; first < characters.size();) {
    std::size_t last = first + 1;
    while (last < characters.size() && text[characters[last - 1].end() - 1] != '\n') ++last;
    add_line(first, last);
    first = last;
  }
  if (text.empty() || text.back() == '\n') add_line(characters.size(), characters.size());

  if (anchor == text.size()) anchor_at = end_of_text;
  if (cursor == text.size()) focus_at = end_of_text;
  if (anchor_at && focus_at) {
    builder.set_text_selection(gui::A11yTextSelection{anchor_at->run, anchor_at->index, focus_at->run, focus_at->index});
  }
}

void describe_input(gui::Div& element, const TextInput& input, const gui::Window& window, const gui::App& app) {
  const std::string name(localization::Locale::current(app).saved_label(input.label()));
  const gui::Role role = input.masked     ? gui::Role::PasswordInput
                         : input.rows < 2 ? gui::Role::TextInput
                                          : gui::Role::MultilineTextInput;
  element.role(role).aria_label(name);
  if (input.show_placeholder && input.content().empty()) element.aria_placeholder(name);
  if (input.masked || !window.is_building_accessibility_tree()) return;
  // The builder runs later in the frame, away from the entity, so it keeps its own copy.
  element.a11y_synthetic_children(
      [text = input.content(), anchor = input.anchor(), cursor = input.cursor()](gui::A11yBuilder& builder) {
        add_accessible_text(builder, text, anchor, cursor);
      });
}

}  // namespace tovrin_desktop::text_input
