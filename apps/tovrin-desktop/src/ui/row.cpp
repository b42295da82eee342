/*
 * Builds a full-width button row from the options collected on Row, consuming it in the process.
 * Defaults are set first, then state colours, content and the click handler, and the caller's
 * style is merged last so that it wins. The focus handle is looked up by the row's id, which ties
 * focus to the id and not to the rebuilt element.
 */
#include "ui/row.h"

#include "ui/focus_scroll.h"
#include "ui/style.h"

#include "tovrin-gui/div.h"

namespace tovrin_desktop::ui {

gui::AnyElement Row::render(gui::Window& window, gui::App& app) && {
  const theme::Palette palette = theme::Palette::current(app);
  // A caller's hover colour also replaces the pressed one, so such a row looks the same hovered
  // and pressed.
  const gui::Rgba hover = hover_bg_.value_or(palette.surface_hover);
  const gui::Rgba pressed = hover_bg_.value_or(palette.control_hover);
  const gui::FocusHandle focus = keyed_focus(id_, window, app);
  gui::Div line = gui::div();
  line.id(id_)
      .flex_row()
      .flex_none()
      .items_center()
      .gap(gui::rem(0.5f))
      .w_full()
      .min_w(gui::px(0))
      .px(gui::rem(0.5f))
      .rounded(gui::rem(0.375f))
      .text_size(gui::rem(13.0f / 16))
      .line_height(gui::rem(18.0f / 16))
      .text_color(disabled_ ? palette.text_disabled : palette.text)
      .cursor(disabled_ ? gui::Cursor::OperationNotAllowed : gui::Cursor::PointingHand)
      .track_focus(focus)
      .relative_()
      .role(gui::Role::Button)
      .aria_label(label_.str());
  if (selected_) line.aria_toggled(*selected_);
  if (disabled_) line.aria_disabled();
  if (description_) line.aria_description(description_->str());
  if (expanded_) line.aria_expanded(*expanded_);
  // The minimum would otherwise override a smaller height set by the caller.
  if (!style_.height) line.min_h(gui::rem(2));
  // A selected row keeps its fill under the pointer; a disabled one gets no hover or pressed
  // colour.
  if (selected_.value_or(false)) {
    line.bg(palette.surface_pressed).font_weight(500);
  } else if (!disabled_) {
    line.hover([hover](gui::StyleRefinement s) { return std::move(s).bg(hover); })
        .active([pressed](gui::StyleRefinement s) { return std::move(s).bg(pressed); });
  }
  // Children replace the visible text only; the label stays the accessible name.
  if (children_.empty()) line.child(gui::div().min_w(gui::px(0)).truncate().child(label_));
  for (auto& c : children_) line.child(std::move(c));
  if (focus_style_) {
    line.focus([&](gui::StyleRefinement r) {
      r.values = *focus_style_;
      return r;
    });
  }
  if (handler_ && !disabled_) line.on_click(std::move(*handler_));
  line.child(FocusProbe{}).child(focus_ring_child(focus, window, palette, gui::rem(0.375f)));
  line.refinement().refine(style_);
  return line.into_any();
}

}  // namespace tovrin_desktop::ui
