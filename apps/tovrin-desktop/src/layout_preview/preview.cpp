/*
 * Runs a stand-alone application whose window shows sample history rows, a resizable side panel
 * and the component gallery. run sets the globals and key bindings, then opens a window with a
 * LayoutPreview as its content. render rebuilds the element tree from that object's fields, while
 * the listeners change the fields and, where the picture must follow, call notify. The tab field
 * ties it together: 0 and 1 pick a slot in selected and scroll, and 2 shows the gallery instead.
 */
#include "layout_preview/preview.h"

#include "bot_resident.h"
#include "frame.h"
#include "localization.h"
#include "platform/appearance.h"
#include "session_state/state.h"
#include "startup.h"
#include "ui/button.h"
#include "ui/icons.h"
#include "ui/row.h"
#include "ui/style.h"

#include "tovrin-gui/app.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/platform.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovrin_desktop::layout_preview {

using localization::fill;
using localization::tr;
using Cx = gui::Context<LayoutPreview>;

namespace {

// Leaves 240 px for the rest of the window, yet returns at least 180, so the clamp in resize has
// limits in order: 700 gives 460, 400 gives 180. NaN is tested by itself because std::max with NaN
// as first argument returns the NaN.
float max_panel_width(gui::Window& window) {
  const float room = window.viewport_size().width - 240;
  return std::isnan(room) ? 180 : std::max(room, 180.0f);
}

gui::SharedString s(std::string_view text) { return gui::SharedString(text); }

// The palette entries (numbered from 1) of the graph lanes and the sample diff.
constexpr std::size_t first_lane = 1, second_lane = 2, added_background = 28, added_text = 39,
                      removed_background = 40, removed_text = 41;

}  // namespace

// The pattern repeats every four rows. Remainder 0 starts the second lane at mid-height, 1 runs it
// through with the dot on it, 2 ends it at mid-height, and 3 leaves it out. The first lane runs
// through every cell.
gui::AnyElement graph_cell(std::size_t index, const theme::Palette& palette) {
  const gui::Rgba lane_one = palette.entry(first_lane), lane_two = palette.entry(second_lane);
  const std::size_t r = index % 4;
  const auto part = [](float left, float top, float w, float h, gui::Rgba color) {
    gui::Div d = gui::div();
    d.absolute().left(gui::px(left)).top(gui::px(top)).w(gui::px(w)).h(gui::px(h)).bg(color);
    return d;
  };
  gui::Div cell = gui::div();
  cell.relative_().w(gui::px(50)).h(gui::px(30)).flex_none().child(part(14, 0, 2, 30, lane_one));
  if (r != 3) cell.child(part(32, r == 0 ? 15 : 0, 2, r == 0 || r == 2 ? 16 : 30, lane_two));
  // The bar spans x 14 to 34, the outer edges of the two lanes, so it joins them without a gap.
  if (r == 0 || r == 2) cell.child(part(14, 15, 20, 2, lane_two));
  // The 6 px dot is centred on its 2 px lane: 12 + 3 equals 14 + 1, and 30 + 3 equals 32 + 1. Its
  // middle at height 15 is half of the 30 px row.
  cell.child(part(r == 1 ? 30 : 12, 12, 6, 6, r == 1 ? lane_two : lane_one).rounded(gui::px(9999)));
  return cell.into_any();
}

// Builds just the half-open range [first, end) that the list asks for, so the full set of sample
// rows is not held anywhere. The end must not exceed row_count, or the number below would wrap
// around.
std::vector<gui::AnyElement> LayoutPreview::rows(std::size_t first, std::size_t end, gui::Window&, Cx& cx) {
  const theme::Palette palette = theme::Palette::current(cx);
  std::vector<gui::AnyElement> out;
  for (std::size_t i = first; i < end; ++i) {
    // Numbers count down as in a history with the newest on top: row 0 is 100000 and row 99999 is
    // 1. The same number, in hex and padded to seven digits, serves as the sample hash, so row 0
    // shows 00186a0.
    const std::size_t number = row_count - i;
    const std::string label = fill(cx, "변경 {number}", {{"number", number}});
    // The std::min keeps the index inside the two-element selected array even when tab is 2. The
    // click listener copies i, since the loop variable is gone by the time it runs, and checks tab
    // before writing for the same array bound.
    out.push_back(gui::into_any_element(
        ui::row(gui::ElementId("commit", static_cast<std::int64_t>(i)), s(label))
            .selected(i == selected[std::min<std::size_t>(tab, 1)])
            .h(gui::px(30))
            .pl(gui::px(0))
            .pr(gui::rem(0.75f))
            .on_click(cx.listener([i](LayoutPreview& self, const gui::ClickEvent&, gui::Window&, Cx& c) {
              if (self.tab < 2) self.selected[self.tab] = i;
              c.notify();
            }))
            .child(graph_cell(i, palette))
            .child(gui::div()
                       .w(gui::px(64))
                       .flex_none()
                       .text_size(gui::rem(0.875f))
                       .text_color(palette.text_muted)
                       .child(fmt::format("{:07x}", number)))
            .child(gui::div().flex_1().min_w(gui::px(0)).truncate().child(label))));
  }
  return out;
}

// Called for moves over the whole root, not just the 6 px handle, so a quick drag that leaves the
// handle goes on. A move without the left button held ends the drag, which covers a release that
// the root's mouse-up listener did not receive.
void LayoutPreview::resize(const gui::MouseMoveEvent& event, gui::Window& window, Cx& cx) {
  if (event.pressed_button != gui::MouseButton::Left) {
    drag.reset();
    return;
  }
  if (!drag) return;
  // The panel sits on the right, so moving left widens it: a drag begun at x 900 with width 330
  // gives 380 at x 850. Measuring from the start rather than from the last move means that clamped
  // moves leave no offset behind.
  width = std::clamp(drag->second + drag->first - event.position.x, 180.0f, max_panel_width(window));
  cx.notify();
}

gui::AnyElement LayoutPreview::render(gui::Window& window, Cx& cx) {
  const theme::Palette palette = theme::Palette::current(cx);
  // The rem size belongs to the window, not to a tab, so the history tabs set it to 16 at each
  // render and the gallery tab leaves it as it is.
  if (tab != 2) window.set_rem_size(16);
  const float max_width = max_panel_width(window);

  gui::Div root = gui::div();
  root.id("layout-preview")
      .key_context("TovrinTabs")
      .on_action<ui::FocusNext>([](const ui::FocusNext&, gui::Window& w, gui::App&) { w.focus_next(); })
      .on_action<ui::FocusPrevious>([](const ui::FocusPrevious&, gui::Window& w, gui::App&) { w.focus_prev(); })
      .size_full()
      .flex_col()
      .bg(palette.surface)
      .text_color(palette.text)
      .on_mouse_move(cx.listener([](LayoutPreview& self, const gui::MouseMoveEvent& e, gui::Window& w, Cx& c) {
        self.resize(e, w, c);
      }))
      .on_mouse_up(gui::MouseButton::Left, cx.listener([](LayoutPreview& self, const gui::MouseUpEvent&, gui::Window&, Cx&) {
        self.drag.reset();
      }));

  gui::Div tabs = gui::div();
  tabs.flex_row().flex_none().gap(gui::rem(0.25f)).p(gui::rem(0.5f)).bg(palette.sunken);
  const std::array<std::string, 3> labels = {std::string(tr(cx, "한글 저장소")), "Tovrin demo", std::string(tr(cx, "컴포넌트"))};
  // A label's position is the tab value its button stores, so reordering the labels also means
  // changing the tests against 2 and the slot choice below.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    ui::Button button(gui::ElementId("tab", static_cast<std::int64_t>(i)), s(labels[i]));
    button.kind(ui::ButtonKind::Ghost).on_click(cx.listener([i](LayoutPreview& self, const gui::ClickEvent&, gui::Window&, Cx& c) {
      self.tab = i;
      c.notify();
    }));
    if (tab == i) button.bg(palette.surface).text_color(palette.text);
    tabs.child(std::move(button));
  }
  root.child(std::move(tabs));

  if (tab == 2) {
    // Created on the first visit and kept in the field, so the gallery is the same entity after
    // switching tabs. The early return leaves the text field and the list out of this tab.
    if (!gallery) gallery = cx.new_entity<component_preview::ComponentPreview>();
    root.child(gui::div().flex_1().min_h(gui::px(0)).flex_col().child(*gallery));
    return root.into_any();
  }

  // Made once and shared by both history tabs. Focus is given only at creation; doing it at each
  // render would pull the focus back from whatever the user moved to.
  if (!input) {
    input = cx.new_entity<text_input::TextInputView>([&] {
      text_input::TextInputView field("텍스트 입력", "", cx.focus_handle());
      field.model().show_placeholder = true;
      return field;
    });
    input->read(cx).focus_handle().focus(window);
  }
  const std::size_t slot = tab == 0 ? 0 : 1;
  auto list = gui::uniform_list("history", row_count,
                                cx.processor([](LayoutPreview& self, std::size_t first, std::size_t end, gui::Window& w, Cx& c) {
                                  return self.rows(first, end, w, c);
                                }));
  // Each history tab has its own scroll handle, held in the view rather than in the list built
  // anew here, so one tab's position does not move the other's.
  list.track_scroll(scroll[slot]).size_full();
  // Returns the Div itself rather than a finished element, so the calls below can still add
  // colours to single lines.
  const auto diff_line = [&](std::string text) {
    gui::Div line = gui::div();
    line.px(gui::rem(0.75f)).py(gui::rem(0.25f)).font_family("Menlo").child(std::move(text));
    return line;
  };
  // The panel is drawn at the smaller of width and max_width while the stored width stays
  // unchanged. In a window 500 wide, 330 is drawn as 260 and comes back when the window grows. The
  // panel's title uses the selected row of the current slot, with the same countdown as the rows.
  root.child(gui::div()
                 .px(gui::rem(0.75f))
                 .py(gui::rem(0.5f))
                 .child(*input))
      .child(gui::div()
                 .flex_row()
                 .flex_none()
                 .items_center()
                 .justify_between()
                 .px(gui::rem(0.75f))
                 .py(gui::rem(0.5f))
                 .border_b(gui::px(1))
                 .border_color(palette.divider)
                 .child(fill(cx, "커밋 {count}개", {{"count", row_count}}))
                 .child(gui::div()
                            .flex_row()
                            .gap(gui::rem(1))
                            .child(ui::Button("처음", s(tr(cx, "처음")))
                                       .kind(ui::ButtonKind::Ghost)
                                       .on_click(cx.listener([](LayoutPreview& self, const gui::ClickEvent&, gui::Window&, Cx& cc) {
                                         if (self.tab < 2) self.scroll[self.tab].scroll_to_item(0, gui::ScrollStrategy::Top);
                                         cc.notify();
                                       })))
                            .child(ui::Button("끝", s(tr(cx, "끝")))
                                       .kind(ui::ButtonKind::Ghost)
                                       .on_click(cx.listener([](LayoutPreview& self, const gui::ClickEvent&, gui::Window&, Cx& cc) {
                                         if (self.tab < 2) {
                                           self.scroll[self.tab].scroll_to_item(row_count - 1, gui::ScrollStrategy::Top);
                                         }
                                         cc.notify();
                                       })))))
      .child(gui::div()
                 .flex_1()
                 .min_h(gui::px(0))
                 .flex_row()
                 .overflow_hidden()
                 .child(gui::div().min_w(gui::px(0)).h_full().flex_1().flex_col().overflow_hidden().child(std::move(list)))
                 .child(gui::div()
                            .id("preview-resize")
                            .w(gui::px(6))
                            .h_full()
                            .flex_none()
                            .bg(palette.border)
                            .hover([a = palette.accent](gui::StyleRefinement st) { return std::move(st).bg(a); })
                            .cursor(gui::Cursor::ResizeLeftRight)
                            .on_mouse_down(gui::MouseButton::Left,
                                           cx.listener([](LayoutPreview& self, const gui::MouseDownEvent& e, gui::Window&, Cx&) {
                                             // Keeps the pointer's x and the width at the press;
                                             // resize works from this pair until the button is
                                             // released.
                                             self.drag = std::pair{e.position.x, self.width};
                                           })))
                 .child(gui::div()
                            .id("side-panel")
                            .w(gui::px(std::min(width, max_width)))
                            .flex_none()
                            .h_full()
                            .flex_col()
                            .bg(palette.surface)
                            .overflow_hidden()
                            .child(gui::div().p(gui::rem(0.75f)).child(
                                fill(cx, "변경 {number} · README.md", {{"number", row_count - selected[slot]}})))
                            .child(diff_line("@@ -1,2 +1,2 @@").text_color(palette.text_muted))
                            .child(diff_line("  # Tovrin"))
                            .child(diff_line("- " + std::string(tr(cx, "데스크톱 앱"))).bg(palette.entry(removed_background)).text_color(palette.entry(removed_text)))
                            .child(diff_line("+ " + std::string(tr(cx, "Tovrin 데스크톱 앱"))).bg(palette.entry(added_background)).text_color(palette.entry(added_text)))));
  return root.into_any();
}

// Returns what the application's run returns, after the event loop has ended.
int run() {
  startup::register_actions();
  gui::Application application = gui::Application::create(gui::AppOptions{
      .assets = std::make_shared<ui::Assets>(),
      .app_id = "dev.tovrin.desktop",
      .name = "Tovrin",
      .quit_on_last_window_closed = true,
  });
  application.on_reopen([](gui::App& app) { bot_resident::mac::reveal(app); });
  return application.run([](gui::App& app) {
    // The default settings stand in for the saved ones: no data folder is read or written.
    const session_state::SessionState state{};
    // The globals are set before the window opens because the first render already reads them;
    // without a Locale global, for instance, the texts would fall back to Korean.
    app.set_global(state.theme);
    app.set_global(state.locale);
    app.set_reduce_motion(platform::reduce_motion());
    startup::bind_keys(app);
    app.bind_keys(ui::focus_bindings());
    // The preview entity is created first and moved as a view into the Tovrin root, so the sample
    // content sits in the same root type and window options that this call names.
    auto window = app.open_window<Tovrin>(startup::main_window_options(state, frame::Displays::of(app)),
                                          [](gui::Window&, gui::App& a) {
                                            gui::AnyView content(a.new_entity<LayoutPreview>());
                                            return a.new_entity<Tovrin>([&] { return Tovrin{.content = std::move(content)}; });
                                          });
    // No window exists at this point whose closing could end the application, so the failure path
    // prints the reason and quits explicitly.
    if (!window) {
      std::fputs(fmt::format("Tovrin could not open the layout preview: {}\n", window.error().message()).c_str(), stderr);
      app.quit();
      return;
    }
    app.activate(true);
  });
}

}  // namespace tovrin_desktop::layout_preview
