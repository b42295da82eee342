/*
 * Draws one menu entry as one element, with the look chosen by the entry's kind. Choosable entries
 * go through entry_row, which first gathers facts from the entry and its whole level, then builds
 * the text, the side marks, the accessibility data and the pointer listeners. The other kinds get
 * boxes without listeners for choosing. Nothing is kept between draws: the listeners carry level
 * and index numbers and look the entry up again in MenuState when they run.
 */
#include "ui/menu_line.h"

#include "ui/badge.h"
#include "ui/style.h"

#include "tovrin-gui/div.h"

#include <algorithm>
#include <string>

namespace tovrin_desktop::ui {

namespace {

using Kind = MenuItem::Kind;
using Cx = gui::Context<MenuState>;

// Sizes are written in pixels at 16 px per rem, so rem_px(8) is 0.5 rem and grows with the root
// text size.
gui::Length rem_px(float pixels) { return gui::rem(pixels / 16); }

// Codes 0 and 3 share the success colour; 4 and anything higher fall to the subtle one.
gui::Rgba dot_color(std::uint8_t code, const theme::Palette& palette) {
  switch (code) {
    case 0:
    case 3: return palette.status_success;
    case 1: return palette.status_warning;
    case 2: return palette.status_danger;
    default: return palette.text_subtle;
  }
}

// Heights are in pixels before rem_px. SessionLine ignores two_line, so its rows stay 59 high with
// or without a detail.
float row_height(RowStyle style, bool two_line) {
  switch (style) {
    case RowStyle::Compact: return two_line ? 44 : 30;
    case RowStyle::Described: return two_line ? 58 : 36;
    case RowStyle::SessionLine: return 59;
    case RowStyle::ProjectLine: return two_line ? 48 : 30;
  }
  // Reached only by a value outside the enum; it matches a single compact line.
  return 30;
}

// What one line derives from its entry and level.
struct LineFacts {
  // The level's style, which can differ from the entry's own; `styled` means it is not Compact.
  RowStyle style = RowStyle::Compact;
  bool styled = false;
  gui::Rgba detail_color;
  bool highlighted = false;
  // True on the deepest open level, the one the keyboard works on.
  bool innermost = false;
  bool disabled = false;
  bool shows_reason = false;
  // The disabled reason or the detail; its presence is what makes a row two-line.
  std::optional<gui::SharedString> second_line;
  // True for a whole level as soon as one entry has an icon, so labels line up.
  bool icon_column = false;
  bool floating_shortcut = false;
};

// Needs a valid level and index, since neither is checked here. The result is a snapshot for one
// draw.
LineFacts facts_of(const std::vector<Level>& levels, std::size_t level, std::size_t index, const theme::Palette& palette) {
  const Level& lv = levels[level];
  const MenuItem& item = lv.item(index);
  LineFacts f;
  f.style = lv.style;
  f.styled = lv.style != RowStyle::Compact;
  // The first entry decides for the whole level: under a TabHeading all details are subtle,
  // otherwise muted.
  f.detail_color = lv.size() > 0 && lv.item(0).kind == Kind::TabHeading ? palette.text_subtle : palette.text_muted;
  // The highlight is optional, and an empty one equals no index, so nothing is marked then.
  f.highlighted = lv.highlighted == index;
  f.innermost = level + 1 == levels.size();
  f.disabled = item.disabled_reason.has_value();
  // This tests the entry's own style, not the level's. A disabled Described entry shows its reason
  // in place of its detail; a disabled entry of another style keeps its detail, and the reason
  // goes to the tooltip and accessible description.
  f.shows_reason = item.style == RowStyle::Described && f.disabled;
  f.second_line = f.shows_reason ? item.disabled_reason : item.detail;
  f.icon_column = std::any_of(lv.items->begin(), lv.items->end(), [](const MenuItem& i) { return i.icon.has_value(); });
  f.floating_shortcut = item.detail_icon && item.shortcut;
  return f;
}

// Stacks the label over the optional second line. The zero minimum width lets the column shrink
// below its text, without which the truncation would not take effect in a narrow row.
gui::Div text_column(const MenuItem& item, const LineFacts& f) {
  const bool two_line = f.second_line.has_value();
  gui::Div label = gui::div();
  label.truncate().child(item.label);
  if (item.kind == Kind::Link) {
    // The text box takes its content's width, so the label box pushes it to the end.
    label.flex_row().justify_end().text_right().text_size(rem_px(11)).line_height(rem_px(16)).font_weight(500);
  } else if (f.styled || two_line) {
    // A label is heavier when a second line follows: 600 against 400 for a styled single line.
    label.text_size(rem_px(13)).line_height(rem_px(19)).font_weight(two_line ? 600 : 400);
  } else {
    label.text_size(rem_px(12)).line_height(rem_px(17)).font_weight(400);
  }
  // The floating shortcut is positioned absolutely and takes no room, so the label reserves 2.5
  // rem at its end to avoid running under it.
  if (f.floating_shortcut) label.pr(gui::rem(2.5f));

  gui::Div column = gui::div();
  column.flex_1().min_w(gui::px(0)).flex_col().child(std::move(label));
  if (!two_line) return column;
  gui::Div second = gui::div();
  // A reason may wrap over several lines, which is why entry_row gives such rows a minimum height
  // instead of a fixed one.
  if (f.shows_reason) {
    second.whitespace_normal();
  } else {
    second.truncate();
  }
  if (f.styled) {
    second.text_size(rem_px(11)).line_height(rem_px(16)).mt(rem_px(f.style == RowStyle::SessionLine ? 4 : 3));
  } else {
    second.text_size(rem_px(10)).line_height(rem_px(14));
  }
  // A disabled entry that keeps its detail shows it in the row's disabled colour.
  if (!f.disabled || f.shows_reason) second.text_color(f.detail_color);
  second.child(*f.second_line);
  // The picture is built anew on each draw, since an element is used up when it is added. The text
  // beside it needs its own zero minimum width to truncate.
  if (item.detail_icon) {
    second.flex_1().min_w(gui::px(0));
    column.child(gui::div().flex_row().items_center().gap(rem_px(4)).child((*item.detail_icon)()).child(std::move(second)));
  } else {
    column.child(std::move(second));
  }
  return column;
}

// Children are added from left to right: dot, icon column, text, shortcut, check mark or badge,
// submenu arrow. Changing the order of these blocks changes the order on screen.
gui::AnyElement entry_row(const std::vector<Level>& levels, std::size_t level, std::size_t index,
                          const theme::Palette& palette, Cx& cx) {
  const MenuItem& item = levels[level].item(index);
  const LineFacts f = facts_of(levels, level, index, palette);
  const bool two_line = f.second_line.has_value();
  gui::Div row = gui::div();
  row.id(item.id)
      .relative_()
      .flex_row()
      .flex_none()
      .items_center()
      .gap(rem_px(10))
      .rounded(rem_px(8))
      .px(rem_px(item.kind == Kind::Link ? 8 : 10));
  // The minimum of 58 equals the fixed two-line Described height, so a short reason lines up with
  // enabled rows and a long one makes the row grow.
  if (f.shows_reason) {
    row.min_h(rem_px(58)).py(rem_px(9));
  } else {
    row.h(rem_px(row_height(f.style, two_line)));
  }
  // Later assignments win: a Link overrides the style colour, and disabled overrides both, so a
  // disabled Link appears in the disabled colour.
  gui::Rgba color = f.styled || two_line ? palette.text : palette.text_muted;
  if (item.kind == Kind::Link) color = palette.accent_text;
  if (f.disabled) color = palette.text_disabled;
  row.text_color(color);
  if (f.highlighted) row.bg(palette.surface_pressed);
  row.cursor(f.disabled ? gui::Cursor::OperationNotAllowed : gui::Cursor::PointingHand);

  if (item.dot) {
    row.child(gui::div()
                  .flex_none()
                  .self_start()
                  .mt(rem_px(15))
                  .ml(rem_px(2))
                  .size(rem_px(8))
                  .rounded(gui::px(9999))
                  .bg(dot_color(*item.dot, palette)));
  }
  // The column is added even when this entry has no icon, to keep its label aligned with those
  // that have one.
  if (f.icon_column) {
    gui::Div icon = gui::div();
    icon.flex_none().flex_row().w(rem_px(f.styled ? 16 : 18));
    if (f.styled && two_line) icon.self_start().mt(rem_px(12));
    // In a Compact level a two-line entry gets an 18 px icon; the other cases get 16 px.
    if (item.icon) icon.child(IconView(*item.icon, !f.styled && two_line ? 18 : 16));
    row.child(std::move(icon));
  }
  row.child(text_column(item, f));
  // The external-link icon depends on the dot alone, not on the entry's kind.
  if (item.dot) row.child(gui::div().flex_none().mr(rem_px(4)).child(IconView(Icon::ExternalLink, 16, palette.text_muted)));
  if (item.shortcut) {
    gui::Div hint = gui::div();
    hint.flex_none().text_size(rem_px(11)).line_height(rem_px(16)).text_color(palette.text_faint).child(*item.shortcut);
    if (two_line) hint.self_start().mt(rem_px(8));
    // Positioned against the row, which is made relative above for this purpose.
    if (f.floating_shortcut) hint.absolute().top(gui::px(0)).right(rem_px(10));
    row.child(std::move(hint));
  }
  // A badge takes the place of the check mark, but the checked state is still reported to
  // accessibility below.
  if (item.checked.value_or(false) && !item.trailing) row.child(IconView(Icon::Check, 16));
  if (item.trailing) row.child(badge(*item.trailing, static_cast<BadgeTone>(0)).size(2));
  if (item.has_submenu()) row.child(IconView(Icon::ChevronRight, 16));

  // The role depends on whether `checked` is set, not on its value: an unchosen option with false
  // is still a radio item.
  row.role(item.checked ? gui::Role::RadioMenuItem : gui::Role::MenuItem).aria_label(item.label.str());
  // For a disabled entry the reason is the description even when the visible second line is the
  // detail.
  if (f.disabled) {
    row.aria_description(item.disabled_reason->str()).aria_disabled();
  } else if (f.second_line) {
    row.aria_description(f.second_line->str());
  }
  if (item.shortcut) row.aria_keyshortcuts(item.shortcut->str());
  if (item.checked) row.aria_toggled(*item.checked);
  // Expanded only while this entry is highlighted and a deeper level is open. With levels 0 and 1
  // open, the highlighted entry of level 0 reports true.
  if (item.has_submenu()) row.aria_expanded(f.highlighted && level + 1 < levels.size());
  // Parent levels keep their highlight while a submenu is open, so only the innermost one is
  // announced as active.
  if (f.highlighted && f.innermost) row.aria_active_descendant();

  if (f.disabled) {
    // The reason takes precedence; an enabled session line shows both of its texts in full, as the
    // row truncates them.
    row.tooltip(tip(*item.disabled_reason));
  } else if (f.style == RowStyle::SessionLine && two_line) {
    row.tooltip(tip(gui::SharedString(item.label.str() + "\n" + f.second_line->str())));
  }

  // Numbers are captured instead of references to the entry, because the levels may change before
  // the click. The listener is also attached to disabled rows, so choose receives those clicks
  // too.
  row.on_click(cx.listener([level, index](MenuState& menu, const gui::ClickEvent&, gui::Window& w, Cx& c) {
    menu.choose(level, index, w, c);
  }));
  // Only entering counts: the highlight stays on the last entry the pointer was over.
  row.on_hover(cx.listener([level, index](MenuState& menu, const bool& entered, gui::Window&, Cx& c) {
    // The menu may have changed since this row was drawn, so both numbers are checked before use.
    if (!entered || level >= menu.levels.size() || index >= menu.levels[level].size()) return;
    Level& lv = menu.levels[level];
    // Coming back from a submenu to the entry that opened it must not close or rebuild that
    // submenu.
    if (lv.highlighted == index && level + 1 < menu.levels.size()) return;
    const MenuItem& entry = lv.item(index);
    // The false differs from the true that the Right key passes in menu_key. The return skips the
    // plain highlighting below.
    if (!entry.disabled_reason && entry.has_submenu()) {
      menu.open_submenu(level, index, false, c);
      return;
    }
    // `lv` is written after this call, so the call must leave this level in place.
    menu.close_levels_after(level, c);
    lv.highlighted = index;
    c.notify();
  }));
  return row.into_any();
}

// The 30 px height holds two 14 px lines; longer text is cut with an ellipsis and can be read in
// full in the tooltip.
gui::AnyElement paragraph(const MenuItem& item, const theme::Palette& palette) {
  return gui::div()
      .id(item.id)
      .role(gui::Role::StaticText)
      .aria_label(item.label.str())
      .tooltip(tip(item.label))
      .flex_none()
      .px(rem_px(8))
      .mt(rem_px(-2))
      .mb(rem_px(2))
      .h(rem_px(30))
      .text_color(palette.text_subtle)
      .text_size(rem_px(10))
      .line_height(rem_px(14))
      .overflow_hidden()
      .line_clamp(2)
      .text_ellipsis()
      .child(item.label)
      .into_any();
}

// The label keeps its full width and the value truncates when space runs out. A missing detail
// becomes an empty text.
gui::AnyElement statistic(const MenuItem& item, const theme::Palette& palette) {
  return gui::div()
      .flex_none()
      .flex_row()
      .items_center()
      .justify_between()
      .gap(rem_px(12))
      .h(rem_px(20))
      .pl(rem_px(8))
      .pr(rem_px(13))
      .text_size(rem_px(11))
      .line_height(rem_px(16))
      .child(gui::div().flex_none().text_color(palette.text_subtle).child(item.label))
      .child(gui::div().min_w(gui::px(0)).truncate().font_weight(500).child(item.detail.value_or(gui::SharedString())))
      .into_any();
}

// The title takes the free width and truncates, while the caption is capped at 130 px so that it
// cannot crowd the title out. The picture is optional and is built on each draw.
gui::AnyElement banner(const MenuItem& item, const theme::Palette& palette) {
  gui::Div title = gui::div();
  title.flex_row().items_start().gap(rem_px(8)).child(
      gui::div().flex_1().min_w(gui::px(0)).truncate().text_size(rem_px(14)).line_height(rem_px(20)).font_weight(700).child(
          item.label));
  if (item.caption) {
    title.child(gui::div()
                    .min_w(gui::px(0))
                    .max_w(rem_px(130))
                    .truncate()
                    .pt(rem_px(5))
                    .text_size(rem_px(10))
                    .line_height(rem_px(14))
                    .text_color(palette.text_faint)
                    .child(*item.caption));
  }
  gui::Div row = gui::div();
  row.flex_none().flex_row().items_center().gap(rem_px(13)).pl(rem_px(11)).pr(rem_px(8)).py(rem_px(5));
  if (item.picture) row.child((*item.picture)());
  row.child(gui::div()
                .flex_1()
                .min_w(gui::px(0))
                .flex_col()
                .child(std::move(title))
                .child(gui::div()
                           .truncate()
                           .text_size(rem_px(11))
                           .line_height(rem_px(16))
                           .text_color(palette.text_muted)
                           .child(item.detail.value_or(gui::SharedString()))));
  return row.into_any();
}

// Mirrors usage_window's bar, with the same 5 px gap and 6 px height, and a dash where the value
// would be.
gui::AnyElement placeholder(const MenuItem& item, const theme::Palette& palette) {
  return gui::div()
      .flex_none()
      .flex_col()
      .px(rem_px(8))
      .py(rem_px(6))
      .child(gui::div()
                 .flex_row()
                 .justify_between()
                 .text_size(rem_px(12))
                 .line_height(rem_px(17))
                 .child(gui::div().child(item.label))
                 .child(gui::div().child("—")))
      .child(gui::div().mt(rem_px(5)).rounded(rem_px(3)).h(rem_px(6)).w_full().bg(palette.sunken))
      .into_any();
}

// The box around quota_bar supplies the 6 px height and full width, because the track only fills
// its parent; without it the bar would have no set size.
gui::AnyElement usage_window(const MenuItem& item, const theme::Palette& palette) {
  gui::Div line = gui::div();
  line.flex_none().flex_col().px(rem_px(8));
  // With a reset text the line trades its bottom padding for more on top.
  if (item.reset) {
    line.pt(rem_px(4)).pb(gui::px(0));
  } else {
    line.pt(rem_px(2)).pb(rem_px(1));
  }
  line.child(gui::div()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .gap(rem_px(8))
                 .text_size(rem_px(12))
                 .line_height(rem_px(17))
                 .font_weight(500)
                 .child(gui::div().min_w(gui::px(0)).truncate().child(item.label))
                 .child(gui::div().flex_none().font_weight(600).child(item.detail.value_or(gui::SharedString()))))
      .child(gui::div().flex_col().mt(rem_px(5)).h(rem_px(6)).w_full().child(MenuItem::quota_bar(true, item.used_percent, palette)));
  if (item.reset) {
    line.child(gui::div()
                   .mt(rem_px(3))
                   .truncate()
                   .text_color(palette.text_subtle)
                   .text_size(rem_px(10))
                   .line_height(rem_px(13))
                   .child(*item.reset));
  }
  return line.into_any();
}

// A detail that is absent or empty adds no second line, so the heading stays one line high.
gui::AnyElement heading(const MenuItem& item, const LineFacts& f) {
  gui::Div box = gui::div();
  box.flex_none().flex_col().px(rem_px(8)).pt(rem_px(4)).pb(rem_px(1)).child(
      gui::div().truncate().text_size(rem_px(12)).line_height(rem_px(17)).font_weight(700).child(item.label));
  if (item.detail && !item.detail->empty()) {
    gui::Div detail = gui::div();
    detail.whitespace_nowrap().overflow_x_hidden().text_size(rem_px(10)).line_height(rem_px(14)).text_color(f.detail_color);
    // A TabHeading is shortened in the middle, which keeps both the start and the end of its
    // detail readable.
    if (item.kind == Kind::TabHeading) {
      detail.text_ellipsis_middle();
    } else {
      detail.text_ellipsis();
    }
    box.child(std::move(detail.child(*item.detail)));
  }
  return box.into_any();
}

// Styled levels get a fixed height, 31 px for SessionLine and 30 px for the others; a Compact one
// takes its height from text and padding.
gui::AnyElement section(const MenuItem& item, const LineFacts& f, const theme::Palette& palette) {
  gui::Div box = gui::div();
  box.flex_none().px(rem_px(10)).pt(rem_px(6)).pb(rem_px(2)).truncate().text_color(palette.text_subtle);
  if (f.styled) {
    box.h(rem_px(f.style == RowStyle::SessionLine ? 31 : 30)).text_size(rem_px(12)).line_height(rem_px(17));
  } else {
    box.text_size(rem_px(11)).line_height(rem_px(15));
  }
  return box.child(item.label).into_any();
}

// In a Compact level the margins depend on the kind of the entry before. After a Statistic the
// separator takes 6 + 1 + 7 = 14 px; as the first entry, or after a kind not named here, it takes
// 4 + 1 + 3 = 8 px.
gui::AnyElement separator(const Level& lv, std::size_t index, const LineFacts& f, const theme::Palette& palette) {
  float top = 4, bottom = 3;
  if (index > 0) {
    switch (lv.item(index - 1).kind) {
      case Kind::Statistic: top = 6, bottom = 7; break;
      case Kind::Banner:
      case Kind::Heading:
      case Kind::TabHeading: top = 0, bottom = 3; break;
      case Kind::Placeholder:
      case Kind::QuotaBar: top = 8, bottom = 5; break;
      default: break;
    }
  }
  gui::Div rule = gui::div();
  rule.flex_none().h(gui::px(1)).bg(palette.divider);
  // Styled levels ignore the margins chosen above and use 6 px on all sides.
  if (f.styled) {
    rule.m(rem_px(6));
  } else {
    // The negative side margin cancels the list's 5 px side padding in menu_panel, so the rule
    // reaches both edges.
    rule.mx(rem_px(-5)).mt(rem_px(top)).mb(rem_px(bottom));
  }
  return rule.into_any();
}

}  // namespace

// Returns exactly one element for any kind. The panel's scroll tracking finds lines by child
// number, so an entry that added none or two would shift the lines after it.
gui::AnyElement menu_line(const std::vector<Level>& levels, std::size_t level, std::size_t index,
                          const theme::Palette& palette, Cx& cx) {
  const Level& lv = levels[level];
  const MenuItem& item = lv.item(index);
  switch (item.kind) {
    case Kind::Plain:
    case Kind::Link: return entry_row(levels, level, index, palette, cx);
    case Kind::Paragraph: return paragraph(item, palette);
    case Kind::Statistic: return statistic(item, palette);
    case Kind::Banner: return banner(item, palette);
    case Kind::Placeholder: return placeholder(item, palette);
    case Kind::QuotaBar: return usage_window(item, palette);
    case Kind::Heading:
    case Kind::TabHeading: return heading(item, facts_of(levels, level, index, palette));
    case Kind::Section: return section(item, facts_of(levels, level, index, palette), palette);
    case Kind::Separator: return separator(lv, index, facts_of(levels, level, index, palette), palette);
  }
  // A kind outside the enum still yields an empty box, which keeps that count right.
  return gui::div().into_any();
}

}  // namespace tovrin_desktop::ui
