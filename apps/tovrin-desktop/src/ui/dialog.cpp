/*
 * Builds a modal dialog as a layer over the window and looks after the state that outlives one
 * render. render consumes the Dialog, while a DialogFocus record kept under the dialog's id
 * carries the focus handles from frame to frame. The first render creates that record, moves focus
 * in and raises the window's count in OpenDialogs. Releasing the record lowers the count and may
 * give focus back; has_open_dialog reads the count.
 */
#include "ui/dialog.h"

#include "localization.h"
#include "ui/focus_scroll.h"
#include "ui/selection.h"
#include "ui/style.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/overlay.h"

#include <algorithm>

namespace tovrin_desktop::ui {

bool has_open_dialog(gui::WindowId window, const gui::App& app) {
  const OpenDialogs* open = app.try_global<OpenDialogs>();
  if (!open) return false;
  const auto found = open->count.find(window);
  // A count that has dropped to zero stays in the map, so finding the window is not enough.
  return found != open->count.end() && found->second > 0;
}

// The confirm flag makes render use the alert dialog role and a larger description, 14 instead of
// 12. The width is 440 in place of the default 600.
Dialog Dialog::confirm(gui::ElementId id, gui::SharedString title, gui::SharedString message) {
  Dialog dialog(std::move(id), std::move(title));
  dialog.description_ = std::move(message);
  dialog.width_ = 440;
  dialog.confirm_ = true;
  return dialog;
}

namespace {

gui::Entity<DialogFocus> dialog_focus(const gui::ElementId& id, const std::optional<gui::FocusHandle>& first,
                                      gui::Window& window, gui::App& app) {
  bool created = false;
  auto record = window.use_keyed_state<DialogFocus>(id, "focus", app, [&] {
    created = true;
    return DialogFocus{};
  });
  // The flag is set only when the initializer runs, so the steps below happen once per record.
  // Repeating them on later renders would pull focus back to the first control and count the
  // dialog again.
  if (!created) return record;
  const gui::WindowId window_id = window.id();
  record.update(app, [&](DialogFocus& f, gui::Context<DialogFocus>& cx) {
    f.handle = app.focus_handle();
    // Read before focus moves below, or the dialog would remember itself as the place to return
    // to.
    if (const auto focused = window.focused()) f.previous = gui::FocusHandle(*focused);
    f.inside = first;
    if (first) {
      first->focus(window);
    } else {
      f.handle.focus(window);
    }
    // Captures the window's id and looks it up again, because the window may be gone at release.
    // The count is lowered before that lookup, so it drops either way.
    cx.on_release([window_id](DialogFocus& gone, gui::App& a) {
      a.update_global<OpenDialogs>([&](OpenDialogs& open, gui::App&) {
        // The count is unsigned: taking one from zero would wrap to a huge number, and the window
        // would seem to have a dialog open.
        if (open.count[window_id] > 0) --open.count[window_id];
      });
      gui::Window* w = a.window(window_id);
      if (!w) return;
      w->refresh();
      if (!gone.previous) return;
      const auto now = w->focused();
      // Focus goes back only if it is nowhere, still on the dialog's known handles, or on an
      // element that contains the previous one. If something else was focused in the meantime,
      // that choice stands.
      const bool fell_back = !now || *now == gone.handle.id() || (gone.inside && *now == gone.inside->id()) ||
                             w->focus_contains(*now, gone.previous->id());
      if (fell_back) gone.previous->focus(*w);
    });
  });
  app.update_global<OpenDialogs>([&](OpenDialogs& open, gui::App&) { ++open.count[window_id]; });
  return record;
}

}  // namespace

gui::AnyElement Dialog::render(gui::Window& window, gui::App& app) && {
  const theme::Palette palette = theme::Palette::current(app);
  const float pad = spacious_ ? 28 : 24;
  const auto rem = [](float px) { return gui::rem(px / 16); };
  auto record = dialog_focus(id_, focus_first_, window, app);
  const gui::FocusHandle handle = record.read(app).handle;
  // Follows focus within the panel, so that the release handler recognises a control the user
  // tabbed to as part of the dialog and still restores the previous focus.
  if (const auto focused = window.focused(); focused && window.focus_contains(handle.id(), *focused)) {
    record.update(app, [&](DialogFocus& f, gui::Context<DialogFocus>&) { f.inside = gui::FocusHandle(*focused); });
  }

  const gui::Size viewport = window.viewport_size();
  const float r = window.rem_size() / 16;
  const float min_px = min_height_ ? *min_height_ * r : 0;
  // The top offset gives way to the minimum height. With a 600 px viewport, a 16 px rem, top 200
  // and minimum height 400, room is 168, so offset becomes 168 and max_height 400.
  const float room = std::max(viewport.height - 32 - min_px, 0.0f);
  const float offset = std::min(room, top_ * r);
  const float max_height = viewport.height - 32 - offset;

  std::optional<Button> cancel;
  // Without a close listener the button would do nothing, so it is left out. The closures copy the
  // shared pointer, which keeps the listener alive after this Dialog is gone.
  if (cancel_ && on_close_) {
    Button button(*cancel_, gui::SharedString(localization::tr(app, "취소")));
    button.kind(spacious_ ? ButtonKind::Weak : ButtonKind::Ghost).size(ButtonSize::Large);
    if (spacious_) {
      button.min_w(rem(90)).h(rem(44)).rounded(rem(10)).text_size(rem(15)).font_weight(700);
    }
    button.on_click([close = on_close_](const gui::ClickEvent&, gui::Window& w, gui::App& a) { (*close)(w, a); });
    cancel = std::move(button);
  }

  gui::Div title_block = gui::div();
  title_block.flex_1().min_w(gui::px(0)).flex_col().child(gui::div()
                                                               .id("dialog-title")
                                                               .text_size(rem(spacious_ ? 22 : 20))
                                                               .line_height(rem(spacious_ ? 40 : 27))
                                                               .font_weight(700)
                                                               .child(selectable_text(title_)));
  if (description_) {
    title_block.child(gui::div()
                          .id("dialog-description")
                          .pt(rem(4))
                          .text_color(palette.text_muted)
                          .text_size(rem(confirm_ ? 14 : 12))
                          .line_height(rem(confirm_ ? 20 : 17))
                          .child(selectable_text(*description_)));
  }
  gui::Div header = gui::div();
  header.flex_row()
      .flex_none()
      .items_start()
      .gap(rem(12))
      .px(rem(pad))
      .pt(rem(spacious_ ? 22 : 18))
      .pb(rem(spacious_ ? 20 : 16))
      .child(std::move(title_block));
  if (aside_) header.child(std::move(aside_));
  if (on_close_ && !spacious_) {
    header.child(Button::icon_only("close", Icon::X,
                                   gui::SharedString(localization::tr(app, "닫기")))
                     .on_click([close = on_close_](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
                       (*close)(w, a);
                     }));
  }

  gui::Div panel = gui::div();
  panel.id(id_)
      .role(confirm_ ? gui::Role::AlertDialog : gui::Role::Dialog)
      .aria_label(title_.str())
      .aria_modal()
      .track_focus(handle)
      .on_action<FocusNext>([handle](const FocusNext&, gui::Window& w, gui::App& a) { focus_inside(handle, false, w, a); })
      .on_action<FocusPrevious>(
          [handle](const FocusPrevious&, gui::Window& w, gui::App& a) { focus_inside(handle, true, w, a); })
      .w(rem(width_))
      .max_w(gui::px(viewport.width - 32))
      .max_h(gui::px(max_height))
      .flex_col()
      .rounded(rem(spacious_ ? 18 : 16))
      .bg(palette.raised)
      .text_color(palette.text)
      .shadow(floating_shadow(palette))
      .child(std::move(header));
  if (on_close_) {
    panel.on_key_down([close = on_close_](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
      const gui::Modifiers& m = e.keystroke.modifiers;
      // Shift is not tested, so Shift+Escape closes too; with Control, Alt or the platform key the
      // event passes on untouched.
      if (e.keystroke.key != "escape" || m.control || m.alt || m.platform) return;
      w.stop_propagation();
      (*close)(w, a);
    });
  }
  if (description_) panel.aria_description(description_->str());
  // The minimum is capped on a short window: a viewport 400 px high with a minimum of 500 gives
  // 368.
  if (min_height_) panel.min_h(gui::px(std::min(max_height, min_px)));
  if (height_) panel.h(rem(*height_));
  if (!children_.empty()) {
    // The zero minimum height lets the body shrink below its content and scroll, while the header
    // and the buttons, which do not flex, keep their height.
    gui::Div body = gui::div();
    body.id("dialog-body")
        .flex_1()
        .min_h(gui::px(0))
        .flex_col()
        .gap(rem(spacious_ ? 20 : 16))
        .px(rem(pad))
        .pb(rem(spacious_ ? 8 : 16))
        .overflow_y_scroll();
    for (auto& c : children_) body.child(std::move(c));
    panel.child(ScrollArea(std::move(body)));
  }
  if (cancel || !actions_.empty()) {
    gui::Div buttons = gui::div();
    buttons.id("dialog-buttons")
        .flex_row()
        .flex_none()
        .flex_wrap()
        .items_center()
        .justify_end()
        .gap(rem(spacious_ ? 12 : 8))
        .px(rem(pad))
        .pb(rem(spacious_ ? 30 : 24));
    if (!spacious_) buttons.pt(rem(13)).border_t(gui::px(1)).border_color(palette.divider);
    if (note_) buttons.child(gui::div().flex_1().min_w(rem(160)).child(std::move(note_)));
    if (cancel) buttons.child(std::move(*cancel));
    for (auto& a : actions_) buttons.child(std::move(a));
    panel.child(std::move(buttons));
  }

  const bool light_spacious = spacious_ && palette.surface.r >= 0.5f;
  // The top padding leaves the panel centred in the space below it. A left press on the layer
  // stops here and does not close the dialog.
  gui::Div layer = gui::div();
  layer.id(id_.with_suffix("-layer"))
      .w(gui::px(viewport.width))
      .h(gui::px(viewport.height))
      .flex_col()
      .items_center()
      .pt(gui::px(offset))
      .justify_center()
      .block_mouse()
      .on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); })
      .bg(light_spacious ? gui::rgba(0x1A1C2059) : palette.scrim)
      .child(std::move(panel));
  // Anchored at the window's origin, so the layer covers the window wherever the owner builds the dialog.
  return gui::div()
      .absolute()
      .top(gui::px(0))
      .left(gui::px(0))
      .child(gui::deferred(gui::anchored().position({0, 0}).child(std::move(layer))).priority(10))
      .into_any();
}

}  // namespace tovrin_desktop::ui
