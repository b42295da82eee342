// Platform services (prompts, opening addresses and paths, hide), window state and observers, several
// windows.
#include "tovrin-gui/div.h"
#include "tovrin-gui/platform_services.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace gui {
namespace {

// The smallest root view, one element filling the window, for tests that look at the window and
// not at its content.
struct Empty {
  AnyElement render(Window&, Context<Empty>&) { return div().id("root").size_full().into_any(); }
};

TEST(PathPrompt, AnswersReachTheTaskAndCancelIsNone) {
  test::TestApp cx;
  std::vector<std::string> log;
  // The task outlives this call of ask, so it holds the log by pointer and has its own copy of the
  // options.
  auto ask = [&](PathPromptOptions options) {
    return cx.app().spawn([out = &log, options](AsyncApp async) -> Task<void> {
      // The prompt is opened inside the update but awaited after it, so no update stays open while
      // the user decides.
      Task<PathsResult> prompt = *async.update([&](App& app) { return app.prompt_for_paths(options); });
      PathsResult answer = co_await std::move(prompt);
      // The answer has two layers: an error, then an optional that is empty when the user cancels.
      // The error must be ruled out before the optional is read.
      if (!answer) {
        out->push_back("error " + answer.error().message());
      } else if (!*answer) {
        out->push_back("cancelled");
      } else {
        std::string joined;
        for (const auto& p : **answer) joined += p.string() + ";";
        out->push_back(joined);
      }
    });
  };
  auto first = ask({true, false, true, "추가"});
  cx.run_until_parked();
  ASSERT_EQ(cx.path_prompts().size(), 1u);
  EXPECT_TRUE(cx.path_prompts()[0].multiple);
  EXPECT_EQ(cx.path_prompts()[0].prompt, "추가");
  EXPECT_TRUE(log.empty());   // waits for the user
  // The log is read with no run_until_parked in between, so answering has to carry the waiting
  // task to its end before it returns.
  cx.answer_next_path_prompt(std::optional(std::vector<std::filesystem::path>{"/tmp/a", "/tmp/b"}));
  EXPECT_EQ(log, std::vector<std::string>{"/tmp/a;/tmp/b;"});
  // An empty optional is the cancel answer. No second prompt exists yet, so the next one to open
  // finds this answer waiting.
  cx.answer_next_path_prompt(std::optional<std::vector<std::filesystem::path>>());   // answered ahead
  auto second = ask({false, true, false, ""});
  cx.run_until_parked();
  EXPECT_EQ(log.back(), "cancelled");

  std::optional<NewPathResult> saved;
  auto save = cx.app().spawn([out = &saved](AsyncApp async) -> Task<void> {
    Task<NewPathResult> prompt = *async.update([](App& app) { return app.prompt_for_new_path("/tmp", "로그.txt"); });
    NewPathResult answer = co_await std::move(prompt);
    *out = std::move(answer);
  });
  cx.answer_next_new_path_prompt(std::optional<std::filesystem::path>("/tmp/로그.txt"));
  // Tested from the outside in: the task has finished, the prompt gave no error, the user did not
  // cancel. Another order would dereference something empty.
  ASSERT_TRUE(saved && *saved && **saved);
  EXPECT_EQ(***saved, "/tmp/로그.txt");
}

TEST(Desktop, OpensAddressesRevealsPathsAndHides) {
  test::TestApp cx;
  cx.app().open_url("https://example.com/pull/1");
  cx.app().open_with_system("/tmp/보고서.pdf");
  cx.app().reveal_path("/tmp/dir/file.txt");
  // The three lists are kept apart: a revealed path does not count as an opened one.
  EXPECT_EQ(cx.opened_urls(), std::vector<std::string>{"https://example.com/pull/1"});
  EXPECT_EQ(cx.opened_paths(), std::vector<std::filesystem::path>{"/tmp/보고서.pdf"});
  EXPECT_EQ(cx.revealed_paths(), std::vector<std::filesystem::path>{"/tmp/dir/file.txt"});
  cx.app().hide();
  EXPECT_TRUE(cx.is_hidden());
  cx.app().activate(true);
  EXPECT_FALSE(cx.is_hidden());
}

TEST(WindowState, ObserversFollowBoundsAppearanceAndActivation) {
  test::TestApp cx;
  auto win = cx.open_window({400, 300}, [](Window&, App& app) { return app.new_entity<Empty>(); });
  Window& w = win.window();
  std::vector<std::string> log;
  Subscription bounds = w.observe_bounds(cx, [&](Window&, App&) { log.push_back("bounds"); });
  // The callback asks the window for its appearance, so the new value must be in place before the
  // observers run.
  Subscription look = w.observe_appearance(cx, [&](Window& w, App&) {
    log.push_back(w.appearance() == Appearance::Dark ? "dark" : "light");
  });
  Subscription active = w.observe_activation(cx, [&](Window&, App&) { log.push_back("activation"); });
  // The host is cast to its widget so that Qt events can go straight to it. sendEvent delivers
  // before it returns, with no event loop running.
  auto* widget = dynamic_cast<QWidget*>(w.host());
  QResizeEvent resize(QSize(500, 300), QSize(400, 300));
  QApplication::sendEvent(widget, &resize);
  QMoveEvent move(QPoint(10, 20), QPoint(0, 0));
  QApplication::sendEvent(widget, &move);
  QEvent activation(QEvent::ActivationChange);
  QApplication::sendEvent(widget, &activation);
  cx.set_appearance(Appearance::Dark);
  EXPECT_EQ(w.appearance(), Appearance::Dark);
  cx.run_until_parked();
  // The resize and the move each give one "bounds", and the entries keep the order in which the
  // events were sent.
  EXPECT_EQ(log, (std::vector<std::string>{"bounds", "bounds", "activation", "dark"}));

  EXPECT_EQ(w.bounds().state, WindowState::Windowed);
  w.zoom();
  EXPECT_TRUE(w.is_maximized());
  EXPECT_EQ(w.bounds().state, WindowState::Maximized);
  w.titlebar_double_click();   // toggles back on Linux
  EXPECT_FALSE(w.is_maximized());
  w.set_title("Tovrin — 설정");
  EXPECT_EQ(widget->windowTitle().toStdString(), "Tovrin — 설정");
}

TEST(Windows, SeveralWindowsCloseGuardAndQuitHooks) {
  test::TestApp cx;
  auto main = cx.open_window({400, 300}, [](Window&, App& app) { return app.new_entity<Empty>(); });
  auto settings = cx.open_window({300, 200}, [](Window&, App& app) { return app.new_entity<Empty>(); });
  EXPECT_EQ(cx.app().windows().size(), 2u);
  EXPECT_EQ(cx.app().window(settings.window().id()), &settings.window());
  bool allow = false;
  // The guard reads allow through a reference, so the same guard first refuses and later lets the
  // window go.
  settings.window().on_should_close([&](Window&, App&) { return allow; });
  std::vector<std::string> quits;
  cx.app().on_quit([&](App&) { quits.push_back("hook"); });
  auto close = [&](test::TestWindow& t) {
    QCloseEvent e;
    // A QCloseEvent starts out accepted, so a false result means the close was refused. Parking
    // afterwards lets a removal finish before the windows are counted.
    QApplication::sendEvent(dynamic_cast<QWidget*>(t.window().host()), &e);
    cx.run_until_parked();
    return e.isAccepted();
  };
  EXPECT_FALSE(close(settings));   // the guard refuses
  EXPECT_EQ(cx.app().windows().size(), 2u);
  allow = true;
  // Copied while the window still exists, since the lookup by id below happens after it has gone.
  const WindowId settings_id = settings.window().id();
  EXPECT_TRUE(close(settings));
  EXPECT_EQ(cx.app().windows().size(), 1u);
  EXPECT_EQ(cx.app().window(settings_id), nullptr);
  EXPECT_FALSE(cx.quit_requested());
  EXPECT_TRUE(close(main));        // the last window quits, after the hooks
  EXPECT_TRUE(cx.quit_requested());
  EXPECT_EQ(quits, std::vector<std::string>{"hook"});
}

}  // namespace
}  // namespace gui
