// The application shell on a test app: globals, key bindings, menu-bar residence and the main window.
#include "age.h"
#include "bot_resident.h"
#include "frame.h"
#include "localization.h"
#include "repository_tabs.h"
#include "startup.h"
#include "text_input/actions.h"
#include "theme.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/qt_interop.h"
#include "tovrin-gui/testing/test_app.h"

#include "tovrin-test/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>

#include <array>

namespace tovrin_desktop {
namespace {

using bot_resident::Mode;
using localization::Locale;

// A status area that records what the app puts into it.
struct FakeStatusBar final : platform::StatusBar {
  // Counts itself in and out, so shown is the number of items alive. It refers back to the bar,
  // which therefore has to outlive it.
  struct Item final : platform::StatusItem {
    explicit Item(FakeStatusBar& bar) : bar(bar) { ++bar.shown; }
    ~Item() override { --bar.shown; }
    FakeStatusBar& bar;
  };
  // When false, add_item returns null, which stands for a desktop without a status area.
  bool available = true;
  int shown = 0;
  std::string title;
  // Keeps the latest menu even after its item is gone, so a test can choose an entry through the
  // bar.
  std::vector<platform::StatusMenuEntry> entries;

  std::unique_ptr<platform::StatusItem> add_item(std::string_view item_title,
                                                 std::vector<platform::StatusMenuEntry> menu) override {
    if (!available) return nullptr;
    title = item_title;
    entries = std::move(menu);
    return std::make_unique<Item>(*this);
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.title);
    return result;
  }
};

// The global and the test share the bar, so the test can look at what the app put there. Call it
// before the first set_mode that needs an item.
std::shared_ptr<FakeStatusBar> install_fake_status_bar(gui::App& app) {
  auto bar = std::make_shared<FakeStatusBar>();
  app.set_global(bot_resident::mac::StatusArea{.bar = bar});
  return bar;
}

// Without globals the language is Korean and the palette follows the desktop. Once set, a global
// takes effect at the next lookup, and setting it again replaces the earlier choice.
TEST(Globals, LanguageAndPaletteFollowTheirGlobals) {
  gui::test::TestApp cx;
  EXPECT_EQ(Locale::current(cx), Locale::Korean);
  EXPECT_EQ(localization::tr(cx, "영향 확인 중…"), "영향 확인 중…");
  EXPECT_EQ(theme::Palette::current(cx).surface, theme::Palette::light().surface);   // the offscreen desktop is light

  cx.app().set_global(Locale(Locale::English));
  cx.app().set_global(theme::Theme::Dark);
  EXPECT_EQ(localization::tr(cx, "영향 확인 중…"), "Checking impact…");
  EXPECT_EQ(localization::fill(cx, "종료 코드 {code}", {{"code", 1}}), "exit code 1");
  // The right side names the time and the language explicitly, which shows that ago takes them
  // from the system clock and from the global.
  EXPECT_EQ(age::ago(0, cx), age::ago_at(0, age::unix_(std::chrono::system_clock::now()), Locale::English));
  EXPECT_EQ(theme::Palette::current(cx).surface, theme::Palette::dark().surface);
  cx.app().set_global(theme::Theme::Light);
  EXPECT_EQ(theme::Palette::current(cx).surface, theme::Palette::light().surface);
}

// A dark window colour alone makes the desktop count as dark. An unset theme and Theme::System
// both follow it, while Theme::Light overrides it.
TEST(Globals, TheSystemThemeFollowsTheDesktopsAppearance) {
  gui::test::TestApp cx;
  // The Qt palette belongs to the whole process, so it is kept here and put back at the end;
  // otherwise later tests would see a dark desktop.
  const QPalette before = QGuiApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  QGuiApplication::setPalette(dark);
  EXPECT_EQ(theme::Palette::current(cx).surface, theme::Palette::dark().surface);
  cx.app().set_global(theme::Theme::System);
  EXPECT_EQ(theme::Palette::current(cx).surface, theme::Palette::dark().surface);
  cx.app().set_global(theme::Theme::Light);
  EXPECT_EQ(theme::Palette::current(cx).surface, theme::Palette::light().surface);
  QGuiApplication::setPalette(before);
}

// A minimal view for the timer test: it holds its own pending task and counts how often the
// callback ran.
struct Clock {
  int refreshed = 0;
  gui::Task<void> refresh;
  gui::AnyElement render(gui::Window&, gui::Context<Clock>&) { return gui::div().into_any(); }
};

// On the test clock nothing happens at 59,000 ms, the callback runs at 60,000 ms, and two more
// minutes add no second call. A view that wants to keep its ages current has to ask again after
// each update.
TEST(Age, AfterAMinuteUpdatesTheViewOnce) {
  gui::test::TestApp cx;
  auto clock = cx.app().new_entity<Clock>();
  clock.update(cx, [](Clock& self, gui::Context<Clock>& view) {
    self.refresh = age::after_a_minute(view, [](Clock& clock, gui::Context<Clock>&) { ++clock.refreshed; });
  });
  cx.run_until_parked();                        // the task starts and arms its timer
  cx.advance_clock(std::chrono::milliseconds(59'000));
  EXPECT_EQ(clock.read(cx).refreshed, 0);
  cx.advance_clock(std::chrono::milliseconds(1'000));
  EXPECT_EQ(clock.read(cx).refreshed, 1);
  cx.advance_clock(std::chrono::milliseconds(120'000));
  EXPECT_EQ(clock.read(cx).refreshed, 1);
}

TEST(KeyBindings, TextInputKeysComeFirstAndQuitLast) {
  gui::test::TestApp cx;
  startup::register_actions();
  startup::bind_keys(cx);
  const auto bindings = cx.app().key_bindings();
  // 26 text input keys, 4 terminal keys and the quit key make 31. This stops the test on a
  // mismatch because the indexes below run up to 30.
  ASSERT_EQ(bindings.size(), 31u);
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"backspace", "text_input::Backspace"}, {"delete", "text_input::Delete"},
      {"left", "text_input::Left"}, {"right", "text_input::Right"},
      {"shift-left", "text_input::SelectLeft"}, {"shift-right", "text_input::SelectRight"},
      {"home", "text_input::Home"}, {"end", "text_input::End"},
      {"shift-home", "text_input::SelectHome"}, {"shift-end", "text_input::SelectEnd"},
      {"cmd-a", "text_input::SelectAll"}, {"cmd-c", "text_input::Copy"},
      {"cmd-x", "text_input::Cut"}, {"cmd-v", "text_input::Paste"},
      {"alt-left", "text_input::WordLeft"}, {"alt-right", "text_input::WordRight"},
      {"alt-shift-left", "text_input::SelectWordLeft"}, {"alt-shift-right", "text_input::SelectWordRight"},
      {"cmd-left", "text_input::Home"}, {"cmd-right", "text_input::End"},
      {"cmd-shift-left", "text_input::SelectHome"}, {"cmd-shift-right", "text_input::SelectEnd"},
      {"cmd-up", "text_input::Top"}, {"cmd-down", "text_input::Bottom"},
      {"cmd-shift-up", "text_input::SelectTop"}, {"cmd-shift-down", "text_input::SelectBottom"},
  };
  for (std::size_t index = 0; index < std::size(expected); ++index) {
    SCOPED_TRACE(expected[index].first);
    EXPECT_EQ(bindings[index].keystrokes_text(), expected[index].first);
    EXPECT_EQ(bindings[index].action_name(), expected[index].second);
    // The context keeps equal keys apart: cmd-c is bound three times, for the text input, the
    // running terminal and the ended one.
    EXPECT_EQ(bindings[index].context_text(), "TovrinTextInput");
  }
  // The main window's own: the terminal's keys.
  const std::array<std::array<std::string_view, 3>, 4> terminal_keys{{
      {"cmd-k", "terminal::ClearTerminal", "TovrinTerminal"},
      {"cmd-c", "terminal::CopyTerminal", "TovrinTerminal"},
      {"cmd-v", "terminal::PasteTerminal", "TovrinTerminal"},
      {"cmd-c", "terminal::CopyTerminal", "TovrinEndedTerminal"},
  }};
  for (std::size_t index = 0; index < terminal_keys.size(); ++index) {
    // The terminal keys follow directly after the 26 text input keys, at 26 to 29. A key added to
    // either group shifts these numbers and the total.
    EXPECT_EQ(bindings[26 + index].keystrokes_text(), terminal_keys[index][0]);
    EXPECT_EQ(bindings[26 + index].action_name(), terminal_keys[index][1]);
    EXPECT_EQ(bindings[26 + index].context_text(), terminal_keys[index][2]);
  }
  EXPECT_EQ(bindings[30].keystrokes_text(), "cmd-q");
  EXPECT_EQ(bindings[30].action_name(), "tovrin::Quit");
  // An empty context ties the key to no particular view, so quitting works with nothing focused,
  // as the main window test tries out.
  EXPECT_EQ(bindings[30].context_text(), "");
}

// The action can be built from its name with any JSON beside it. The result equals a plain Quit,
// so the extra member is dropped and is no error.
TEST(KeyBindings, QuitIsRegisteredByNameAndIgnoresItsValue) {
  startup::register_actions();
  auto built = gui::ActionRegistry::global().build("tovrin::Quit", nlohmann::json{{"anything", 1}});
  ASSERT_TRUE(built) << built.error();
  EXPECT_TRUE((*built)->partial_eq(Quit{}));
  EXPECT_TRUE(Quit{} == Quit{});
  EXPECT_TRUE(gui::ActionRegistry::global().contains("text_input::SelectWordRight"));
}

// The gate's counter moves when automation is paused or released, not at each call: On and On
// again leave 0, then Paused gives 1, On 2, Paused 3, Off 4, and a repeated Off stays at 4. In
// this run odd values go with Paused and even ones with On or Off.
TEST(MenuBarResidence, ModesMoveTheItemAndTheGate) {
  gui::test::TestApp cx;
  auto bar = install_fake_status_bar(cx);
  // Looks the gate up anew at each call, so it shows the value after the latest change of mode.
  const auto counter = [&] { return cx.app().default_global<bot_resident::AutomationGate>().value(); };

  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::On, cx));
  EXPECT_EQ(bar->shown, 1);
  EXPECT_EQ(bar->title, "Tovrin");
  EXPECT_EQ(bar->titles(), (std::vector<std::string>{"Tovrin 열기", "예약 및 실행 보기", "상주 및 자동 실행 중지", "Tovrin 종료"}));
  EXPECT_EQ(counter(), 0u);
  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::On, cx));
  EXPECT_EQ(bar->shown, 1) << "the existing item is kept";

  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::Paused, cx));
  // Pausing destroys the item, and its destructor lowers the count.
  EXPECT_EQ(bar->shown, 0);
  EXPECT_EQ(counter(), 1u);
  EXPECT_TRUE(cx.app().default_global<bot_resident::AutomationGate>().is_paused());
  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::On, cx));
  EXPECT_EQ(counter(), 2u);
  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::Paused, cx));
  EXPECT_EQ(counter(), 3u);
  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::Off, cx));
  EXPECT_EQ(counter(), 4u);
  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::Off, cx));
  EXPECT_EQ(counter(), 4u);
}

// Starts from Paused, so an unchanged mode can be told from one that fell back to Off. When no
// item can be made, set_mode reports failure, and both the stored mode and the gate keep their
// values.
TEST(MenuBarResidence, WithoutAStatusAreaOnIsRefusedAndNothingChanges) {
  gui::test::TestApp cx;
  auto bar = install_fake_status_bar(cx);
  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::Paused, cx));
  bar->available = false;
  EXPECT_FALSE(bot_resident::mac::set_mode(Mode::On, cx));
  EXPECT_EQ(cx.app().default_global<bot_resident::mac::Resident>().mode, Mode::Paused);
  EXPECT_TRUE(cx.app().default_global<bot_resident::AutomationGate>().is_paused());
}

TEST(MenuBarResidence, MenuTitlesFollowTheLanguage) {
  gui::test::TestApp cx;
  auto bar = install_fake_status_bar(cx);
  // The language has to be set before the mode, because the fake records the titles at the moment
  // the item is added.
  cx.app().set_global(Locale(Locale::English));
  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::On, cx));
  EXPECT_EQ(bar->titles(), (std::vector<std::string>{"Open Tovrin", "View schedules and runs",
                                                      "Stop running in the menu bar and pause automation",
                                                      "Quit Tovrin"}));
}

// Gives the window tests a session that comes from no settings file, with a notice of their choice
// or none.
session_state::Session session_without_writer(std::optional<std::string> notice = std::nullopt) {
  session_state::Session session = session_state::Session::preview();
  session.notice = std::move(notice);
  return session;
}

// guard_closing answers true when it has held the close back. With residence on, the window is
// only hidden and its id is remembered, so that the menu can find it again. The menu entries are
// chosen by position: 0 opens the window and 2 stops residence.
TEST(MenuBarResidence, ClosingTheOnlyWindowHidesInsteadWhileOn) {
  gui::test::TestApp cx;
  auto bar = install_fake_status_bar(cx);
  auto window = cx.open_window({800, 600}, [](gui::Window& window, gui::App& app) {
    return RepositoryTabs::restore(std::nullopt, session_without_writer(), window, app);
  });
  EXPECT_FALSE(RepositoryTabs::guard_closing(window.window(), cx)) << "mode Off: the close goes ahead";

  ASSERT_TRUE(bot_resident::mac::set_mode(Mode::On, cx));
  EXPECT_TRUE(RepositoryTabs::guard_closing(window.window(), cx));
  // The window's own answer has to agree: it must not close.
  EXPECT_FALSE(window.window().should_close(cx));
  EXPECT_EQ(cx.app().default_global<bot_resident::mac::Resident>().hidden, window.window().id());

  // The menu's "Tovrin 열기" brings it back.
  bar->entries[0].chosen();
  // Choosing an entry may leave work queued, so the pending tasks run before the result is
  // checked.
  cx.run_until_parked();
  EXPECT_EQ(cx.app().default_global<bot_resident::mac::Resident>().hidden, std::nullopt);

  // Stopping residence from the menu saves "paused" through the main window and removes the item.
  bar->entries[2].chosen();
  cx.run_until_parked();
  EXPECT_EQ(bar->shown, 0);
  // The session's state must change too, not only the item; otherwise the next start would bring
  // residence back.
  EXPECT_EQ(window.root<RepositoryTabs>().session().state.bot_resident_mode, Mode::Paused);
}

TEST(MainWindow, OpensTitledWithTheSessionAndItsNotice) {
  gui::test::TestApp cx;
  cx.app().set_global(Locale(Locale::English));
  startup::register_actions();
  startup::bind_keys(cx);
  // The notice is stored in Korean and translated when it is shown, hence the English text
  // expected below.
  startup::StartUp start{.session = session_without_writer("Tovrin 설정 폴더를 찾을 수 없습니다"),
                         .first_argument = "/w/project"};
  start.session.state.window = session_state::WindowState{.x = 10, .y = 20, .width = 900, .height = 700,
                                                          .mode = session_state::WindowMode::Windowed};
  // One fixed display makes the placement independent of the machine. The saved window reaches
  // from (10, 20) to (910, 720) and so lies fully inside 1280 by 800.
  const gui::Display only{.id = 1, .bounds = {{0, 0}, {1280, 800}}, .visible_bounds = {{0, 0}, {1280, 800}}};
  const frame::Displays displays{.all = {only}, .primary = only};
  auto handle = startup::open_main_window(cx, std::move(start), displays);
  ASSERT_TRUE(handle) << handle.error().message();
  gui::Window* window = handle->window(cx);
  ASSERT_NE(window, nullptr);
  gui::test::TestWindow test_window(cx, window);
  // Text can be looked up by its id only after the window has been drawn.
  test_window.draw();

  EXPECT_EQ(test_window.text("start-up-notice"), "The Tovrin settings folder was not found");
  // Two steps of unwrapping: the window's root is the Tovrin view, and its content is held without
  // its type, so it is cast back to the tabs.
  auto tabs = window->root().downcast<Tovrin>()->read(cx).content.downcast<RepositoryTabs>();
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->read(cx).first_argument(), "/w/project");

  // "cmd-q" reaches the application's quit with nothing focused.
  bool quitting = false;
  cx.app().on_quit([&](gui::App&) { quitting = true; });
  test_window.press("cmd-q");
  // Lets the key press run its course before the flag is read.
  cx.run_until_parked();
  EXPECT_TRUE(quitting);
}

// Runs the whole start with a session that has all three choices set, then checks each where it
// takes effect.
TEST(StartUp, InstallsTheSavedChoicesBeforeTheWindowOpens) {
  gui::test::TestApp cx;
  auto bar = install_fake_status_bar(cx);
  startup::register_actions();
  startup::StartUp start{.session = session_without_writer(), .first_argument = std::nullopt};
  start.session.state.bot_resident_mode = Mode::On;
  start.session.state.locale = Locale::English;
  start.session.state.theme = theme::Theme::Dark;
  startup::set_up(cx, std::move(start));
  cx.run_until_parked();

  EXPECT_EQ(bar->shown, 1);
  // The English title shows the order: the language was already installed when the menu item was
  // made.
  EXPECT_EQ(bar->titles().front(), "Open Tovrin");
  EXPECT_EQ(Locale::current(cx), Locale::English);
  EXPECT_EQ(*cx.app().try_global<theme::Theme>(), theme::Theme::Dark);
  EXPECT_EQ(cx.app().key_bindings().size(), 31u);
  // Stops here on a mismatch, since front() needs at least one window.
  ASSERT_EQ(cx.app().windows().size(), 1u);
  EXPECT_TRUE(cx.app().windows().front()->root().downcast<Tovrin>());
}

TEST(MainWindow, ADamagedSettingsFileStaysAsItIsWhileTheAppRunsOnDefaults) {
  tovrin_test::TempFolder root;
  const std::filesystem::path path = root.path() / "session.json";
  // The array never closes, so the file is invalid although its theme could be read. The state
  // must equal the defaults, dark theme included: nothing is taken over from a damaged file.
  const std::string damaged = R"({"theme": "dark", "tabs": [)";
  tovrin_test::write_file(path, damaged);

  gui::test::TestApp cx;
  install_fake_status_bar(cx);
  startup::StartUp start{.session = session_state::Session::open(path), .first_argument = std::nullopt};
  EXPECT_EQ(start.session.state, session_state::SessionState{});
  auto handle = startup::open_main_window(cx, std::move(start), frame::Displays{});
  ASSERT_TRUE(handle);
  gui::test::TestWindow window(cx, handle->window(cx));
  window.draw();
  EXPECT_TRUE(window.text("start-up-notice").starts_with("세션 파일 읽기 실패 · " + path.string() + " · "))
      << window.text("start-up-notice");

  // A change of a setting is kept in memory only.
  auto tabs = window.root<Tovrin>().content.downcast<RepositoryTabs>();
  ASSERT_TRUE(tabs);
  tabs->update(cx, [](RepositoryTabs& self, gui::Context<RepositoryTabs>& tabs_cx) {
    // The change is accepted even though there is no writer; the file is compared byte for byte at
    // the end.
    EXPECT_TRUE(self.set_bot_resident_mode(Mode::On, tabs_cx));
  });
  EXPECT_EQ(tabs->read(cx).session().state.bot_resident_mode, Mode::On);
  cx.run_until_parked();
  EXPECT_EQ(tovrin_test::read_file(path), damaged);
}

// Nothing here asks for the write to finish. Leaving the block destroys the app with its window,
// tabs and session, and the session's end waits for the pending save. Reading the file any earlier
// could miss it.
TEST(MainWindow, TheLastChangeIsOnDiskOnceTheAppIsGone) {
  tovrin_test::TempFolder root;
  const std::filesystem::path path = root.path() / "data" / "session.json";
  {
    gui::test::TestApp cx;
    install_fake_status_bar(cx);
    auto handle = startup::open_main_window(
        cx, startup::StartUp{.session = session_state::Session::open(path), .first_argument = std::nullopt},
        frame::Displays{});
    ASSERT_TRUE(handle);
    auto tabs = handle->window(cx)->root().downcast<Tovrin>()->read(cx).content.downcast<RepositoryTabs>();
    tabs->update(cx, [](RepositoryTabs& self, gui::Context<RepositoryTabs>& tabs_cx) {
      EXPECT_TRUE(self.set_bot_resident_mode(Mode::Paused, tabs_cx));
    });
  }
  auto saved = session_state::read_settings(tovrin_test::read_file(path));
  // The parsed result is used only if reading worked.
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->bot_resident_mode, Mode::Paused);
}

// Draws the real main window without a screen, with a long notice, and samples one point well away
// from the edges that should show the plain surface colour.
TEST(MainWindow, RendersOffscreen) {
  gui::test::TestApp cx;
  cx.app().set_global(theme::Theme::Dark);
  auto window = cx.open_window({1100, 680}, [](gui::Window& window, gui::App& app) {
    gui::AnyView content = RepositoryTabs::restore(
        std::nullopt, session_without_writer("세션 파일 읽기 실패 · /home/u/.local/share/Tovrin/session.json · invalid JSON at line 1 column 2"),
        window, app);
    return app.new_entity<Tovrin>([&] { return Tovrin{.content = std::move(content)}; });
  });
  const QImage image = window.image();
  EXPECT_EQ(image.width(), 1100);
  const theme::Rgba surface = theme::Palette::dark().surface;
  // Palette channels run from 0 to 1, and adding 0.5 before the cast rounds to the nearest step:
  // 0.5 gives 127.5, then 128. Without it the cast would cut the value down to 127.
  EXPECT_EQ(image.pixelColor(500, 600).red(), static_cast<int>(surface.r * 255 + 0.5f));
  // If the variable names a file, the image is also saved there for viewing; Qt picks the format
  // from the file's ending. The test's result does not depend on it.
  if (const char* out = std::getenv("TOVRIN_SCREENSHOT")) image.save(out);
}

}  // namespace
}  // namespace tovrin_desktop
