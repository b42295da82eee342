/*
 * Exercises the dialog by building small pages in test-kit windows, driving them with clicks, keys
 * and focus actions, then reading back bounds, focus, text, the clipboard and painted quads. The
 * pages are plain functions or lambdas over a state struct or flag: a dialog is there because the
 * builder added it, and it closes when a later build leaves it out. So tests that change the state
 * outside a handler call refresh themselves and then settle before looking at the new tree. The
 * handlers hold references to that state, which is why it is declared before the window that uses
 * it.
 */
#include "ui/dialog.h"

#include "kit_fixture.h"
#include "localization.h"
#include "startup.h"
#include "theme.h"
#include "text_input/view.h"
#include "ui/row.h"

#include "tovrin-gui/platform_services.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::ui {
namespace {

using testing::KitTest;

// Both counters tell apart the two ways out: deleted rises in the action's own handler, closed in
// the close listener. Builders and handlers keep a reference to this struct, so it has to outlive
// the window; locals declared earlier are destroyed later, which gives that order in the tests.
struct Page {
  bool open = false;
  int deleted = 0;
  int closed = 0;
};

// The owner's close listener: counts the close and stops building the dialog.
CloseListener closing(bool& open, int& closed) {
  // Captures references to the caller's fields, not copies, so the next build of the page sees
  // open as false. The refresh asks for that build; without it the flag would change while the
  // dialog stayed on screen.
  return [&open, &closed](gui::Window& w, gui::App&) {
    ++closed;
    open = false;
    w.refresh();
  };
}

// Runs again for each build of the window and holds nothing itself. The "open" button stays in the
// tree while the dialog is up, which lets the focus tests check that Tab does not reach it and
// that Escape can return to it.
gui::AnyElement page(Page& p, gui::Window& window, gui::App& app) {
  gui::Div root = gui::div();
  root.flex_col().size_full().child(Button("open", "열기").on_click([&p](const gui::ClickEvent&, gui::Window& w, gui::App&) {
    p.open = true;
    w.refresh();
  }));
  if (p.open) {
    root.child(Dialog::confirm("confirm-dialog", "워크트리를 삭제할까요?", "되돌릴 수 없습니다.")
                   .cancel("confirm-cancel")
                   .action(Button("confirm-delete", "삭제").kind(ButtonKind::Critical).size(ButtonSize::Small).on_click(
                       [&p](const gui::ClickEvent&, gui::Window& w, gui::App&) {
                         // The action closes the dialog itself by clearing open and does not go
                         // through the close listener, so closed is left alone on this path.
                         ++p.deleted;
                         p.open = false;
                         w.refresh();
                       }))
                   .on_close(closing(p.open, p.closed)));
  }
  (void)window;
  (void)app;
  return root.into_any();
}

TEST(Dialog, ClosesByButtonCancelAndEscapeAndCountsAsOpen) {
  KitTest kit;
  Page p;
  auto w = kit.open([&](gui::Window& window, gui::App& app) { return page(p, window, app); }, {800, 600});
  // An ASSERT inside a lambda leaves just the lambda, so a failure here is recorded but the test
  // goes on with its next step.
  const auto open = [&] {
    w.click("open");
    w.settle();
    ASSERT_TRUE(w.exists("confirm-dialog"));
    EXPECT_TRUE(has_open_dialog(w.window().id(), kit.app()));
  };
  open();
  EXPECT_EQ(w.bounds("confirm-delete").size.height, 36);   // actions are drawn large
  EXPECT_EQ(w.bounds("confirm-dialog").size.width, 440);
  // The listener runs within the click, so the count can be read at once. The tree and the
  // open-dialog count are checked after settle, when the page has been built without the dialog.
  w.click("confirm-dialog/close");
  EXPECT_EQ(p.closed, 1);
  w.settle();
  EXPECT_FALSE(w.exists("confirm-dialog"));
  EXPECT_FALSE(has_open_dialog(w.window().id(), kit.app()));

  open();
  w.click("confirm-cancel");
  EXPECT_EQ(p.closed, 2);

  open();
  w.press("escape");
  EXPECT_EQ(p.closed, 3);
  w.settle();
  // Escape gives the focus back to what had it before.
  EXPECT_EQ(w.focused_id(), "open");

  open();
  w.click("confirm-delete");
  EXPECT_EQ(p.deleted, 1);
  // Still 3 from the close button, cancel and Escape: running the action is not reported as a
  // close.
  EXPECT_EQ(p.closed, 3);
}

TEST(Dialog, TabStaysInsideThePanel) {
  KitTest kit;
  Page p;
  auto w = kit.open([&](gui::Window& window, gui::App& app) { return page(p, window, app); }, {800, 600});
  w.click("open");
  w.settle();
  // Five steps over three tab stops force at least one wrap, so leaving the panel at its last stop
  // would show up here.
  for (int i = 0; i < 5; ++i) {
    w.window().dispatch_action(FocusNext{});
    w.settle();
    const std::string focused = w.focused_id();
    EXPECT_TRUE(focused == "close" || focused == "confirm-cancel" || focused == "confirm-delete") << focused;
  }
  w.window().dispatch_action(FocusPrevious{});
  w.settle();
  EXPECT_NE(w.focused_id(), "open");
}

TEST(Dialog, PanelFitsAShortWindow) {
  KitTest kit;
  auto w = kit.open(
      [](gui::Window&, gui::App&) {
        return gui::div()
            .size_full()
            .child(Dialog("tall", "긴 창").top(24).min_height(652).child(gui::div().h(gui::px(2000))))
            .into_any();
      },
      {800, 500});
  // The window's height wins over min_height(652): 468 is the 500 of the window less the 24 given
  // to top and 8 more. The 2000 px child does not stretch the panel either.
  EXPECT_EQ(w.bounds("tall").size.height, 468);
  EXPECT_FALSE(w.exists("dialog-buttons"));
}

TEST(Dialog, TabAndShiftTabCycleThroughThePanelOnly) {
  KitTest kit;
  Page p;
  auto w = kit.open([&](gui::Window& window, gui::App& app) { return page(p, window, app); }, {800, 600});
  w.click("open");
  w.settle();
  std::vector<std::string> order;
  // One step more than there are stops, so the fourth entry shows the wrap. It leaves the focus on
  // "close", the first stop, and the single step back below must then wrap the other way to
  // "confirm-delete".
  for (int i = 0; i < 4; ++i) {
    w.window().dispatch_action(FocusNext{});
    w.settle();
    order.push_back(w.focused_id());
  }
  // The last one wraps to the first inside the panel, never to the page's "open".
  EXPECT_EQ(order, (std::vector<std::string>{"close", "confirm-cancel", "confirm-delete", "close"}));
  w.window().dispatch_action(FocusPrevious{});
  w.settle();
  EXPECT_EQ(w.focused_id(), "confirm-delete");
}

// Which parts a dialog has for the builders it was given.
TEST(Dialog, HasOnlyThePartsItWasGiven) {
  struct Case {
    const char* name;
    // A factory and not a ready dialog, because the window's builder may run more than once and
    // each run moves a dialog into the tree. The lambdas return by value, so the temporary is
    // moved out before it is destroyed.
    std::function<Dialog()> make;
    // Whether "dialog-body", "dialog-buttons", "close" and "c" are expected in the tree, in that
    // order. A cancel button needs both cancel and on_close: with cancel alone neither it nor the
    // button row appears.
    bool body, buttons, close, cancel;
  };
  const auto noop = [](gui::Window&, gui::App&) {};
  const Case cases[] = {
      {"bare", [] { return std::move(Dialog("d", "제목")); }, false, false, false, false},
      {"a close listener gives the close button", [&] { return std::move(Dialog("d", "제목").on_close(noop)); }, false, false, true, false},
      {"cancel without a close listener", [] { return std::move(Dialog("d", "제목").cancel("c")); }, false, false, false, false},
      {"cancel with a close listener", [&] { return std::move(Dialog("d", "제목").cancel("c").on_close(noop)); }, false, true, true, true},
      {"spacious has no close button", [&] { return std::move(Dialog("d", "제목").cancel("c").on_close(noop).spacious()); }, false, true,
       false, true},
      {"a child gives the body", [] { return std::move(Dialog("d", "제목").child(gui::div().h(gui::px(10)))); }, true, false, false, false},
      {"an absent optional child gives none",
       [] { return std::move(Dialog("d", "제목").children(std::optional<gui::Div>())); }, false, false, false, false},
      {"an action gives the button row", [] { return std::move(Dialog("d", "제목").action(Button("a", "확인"))); }, false, true, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new kit for each case keeps focus, globals and open dialogs of one from reaching the next.
    KitTest kit;
    auto w = kit.open([&](gui::Window&, gui::App&) { return gui::div().size_full().child(c.make()).into_any(); }, {800, 600});
    ASSERT_TRUE(w.exists("d"));
    EXPECT_EQ(w.exists("dialog-body"), c.body);
    EXPECT_EQ(w.exists("dialog-buttons"), c.buttons);
    EXPECT_EQ(w.exists("close"), c.close);
    EXPECT_EQ(w.exists("c"), c.cancel);
  }
}

TEST(Dialog, ActionsAreDrawnLargeButASquareButtonStaysSquare) {
  KitTest kit;
  auto w = kit.open(
      [](gui::Window&, gui::App&) {
        return gui::div()
            .size_full()
            .child(Dialog("d", "제목")
                       .action(Button("small", "작게").size(ButtonSize::Small))
                       .action(Button::icon_only("square", Icon::X, "닫기")))
            .into_any();
      },
      {800, 600});
  EXPECT_EQ(w.bounds("small").size.height, 36);
  const gui::Bounds square = w.bounds("square");
  EXPECT_EQ(square.size.width, square.size.height);
  // Being square is not enough: the icon button must also have escaped the 36 px height that the
  // text button beside it was raised to.
  EXPECT_NE(square.size.height, 36);
}

TEST(Dialog, ItsOwnTextsFollowTheLanguage) {
  KitTest kit;
  // Set before the window opens, so that the first build already reads the English locale.
  kit.app().app().set_global(localization::Locale(localization::Locale::English));
  Page p;
  p.open = true;
  auto w = kit.open([&](gui::Window& window, gui::App& app) { return page(p, window, app); }, {800, 600});
  EXPECT_EQ(w.text("confirm-cancel"), "Cancel");
  EXPECT_EQ(w.a11y("close").properties.label, "Close");
  // The caller's texts are the caller's to translate.
  EXPECT_EQ(w.a11y("confirm-dialog").properties.label, "워크트리를 삭제할까요?");
  EXPECT_EQ(w.a11y("confirm-dialog").properties.description, "되돌릴 수 없습니다.");
}

TEST(Dialog, TitleAndDescriptionCanBeSelectedAndCopied) {
  KitTest kit;
  Page p;
  p.open = true;
  auto w = kit.open([&](gui::Window& window, gui::App& app) { return page(p, window, app); }, {800, 600});
  for (const char* id : {"dialog-title", "dialog-description"}) {
    const gui::Bounds text = w.bounds(id);
    // Starts half a pixel inside the left edge and ends 100 px past the right one, so the whole
    // line is covered whatever the width of its glyphs.
    const gui::Point from{text.left() + 0.5f, text.center().y}, to{text.right() + 100, text.center().y};
    KitTest::drag(w, from, to);
    w.press("cmd-c");
    // Each is a text of its own: the drag over one never takes the other.
    EXPECT_EQ(kit.app().clipboard_text(), std::string(id) == "dialog-title" ? "워크트리를 삭제할까요?" : "되돌릴 수 없습니다.");
  }
  EXPECT_EQ(p.closed, 0);   // a drag inside the panel does not close it
}

// A page with a field of its own and a dialog holding a text input, focused first.
struct FormPage {
  // Open from the start, so a test that needs something focused beforehand has to clear it before
  // opening the window.
  bool open = true;
  int closed = 0;
  gui::FocusHandle page_field;
  std::optional<gui::Entity<text_input::TextInputView>> input;
};

gui::AnyElement form_page(FormPage& p, gui::App& app) {
  // Handles come from the app, so they are made in the first build and kept in the struct. Making
  // new ones in each build would lose the focus, and for the input also the typed text.
  if (!p.page_field) {
    p.page_field = app.focus_handle();
    p.page_field.set_tab_stop(true);
  }
  if (!p.input) {
    p.input = app.new_entity<text_input::TextInputView>(
        [&] { return text_input::TextInputView("이름", "", app.focus_handle()); });
  }
  gui::Div root = gui::div();
  root.flex_col().size_full().child(gui::div().id("page-field").h(gui::px(30)).track_focus(p.page_field));
  if (p.open) {
    const gui::FocusHandle page_field = p.page_field;
    root.child(Dialog("form", "이름 바꾸기")
                   .focus_first(p.input->read(app).focus_handle())
                   .child(*p.input)
                   .action(Button("elsewhere", "페이지로").on_click(
                       [&p, page_field](const gui::ClickEvent&, gui::Window& w, gui::App&) {
                         // Moves the focus before the dialog goes away, and bypasses the close
                         // listener as the delete action does. The handle is captured by value.
                         page_field.focus(w);
                         p.open = false;
                         w.refresh();
                       }))
                   .on_close(closing(p.open, p.closed)));
  }
  return root.into_any();
}

TEST(Dialog, EscapeInATextInputClosesAndReturnsTheFocus) {
  KitTest kit;
  // With the text input's own key bindings in place, Escape pressed while typing must still end up
  // closing the dialog.
  startup::register_actions();
  kit.app().app().bind_keys(startup::text_input_bindings());
  FormPage p;
  p.open = false;
  auto w = kit.open([&](gui::Window&, gui::App& app) { return form_page(p, app); }, {800, 600});
  // The handle exists by now because opening the window ran form_page once. Focusing the field
  // before the dialog shows gives the dialog something to return to.
  p.page_field.focus(w.window());
  p.open = true;
  w.window().refresh();
  w.settle();
  // The input given as the first focus has it, and takes typing.
  EXPECT_TRUE(p.input->read(kit.app()).focus_handle().is_focused(w.window()));
  w.type("새 이름");
  EXPECT_EQ(p.input->read(kit.app()).model().content(), "새 이름");
  w.press("escape");
  EXPECT_EQ(p.closed, 1);
  w.settle();
  EXPECT_FALSE(w.exists("form"));
  EXPECT_EQ(w.focused_id(), "page-field");
}

TEST(Dialog, AnActionThatMovedTheFocusKeepsItWhereItWent) {
  KitTest kit;
  FormPage p;
  auto w = kit.open([&](gui::Window&, gui::App& app) { return form_page(p, app); }, {800, 600});
  // Opened with nothing focused: there is nothing to give back.
  w.click("elsewhere");
  w.settle();
  EXPECT_FALSE(w.exists("form"));
  EXPECT_EQ(p.closed, 0);
  // Closing must not undo the handler's choice: the focus stays on the field it was sent to.
  EXPECT_EQ(w.focused_id(), "page-field");
}

TEST(Dialog, OpenDialogsAreCountedPerWindow) {
  KitTest kit;
  int shown = 2;
  auto a = kit.open([&](gui::Window&, gui::App&) {
    gui::Div root = gui::div();
    root.size_full();
    if (shown >= 1) root.child(Dialog("one", "하나"));
    if (shown >= 2) root.child(Dialog("two", "둘"));
    return root.into_any();
  });
  auto b = kit.open([](gui::Window&, gui::App&) { return gui::div().into_any(); });
  // Neither dialog has a close listener, yet both count. The at call throws if the window has no
  // entry, so this also checks that one was made under this window's id.
  EXPECT_EQ(kit.app().app().global<OpenDialogs>().count.at(a.window().id()), 2u);
  EXPECT_TRUE(has_open_dialog(a.window().id(), kit.app()));
  EXPECT_FALSE(has_open_dialog(b.window().id(), kit.app()));
  shown = 1;
  a.window().refresh();
  a.settle();
  EXPECT_EQ(kit.app().app().global<OpenDialogs>().count.at(a.window().id()), 1u);
  shown = 0;
  a.window().refresh();
  a.settle();
  // Asks has_open_dialog and not the map, so it does not matter whether an entry of zero is kept
  // or erased.
  EXPECT_FALSE(has_open_dialog(a.window().id(), kit.app()));
}

TEST(Dialog, TheBodyKeepsTheFocusedRowInView) {
  KitTest kit;
  auto w = kit.open(
      [](gui::Window&, gui::App&) {
        Dialog dialog("list", "목록");
        for (int i = 0; i < 20; ++i) dialog.child(row(gui::ElementId("line", i), "줄"));
        // The listener is empty but needed: it gives the dialog its close button, which is the
        // first tab stop and so part of the count of steps below.
        return gui::div().size_full().child(std::move(dialog.on_close([](gui::Window&, gui::App&) {}))).into_any();
      },
      {800, 400});
  // The body is shorter than its rows; Tab walks down them from the close button.
  const gui::Bounds body = w.bounds("dialog-body");
  // Makes sure there is something to scroll; if all the rows fitted, the checks below would prove
  // nothing.
  ASSERT_LT(body.size.height, 20 * 32);
  // Opening focused the panel itself, which is no tab stop: the body has not moved.
  EXPECT_EQ(w.bounds("line-0").top(), body.top());
  // The first step lands on the close button and the second on line-0, so step 15 lands on
  // line-13.
  for (int i = 0; i < 15; ++i) {
    w.window().dispatch_action(FocusNext{});
    w.settle();
  }
  ASSERT_EQ(w.focused_id(), "line-13");
  const gui::Bounds focused = w.bounds("line-13");
  // The body has scrolled just far enough to show the row with 8 px left under it. At 32 px a row,
  // line-13 would otherwise end 14 * 32 = 448 px below the top of the body, more than the whole
  // 400 px window.
  EXPECT_EQ(focused.bottom(), body.bottom() - 8);
}

TEST(Dialog, DimsThePageAndTheSpaciousVariantDimsALightPageLess) {
  struct Case {
    theme::Theme chosen;
    bool spacious;
    gui::Rgba scrim;
  };
  // Three of the four combinations expect the palette's own scrim; the spacious dialog on the
  // light theme alone has a colour of its own.
  const Case cases[] = {
      {theme::Theme::Dark, false, theme::Palette::dark().scrim},
      {theme::Theme::Light, false, theme::Palette::light().scrim},
      {theme::Theme::Dark, true, theme::Palette::dark().scrim},
      {theme::Theme::Light, true, gui::rgba(0x1A1C2059)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.chosen == theme::Theme::Dark ? "dark" : "light") << (c.spacious ? " spacious" : ""));
    KitTest kit;
    kit.app().app().set_global(c.chosen);
    auto w = kit.open(
        [&](gui::Window&, gui::App&) {
          Dialog dialog("d", "제목");
          dialog.cancel("c").on_close([](gui::Window&, gui::App&) {}).spacious(c.spacious);
          return gui::div().size_full().child(std::move(dialog)).into_any();
        },
        {800, 600});
    // Stays empty if nothing matches, which then fails the comparison instead of passing by
    // accident.
    std::optional<gui::Rgba> scrim;
    for (const auto& p : w.scene().primitives()) {
      const auto* q = std::get_if<gui::Quad>(&p.kind);
      // The scrim is recognised by covering exactly the 800 by 600 window with a background that
      // is not fully transparent. If several quads match, the one latest in the scene's list is
      // kept.
      if (q && q->bounds == gui::Bounds{{0, 0}, {800, 600}} && q->background.a > 0) scrim = q->background;
    }
    EXPECT_EQ(scrim, c.scrim);
    // The spacious cancel button is taller and at least 90 px wide.
    const gui::Bounds cancel = w.bounds("c");
    EXPECT_EQ(cancel.size.height, c.spacious ? 44 : 36);
    if (c.spacious) {
      EXPECT_GE(cancel.size.width, 90);
    }
  }
}

TEST(Dialog, OnlyTheFirstRenderMovesTheFocus) {
  KitTest kit;
  gui::FocusHandle a, b;
  bool second = false;
  auto w = kit.open(
      [&](gui::Window&, gui::App& app) {
        // Created once and reused, so that the focus held by a handle survives the second build.
        if (!a) {
          a = app.focus_handle();
          b = app.focus_handle();
          a.set_tab_stop(true);
          b.set_tab_stop(true);
        }
        Dialog dialog("d", "제목");
        // The second build asks for the other handle while the dialog is still open under the same
        // id. The focus has to stay on "a", or each rebuild could pull it away from where the user
        // had moved it.
        dialog.focus_first(second ? b : a)
            .child(gui::div().id("a").h(gui::px(20)).track_focus(a))
            .child(gui::div().id("b").h(gui::px(20)).track_focus(b));
        return gui::div().size_full().child(std::move(dialog)).into_any();
      },
      {800, 600});
  EXPECT_EQ(w.focused_id(), "a");
  second = true;
  w.window().refresh();
  w.settle();
  EXPECT_EQ(w.focused_id(), "a");
}

}  // namespace
}  // namespace tovrin_desktop::ui
