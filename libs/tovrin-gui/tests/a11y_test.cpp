// The accessibility tree of a radio group, in our tree and through Qt's accessibility interfaces.
#include "tovrin-gui/div.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include <string>
#include <vector>

namespace gui {
namespace {

// Drives small views through a test window and compares the accessibility tree they produce with
// what Qt's interfaces and events report. In three of the tests a view entity holds the state,
// render() turns it into roles and properties, and a click or update changes the state and
// notifies so that a new tree is built before the next checks. The remaining test needs no window
// and fills an A11yTree by hand through A11yBuilder. Expectations on text are in UTF-16 units on
// the Qt side, while the runs themselves are UTF-8 with a byte length per character.
struct Choice {
  std::size_t selected = 1;
  std::vector<FocusHandle> focus = {};
  AnyElement render(Window&, Context<Choice>& cx) {
    const std::vector<std::string> labels = {"밝게", "어둡게", "시스템"};
    Div group = div();
    group.id("appearance").role(Role::RadioGroup).aria_label("모양").flex_col();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // Handles are made on the first render and kept in the entity, so later renders track the
      // same handle for the same button and focus survives a rebuild.
      if (focus.size() <= i) focus.push_back(cx.focus_handle());
      group.child(div()
                      .id(ElementId("radio", static_cast<std::int64_t>(i)))
                      .track_focus(focus[i])
                      .role(Role::RadioButton)
                      .aria_label(labels[i])
                      .aria_toggled(i == selected)
                      .aria_position_in_set(i + 1)
                      .aria_size_of_set(labels.size())
                      .h(px(20))
                      .on_click(cx.listener([i](Choice& self, const ClickEvent&, Window&, Context<Choice>& cx) {
                        // Only the state changes here; the next render derives each button's
                        // toggled flag from it, so exactly one button is on. The index is captured
                        // by value because the loop is long over when a click arrives.
                        self.selected = i;
                        cx.notify();
                      }))
                      .child(text(SharedString(labels[i]))));
    }
    return div()
        .id("root")
        .size_full()
        .child(std::move(group))
        .child(div().id("plain").h(px(10)))   // no role, no label: not in the tree
        .into_any();
  }
};

TEST(Accessibility, RadioGroupRolesStatesAndPositions) {
  test::TestApp cx;
  auto win = cx.open_window({300, 200}, [](Window&, App& app) { return app.new_entity<Choice>(); });
  EXPECT_TRUE(win.window().is_building_accessibility_tree());
  const A11yNode& group = win.a11y("appearance");
  EXPECT_EQ(group.properties.role, Role::RadioGroup);
  EXPECT_EQ(group.properties.label, "모양");
  ASSERT_EQ(group.children.size(), 3u);
  // The toggled column describes the state before the click, with index 1 selected. The Qt loop
  // further down reuses only the labels.
  const struct {
    const char* id;
    const char* label;
    bool toggled;
    std::size_t position;
  } cases[] = {{"radio-0", "밝게", false, 1}, {"radio-1", "어둡게", true, 2}, {"radio-2", "시스템", false, 3}};
  for (const auto& c : cases) {
    const A11yNode& n = win.a11y(c.id);
    EXPECT_EQ(n.properties.role, Role::RadioButton) << c.id;
    EXPECT_EQ(n.properties.label, c.label) << c.id;
    EXPECT_EQ(n.properties.toggled, c.toggled) << c.id;
    EXPECT_EQ(n.properties.position_in_set, c.position) << c.id;   // kept in our tree (Qt 6.4 cannot carry it)
    EXPECT_EQ(n.properties.size_of_set, 3u) << c.id;
    // A node's parent is an index into the nodes vector, not an id, so it has to be resolved
    // before the ids can be compared.
    EXPECT_EQ(win.window().a11y_tree().nodes[*n.parent].id, group.id) << c.id;
  }
  EXPECT_THROW(win.a11y("plain"), std::runtime_error);

  win.click("radio-2");
  EXPECT_EQ(win.a11y("radio-2").properties.toggled, true);
  EXPECT_EQ(win.a11y("radio-1").properties.toggled, false);
  // The listener never touches focus; it reaches the button through the handle tracked in
  // render().
  EXPECT_TRUE(win.a11y("radio-2").focused);

  // Through Qt: the window's interface has the group as its child, the group its three buttons.
  auto* widget = dynamic_cast<QWidget*>(win.window().host());
  // Qt keeps ownership of the interfaces it returns here, so the test must not delete them.
  QAccessibleInterface* window_iface = QAccessible::queryAccessibleInterface(widget);
  ASSERT_NE(window_iface, nullptr);
  ASSERT_EQ(window_iface->childCount(), 1);
  QAccessibleInterface* group_iface = window_iface->child(0);
  ASSERT_NE(group_iface, nullptr);
  EXPECT_EQ(group_iface->role(), QAccessible::Grouping);
  EXPECT_EQ(group_iface->text(QAccessible::Name).toStdString(), "모양");
  ASSERT_EQ(group_iface->childCount(), 3);
  EXPECT_EQ(group_iface->parent(), window_iface);
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* radio = group_iface->child(i);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->role(), QAccessible::RadioButton);
    EXPECT_EQ(radio->text(QAccessible::Name).toStdString(), cases[i].label);
    EXPECT_TRUE(radio->state().checkable);
    // The click moved the selection from 1 to 2, so the last button is both checked and focused.
    EXPECT_EQ(radio->state().checked, i == 2) << i;
    EXPECT_EQ(radio->state().focused, i == 2) << i;
    EXPECT_EQ(group_iface->indexOfChild(radio), i);
    EXPECT_EQ(radio, group_iface->child(i));   // one interface per node, kept
  }
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// An input whose text is two text runs; the selection spans them.
struct Input {
  std::optional<A11yTextSelection> selection = std::nullopt;
  AnyElement render(Window&, Context<Input>&) {
    Div input = div();
    // This must come before the div is moved into the root below. Without a selection the property
    // stays unset, which Qt sees as a selection count of 0.
    if (selection) input.aria_text_selection(*selection);
    return div()
        .id("root")
        .size_full()
        .child(std::move(input)
                   .id("input")
                   .role(Role::TextInput)
                   .aria_label("제목")
                   .w(px(200))
                   .h(px(24))
                   .a11y_synthetic_children([](A11yBuilder& b) {
                     A11yProperties first;
                     first.role = Role::TextRun;
                     // The lengths are UTF-8 bytes per character: 3 for 가 and 4 for the emoji, 7
                     // in all. The closing 2 is the id of the run that follows, and that run names
                     // 1 as its previous one.
                     first.text_run = A11yTextRun{"가😀", {3, 4}, {0}, std::nullopt, 2};
                     b.add(1, first, {{0, 0}, {40, 24}});
                     A11yProperties second;
                     second.role = Role::TextRun;
                     second.text_run = A11yTextRun{"ab", {1, 1}, {0}, 1, std::nullopt};
                     b.add(2, second, {{40, 0}, {20, 24}});
                   }))
        .into_any();
  }
};

TEST(Accessibility, TextInputAnswersAsATextInterfaceInUtf16) {
  test::TestApp cx;
  auto win = cx.open_window({300, 100}, [](Window&, App& app) { return app.new_entity<Input>(); });
  const A11yNode& input = win.a11y("input");
  ASSERT_EQ(input.children.size(), 2u);
  // find() takes the id given to add(), unlike the indexes held in children and parent.
  EXPECT_EQ(win.window().a11y_tree().find(2)->properties.text_run->previous_on_line, 1u);

  auto* widget = dynamic_cast<QWidget*>(win.window().host());
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget)->child(0);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::EditableText);
  QAccessibleTextInterface* text = node->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), 5);   // 가, the emoji's two units, a, b
  // Units 1 and 2 are the emoji's surrogate pair; 가 takes only unit 0.
  EXPECT_EQ(text->text(1, 3).toStdString(), "😀");
  EXPECT_EQ(text->selectionCount(), 0);
  // From after 가 in the first run to after a in the second: UTF-16 offsets 1 to 4.
  win.update_root<Input>([](Input& i, Context<Input>& icx) {
    // Each pair is a run id and a character index, not a byte offset. The first run is 3 UTF-16
    // units long, so index 1 in the second run becomes 3 + 1 = 4.
    i.selection = A11yTextSelection{1, 1, 2, 1};
    icx.notify();
  });
  win.settle();
  int start = -1, end = -1;
  // The interface was fetched before the update, so this also shows that the same object answers
  // from the new tree.
  ASSERT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 4);
  EXPECT_EQ(text->cursorPosition(), 4);
  EXPECT_EQ(node->child(0)->textInterface(), nullptr);   // a run is not an input
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(Accessibility, SyntheticChildrenKnowTheirParentSkipTakenIdsAndSetItsSelection) {
  A11yTree tree;
  A11yNode input;
  input.id = 40;
  input.properties.role = Role::TextInput;
  // push() returns the node's index, which is what the builder takes as parent; the id 40 is a
  // separate number.
  const std::size_t parent = tree.push(input, std::nullopt);

  A11yBuilder roots(tree, std::nullopt);
  EXPECT_EQ(roots.parent_id(), std::nullopt);

  A11yBuilder builder(tree, parent);
  EXPECT_EQ(builder.parent_id(), 40u);
  A11yProperties run;
  run.role = Role::TextRun;
  run.text_run = A11yTextRun{"ab", {1, 1}, {0}};
  EXPECT_TRUE(builder.add(41, run, {}));
  // The text is changed so that a refused add() that overwrote the existing run would show up in
  // the check for "ab" below.
  run.text_run->text = "cd";
  EXPECT_FALSE(builder.add(41, run, {}));   // taken by the run just added
  EXPECT_FALSE(builder.add(40, run, {}));   // taken by the parent itself
  ASSERT_EQ(tree.nodes.size(), 2u);
  // The child is recorded by its index 1, not by its id 41, and the two refused adds leave no
  // entry.
  EXPECT_EQ(tree.nodes[parent].children, std::vector<std::size_t>{1});
  EXPECT_EQ(tree.find(41)->properties.text_run->text, "ab");

  // The selection names the run but is stored on the builder's parent node.
  builder.set_text_selection(A11yTextSelection{41, 0, 41, 2});
  EXPECT_EQ(tree.nodes[parent].properties.text_selection, (A11yTextSelection{41, 0, 41, 2}));
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// An ASCII input whose text and caret a test changes; one text run, one byte per character.
struct Editable {
  std::string text;
  std::size_t anchor = 0;
  std::size_t caret = 0;
  AnyElement render(Window&, Context<Editable>&) {
    return div()
        .id("root")
        .size_full()
        .child(div()
                   .id("input")
                   .role(Role::TextInput)
                   .aria_label("제목")
                   .w(px(200))
                   .h(px(24))
                   .a11y_synthetic_children([text = text, anchor = anchor, caret = caret](A11yBuilder& b) {
                     A11yProperties run;
                     run.role = Role::TextRun;
                     run.text_run = A11yTextRun{text, std::vector<std::uint8_t>(text.size(), 1), {0}};
                     b.add(1, run, {});
                     // Equal anchor and caret stand for a bare caret, so the selection is set on
                     // every render, even when nothing is selected.
                     b.set_text_selection(A11yTextSelection{1, anchor, 1, caret});
                   }))
        .into_any();
  }
};

// A plain copy of the parts of an event that the test compares. Fields that a kind of event does
// not carry keep their defaults, so the defaulted equality can compare whole records.
struct Heard {
  QAccessible::Event type = QAccessible::TextUpdated;
  int position = -1;
  std::string removed, inserted;
  int start = -1, end = -1;
  bool operator==(const Heard&) const = default;
};
// The event's type decides which subclass it is cast to, so each static_cast is valid only inside
// its own branch. Values are copied out, and nothing refers to the event once the callback
// returns.
Heard heard_from(QAccessibleEvent& event) {
  Heard h;
  h.type = event.type();
  if (event.type() == QAccessible::TextUpdated) {
    auto& update = static_cast<QAccessibleTextUpdateEvent&>(event);
    h.position = update.changePosition();
    h.removed = update.textRemoved().toStdString();
    h.inserted = update.textInserted().toStdString();
  } else if (event.type() == QAccessible::TextCaretMoved) {
    h.position = static_cast<QAccessibleTextCursorEvent&>(event).cursorPosition();
  } else if (event.type() == QAccessible::TextSelectionChanged) {
    auto& selection = static_cast<QAccessibleTextSelectionEvent&>(event);
    h.position = selection.cursorPosition();
    h.start = selection.selectionStart();
    h.end = selection.selectionEnd();
  }
  return h;
}

TEST(Accessibility, ReadersHearOfEditsAndCaretMovesInAnInput) {
  test::TestApp cx;
  auto win = cx.open_window({300, 100}, [](Window&, App& app) { return app.new_entity<Editable>(); });
  std::vector<Heard> heard;
  cx.listen_to_accessibility_events([&heard](QAccessibleEvent& event) {
    const QAccessible::Event type = event.type();
    // Other events, such as focus changes, are dropped so that they cannot disturb the expected
    // sequence.
    if (type == QAccessible::TextUpdated || type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged) {
      heard.push_back(heard_from(event));
    }
  });
  // All three fields change under one notify, and settle() finishes the frame before the next
  // step. Without it, several steps could merge into one difference and give fewer events.
  const auto change = [&](std::string text, std::size_t anchor, std::size_t caret) {
    win.update_root<Editable>([&](Editable& e, Context<Editable>& ecx) {
      e.text = std::move(text);
      e.anchor = anchor;
      e.caret = caret;
      ecx.notify();
    });
    win.settle();
  };
  change("abc", 3, 3);                  // typed
  // The common prefix "ab" and suffix "c" leave an insertion of "X" at 2. The caret is still at 3,
  // so no caret event follows.
  change("abXc", 3, 3);                 // typed in the middle, the caret stays
  change("abXc", 1, 1);                 // moved
  // A selection event already carries the cursor, 3, along with the range 1 to 3, so no separate
  // caret event is expected.
  change("abXc", 1, 3);                 // selected
  // Gives two events: "bX" removed at 1, then the caret going from 3 to 1. The collapsed selection
  // is reported as a caret move.
  change("ac", 1, 1);                   // the selection deleted
  change("a😀", 1, 1);
  // Comparing single units would put the change at 2, inside the surrogate pair. The expected
  // position is 1, with both emoji reported whole.
  change("a😁", 1, 1);                  // the two share their first UTF-16 unit, which is not split off
  // The listener holds a reference to heard, which is destroyed before the window and the app, so
  // it is detached while the vector still exists.
  cx.listen_to_accessibility_events({});
  // Seven changes give nine events, in order: the first and the fifth each produce a text update
  // followed by a caret move.
  const std::vector<Heard> expected = {
      {QAccessible::TextUpdated, 0, "", "abc", -1, -1},
      {QAccessible::TextCaretMoved, 3, "", "", -1, -1},
      {QAccessible::TextUpdated, 2, "", "X", -1, -1},
      {QAccessible::TextCaretMoved, 1, "", "", -1, -1},
      {QAccessible::TextSelectionChanged, 3, "", "", 1, 3},
      {QAccessible::TextUpdated, 1, "bX", "", -1, -1},
      {QAccessible::TextCaretMoved, 1, "", "", -1, -1},
      {QAccessible::TextUpdated, 1, "c", "😀", -1, -1},
      {QAccessible::TextUpdated, 1, "😀", "😁", -1, -1},
  };
  EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace gui
