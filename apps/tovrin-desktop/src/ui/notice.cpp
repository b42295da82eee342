/*
 * Draws a dismissible message whose text scrolls inside a bounded body, and stacks such messages
 * in a column. Notice::render keeps the scroll handle in window state under the notice's id, so
 * the position lasts across redraws until the message changes. Key presses in the body go through
 * scroll_by_key, which writes the new offset into that same handle; the body then refreshes the
 * window and stops the event.
 */
#include "ui/notice.h"

#include "localization.h"
#include "ui/focus_scroll.h"
#include "ui/selection.h"

#include "tovrin-gui/div.h"

#include <algorithm>

namespace tovrin_desktop::ui {

bool scroll_by_key(const gui::ScrollHandle& handle, const gui::KeyDownEvent& event, gui::Window& window) {
  if (event.keystroke.modifiers.any()) return false;
  const float step = 1.25f * window.rem_size();
  const float visible = handle.bounds().size.height;
  // A page keeps one step of the old view visible, but is never less than a step. At a 16 px rem
  // the step is 20, so a 100 px view pages by 80 and a 30 px view by 20.
  const float page = step < visible - step ? visible - step : step;
  const float max = handle.max_offset().y;
  // The handle's offset is negative when scrolled down; `p` is the positive distance from the top.
  const float p = -handle.offset().y;
  const std::string& key = event.keystroke.key;
  float next = 0;
  if (key == "up") {
    next = p - step;
  } else if (key == "down") {
    next = p + step;
  } else if (key == "pageup") {
    next = p - page;
  } else if (key == "pagedown") {
    next = p + page;
  } else if (key == "home") {
    next = 0;
  } else if (key == "end") {
    next = max;
  } else {
    return false;
  }
  // Clamped, then negated back. The key counts as used even at either end, where nothing moves.
  handle.state().offset = {0, -std::clamp(next, 0.0f, max)};
  return true;
}

std::string notice_excerpt(std::string_view message) {
  // Without a line feed, find gives npos and substr takes the whole message.
  std::string_view line = message.substr(0, message.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  // 80 characters, not bytes: stop before the lead byte of the 81st.
  std::size_t characters = 0, end = 0;
  for (; end < line.size(); ++end) {
    const auto byte = static_cast<unsigned char>(line[end]);
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so 100 three-byte
    // characters are cut at byte 240.
    if ((byte & 0xC0) != 0x80 && characters++ == 80) break;
  }
  return std::string(line.substr(0, end));
}

namespace {

// `shown` is the text the scroll position belongs to.
struct NoticeScroll {
  std::string shown;
  gui::ScrollHandle handle;
};

}  // namespace

gui::AnyElement Notice::render(gui::Window& window, gui::App& app) && {
  const theme::Palette palette = theme::Palette::current(app);
  auto state = window.use_keyed_state<NoticeScroll>(gui::ElementId(id_), "scroll", app, [] { return NoticeScroll{}; });
  // A new message under the same id starts at the top instead of at the old one's position.
  if (state.read(app).shown != message_.view()) {
    state.update(app, [&](NoticeScroll& s, gui::Context<NoticeScroll>&) {
      s.shown = std::string(message_.view());
      s.handle.set_offset({0, 0});
    });
  }
  const gui::ScrollHandle handle = state.read(app).handle;
  const float rem = window.rem_size();
  // The rem taken off is the 0.25 rem padding and 0.25 rem margin, above and below the body, so
  // one notice fits the quarter window that `notices` allows. At 16 px per rem, a 400 px window
  // gives 84 and a 600 px one is held to 120.
  const float quarter = window.viewport_size().height / 4 - rem;
  const float max_height = std::min(quarter, 7.5f * rem);

  const gui::FocusHandle body_focus = keyed_focus(gui::ElementId(id_ + "-scroll"), window, app);
  gui::Div body = gui::div();
  body.id(gui::ElementId(id_ + "-scroll"))
      .flex_col()
      .max_h(gui::px(max_height))
      .overflow_y_scroll()
      .track_scroll(handle)
      .track_focus(body_focus)
      .on_key_down([handle](const gui::KeyDownEvent& e, gui::Window& w, gui::App&) {
        // Unused keys are left to propagate to other handlers.
        if (scroll_by_key(handle, e, w)) {
          w.refresh();
          w.stop_propagation();
        }
      })
      .child(gui::div().id(gui::ElementId(id_ + "-message")).flex_none().child(selectable_text(message_).into_any()))
      .child(FocusProbe{})
      .child(focus_ring_child(body_focus, window, palette));

  // The accessible label adds the excerpt, so that the close buttons of stacked notices can be
  // told apart.
  const std::string close_label(localization::tr(app, "닫기"));
  gui::Div outer = gui::div();
  outer.flex_none()
      .flex_row()
      .items_start()
      .gap(gui::rem(0.5f))
      .pl(gui::rem(0.75f))
      .pr(gui::rem(0.75f))
      .py(gui::rem(0.25f))
      .text_size(gui::rem(0.875f))
      .child(gui::div()
                 .id(gui::ElementId(id_ + "-text"))
                 .flex_1()
                 .min_w(gui::px(0))
                 .my(gui::rem(0.25f))
                 .role(gui::Role::Label)
                 .aria_value(message_.str())
                 .child(std::move(body)))
      .child(Button::icon_only(gui::ElementId("close-" + id_), Icon::X, gui::SharedString(close_label))
                 .aria_label(gui::SharedString(close_label + " · " + notice_excerpt(message_.view())))
                 .on_click(std::move(on_dismiss_)));
  // Applied last, so the caller's style overrides the defaults above.
  outer.refinement().refine(style_);
  return outer.into_any();
}

gui::AnyElement notices(std::string_view id, std::vector<gui::AnyElement> children, gui::Window& window, float gap) {
  gui::Div column = gui::div();
  column.id(gui::ElementId(id))
      .flex_none()
      .max_h(gui::px(window.viewport_size().height * 0.25f))
      .flex_col()
      .gap(gui::rem(gap / 16))
      .overflow_y_scroll();
  for (auto& child : children) column.child(std::move(child));
  return ScrollArea(std::move(column)).into_any();
}

}  // namespace tovrin_desktop::ui
