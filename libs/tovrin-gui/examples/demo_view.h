/*
 * Builds the whole element tree anew on each render from two pieces of state, the selected row and
 * the list's scroll handle. A click on a row stores its index and notifies the context, and the
 * next render moves the highlight and changes the title in the detail panel. The element ids are
 * how outside code reaches parts of the view: the demo program scrolls "branches" and hovers
 * "branch-5".
 */
#pragma once

// A small view that exercises rows, Korean and English text, a scrolled list, borders and radii.
// Rendered offscreen by the demo program and checked by a test.

#include "tovrin-gui/div.h"
#include "tovrin-gui/scroll.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include <string>
#include <vector>

namespace gui::demo {

struct DemoView {
  // Held by the view because the elements are rebuilt on each render; the new list is given this
  // same handle through track_scroll.
  ScrollHandle list_scroll;
  // Index into names, which render reads without a bounds check, so it must stay between 0 and 9.
  // The starting value picks "fix/scroll-jump".
  int selected = 2;

  AnyElement render(Window&, Context<DemoView>& cx) {
    const Rgba border = rgb(0xD0D3D9), subtle = rgb(0x6B7280), accent = rgb(0x2563EB);
    // The loop below counts to a fixed 10, so the array and that bound must change together: with
    // fewer names, names[i] would read past the end.
    const char* names[] = {"main", "feature/로그인-화면", "fix/scroll-jump", "리팩터링: 저장소 목록", "release/0.1.6",
                           "docs/readme", "experiment/very-long-branch-name-that-will-not-fit", "hotfix/한글-입력",
                           "chore/deps", "test/flex-cases"};
    std::vector<AnyElement> rows;
    for (int i = 0; i < 10; ++i) {
      const bool is_selected = i == selected;
      // flex_shrink_0 keeps a row at 32 px when the list is short of space. Ten rows with nine 2
      // px gaps take 338 px, or 350 px with the list's padding, and what does not fit is scrolled.
      // The name takes the free width, and its minimum width of 0 lets it become narrower than its
      // text and be truncated. Rows 0, 3, 6 and 9 get the second dot colour, and the badge shows i
      // * 3 + 1, so row 5 reads 16.
      rows.push_back(div()
                         .id({"branch", i})
                         .flex_row()
                         .items_center()
                         .gap(px(8))
                         .px(px(10))
                         .h(px(32))
                         .flex_shrink_0()
                         .rounded(px(6))
                         .bg(is_selected ? rgb(0xDBEAFE) : Rgba::transparent())
                         .hover([](StyleRefinement s) { return std::move(s).bg(rgb(0xF3F4F6)); })
                         .cursor(Cursor::PointingHand)
                         .on_click(cx.listener([i](DemoView& self, const ClickEvent&, Window&, Context<DemoView>& cx) {
                           // The handler runs after render has returned, so it relies on nothing
                           // from that call: i was captured by value, and the listener passes the
                           // view in as self.
                           self.selected = i;
                           // Must accompany the assignment, because the highlight and the detail
                           // title were fixed when the current tree was built.
                           cx.notify();
                         }))
                         .child(div().size(px(10)).flex_shrink_0().rounded(px(5)).bg(i % 3 ? accent : rgb(0x16A34A)))
                         .child(div().flex_1().min_w(px(0)).truncate().child(names[i]))
                         .child(div()
                                    .px(px(6))
                                    .rounded(px(9))
                                    .border_1()
                                    .border_color(border)
                                    .text_size(px(11))
                                    .text_color(subtle)
                                    .child(std::to_string(i * 3 + 1)))
                         .into_any());
    }
    // The panel takes the height that the header and the notice leave, and its minimum height of 0
    // lets it be smaller than its content, so the branch list scrolls instead of stretching the
    // page. In the demo's 720 by 460 window, padding and gaps leave 404 px of height for the three
    // blocks. Across, the list keeps 300 px and the detail box gets the rest: 720 - 32 - 300 - 12
    // = 376 px. The rows are moved into the list, so the vector must not be used afterwards.
    return div()
        .id("demo")
        .flex_col()
        .size_full()
        .p(px(16))
        .gap(px(12))
        .bg(rgb(0xF9FAFB))
        .text_size(px(14))
        .text_color(rgb(0x16171B))
        .child(div()
                   .id("header")
                   .flex_row()
                   .items_center()
                   .justify_between()
                   .child(div().font_weight(700).text_size(px(18)).child("저장소 Repositories"))
                   .child(div()
                              .id("new")
                              .px(px(12))
                              .py(px(6))
                              .rounded(px(8))
                              .bg(accent)
                              .text_color(Rgba::white())
                              .shadow({BoxShadow{rgba(0x0000003A), {0, 2}, 6, 0, false}})
                              .child("새 세션 New session")))
        .child(div()
                   .id("notice")
                   .p(px(10))
                   .rounded(px(8))
                   .border_l(px(4))
                   .border_t(px(1))
                   .border_r(px(1))
                   .border_b(px(1))
                   .border_color(rgb(0xF59E0B))
                   .bg(rgb(0xFFFBEB))
                   .child("변경 사항이 저장되지 않았습니다. Your changes have not been saved yet, and this sentence "
                          "wraps onto a second line when the window is narrow."))
        .child(div()
                   .id("panel")
                   .flex_row()
                   .gap(px(12))
                   .flex_1()
                   .min_h(px(0))
                   .child(div()
                              .id("branches")
                              .flex_col()
                              .w(px(300))
                              .flex_shrink_0()
                              .p(px(6))
                              .gap(px(2))
                              .rounded(px(10))
                              .border_1()
                              .border_color(border)
                              .bg(Rgba::white())
                              .overflow_y_scroll()
                              .track_scroll(list_scroll)
                              .children(std::move(rows)))
                   .child(div()
                              .id("detail")
                              .flex_1()
                              .flex_col()
                              .gap(px(8))
                              .p(px(12))
                              .rounded(px(10))
                              .border(px(2))
                              .border_color(accent)
                              .bg(Rgba::white())
                              .child(div().font_weight(700).child(names[selected]))
                              .child(div().text_color(subtle).line_clamp(2).child(
                                  "이 브랜치는 세션 작업 트리에서 만들어졌습니다. This branch was created in a session "
                                  "worktree; its description is clamped to two lines so long text ends with an "
                                  "ellipsis instead of pushing the layout.")) 
                              .child(div()
                                         .flex_row()
                                         .gap(px(6))
                                         .child(div().px(px(8)).py(px(2)).rounded(px(4)).bg(rgb(0xDCFCE7)).child("+128"))
                                         .child(div().px(px(8)).py(px(2)).rounded(px(4)).bg(rgb(0xFEE2E2)).child("−42")))))
        .into_any();
  }
};

}  // namespace gui::demo
