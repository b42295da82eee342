/*
 * Runs an app under a test's control, with time, displays, prompts, clipboard and opened links
 * held in plain fields of a stand-alone platform. TestApp builds the app state around that
 * platform and pumps background work, queued UI tasks and drawing until nothing is left to do.
 * TestWindow finds elements in the records of the last frame, dispatches made-up input at their
 * centres and redraws. Lookups see only what has been drawn, so a window needs a frame before its
 * elements can be found.
 */
#include "tovrin-gui/testing/test_app.h"

#include "app_state.h"
#include "qt/accessibility.h"
#include "qt/platform.h"
#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/qt_interop.h"
#include "tovrin-gui/text_system.h"

#include <QApplication>

#include <deque>
#include <stdexcept>

namespace gui::test {

// A prompt the test answers: an answer given ahead waits for the prompt, a prompt waits for its answer.
template <class R>
struct ScriptedPrompt {
  // At most one of the two queues holds entries: ask() adds to pending only when answers is empty,
  // and answer() adds to answers only when pending is empty. Both are served first in, first out.
  std::deque<R> answers;
  std::deque<std::move_only_function<void(R)>> pending;
  void ask(std::move_only_function<void(R)> done) {
    if (answers.empty()) {
      pending.push_back(std::move(done));
      return;
    }
    done(std::move(answers.front()));
    answers.pop_front();
  }
  void answer(R value) {
    if (pending.empty()) {
      answers.push_back(std::move(value));
      return;
    }
    // The callback leaves the queue before it runs, so if it opens another prompt, that one is
    // queued as a new entry and does not disturb this one.
    auto done = std::move(pending.front());
    pending.pop_front();
    done(std::move(value));
  }
};

// The Qt host on a clock the test moves; nothing is drawn or woken behind the test's back.
class TestPlatform final : public QtPlatform {
 public:
  Instant now() const override { return now_; }
  void wake() override {}
  // No real timer is needed, because advance_clock() asks the state for its next deadline and
  // fires due timers itself.
  void arm_timer(std::optional<Instant>) override {}
  bool draws_on_request() const override { return true; }
  void quit() override { quit_requested = true; }
  std::string compositor_name() const override { return "offscreen"; }

  std::vector<Display> displays() const override { return displays_; }
  // The first display counts as the primary one, so a test that sets an empty list also gets no
  // primary display.
  std::optional<Display> primary_display() const override {
    if (displays_.empty()) return std::nullopt;
    return displays_.front();
  }

  void prompt_for_paths(const PathPromptOptions& options, std::move_only_function<void(PathsResult)> done) override {
    // The options are recorded before ask(), which may run the callback at once if an answer was
    // given ahead. The callback then already finds its own prompt in the list.
    path_prompts.push_back(options);
    paths.ask(std::move(done));
  }
  void prompt_for_new_path(const std::filesystem::path& folder, const std::string& suggested,
                           std::move_only_function<void(NewPathResult)> done) override {
    new_path_prompts.emplace_back(folder, suggested);
    new_paths.ask(std::move(done));
  }
  void open_url(const std::string& url) override { opened_urls.push_back(url); }
  void open_with_system(const std::filesystem::path& path) override { opened_paths.push_back(path); }
  void reveal_path(const std::filesystem::path& path) override { revealed_paths.push_back(path); }
  void hide() override { hidden = true; }
  void activate(bool) override { hidden = false; }
  bool accessibility_active() const override { return assistive_client; }

  std::vector<PathPromptOptions> path_prompts;
  ScriptedPrompt<PathsResult> paths;
  std::vector<std::pair<std::filesystem::path, std::string>> new_path_prompts;
  ScriptedPrompt<NewPathResult> new_paths;
  std::vector<std::string> opened_urls;
  std::vector<std::filesystem::path> opened_paths, revealed_paths;
  bool hidden = false;
  bool assistive_client = true;

  void write_to_clipboard(const ClipboardItem& item) override { clipboard = item; }
  std::optional<ClipboardItem> read_from_clipboard() override { return clipboard; }

  std::optional<ClipboardItem> clipboard;
  // The second rectangle starts 25 lower and is 25 shorter than the first, so both end at the same
  // bottom edge: 25 + 1055 = 1080.
  std::vector<Display> displays_{Display{1, {{0, 0}, {1920, 1080}}, {{0, 25}, {1920, 1055}}}};
  // Starting an hour past the default Instant keeps now() distinct from a value-initialised one
  // and leaves room to subtract shorter spans.
  Instant now_ = Instant{} + std::chrono::hours(1);
  bool quit_requested = false;
};

namespace {
// Hands back a raw pointer to the platform while the state takes ownership of it, so the pointer
// is good only as long as the state lives. The platform and the background executor are given the
// state afterwards, since the shared pointer must exist first.
std::shared_ptr<AppState> make_state(TestPlatform** out, AppOptions options) {
  GUI_ASSERT(qApp != nullptr, "a TestApp needs the test main's QApplication");
  auto platform = std::make_unique<TestPlatform>();
  *out = platform.get();
  auto state = std::make_shared<AppState>(std::move(platform), std::move(options));
  (*out)->set_state(state);
  state->background().set_state(state);
  return state;
}
}  // namespace

// make_state() writes platform_ while state_ is being initialised. If platform_ has a default
// member initialiser, it must be declared before state_, or that initialiser would overwrite the
// pointer. app_ binds to *state_ and so has to come after it.
TestApp::TestApp(AppOptions options) : state_(make_state(&platform_, std::move(options))), app_(*state_) {}

// The event sink is set through a free function and does not go away with this object. Clearing it
// first keeps events raised during shutdown from reaching a listener whose captures belong to the
// test.
TestApp::~TestApp() {
  set_accessibility_event_sink({});
  state_->shut_down();
}

void TestApp::listen_to_accessibility_events(std::function<void(QAccessibleEvent&)> listener) {
  set_accessibility_event_sink(std::move(listener));
}

Instant TestApp::now() const { return platform_->now_; }
void TestApp::set_displays(std::vector<Display> displays) { platform_->displays_ = std::move(displays); }
bool TestApp::quit_requested() const { return platform_->quit_requested; }
// Pumping after the answer lets the work started by the prompt's callback finish, and its changes
// be drawn, before the test goes on.
void TestApp::answer_next_path_prompt(PathsResult answer) {
  platform_->paths.answer(std::move(answer));
  run_until_parked();
}
void TestApp::answer_next_new_path_prompt(NewPathResult answer) {
  platform_->new_paths.answer(std::move(answer));
  run_until_parked();
}
const std::vector<PathPromptOptions>& TestApp::path_prompts() const { return platform_->path_prompts; }
const std::vector<std::string>& TestApp::opened_urls() const { return platform_->opened_urls; }
const std::vector<std::filesystem::path>& TestApp::opened_paths() const { return platform_->opened_paths; }
const std::vector<std::filesystem::path>& TestApp::revealed_paths() const { return platform_->revealed_paths; }
bool TestApp::is_hidden() const { return platform_->hidden; }
void TestApp::set_accessibility_active(bool active) { platform_->assistive_client = active; }
void TestApp::set_appearance(Appearance appearance) {
  // The override is stored before the windows are told, so a window that reads it while handling
  // the change sees the new value.
  state_->appearance_override_ = appearance;
  for (auto& window : state_->windows_) window->appearance_changed();
  run_until_parked();
}

std::optional<std::string> TestApp::clipboard_text() const {
  return platform_->clipboard ? platform_->clipboard->text() : std::nullopt;
}

// Moves time in steps and not in one jump. With a 250 ms advance and a timer that re-arms itself
// every 100 ms, the clock stops at 100 and 200, then goes to 250; the deadline at 300 is past the
// target and stays armed.
void TestApp::advance_clock(std::chrono::milliseconds d) {
  const Instant target = platform_->now_ + d;
  run_until_parked();   // tasks due to start now arm their timers first
  // Fire timers one deadline at a time, so a timer armed by another sees the time it expects.
  while (true) {
    auto next = state_->next_deadline();
    // A deadline exactly at the target still fires.
    if (!next || *next > target) break;
    // An overdue deadline lies before now, and the maximum keeps the clock from running backwards
    // for it.
    platform_->now_ = std::max(platform_->now_, *next);
    state_->fire_due_timers();
    run_until_parked();
  }
  platform_->now_ = target;
  run_until_parked();
}

// Each round waits for background work, drains the UI queue and draws dirty windows. Draining or
// drawing may start new work, so the loop ends only after a round that did neither and left the
// background idle.
void TestApp::run_until_parked() {
  const auto started = std::chrono::steady_clock::now();
  for (int round = 0;; ++round) {
    GUI_ASSERT(round < 100, "the app did not park after 100 rounds (a render loop?)");
    // Measured on the real clock, because the test clock stands still inside this loop.
    GUI_ASSERT(std::chrono::steady_clock::now() - started < std::chrono::seconds(10), "the app did not park in 10 s");
    state_->background().wait_idle();
    bool changed = state_->drain_ui_queue();
    for (auto& window : state_->windows_) {
      if (window->is_dirty()) {
        window->draw();
        changed = true;
      }
    }
    if (!changed && state_->background().is_idle()) return;
  }
}

// ---- TestWindow ---------------------------------------------------------------------------------------

void TestWindow::draw() { window_->draw(); }

// Drawing can make the window dirty again, so this repeats, but gives up quietly after 10 draws.
// It neither drains the UI queue nor waits for background work; run_until_parked() does that.
void TestWindow::settle() {
  for (int i = 0; i < 10 && window_->is_dirty(); ++i) window_->draw();
}

QImage TestWindow::image(float scale) {
  if (window_->is_dirty()) window_->draw();
  QPainterRasterizer rasterizer;
  return rasterizer.render(window_->scene(), window_->viewport_size(), scale);
}

// Takes a plain id or a path of ids joined by slashes, matched from the innermost end: "list/row"
// becomes {"list", "row"} and fits an element whose path is {"root", "list", "row"}. Throws unless
// exactly one element matches. The result refers to the window's records, so copy what you need
// before anything redraws.
const Window::ElementRecord& TestWindow::find(const ElementId& element_id) const {
  const std::string text = element_id.text();
  const std::string_view id = text;
  const auto& records = window_->element_records();
  std::vector<std::string> wanted;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = id.find('/', start);
    wanted.emplace_back(id.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  const Window::ElementRecord* match = nullptr;
  int count = 0;
  for (const auto& record : records) {
    if (record.id_text != wanted.back()) continue;
    if (wanted.size() > 1) {
      const auto path = window_->id_path(record.global_id);
      // The size check must come first, since the comparison walks as many steps as there are
      // wanted parts and would run past the end of a shorter path.
      if (path.size() < wanted.size() || !std::equal(wanted.rbegin(), wanted.rend(), path.rbegin())) continue;
    }
    // The same element may be recorded twice (a view and its root div share nothing; ids are unique
    // per path), so count distinct global ids.
    if (match && match->global_id == record.global_id) continue;
    match = &record;
    ++count;
  }
  if (count != 1) {
    throw std::runtime_error("element id \"" + std::string(id) + "\" matched " + std::to_string(count) +
                             " elements in the last frame");
  }
  return *match;
}

// The move goes first so that the pointer is already at p when the button goes down. Press and
// release follow with no redraw between them.
void TestWindow::click_at(Point p, MouseButton button, Modifiers modifiers) {
  window_->dispatch(MouseMoveEvent{p, std::nullopt, modifiers});
  window_->dispatch(MouseDownEvent{button, p, modifiers, 1, false});
  window_->dispatch(MouseUpEvent{button, p, modifiers, 1});
  settle();
}

void TestWindow::click(const ElementId& element_id) { click_at(find(element_id).bounds.center()); }
void TestWindow::right_click(const ElementId& element_id) { click_at(find(element_id).bounds.center(), MouseButton::Right); }
void TestWindow::double_click(const ElementId& element_id) {
  const Point p = find(element_id).bounds.center();
  window_->dispatch(MouseMoveEvent{p, std::nullopt, {}});
  for (int i = 0; i < 2; ++i) {
    window_->dispatch(MouseDownEvent{MouseButton::Left, p, {}, 1, false});
    window_->dispatch(MouseUpEvent{MouseButton::Left, p, {}, 1});
  }
  settle();
}
void TestWindow::hover(const ElementId& element_id) { move_mouse(find(element_id).bounds.center()); }
void TestWindow::move_mouse(Point p) {
  window_->dispatch(MouseMoveEvent{p, std::nullopt, {}});
  settle();
}
void TestWindow::scroll(const ElementId& element_id, Point delta) {
  const Point p = find(element_id).bounds.center();
  window_->dispatch(MouseMoveEvent{p, std::nullopt, {}});
  window_->dispatch(ScrollWheelEvent{p, {ScrollDelta::Unit::Pixels, delta}, {}});
  settle();
}

void TestWindow::press(std::string_view keystrokes) {
  auto parsed = Keystroke::parse_sequence(keystrokes);
  if (!parsed) throw std::runtime_error(parsed.error());
  for (Keystroke& k : *parsed) {
    // Gives the key its text, as a keyboard would: "a" carries "a", but a key with a longer name,
    // or one held with control or the platform modifier, gets none here. A bare "space" is handled
    // separately, as its name is not its character.
    if (k.key.size() == 1 && !k.modifiers.platform && !k.modifiers.control) k.key_char = k.key;
    if (k.key == "space" && !k.modifiers.any()) k.key_char = " ";
    window_->dispatch(KeyDownEvent{k, false});
    window_->dispatch(KeyUpEvent{k});
    // Settling after each keystroke lets the next one meet the redrawn window, for example after
    // the first key moved the focus.
    settle();
  }
}

// Fails in two ways: find() throws if the id is not matched exactly once, and this throws if the
// element has no node in the accessibility tree.
const A11yNode& TestWindow::a11y(const ElementId& id) const {
  const A11yNode* node = window_->a11y_tree().find(find(id).global_id);
  if (!node) throw std::runtime_error("element \"" + id.text() + "\" has no accessibility node");
  return *node;
}

void TestWindow::drag(const ElementId& from, const ElementId& to) {
  // Both centres are read before the first event, because the redraws during the drag may move or
  // replace elements.
  const Point start = find(from).bounds.center();
  const Point end = find(to).bounds.center();
  window_->dispatch(MouseMoveEvent{start, std::nullopt, {}});
  window_->dispatch(MouseDownEvent{MouseButton::Left, start, {}, 1, false});
  // A short move with the button held is drawn before the long one, so that whatever appears once
  // dragging starts is in the frame before the pointer gets to the target.
  window_->dispatch(MouseMoveEvent{start + Point{4, 0}, MouseButton::Left, {}});
  settle();
  window_->dispatch(MouseMoveEvent{end, MouseButton::Left, {}});
  settle();
  window_->dispatch(MouseUpEvent{MouseButton::Left, end, {}, 1});
  settle();
}

void TestWindow::drop_paths(const ElementId& id, std::vector<std::filesystem::path> paths) {
  const Point p = find(id).bounds.center();
  // The paths travel with the Entered event only; the Submit event carries just the position.
  window_->dispatch(FileDropEvent{FileDropEvent::Phase::Entered, p, std::move(paths)});
  settle();
  window_->dispatch(FileDropEvent{FileDropEvent::Phase::Submit, p});
  settle();
}

// The text goes in as input method commits, not as key events, unlike press().
void TestWindow::type(std::string_view text) {
  ImeInput input;
  input.commit = std::string(text);
  window_->dispatch_ime(input);
  settle();
}

void TestWindow::compose(std::string_view preedit) {
  ImeInput input;
  input.preedit = std::string(preedit);
  // The selection is an empty range at the end of the preedit, counted in UTF-16 units and not
  // bytes: "é" has two bytes but one unit, giving {1, 1}.
  const std::size_t end = byte_to_utf16(preedit, preedit.size());
  input.preedit_selection = Range16{end, end};
  window_->dispatch_ime(input);
  settle();
}

void TestWindow::commit(std::string_view text) { type(text); }

Bounds TestWindow::bounds(const ElementId& element_id) const { return find(element_id).bounds; }
std::string TestWindow::text(const ElementId& element_id) const { return find(element_id).shown_text; }

// Compares the whole text with each record's own id, without the splitting at slashes that find()
// does, and accepts duplicates.
bool TestWindow::exists(const ElementId& element_id) const {
  const std::string id = element_id.text();
  for (const auto& record : window_->element_records()) {
    if (record.id_text == id) return true;
  }
  return false;
}

// Gives the innermost id of the focused element's path, or an empty string when nothing is focused
// or the path is empty.
std::string TestWindow::focused_id() const {
  auto element = window_->focused_element();
  if (!element) return {};
  auto path = window_->id_path(*element);
  return path.empty() ? std::string() : path.back();
}

}  // namespace gui::test
