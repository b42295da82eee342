/*
 * Checks how an input's text is given to assistive technology: as text runs under the input's
 * node, with the selection expressed as a run and a character index in it. The first tests call
 * add_accessible_text on a small tree built by hand and compare runs, links and ids. The later
 * ones put a real TextInputView in an offscreen window and read the result from the window's
 * accessibility tree, from Qt's interfaces and from the events Qt sends. Offsets therefore come in
 * three units: bytes going into add_accessible_text, characters inside a run, and UTF-16 units on
 * Qt's side.
 */
#include "text_input/accessible.h"

#include "localization.h"
#include "startup.h"
#include "text_input/view.h"
#include "../ui/kit_fixture.h"

#include "tovrin-gui/div.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tovrin_desktop::text_input {
namespace {

// Run ids are derived from the input's id, so a fixed value makes them the same in every run of
// the tests.
constexpr gui::A11yNodeId input_id = 7;

// The runs and selection that `add_accessible_text` leaves under an input node of id 7.
struct Built {
  // runs and ids are parallel and in child order, so the index in either one is the run number.
  gui::A11yTree tree;
  std::vector<gui::A11yTextRun> runs;
  std::vector<gui::A11yNodeId> ids;
  std::optional<gui::A11yTextSelection> selection;
};

// anchor and cursor are byte offsets into the text, in either order. The input is pushed without a
// parent, as the root, and the builder then adds the runs as its children.
Built build(std::string_view text, std::size_t anchor, std::size_t cursor) {
  Built out;
  gui::A11yNode input;
  input.id = input_id;
  input.properties.role = gui::Role::TextInput;
  const std::size_t parent = out.tree.push(input, std::nullopt);
  gui::A11yBuilder builder(out.tree, parent);
  add_accessible_text(builder, text, anchor, cursor);
  for (std::size_t child : out.tree.nodes[parent].children) {
    const gui::A11yNode& node = out.tree.nodes[child];
    EXPECT_EQ(node.properties.role, gui::Role::TextRun);
    // A child without a run becomes an empty run, so the comparison in the test fails instead of
    // the access throwing.
    out.runs.push_back(node.properties.text_run.value_or(gui::A11yTextRun{}));
    out.ids.push_back(node.id);
  }
  out.selection = out.tree.nodes[parent].properties.text_selection;
  return out;
}

// The constants come from a separate implementation, so the test does not compare the function
// with itself. An id depends on the input's id and the run number, not on the text, which lets a
// run keep its id while its text is edited.
TEST(AccessibleText, RunIdsAreSipHash13OfTheInputAndTheRunNumber) {
  // CPython 3.11 with PYTHONHASHSEED=0 hashes bytes with SipHash-1-3 under the zero key:
  // hash((7).to_bytes(8, "little") + (run).to_bytes(8, "little")) & (2**64 - 1).
  EXPECT_EQ(text_run_id(7, 0), 0xdf90a28603f6bab0ULL);
  EXPECT_EQ(text_run_id(7, 1), 0x8ccde508b4d0e295ULL);
  const Built built = build("ab\ncd", 0, 0);
  EXPECT_EQ(built.ids, (std::vector<gui::A11yNodeId>{text_run_id(input_id, 0), text_run_id(input_id, 1)}));
}

// One expected run: its text, character lengths, word starts, and whether it links to the runs
// before and after it on its line.
struct ExpectedRun {
  // lengths holds the bytes of each character, a character being a whole grapheme cluster where it
  // fits in the uint8_t. word_starts holds character indexes, not byte offsets: in "hello, world
  // 42" the words start at 0, 7 and 13.
  std::string text;
  std::vector<std::uint8_t> lengths;
  std::vector<std::size_t> word_starts;
  bool previous = false;
  bool next = false;
};

// (run number, index in the run); none: the selection stays unset.
using Position = std::optional<std::pair<std::size_t, std::size_t>>;

std::string repeated(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

TEST(AccessibleText, TextBecomesRunsWithTheSelectionMapped) {
  const std::string long_line = repeated("x", 300);
  // "a" and 130 combining acute accents: one cluster of 261 bytes, read as its scalar values.
  const std::string heavy = "a" + repeated("\xCC\x81", 130);
  // 1 + 2 × 127 = 255 is the largest length a uint8_t can hold, so this cluster stays whole. With
  // 130 accents it is 261 bytes and is split into 131 characters.
  const std::string just_short = "a" + repeated("\xCC\x81", 127);   // 255 bytes: still one character
  // anchor and cursor are byte offsets going in; anchor_at and focus_at are where they should come
  // out. Both of those are set or neither is, since the loop below tests only the first.
  struct Case {
    const char* name;
    std::string text;
    std::size_t anchor, cursor;
    std::vector<ExpectedRun> runs;
    Position anchor_at, focus_at;
  };
  // A run ends after a line feed or after 256 characters, and a final line feed is followed by an
  // empty run for the caret to stand in. An offset on the border belongs to the later run: in
  // "ab\ncd" offset 3 would be index 0 of run 1, and 5 is index 2. The second run of the long line
  // has no word start because its word began in the first.
  const Case cases[] = {
      {"two lines", "ab\ncd", 5, 5, {{"ab\n", {1, 1, 1}, {0}}, {"cd", {1, 1}, {0}}}, {{1, 2}}, {{1, 2}}},
      {"empty text", "", 0, 0, {{"", {}, {}}}, {{0, 0}}, {{0, 0}}},
      {"ends with a line feed", "ab\n", 3, 3, {{"ab\n", {1, 1, 1}, {0}}, {"", {}, {}}}, {{1, 0}}, {{1, 0}}},
      {"lone line feed", "\n", 0, 1, {{"\n", {1}, {}}, {"", {}, {}}}, {{0, 0}}, {{1, 0}}},
      {"300 characters on one line", long_line, 0, 300,
       {{long_line.substr(0, 256), std::vector<std::uint8_t>(256, 1), {0}, false, true},
        {long_line.substr(256), std::vector<std::uint8_t>(44, 1), {}, true, false}},
       {{0, 0}}, {{1, 44}}},
      {"the 256th character starts the second run", long_line, 256, 255,
       {{long_line.substr(0, 256), std::vector<std::uint8_t>(256, 1), {0}, false, true},
        {long_line.substr(256), std::vector<std::uint8_t>(44, 1), {}, true, false}},
       {{1, 0}}, {{0, 255}}},
      // 가 나 (3 bytes each), a space, e with a combining accent (3), a thumbs-up with a skin tone (8).
      {"Korean, combining and emoji clusters", "가나 e\xCC\x81👍🏽", 0, 7, {{"가나 e\xCC\x81👍🏽", {3, 3, 1, 3, 8}, {0, 3}}},
       {{0, 0}}, {{0, 3}}},
      {"words after spaces and punctuation", "hello, world 42", 15, 7, {{"hello, world 42", std::vector<std::uint8_t>(15, 1), {0, 7, 13}}},
       {{0, 15}}, {{0, 7}}},
      {"a carriage return and line feed is one character", "a\r\nb", 3, 1, {{"a\r\n", {1, 2}, {0}}, {"b", {1}, {0}}},
       {{1, 0}}, {{0, 1}}},
      {"a cluster of 256 bytes or more is its scalar values", heavy, 0, 261,
       {{heavy.substr(0, 1 + 2 * 130), [] {
           // One byte for the letter a, then two for each of the 130 accents.
           std::vector<std::uint8_t> lengths(131, 2);
           lengths[0] = 1;
           return lengths;
         }(),
         {0}}},
       {{0, 0}}, {{0, 131}}},
      {"a cluster of 255 bytes is one character", just_short, 0, 255, {{just_short, {255}, {0}}}, {{0, 0}}, {{0, 1}}},
      {"the selection is not ordered", "ab\ncd", 4, 1, {{"ab\n", {1, 1, 1}, {0}}, {"cd", {1, 1}, {0}}}, {{1, 1}}, {{0, 1}}},
      {"an offset inside a character maps to it", "가나", 1, 4, {{"가나", {3, 3}, {0}}}, {{0, 0}}, {{0, 1}}},
      {"an offset past the end leaves the selection unset", "ab", 0, 9, {{"ab", {1, 1}, {0}}}, std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Built built = build(c.text, c.anchor, c.cursor);
    // Stops the case here if the number of runs differs, because the loop indexes both lists
    // together.
    ASSERT_EQ(built.runs.size(), c.runs.size());
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      SCOPED_TRACE(i);
      const gui::A11yTextRun& run = built.runs[i];
      EXPECT_EQ(run.text, c.runs[i].text);
      EXPECT_EQ(run.character_lengths, c.runs[i].lengths);
      EXPECT_EQ(run.word_starts, c.runs[i].word_starts);
      // The neighbour's id is looked up only where a link is expected, so the first run of a case
      // must not ask for a previous one, nor the last for a next.
      EXPECT_EQ(run.previous_on_line, c.runs[i].previous ? std::optional(built.ids[i - 1]) : std::nullopt);
      EXPECT_EQ(run.next_on_line, c.runs[i].next ? std::optional(built.ids[i + 1]) : std::nullopt);
    }
    // The cursor at 9 is past the two bytes of "ab". The anchor at 0 is valid, yet the whole
    // selection stays unset rather than half of it.
    if (!c.anchor_at) {
      EXPECT_EQ(built.selection, std::nullopt);
      continue;
    }
    const gui::A11yTextSelection expected{built.ids[c.anchor_at->first], c.anchor_at->second, built.ids[c.focus_at->first],
                                          c.focus_at->second};
    EXPECT_EQ(built.selection, expected);
  }
}

// Links join only the pieces of one long line. The second run ends in a line feed, so neither it
// nor the y after it points across the line break.
TEST(AccessibleText, RunsOnSeparateLinesAreNotLinked) {
  const Built built = build(repeated("x", 257) + "\n" + "y", 0, 0);
  ASSERT_EQ(built.runs.size(), 3u);   // 256, then the 257th x and the line feed, then y
  EXPECT_EQ(built.runs[1].text, "x\n");
  EXPECT_EQ(built.runs[1].next_on_line, std::nullopt);
  EXPECT_EQ(built.runs[2].previous_on_line, std::nullopt);
}

// Adding the same text under the same input gives the same ids, already present in the tree. The
// tree keeps its three nodes, the input and two runs, and the input does not list a child twice.
TEST(AccessibleText, ARunWhoseIdIsTakenIsNotAddedAgain) {
  Built built = build("ab\ncd", 0, 0);
  gui::A11yBuilder again(built.tree, 0);
  add_accessible_text(again, "ab\ncd", 0, 0);
  EXPECT_EQ(built.tree.nodes.size(), 3u);
  EXPECT_EQ(built.tree.nodes[0].children.size(), 2u);
}

// ---- A real input in an offscreen window ---------------------------------------------------------

struct Options {
  // The label is the Korean source text; the locale decides what is exposed, and the same label
  // serves as the placeholder when that is asked for.
  std::string label = "검색";
  std::string text;
  bool masked = false;
  bool show_placeholder = false;
  std::size_t rows = 1;
};

struct Form {
  gui::Entity<TextInputView> input;
  gui::AnyElement render(gui::Window&, gui::Context<Form>&) {
    return gui::div().id("form").flex_col().w(gui::px(400)).child(input).into_any();
  }
};

// Hosts one focused TextInputView. window is optional because it can be opened only after the
// constructor body has registered the actions, bound the keys and set the locale.
struct InputWindow {
  ui::testing::KitTest kit;
  std::optional<gui::test::TestWindow> window;
  gui::Entity<TextInputView> input;

  explicit InputWindow(const Options& options, localization::Locale locale = {}) {
    startup::register_actions();
    kit.app().app().bind_keys(startup::text_input_bindings());
    kit.app().app().set_global(locale);
    auto w = kit.app().open_window({480, 200}, [&](gui::Window&, gui::App& app) {
      input = app.new_entity<TextInputView>([&] { return TextInputView(options.label, options.text, app.focus_handle()); });
      // The model is set up before the view is first rendered, so the first accessibility tree
      // already has the right role, and a masked text never appears in it unmasked.
      input.update(app, [&](TextInputView& v, gui::Context<TextInputView>&) {
        v.model().masked = options.masked;
        v.model().show_placeholder = options.show_placeholder;
        v.model().rows = options.rows;
      });
      return app.new_entity<Form>([&] { return Form{input}; });
    });
    ui::testing::KitTest::activate(w);
    window.emplace(w);
    // Focus needs the open window, and settling afterwards brings the accessibility tree up to
    // date before the test reads it.
    input.read(kit.app()).focus_handle().focus(window->window());
    window->settle();
  }

  // The input's node: the one node of an input role.
  const gui::A11yNode& node() const {
    // Searches the window's tree anew on each call, so a test that has typed something asks again
    // for the current node. A second input is reported as a failure without stopping the test; no
    // input at all throws, as there is nothing to return a reference to.
    const gui::A11yNode* found = nullptr;
    for (const gui::A11yNode& n : window->window().a11y_tree().nodes) {
      const gui::Role role = n.properties.role;
      if (role != gui::Role::TextInput && role != gui::Role::MultilineTextInput && role != gui::Role::PasswordInput) continue;
      EXPECT_EQ(found, nullptr) << "two input nodes";
      found = &n;
    }
    if (!found) throw std::runtime_error("no input node");
    return *found;
  }
  const gui::A11yNode& child(std::size_t i) const {
    return window->window().a11y_tree().nodes.at(node().children.at(i));
  }

  // The input's interface as Qt's accessibility clients see it.
  QAccessibleInterface* qt_input() const {
    // Walks Qt's interfaces with an explicit stack from the window's host widget. Null entries are
    // skipped, which also covers a host that is not a QWidget, and a walk without an editable text
    // returns null for the caller to check.
    auto* widget = dynamic_cast<QWidget*>(window->window().host());
    std::vector<QAccessibleInterface*> pending = {QAccessible::queryAccessibleInterface(widget)};
    while (!pending.empty()) {
      QAccessibleInterface* at = pending.back();
      pending.pop_back();
      if (!at) continue;
      if (at->role() == QAccessible::EditableText) return at;
      for (int i = 0; i < at->childCount(); ++i) pending.push_back(at->child(i));
    }
    return nullptr;
  }
};

// Masking wins over the number of rows: a password with three rows is still exposed as a password
// and not as multi-line text.
TEST(AccessibleTextInput, RoleFollowsMaskAndRows) {
  const struct {
    const char* name;
    bool masked;
    std::size_t rows;
    gui::Role role;
  } cases[] = {
      {"single line", false, 1, gui::Role::TextInput},
      {"multi-line", false, 3, gui::Role::MultilineTextInput},
      {"password", true, 1, gui::Role::PasswordInput},
      {"multi-row password", true, 3, gui::Role::PasswordInput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.text = "a";
    options.masked = c.masked;
    options.rows = c.rows;
    InputWindow w(options);
    EXPECT_EQ(w.node().properties.role, c.role);
    EXPECT_EQ(w.node().properties.label, "검색");
  }
}

// The default locale leaves the Korean label as it is and English turns it into "Search". The
// placeholder is exposed only when it was asked for and the text is empty, so typing one character
// removes it while the name stays.
TEST(AccessibleTextInput, NameAndPlaceholderAreTheTranslatedLabel) {
  Options placeholder;
  placeholder.show_placeholder = true;
  InputWindow english(placeholder, localization::Locale::English);
  EXPECT_EQ(english.node().properties.label, "Search");
  EXPECT_EQ(english.node().properties.placeholder, "Search");

  InputWindow korean(placeholder);
  EXPECT_EQ(korean.node().properties.label, "검색");
  EXPECT_EQ(korean.node().properties.placeholder, "검색");
  korean.window->type("가");
  EXPECT_EQ(korean.node().properties.placeholder, std::nullopt);   // it shows only while the text is empty
  EXPECT_EQ(korean.node().properties.label, "검색");

  InputWindow without(Options{});
  EXPECT_EQ(without.node().properties.placeholder, std::nullopt);   // no placeholder asked for
}

// What a connected reader is told of the text: (event, UTF-16 position, inserted text).
using Told = std::tuple<QAccessible::Event, int, std::string>;

// The lambda keeps a reference to told, which the tests declare after the window and which is
// therefore destroyed first. They replace the listener with an empty one when done, so that no
// later event writes to a vector that is gone.
void listen(InputWindow& w, std::vector<Told>& told) {
  w.kit.app().listen_to_accessibility_events([&told](QAccessibleEvent& event) {
    if (event.type() == QAccessible::TextUpdated) {
      auto& update = static_cast<QAccessibleTextUpdateEvent&>(event);
      told.emplace_back(event.type(), update.changePosition(), update.textInserted().toStdString());
    } else if (event.type() == QAccessible::TextCaretMoved) {
      told.emplace_back(event.type(), static_cast<QAccessibleTextCursorEvent&>(event).cursorPosition(), "");
    } else if (event.type() == QAccessible::TextSelectionChanged) {
      // A selection event without positions tells a reader nothing it can use: -1.
      auto* selection = dynamic_cast<QAccessibleTextSelectionEvent*>(&event);
      told.emplace_back(event.type(), selection ? selection->cursorPosition() : -1,
                        selection ? std::to_string(selection->selectionStart()) + "-" + std::to_string(selection->selectionEnd()) : "");
    }
  });
}

// A masked input must give away neither its text nor its length or caret. The node has no runs and
// no selection, typing and moving raise none of the recorded events, and Qt sees a password field
// with a text interface that counts 0 characters.
TEST(AccessibleTextInput, AMaskedInputExposesNoText) {
  Options password;
  password.text = "비밀 pass";
  password.masked = true;
  InputWindow w(password);
  EXPECT_TRUE(w.node().children.empty());
  EXPECT_EQ(w.node().properties.text_selection, std::nullopt);
  std::vector<Told> told;
  listen(w, told);
  w.window->type("x");
  w.window->press("left");
  w.kit.app().listen_to_accessibility_events({});
  EXPECT_TRUE(told.empty());   // neither the typed character nor where the caret went
  EXPECT_TRUE(w.node().children.empty());
  QAccessibleInterface* qt = w.qt_input();
  ASSERT_NE(qt, nullptr);
  EXPECT_TRUE(qt->state().passwordEdit);
  ASSERT_NE(qt->textInterface(), nullptr);
  EXPECT_EQ(qt->textInterface()->characterCount(), 0);
}

TEST(AccessibleTextInput, TheCaretFollowsTypingAndMovement) {
  Options lines;
  lines.text = "가";
  lines.rows = 3;
  InputWindow w(lines);
  // Taken before any typing and used to the end of the test, so it also checks that the input's id
  // and the run ids made from it survive edits and a new line.
  const gui::A11yNodeId input = w.node().id;
  ASSERT_EQ(w.node().children.size(), 1u);
  EXPECT_EQ(w.child(0).id, text_run_id(input, 0));
  // The caret starts behind the text: index 1, one character, although 가 is three bytes. A caret
  // is a selection whose two ends are equal.
  EXPECT_EQ(w.node().properties.text_selection, (gui::A11yTextSelection{text_run_id(input, 0), 1, text_run_id(input, 0), 1}));

  w.window->type("b");
  w.window->press("enter");
  w.window->type("c");
  ASSERT_EQ(w.node().children.size(), 2u);
  EXPECT_EQ(w.child(0).properties.text_run->text, "가b\n");
  EXPECT_EQ(w.child(0).properties.text_run->character_lengths, (std::vector<std::uint8_t>{3, 1, 1}));
  EXPECT_EQ(w.child(1).properties.text_run->text, "c");
  const gui::A11yNodeId second = text_run_id(input, 1);
  EXPECT_EQ(w.node().properties.text_selection, (gui::A11yTextSelection{second, 1, second, 1}));

  // The anchor stays behind c at index 1 of the second run. The first step moves the focus to
  // index 0 of that run, the second over the line feed to index 2 of the first run, behind 가 and
  // b.
  w.window->press("shift-left");
  w.window->press("shift-left");   // over the line feed, into the first line
  EXPECT_EQ(w.node().properties.text_selection, (gui::A11yTextSelection{second, 1, text_run_id(input, 0), 2}));

  // Qt's clients read the same caret in UTF-16 offsets of the whole text: 가 b \n | c.
  QAccessibleInterface* qt = w.qt_input();
  ASSERT_NE(qt, nullptr);
  QAccessibleTextInterface* text = qt->textInterface();
  ASSERT_NE(text, nullptr);
  // Qt sees one joined text without runs. In UTF-16 units 가 is 0, b is 1, the line feed 2 and c 3,
  // so the caret is at 2 and the selection, in rising order here, covers 2 to 4.
  EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), "가b\nc");
  EXPECT_EQ(text->cursorPosition(), 2);
  int start = -1, end = -1;
  ASSERT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 4);
}

// Listening starts after the window has settled, so opening and focusing are not recorded. An edit
// is told as the text change followed by the caret, a deletion has empty inserted text, and
// extending the selection gives one selection event without a separate caret event.
TEST(AccessibleTextInput, AReaderHearsWhatIsTypedAndWhereTheCaretGoes) {
  Options field;
  field.text = "가";
  InputWindow w(field);
  std::vector<Told> told;
  listen(w, told);
  w.window->type("😀");
  w.window->press("left");
  w.window->press("backspace");
  w.window->press("shift-right");
  w.kit.app().listen_to_accessibility_events({});
  // One event for each move, with its position.
  const std::vector<Told> expected = {
      {QAccessible::TextUpdated, 1, "😀"},
      {QAccessible::TextCaretMoved, 3, ""},   // after 가 and the emoji's two UTF-16 units
      {QAccessible::TextCaretMoved, 1, ""},
      {QAccessible::TextUpdated, 0, ""},      // 가 deleted
      {QAccessible::TextCaretMoved, 0, ""},
      {QAccessible::TextSelectionChanged, 2, "0-2"},
  };
  EXPECT_EQ(told, expected);
}

}  // namespace
}  // namespace tovrin_desktop::text_input
