/*
 * Checks the path from key text to action: text is parsed into keystrokes, bindings pair
 * keystrokes with an action and an optional context predicate, and a keymap picks the bindings
 * that hold for a stack of contexts. Qt key events are translated into the same keystroke form, so
 * their expected results are written as key text too. Actions are compared by their qualified
 * names, which ties the expected strings to the namespace declared below. Each test builds its own
 * keymap or registry, so no bindings carry over between tests.
 */
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/qt_interop.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace gui {
namespace {

namespace keymap_test {
// The first argument becomes the prefix of the action names, so Quit is looked up and reported as
// "keymap_test::Quit". Renaming the namespace means changing the expected strings below.
GUI_UNIT_ACTIONS(keymap_test, SelectHome, FocusNext, ClearTerminal, Palette, Quit, Save, Cut)
}
using namespace keymap_test;

struct ParseCase {
  const char* text;
  bool ok;
  // The defaults let a rejected row give only its text and false; modifiers and key are not
  // compared for such rows.
  Modifiers modifiers = {};
  const char* key = "";
};

TEST(Keystroke, ParsesAsKeyTextsAreWritten) {
  const ParseCase cases[] = {
      {"cmd-shift-left", true, {.shift = true, .platform = true}, "left"},
      {"ctrl-x", true, {.control = true}, "x"},
      {"control-option-a", true, {.control = true, .alt = true}, "a"},
      {"platform-fn-f12", true, {.platform = true, .function = true}, "f12"},
      {"alt-shift-right", true, {.alt = true, .shift = true}, "right"},
      {"cmd-,", true, {.platform = true}, ","},
      {"cmd--", true, {.platform = true}, "-"},
      {"enter", true, {}, "enter"},
      {"pagedown", true, {}, "pagedown"},
      {"f24", true, {}, "f24"},
      {"f25", false},
      {"hyper-a", false},      // unknown modifier
      {"cmd-", false},         // empty key
      {"cmd-Enter", false},    // unknown key
      {"cmd-A", false},        // letters are lower-case; shift is a modifier
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto k = Keystroke::parse(c.text);
    ASSERT_EQ(k.has_value(), c.ok);
    // A rejected text leaves k empty, so the loop must move on before k is dereferenced.
    if (!c.ok) continue;
    EXPECT_EQ(k->modifiers, c.modifiers);
    EXPECT_EQ(k->key, c.key);
  }
}

TEST(Keystroke, SequencesAreSpaceSeparated) {
  auto two = Keystroke::parse_sequence("ctrl-x ctrl-s");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].text(), "ctrl-s");
  auto none = Keystroke::parse_sequence("");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // Two spaces in a row, or one at the end, leave an empty keystroke between separators and the
  // whole sequence is refused. Only the completely empty string counts as a valid sequence of
  // none.
  EXPECT_FALSE(Keystroke::parse_sequence("ctrl-x  ctrl-s"));
  EXPECT_FALSE(Keystroke::parse_sequence("ctrl-x "));
}

// Contexts are listed from the outermost to the innermost, so the last one is the deepest.
std::vector<KeyContext> stack(std::initializer_list<const char*> contexts) {
  std::vector<KeyContext> out;
  for (const char* c : contexts) out.push_back(KeyContext::parse(c));
  return out;
}

// A name holds if any entry of the stack has it, and a negation fails if any entry has it. With
// TovrinTabs outside TovrinTerminal, "TovrinTabs && !TovrinTerminal" is therefore false although
// the outer entry alone would satisfy it.
TEST(KeyContextPredicate, EvaluatesOverTheWholeStack) {
  const struct {
    const char* predicate;
    std::vector<KeyContext> stack;
    bool holds;
  } cases[] = {
      {"TovrinTabs", stack({"TovrinTabs", "Workspace"}), true},
      {"TovrinTabs && !TovrinTerminal", stack({"TovrinTabs", "TovrinTerminal"}), false},
      {"TovrinTabs && !TovrinTerminal", stack({"TovrinTabs", "Editor"}), true},
      {"Editor || Terminal", stack({"Terminal"}), true},
      {"!(Editor || Terminal)", stack({"Other"}), true},
      {"Editor", stack({}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.predicate);
    auto p = KeyContextPredicate::parse(c.predicate);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->eval(c.stack), c.holds);
  }
  EXPECT_FALSE(KeyContextPredicate::parse("A &&"));
  EXPECT_FALSE(KeyContextPredicate::parse("(A"));
}

TEST(Keymap, DeepestContextWinsThenLaterRegistered) {
  Keymap map;
  map.add({KeyBinding::make("cmd-q", Quit{}).value(),
           KeyBinding::make("cmd-k", Palette{}, "TovrinTabs").value(),
           KeyBinding::make("cmd-k", ClearTerminal{}, "TovrinTerminal").value(),
           KeyBinding::make("tab", FocusNext{}, "TovrinTabs && !TovrinTerminal").value(),
           KeyBinding::make("cmd-s", Save{}).value(),
           KeyBinding::make("cmd-s", Cut{}).value()});
  // Returns the name of the binding that match puts first, the one with the highest priority, or
  // an empty string when nothing matches.
  auto first = [&](const char* keys, const std::vector<KeyContext>& s) -> std::string {
    auto ks = Keystroke::parse_sequence(keys).value();
    auto m = map.match(ks, s);
    return m.bindings.empty() ? "" : std::string(m.bindings.front()->action_name());
  };
  const auto terminal = stack({"TovrinTabs", "Workspace", "TovrinTerminal"});
  const auto tabs = stack({"TovrinTabs", "Workspace"});
  EXPECT_EQ(first("cmd-k", terminal), "keymap_test::ClearTerminal");
  EXPECT_EQ(first("cmd-k", tabs), "keymap_test::Palette");
  EXPECT_EQ(first("tab", terminal), "");
  EXPECT_EQ(first("tab", tabs), "keymap_test::FocusNext");
  EXPECT_EQ(first("cmd-q", terminal), "keymap_test::Quit");
  EXPECT_EQ(first("cmd-s", {}), "keymap_test::Cut");   // equal depth: the later one
  // Both cmd-k bindings require a context, so an empty stack leaves none.
  EXPECT_EQ(map.match(Keystroke::parse_sequence("cmd-k").value(), {}).bindings.size(), 0u);
}

TEST(Keymap, StrictPrefixIsPending) {
  Keymap map;
  map.add({KeyBinding::make("ctrl-x ctrl-s", Save{}).value(), KeyBinding::make("ctrl-x", Cut{}, "Never").value()});
  auto m = map.match(Keystroke::parse_sequence("ctrl-x").value(), {});
  EXPECT_TRUE(m.pending);
  EXPECT_TRUE(m.bindings.empty());   // the other binding's context does not hold
  // No binding is longer than these two keystrokes, so the match is complete and nothing is
  // pending.
  auto done = map.match(Keystroke::parse_sequence("ctrl-x ctrl-s").value(), {});
  EXPECT_FALSE(done.pending);
  ASSERT_EQ(done.bindings.size(), 1u);
  EXPECT_EQ(done.bindings[0]->action_name(), "keymap_test::Save");
}

TEST(Keymap, ListsBindingsAndRefusesBadText) {
  // Here hyper stands in the key position, where it is not a known key name.
  EXPECT_FALSE(KeyBinding::make("cmd-hyper", Quit{}));
  EXPECT_FALSE(KeyBinding::make("cmd-q", Quit{}, "A &&"));
  auto b = KeyBinding::make("cmd-shift-left", SelectHome{}, "TovrinTextInput").value();
  // The modifiers come back in the order they were written, cmd before shift.
  EXPECT_EQ(b.keystrokes_text(), "cmd-shift-left");
  EXPECT_EQ(b.context_text(), "TovrinTextInput");
  EXPECT_EQ(b.action_name(), "keymap_test::SelectHome");
}

TEST(ActionRegistry, BuildsRegisteredActionsByName) {
  ActionRegistry registry;
  registry.add<Quit, Save>();
  auto quit = registry.build("keymap_test::Quit", nlohmann::json{{"ignored", 1}});
  ASSERT_TRUE(quit);
  EXPECT_EQ((*quit)->name(), "keymap_test::Quit");
  EXPECT_TRUE((*quit)->partial_eq(Quit{}));
  EXPECT_FALSE((*quit)->partial_eq(Save{}));
  // An unregistered name gives an empty result.
  EXPECT_FALSE(registry.build("keymap_test::Missing", nullptr));
}

TEST(QtKeys, TranslateWithTheModifierMapping) {
  // Qt's Control modifier becomes cmd and its Meta modifier becomes ctrl. Translated keystrokes
  // print shift before cmd, whatever order the flags are combined in. Return and the keypad's
  // Enter both become "enter" with the keypad flag dropped, and Backtab becomes tab with shift.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    const char* expected;
  } cases[] = {
      {Qt::Key_A, Qt::ControlModifier, "", "cmd-a"},
      {Qt::Key_A, Qt::MetaModifier, "", "ctrl-a"},
      {Qt::Key_A, Qt::ShiftModifier, "A", "shift-a"},
      {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "", "shift-cmd-left"},
      {Qt::Key_Return, Qt::NoModifier, "\r", "enter"},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", "enter"},
      {Qt::Key_Backtab, Qt::ShiftModifier, "", "shift-tab"},
      {Qt::Key_Menu, Qt::NoModifier, "", "menu"},
      {Qt::Key_F5, Qt::NoModifier, "", "f5"},
      {Qt::Key_Comma, Qt::ControlModifier, "", "cmd-,"},
      {Qt::Key_Right, Qt::AltModifier, "", "alt-right"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    auto k = keystroke_from_qt(c.key, c.modifiers, QString::fromUtf8(c.text));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->text(), c.expected);
  }
  // A modifier pressed by itself is not a keystroke.
  EXPECT_FALSE(keystroke_from_qt(Qt::Key_Control, Qt::ControlModifier, ""));
  auto typed = keystroke_from_qt(0x00C5, Qt::NoModifier, QString::fromUtf8("한"));
  ASSERT_TRUE(typed);
  // key_char comes from the text passed with the event, not from the key code.
  EXPECT_EQ(typed->key_char, "한");
}

}  // namespace
}  // namespace gui
