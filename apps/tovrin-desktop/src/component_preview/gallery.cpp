/*
 * Draws one scrolling page with samples of the interface parts: buttons, choices, inputs, badges,
 * menus, dialogs and icons. Each render builds the elements anew from the fields of
 * ComponentPreview, and the listeners change those fields and call notify. The input views are the
 * exception: they are created on the first render and kept. The field dialog is 0 for the form, 1
 * for the confirmation and 2 for none. The last event is kept as Korean source text with a
 * separate label and is translated only when drawn, so it follows a change of language.
 */
#include "component_preview/gallery.h"

#include "localization.h"
#include "theme.h"
#include "ui/badge.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/field.h"
#include "ui/focus_scroll.h"
#include "ui/icons.h"
#include "ui/motion.h"
#include "ui/notice.h"
#include "ui/row.h"
#include "ui/segmented.h"
#include "ui/selection.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/image.h"
#include "tovrin-gui/overlay.h"

#include <array>

namespace tovrin_desktop::component_preview {

using localization::fill;
using localization::tr;
using namespace ui;

namespace {

using Cx = gui::Context<ComponentPreview>;
// Korean source texts, translated where they are shown. ComponentPreview::model is an index into
// this list, so reordering it changes what a stored choice means.
const std::array<const char*, 5> models = {"기본 모델", "Opus", "Sonnet", "Haiku",
                                           "이름이 길어서 선택 상자에 다 들어가지 않는 모델"};

gui::SharedString s(std::string_view text) { return gui::SharedString(text); }

// What every button press reports, with the button's label in it.
constexpr std::string_view pressed = "{label} 버튼을 눌렀습니다";

// A listener that records `text` (Korean, with `label` for its placeholder) as the last event and
// closes an open dialog.
auto report(Cx& cx, std::string_view text, std::string_view label = {}) {
  // The texts are copied into strings because the listener runs later, on a click, when the
  // characters behind the views may be gone.
  return cx.listener([text = std::string(text), label = std::string(label)](ComponentPreview& self, const gui::ClickEvent&,
                                                                              gui::Window&, Cx& c) {
    // 2 means no dialog. The dialogs' action buttons use this listener too, so pressing one both
    // records the event and closes the dialog.
    self.dialog = 2;
    self.last_event = text;
    self.last_label = label;
    c.notify();
  });
}

// Does for menu entries what report does for buttons. A menu handler gets the app and not the
// page, so it reaches the page through a weak handle, which does not keep it alive.
MenuHandler report_menu(gui::WeakEntity<ComponentPreview> self, std::string text) {
  return [self, text](gui::Window&, gui::App& app) {
    self.update(app, [&](ComponentPreview& p, Cx& c) {
      p.dialog = 2;
      p.last_event = text;
      // The menu texts have no placeholder; clearing the label keeps the one from an earlier
      // button press from lingering.
      p.last_label.clear();
      c.notify();
    });
  };
}

// A section card; its id lets the page be read section by section.
gui::Div card(gui::App& app, std::string_view id, std::string_view title, const theme::Palette& palette) {
  // The setters change c in place, which is why their result is dropped and c itself returned.
  // Callers then add the section's content below the title.
  gui::Div c = gui::div();
  c.id(gui::ElementId(id))
      .flex_col()
      .gap(gui::rem(0.75f))
      .p(gui::rem(1))
      .rounded(gui::rem(0.75f))
      .bg(palette.surface)
      .child(gui::div().font_weight(700).text_size(gui::rem(0.875f)).child(std::string(tr(app, title))));
  return c;
}

// Expects Korean source text for the caption and translates it here. The caption is the first
// child, so whatever the caller adds stands below it.
gui::Div group(gui::App& app, std::string_view caption, const theme::Palette& palette) {
  gui::Div g = gui::div();
  g.flex_col().items_start().gap(gui::rem(0.5f)).child(
      gui::div().text_size(gui::rem(0.6875f)).text_color(palette.text_muted).child(std::string(tr(app, caption))));
  return g;
}

// The position in this list is cast to ButtonKind, so the names have to follow the order of that
// enum.
const std::array<const char*, 6> kind_names = {"Brand", "Neutral", "Critical", "Weak", "Outline", "Ghost"};

// Builds each group in two steps: a row is filled first and then moved into its captioned group,
// and the groups are moved into one wrapping row at the end. A row or group must not be used after
// its move.
gui::AnyElement buttons(ComponentPreview& self, Cx& cx, const theme::Palette& palette) {
  gui::Div basic = group(cx, "기본", palette), icon = group(cx, "아이콘", palette), off = group(cx, "비활성", palette);
  gui::Div basic_row = gui::div(), icon_row = gui::div(), off_row = gui::div();
  basic_row.flex_row().flex_wrap().gap(gui::rem(0.375f));
  icon_row.flex_row().flex_wrap().gap(gui::rem(0.375f));
  off_row.flex_row().flex_wrap().gap(gui::rem(0.375f));
  // One pass makes the plain, icon and disabled version of a kind. The index goes into the element
  // ids, so the six buttons of a row differ: "kind" 0 to "kind" 5.
  for (std::size_t k = 0; k < kind_names.size(); ++k) {
    const auto kind = static_cast<ButtonKind>(k);
    basic_row.child(Button(gui::ElementId("kind", static_cast<std::int64_t>(k)), s(kind_names[k])).kind(kind).on_click(report(cx, pressed, kind_names[k])));
    icon_row.child(Button(gui::ElementId("kind-icon", static_cast<std::int64_t>(k)), s(kind_names[k]))
                       .kind(kind)
                       .leading(IconView(Icon::Plus, 16))
                       .on_click(report(cx, pressed, kind_names[k])));
    // The disabled copies carry the same listener as the others, so a press that got through would
    // show in the last-event line. The tip gives the reason for the disabled state.
    off_row.child(Button(gui::ElementId("kind-disabled", static_cast<std::int64_t>(k)), s(kind_names[k]))
                      .kind(kind)
                      .disabled()
                      .tip(s(tr(cx, "저장소를 먼저 여세요")))
                      .on_click(report(cx, pressed, kind_names[k])));
  }
  basic.child(std::move(basic_row));
  icon.child(std::move(icon_row));
  off.child(std::move(off_row));

  gui::Div sizes = group(cx, "크기 36 · 32 · 30 · 26", palette);
  gui::Div size_row = gui::div();
  size_row.flex_row().items_center().gap(gui::rem(0.375f));
  // The position is cast to ButtonSize, matching the caption from 36 down to 26. These are source
  // texts, translated in the loop.
  const std::array<const char*, 4> size_labels = {"커밋하기", "PR 만들기", "설정 열기", "diff 열기"};
  for (std::size_t i = 0; i < 4; ++i) {
    // The button shows the translated label, while report gets the source text. floating
    // translates the label when it draws the event, so passing the translation here would
    // translate twice.
    const std::string label(tr(cx, size_labels[i]));
    size_row.child(Button(gui::ElementId("size", static_cast<std::int64_t>(i)), s(label))
                       .size(static_cast<ButtonSize>(i))
                       .leading(IconView(Icon::GitBranch, 16))
                       .on_click(report(cx, pressed, size_labels[i])));
  }
  sizes.child(std::move(size_row));

  gui::Div toggles = group(cx, "켜고 끄기, 아이콘 버튼", palette);
  // The first button takes its look from amend and flips it on each press. The second is fixed to
  // off and has no listener, so it stays in that state; the files and close icon buttons have none
  // either.
  toggles.child(gui::div()
                    .flex_row()
                    .items_center()
                    .gap(gui::rem(0.375f))
                    .child(Button("toggle", s(tr(cx, "이전 커밋 수정")))
                               .toggled(self.amend)
                               .on_click(cx.listener([](ComponentPreview& p, const gui::ClickEvent&, gui::Window&, Cx& c) {
                                 p.amend = !p.amend;
                                 c.notify();
                               })))
                    .child(Button("toggle-off", s(tr(cx, "꺼진 버튼"))).toggled(false))
                    .child(gui::div()
                               .flex_row()
                               .gap(gui::rem(0.25f))
                               .child(Button::icon_only("icon-refresh", Icon::Refresh, s(tr(cx, "새로고침")))
                                          .on_click(report(cx, "새로고침 버튼을 눌렀습니다")))
                               .child(Button::icon_only("icon-files", Icon::Files, s(tr(cx, "파일"))))
                               .child(Button::icon_only("icon-disabled", Icon::X, s(tr(cx, "닫기"))).disabled())));
  // The kit's remaining button forms: the square icon button in its four sizes, the dense button
  // and the button that shows a form field's value.
  gui::Div forms = group(cx, "다른 모양", palette);
  gui::Div form_row = gui::div();
  form_row.flex_row().items_center().gap(gui::rem(0.375f));
  // Named sizes rather than cast numbers, so this list does not depend on the order of the enum.
  // Its length also bounds the loop below.
  const std::array<ButtonSize, 4> icon_sizes = {ButtonSize::IconTiny, ButtonSize::IconSmall, ButtonSize::IconMedium,
                                                ButtonSize::IconLarge};
  for (std::size_t i = 0; i < icon_sizes.size(); ++i) {
    form_row.child(Button::icon_only(gui::ElementId("icon-size", static_cast<std::int64_t>(i)), Icon::Refresh, s(tr(cx, "새로고침")))
                       .set_size(icon_sizes[i])
                       .on_click(report(cx, "새로고침 버튼을 눌렀습니다")));
  }
  form_row.child(Button("dense", s(tr(cx, "자세히 보기")))
                     .set_size(ButtonSize::Dense)
                     .leading(IconView(Icon::Eye, 18))
                     .on_click(report(cx, pressed, "자세히 보기")));
  // Only the label is reported; "main" is the value shown in the field and does not reach the
  // event line.
  form_row.child(Button::field("field-button", s(tr(cx, "브랜치")), "main").on_click(report(cx, pressed, "브랜치")));
  forms.child(std::move(form_row));

  gui::Div all = gui::div();
  all.flex_row()
      .flex_wrap()
      .gap(gui::rem(1.5f))
      .child(std::move(basic))
      .child(std::move(icon))
      .child(std::move(off))
      .child(std::move(sizes))
      .child(std::move(toggles))
      .child(std::move(forms));
  return all.into_any();
}

// The select in the input section and the one in the form dialog both come from here and share the
// page's model, so a choice in one shows in the other.
MenuButton model_field_select(ComponentPreview& self, std::string_view id, Cx& cx) {
  std::vector<std::pair<gui::ElementId, gui::SharedString>> options;
  for (std::size_t i = 0; i < models.size(); ++i) {
    // The control's id is part of each option's id, because both selects can be on the page at
    // once: the third option is "model-option-2" in one and "session-model-option-2" in the other.
    options.emplace_back(gui::ElementId(std::string(id) + "-option-" + std::to_string(i)), s(tr(cx, models[i])));
  }
  auto weak = cx.weak_entity();
  // The handler receives an index into models. It is given the app only, so it goes back to the
  // page through the weak handle.
  return select(id, s(tr(cx, "모델")), std::move(options), self.model, [weak](std::size_t i, gui::Window&, gui::App& app) {
    weak.update(app, [&](ComponentPreview& p, Cx& c) {
      p.model = i;
      c.notify();
    });
  });
}

gui::AnyElement model_field(ComponentPreview& self, std::string_view id, const theme::Palette& palette, Cx& cx) {
  return field(s(tr(cx, "모델")), gui::into_any_element(model_field_select(self, id, cx)), palette);
}

// Everything here that can be changed keeps its state in the page: location, panel, the two check
// marks and the chosen row. Samples without a listener keep the state they are built with.
gui::AnyElement choices(ComponentPreview& self, Cx& cx, const theme::Palette& palette) {
  // Called twice, for the normal and the tall form. Both controls read and write the same
  // location, so choosing a segment in one moves the other as well.
  const auto location = [&](std::string_view id, bool tall) {
    Segmented control(gui::ElementId(id), s(tr(cx, "작업 위치")));
    // The order of the options is the meaning of location: 0 is the current folder, 1 a new
    // worktree and 2 a branch.
    control.option(gui::ElementId("segment", 0), s(tr(cx, "현재 폴더")))
        .option(gui::ElementId("segment", 1), s(tr(cx, "새 워크트리")))
        .option(gui::ElementId("segment", 2), s(tr(cx, "브랜치")))
        .selected(self.location)
        .tall(tall)
        .on_select(cx.listener([](ComponentPreview& p, std::size_t i, gui::Window&, Cx& c) {
          p.location = i;
          c.notify();
        }));
    return control;
  };
  // The same rule holds for panel: 0 shows the changed files and 1 the branch. The texts given
  // with the icons name what the pictures stand for.
  Segmented icons("segment-icons", s(tr(cx, "패널 보기")));
  icons.icon_option("segment-files", s(tr(cx, "변경 파일")), Icon::Files)
      .icon_option("segment-branch", s(tr(cx, "브랜치")), Icon::GitBranch)
      .selected(self.panel)
      .on_select(cx.listener([](ComponentPreview& p, std::size_t i, gui::Window&, Cx& c) {
        p.panel = i;
        c.notify();
      }));

  Button pill_model("pill-model", s(tr(cx, "기본 모델")));
  pill_model.set_size(ButtonSize::Pill).leading(IconView(Icon::Cpu, 16)).caret();
  // The entries come from a function that takes the app, so their labels are translated when it is
  // called. The check mark is fixed to the first entry and no handler is set, so this menu does
  // not touch the page's model.
  MenuButton model_menu(std::move(pill_model), "pill-model", s(tr(cx, "모델")), [](gui::Window&, gui::App& app) {
    std::vector<MenuItem> items;
    MenuItem standard("pill-default", s(tr(app, "기본 모델")));
    standard.checked = true;
    MenuItem opus("pill-opus", "Opus");
    opus.checked = false;
    items.push_back(standard);
    items.push_back(opus);
    return items;
  });
  gui::Div pills = gui::div();
  pills.flex_row()
      .gap(gui::rem(0.5f))
      .child(std::move(model_menu))
      .child(Button("pill-filter", s(tr(cx, "최근 7일"))).set_size(ButtonSize::Pill).kind(ButtonKind::Outline).leading(IconView(Icon::Calendar, 16)))
      .child(Button("pill-off", s(tr(cx, "편집 허용"))).set_size(ButtonSize::Pill).leading(IconView(Icon::Shield, 16)).disabled());

  // Only the first box and the switch have listeners, each flipping its own field. The off, locked
  // and large boxes show fixed states, and the locked one carries the reason it cannot be changed.
  gui::Div checks = gui::div();
  checks.flex_col()
      .w(gui::rem(18.75f))
      .gap(gui::rem(0.25f))
      .child(checkbox("check", s(tr(cx, "미추적 파일 포함")), self.include_untracked)
                 .on_click(cx.listener([](ComponentPreview& p, const gui::ClickEvent&, gui::Window&, Cx& c) {
                   p.include_untracked = !p.include_untracked;
                   c.notify();
                 })))
      .child(checkbox("check-off", s(tr(cx, "꺼진 체크박스")), false))
      .child(checkbox("check-locked", s(tr(cx, "바꿀 수 없는 체크박스")), true).disabled(s(tr(cx, "서명된 태그"))))
      .child(checkbox("check-large", s(tr(cx, "큰 체크박스")), true).large())
      .child(checkbox("check-switch", s(tr(cx, "스위치")), self.switched)
                 .as_switch()
                 .on_click(cx.listener([](ComponentPreview& p, const gui::ClickEvent&, gui::Window&, Cx& c) {
                   p.switched = !p.switched;
                   c.notify();
                 })));

  gui::Div files = gui::div();
  files.flex_col().gap(gui::rem(0.125f)).w(gui::rem(15.5f)).p(gui::rem(0.5f)).border_1().border_color(palette.border).rounded(gui::rem(0.5f));
  for (const char* path : {"src/main.cc", "src/ui/menu.cc", "docs/긴 경로/설명.md"}) {
    // The byte length of the path serves as the row's key: "src/main.cc" has 11 bytes and
    // "src/ui/menu.cc" has 14. A path added here needs a length of its own, or two rows would
    // share an id and be selected together.
    const std::size_t key = std::string_view(path).size();
    files.child(row(gui::ElementId("row", static_cast<std::int64_t>(key)), s(path))
                    .selected(self.row == key || (self.row == 1 && key == 11))
                    .child(IconView(Icon::File, 16))
                    .child(gui::div().min_w(gui::px(0)).truncate().child(path))
                    .on_click(cx.listener([key](ComponentPreview& p, const gui::ClickEvent&, gui::Window&, Cx& c) {
                      p.row = key;
                      c.notify();
                    })));
  }
  return gui::div()
      .flex_col()
      .gap(gui::rem(0.75f))
      .child(gui::div().flex_row().flex_wrap().gap(gui::rem(0.75f)).child(location("segment", false)).child(std::move(icons)).child(
          location("segment-large", true)))
      .child(std::move(pills))
      .child(std::move(checks))
      .child(std::move(files))
      .into_any();
}

// The input views are dereferenced without a test, so render has to create them before it calls
// this. The error line under the title is a fixed sample and not the outcome of a check.
gui::AnyElement inputs(ComponentPreview& self, Cx& cx, const theme::Palette& palette) {
  return gui::div()
      .flex_col()
      .gap(gui::rem(0.75f))
      .w(gui::rem(18.75f))
      .child(field(s(tr(cx, "제목")), gui::into_any_element(*self.title_input), palette))
      .child(error_text(s(tr(cx, "제목을 입력하세요.")), palette))
      .child(field(s(tr(cx, "본문")), gui::into_any_element(*self.body_input), palette))
      .child(model_field(self, "model", palette, cx))
      .child(hint_text(s(tr(cx, "비워두면 기본 모델을 씁니다.")), palette))
      .child(field(s(tr(cx, "비밀번호")), gui::into_any_element(*self.password_input), palette))
      // A growing input draws no frame of its own; the composer's box gives it one.
      .child(field(s(tr(cx, "칩과 코드")),
                   gui::div()
                       .p(gui::rem(0.5f))
                       .border_1()
                       .border_color(palette.border)
                       .rounded(gui::rem(0.5f))
                       .child(*self.styled_input)
                       .into_any(),
                   palette))
      .into_any();
}

gui::AnyElement badges(gui::Window& window, Cx& cx, const theme::Palette& palette) {
  // The position is cast to BadgeTone, so the texts have to follow the order of that enum. With
  // three sizes this gives 21 badges, one line for each size.
  const std::array<const char*, 7> labels = {"현재", "v1.2.0", "main", "develop", "막힘", "확인 필요", "+2"};
  gui::Div sizes = gui::div();
  sizes.flex_col().gap(gui::rem(0.625f));
  for (std::uint8_t size = 0; size < 3; ++size) {
    gui::Div line = gui::div();
    line.flex_row().items_center().gap(gui::rem(0.375f));
    for (std::size_t tone = 0; tone < labels.size(); ++tone) {
      line.child(badge(s(tr(cx, labels[tone])), static_cast<BadgeTone>(tone)).size(size));
    }
    sizes.child(std::move(line));
  }
  // The position is cast to Status, so these names have to stay in step with that enum. Each name
  // is both the text given to the dot and the hint beside it.
  const std::array<const char*, 5> states = {"작업 중", "입력 대기", "확인 필요", "완료", "대기"};
  gui::Div dots = gui::div();
  dots.flex_row().flex_wrap().gap(gui::rem(0.875f));
  // Counts on across both loops so that no two dots share an id: five states in three sizes use 0
  // to 14, and the first dot of the second state gets 3.
  int number = 0;
  for (std::size_t st = 0; st < states.size(); ++st) {
    gui::Div line = gui::div();
    line.flex_row().items_center().gap(gui::rem(0.375f));
    for (float size : {7.0f, 8.0f, 10.0f}) {
      line.child(status_dot(gui::ElementId("dot", number++), static_cast<Status>(st), s(tr(cx, states[st])), palette, size));
    }
    line.child(hint_text(s(tr(cx, states[st])), palette));
    dots.child(std::move(line));
  }
  // The spinner and the ripple need the window, which is why this section takes it and the others
  // do not. The quota bar sits in a box of 120 by 6 pixels, a size that does not follow the text
  // size control.
  return gui::div()
      .flex_col()
      .gap(gui::rem(0.75f))
      .child(std::move(sizes))
      .child(std::move(dots))
      .child(gui::div()
                 .flex_row()
                 .items_center()
                 .gap(gui::rem(0.75f))
                 .child(spinner("spinner", 16, palette.text_muted, window, cx))
                 .child(rippling("ripple", status_dot("ripple-dot", Status::GreenDot, s(tr(cx, "작업 중")), palette, 8),
                                 status_color(Status::GreenDot, is_dark(palette)), 20, window, cx))
                 .child(gui::div()
                            .w(gui::px(120))
                            .h(gui::px(6))
                            .flex_col()
                            .child(quota_bar(true, 72, palette)))
                 .child(badge(s(tr(cx, "검토 중")), BadgeTone::Blue).icon(Icon::Eye))
                 .child(badge(s(tr(cx, "막힘")), BadgeTone::Red).icon(Icon::Alert).size(1)))
      .into_any();
}

// Serves both the create button and the context menu, so a change here shows in two places. The
// list is built when a menu asks for it and is not kept by the page.
std::vector<MenuItem> menu_items(gui::WeakEntity<ComponentPreview> weak, gui::App& cx) {
  std::vector<MenuItem> items;
  items.push_back(MenuItem::heading("tovrin", "~/dev/tovrin"));
  items.push_back(MenuItem::separator());
  MenuItem session("menu-session", s(tr(cx, "새 세션")));
  session.icon = Icon::MessageSquare;
  session.with_detail(s(tr(cx, "채팅으로 작업을 시작합니다"))).with_shortcut("⌘T");
  // The item is copied into the list below; the shared pointer lets the copy use the same handler
  // instead of another one.
  session.handler = std::make_shared<MenuHandler>(report_menu(weak, "메뉴에서 새 세션"));
  items.push_back(session);
  MenuItem tree("menu-tree", "Git Tree");
  tree.icon = Icon::GitBranch;
  tree.with_detail(s(tr(cx, "브랜치와 커밋 그래프"))).with_shortcut("⇧⌘G");
  tree.handler = std::make_shared<MenuHandler>(report_menu(weak, "메뉴에서 Git Tree"));
  items.push_back(tree);
  MenuItem bot("menu-bot", s(tr(cx, "봇")));
  bot.icon = Icon::Bot;
  // This entry has no handler. It is disabled with a reason, and its detail line describes the
  // state that leads to it.
  bot.with_detail(s(tr(cx, "연결한 저장소가 없습니다"))).disabled(s(tr(cx, "저장소를 먼저 연결하세요")));
  items.push_back(bot);
  items.push_back(MenuItem::separator());
  MenuItem copy("menu-copy", s(tr(cx, "경로 복사")));
  copy.icon = Icon::Link;
  copy.handler = std::make_shared<MenuHandler>(report_menu(weak, "메뉴에서 경로 복사"));
  items.push_back(copy);
  MenuItem open_in("menu-open-in", s(tr(cx, "다른 앱에서 열기")));
  open_in.icon = Icon::Folder;
  // The entries of the submenu are complete items with handlers of their own; the parent has none,
  // since it is only there to open them.
  open_in.with_submenu({
      MenuItem("menu-open-files", s(tr(cx, "파일 관리자"))).on_click(report_menu(weak, "메뉴에서 파일 관리자")),
      MenuItem("menu-open-terminal", s(tr(cx, "터미널"))).on_click(report_menu(weak, "메뉴에서 터미널")),
  });
  items.push_back(open_in);
  return items;
}

// Every other kind of menu line, so that each can be looked at in both themes.
std::vector<MenuItem> line_kinds(gui::WeakEntity<ComponentPreview> weak, gui::App& cx) {
  // Takes the item by value, replaces its kind and hands it back, so a line of an unusual kind can
  // be written as one expression. The constructor and the other setters are used as for a normal
  // entry.
  const auto of_kind = [](MenuItem item, MenuItem::Kind kind) {
    item.kind = kind;
    return item;
  };
  std::vector<MenuItem> items;
  items.push_back(MenuItem::tab_heading("tovrin", "~/dev/tovrin/.worktrees/preview"));
  items.push_back(of_kind(MenuItem("kinds-banner", s(tr(cx, "새 기능"))).with_detail(s(tr(cx, "메뉴의 알림 줄입니다"))),
                          MenuItem::Kind::Banner));
  items.push_back(MenuItem::section(s(tr(cx, "사용량"))));
  items.push_back(MenuItem::statistic(s(tr(cx, "오늘 세션")), "12"));
  // The percentage is given twice, as the text "72%" and as the number 72 below. Nothing derives
  // one from the other, so the two have to be changed together.
  MenuItem usage = of_kind(MenuItem("kinds-quota", s(tr(cx, "주간 한도"))).with_detail("72%"), MenuItem::Kind::QuotaBar);
  usage.used_percent = 72;
  usage.reset = std::string(tr(cx, "3일 뒤 초기화"));
  items.push_back(usage);
  // A limit without any figures: only the label is given, neither a percentage nor a reset time.
  items.push_back(of_kind(MenuItem("kinds-placeholder", s(tr(cx, "월간 한도"))), MenuItem::Kind::Placeholder));
  items.push_back(MenuItem::separator());
  items.push_back(of_kind(MenuItem("kinds-paragraph", s(tr(cx, "메뉴 안의 긴 설명은 여러 줄로 접혀 보입니다."))),
                          MenuItem::Kind::Paragraph));
  items.push_back(of_kind(MenuItem("kinds-link", s(tr(cx, "도움말 열기"))), MenuItem::Kind::Link)
                      .on_click(report_menu(weak, "메뉴에서 도움말 열기")));
  MenuItem badge_entry("kinds-trailing", s(tr(cx, "배지가 붙은 항목")));
  badge_entry.trailing = s(tr(cx, "새 기능"));
  items.push_back(badge_entry);
  MenuItem dotted("kinds-dot", s(tr(cx, "상태 점이 붙은 항목")));
  dotted.dot = 3;
  dotted.style = RowStyle::Described;
  dotted.with_detail(s(tr(cx, "작업 중")));
  items.push_back(dotted);
  return items;
}

// Shows everything that opens above the page, along with the shadow, the notice, the selectable
// text and the last event. The menus get functions that build their entries; the dialogs are not
// built here, the buttons only choose which one render adds.
gui::AnyElement floating(ComponentPreview& self, Cx& cx, const theme::Palette& palette) {
  Button open_menu("open-menu", s(tr(cx, "메뉴")));
  open_menu.leading(IconView(Icon::Plus, 16));
  MenuButton create(std::move(open_menu), "open-menu", s(tr(cx, "새로 만들기")),
                    [weak = cx.weak_entity()](gui::Window&, gui::App& app) { return menu_items(weak, app); });
  // The single entry has an icon but no handler, so choosing it leaves the last event as it was.
  MenuButton more(Button::icon_only("open-more", Icon::More, s(tr(cx, "더 보기"))), "open-more", s(tr(cx, "더 보기")),
                  [](gui::Window&, gui::App& app) {
                    MenuItem rename("more-rename", s(tr(app, "이름 바꾸기")));
                    rename.icon = Icon::Pencil;
                    return std::vector<MenuItem>{rename};
                  });
  // Makes the listener for a dialog button: 0 asks for the form and 1 for the confirmation. which
  // is captured by value because the listener outlives this call.
  const auto open = [&](std::uint8_t which) {
    return cx.listener([which](ComponentPreview& p, const gui::ClickEvent&, gui::Window&, Cx& c) {
      p.dialog = which;
      c.notify();
    });
  };
  // The notice's close handler is empty, so pressing it changes nothing on the page. The last line
  // fills the stored event with its translated label: the pressed text with "브랜치" reads "브랜치 버튼을
  // 눌렀습니다" in Korean.
  return gui::div()
      .flex_col()
      .items_start()
      .gap(gui::rem(0.75f))
      .child(gui::div()
                 .flex_row()
                 .gap(gui::rem(0.5f))
                 .child(std::move(create))
                 .child(Button("open-form", s(tr(cx, "양식 대화상자"))).on_click(open(0)))
                 .child(Button("open-confirm", s(tr(cx, "확인 대화상자"))).on_click(open(1)))
                 .child(std::move(more))
                 .child(MenuButton(std::move(Button("open-kinds", s(tr(cx, "항목 모양"))).caret()), "open-kinds", s(tr(cx, "항목 모양")),
                                   [weak = cx.weak_entity()](gui::Window&, gui::App& app) { return line_kinds(weak, app); })))
      .child(ContextMenu("context-area",
                         gui::div()
                             .p(gui::rem(0.75f))
                             .rounded(gui::rem(0.5f))
                             .bg(palette.raised)
                             .shadow(raised_shadow(palette))
                             .child(hint_text(s(tr(cx, "겹치는 상세 패널의 그림자. 오른쪽 버튼을 누르면 메뉴")), palette))
                             .into_any(),
                         s(tr(cx, "파일 작업")), [weak = cx.weak_entity()](gui::Window&, gui::App& app) { return menu_items(weak, app); }))
      .child(notice("preview-notice", s(tr(cx, "알림 상자는 긴 글을 스크롤하고 닫을 수 있습니다.")),
                    [](const gui::ClickEvent&, gui::Window&, gui::App&) {})
                 .bg(palette.accent_soft)
                 .text_color(palette.accent_text)
                 .rounded(gui::rem(0.5f)))
      .child(gui::div().id("selectable").max_w(gui::rem(30)).text_size(gui::rem(0.875f)).child(
          selectable_text(s(tr(cx, "이 문장은 끌어서 고른 뒤 ⌘C로 복사할 수 있습니다.")))))
      .child(gui::div().id("last-event").child(hint_text(s(fill(cx, self.last_event, {{"label", tr(cx, self.last_label)}})), palette)))
      .into_any();
}

// The loops run over the counts of the icon sets, so an added icon appears without a change here.
// The cast relies on the values of Icon running from 0 to icon_count - 1 without gaps.
gui::AnyElement icon_cells(Cx& cx, const theme::Palette& palette) {
  gui::Div cells = gui::div();
  cells.flex_row().flex_wrap().gap(gui::rem(0.75f));
  for (std::size_t i = 0; i < icon_count; ++i) {
    // Each icon is drawn at 12 and at 18, the larger one in the muted text colour, so that both
    // the default and a given colour can be seen.
    cells.child(gui::div()
                    .flex_row()
                    .items_center()
                    .gap(gui::rem(0.25f))
                    .child(IconView(static_cast<Icon>(i), 12))
                    .child(IconView(static_cast<Icon>(i), 18, palette.text_muted)));
  }
  // The coloured pictures of the file explorer: every file type, then every folder closed and open.
  const auto picture = [](std::string_view path) { return gui::img(gui::SharedString(path)).size(gui::rem(1)).flex_none(); };
  gui::Div files = group(cx, "파일 종류", palette);
  gui::Div file_cells = gui::div();
  file_cells.flex_row().flex_wrap().gap(gui::rem(0.5f));
  for (std::size_t i = 0; i < file_icon_count; ++i) file_cells.child(picture(FileIcon{i}.path()));
  files.child(std::move(file_cells));
  gui::Div folders = group(cx, "폴더", palette);
  gui::Div folder_cells = gui::div();
  folder_cells.flex_row().flex_wrap().gap(gui::rem(0.75f));
  for (std::size_t i = 0; i < folder_icon_count; ++i) {
    folder_cells.child(gui::div()
                           .flex_row()
                           .gap(gui::rem(0.25f))
                           .child(picture(FolderIcon{i}.path(false)))
                           .child(picture(FolderIcon{i}.path(true))));
  }
  folders.child(std::move(folder_cells));
  return gui::div()
      .flex_col()
      .gap(gui::rem(0.75f))
      .child(std::move(cells))
      .child(std::move(files))
      .child(std::move(folders))
      .into_any();
}

// Expects dialog to be something other than 2, which render checks. The value 1 gives the
// confirmation and whatever else arrives gives the form.
gui::AnyElement open_dialog(ComponentPreview& self, Cx& cx, const theme::Palette& palette) {
  auto weak = cx.weak_entity();
  // Both dialogs use it to close. It sets the field back to 2 and leaves the last event alone, so
  // closing is not reported, while the action buttons report and close through their own listener.
  const auto closer = [weak](gui::Window&, gui::App& app) {
    weak.update(app, [](ComponentPreview& p, Cx& c) {
      p.dialog = 2;
      c.notify();
    });
  };
  if (self.dialog == 1) {
    return gui::into_any_element(
        Dialog::confirm("confirm-dialog", s(tr(cx, "워크트리를 삭제할까요?")),
                        s(tr(cx, "커밋하지 않은 변경 3개가 사라지며 되돌릴 수 없습니다.")))
            .cancel("confirm-cancel")
            .action(Button("confirm-delete", s(tr(cx, "워크트리 삭제")))
                        .kind(ButtonKind::Critical)
                        .on_click(report(cx, "워크트리를 삭제했습니다")))
            .on_close(closer));
  }
  // Reads session_input, which render has already created. Because the view belongs to the page
  // and not to the dialog, the name typed into it is still there when the form is opened again.
  return gui::into_any_element(Dialog("form-dialog", s(tr(cx, "새 세션")))
                                   .description(s(tr(cx, "현재 프로젝트에서 작업을 시작합니다.")))
                                   .child(field(s(tr(cx, "세션 이름")), gui::into_any_element(*self.session_input), palette))
                                   .child(model_field(self, "session-model", palette, cx))
                                   .cancel("form-cancel")
                                   .action(Button("form-submit", s(tr(cx, "세션 시작")))
                                               .kind(ButtonKind::Brand)
                                               .on_click(report(cx, "세션을 시작했습니다")))
                                   .on_close(closer));
}

}  // namespace

// The order matters at the start: the input views have to exist before the sections that show
// them, and the rem size is set before the elements are built. Theme and language are application
// globals, while the scale belongs to this page.
gui::AnyElement ComponentPreview::render(gui::Window& window, Cx& cx) {
  // The label is the Korean source text and the second argument is empty. The caller stores the
  // result, because the entity has to survive from one render to the next.
  const auto make_input = [&](const char* label, std::size_t rows) {
    return cx.new_entity<text_input::TextInputView>([&] {
      text_input::TextInputView input(label, "", cx.focus_handle());
      input.model().show_placeholder = true;
      input.model().rows = rows;
      return input;
    });
  };
  // Created only while the field is empty. A new view in each render would throw away the typed
  // text and the focus.
  if (!title_input) title_input = make_input("제목", 1);
  if (!body_input) body_input = make_input("본문", 3);
  if (!session_input) session_input = make_input("세션 이름", 1);
  if (!password_input) {
    password_input = make_input("비밀번호", 1);
    // Done once, at creation. Setting the sample value in each render would undo what the user
    // types.
    password_input->update(cx, [](text_input::TextInputView& v, gui::Context<text_input::TextInputView>&) {
      v.model().masked = true;
      v.model().set_value("tovrin-secret");
    });
  }
  if (!styled_input) {
    styled_input = make_input("칩과 코드", 1);
    styled_input->update(cx, [](text_input::TextInputView& v, gui::Context<text_input::TextInputView>&) {
      v.model().auto_grow = std::pair<std::size_t, std::size_t>{2, 8};
      v.model().insert_chips(0, {"src/main.cc"});
      // Measured after the chip went in, because inserting it may change the length. The empty
      // range from end to end then appends the sample text instead of replacing something.
      const std::size_t end = v.model().content().size();
      v.model().replace_bytes(end, end, " `inline` code\n```\nint main() { return 0; }\n```");
    });
  }
  // 16, 20 and 24 are 100, 125 and 150 percent of 16. Lengths given in rem follow it, so a gap of
  // 0.75 rem is 12, 15 or 18 pixels; those given in pixels do not.
  window.set_rem_size(scale == 0 ? 16.0f : scale == 1 ? 20.0f : 24.0f);
  const theme::Palette palette = theme::Palette::current(cx);
  const theme::Theme* chosen = cx.try_global<theme::Theme>();
  // A theme that was never chosen counts as the system's. The numbers 0, 1 and 2 follow the order
  // of the options below, and the handler maps them back the same way.
  const std::size_t theme_index = !chosen || *chosen == theme::Theme::System ? 0 : *chosen == theme::Theme::Light ? 1 : 2;

  Segmented theme_control("preview-theme", s(tr(cx, "테마")));
  theme_control.option("preview-system", s(tr(cx, "시스템")))
      .option("preview-light", s(tr(cx, "라이트")))
      .option("preview-dark", s(tr(cx, "다크")))
      .selected(theme_index)
      .on_select([](std::size_t i, gui::Window& w, gui::App& app) {
        // The theme applies to the whole application and is not a field of the page, so the
        // handler sets the global and refreshes the window instead of calling notify on the page.
        app.set_global(i == 0 ? theme::Theme::System : i == 1 ? theme::Theme::Light : theme::Theme::Dark);
        w.refresh();
      });
  Segmented scale_control("preview-scale", s(tr(cx, "글자 크기")));
  // The position of the option is stored as scale and turned into a rem size at the next render,
  // so the order here has to match the test on scale above.
  scale_control.option("preview-100", "100%").option("preview-125", "125%").option("preview-150", "150%").selected(scale).on_select(
      cx.listener([](ComponentPreview& p, std::size_t i, gui::Window&, Cx& c) {
        p.scale = i;
        c.notify();
      }));

  // Each language is named in itself, as language pickers do.
  const bool english = localization::Locale::current(cx).language() == localization::Locale::English;
  Segmented language_control("preview-language", s(tr(cx, "언어")));
  // Korean is option 0 and English option 1, in the selection and in the handler alike. Like the
  // theme, the locale is a global, so the window is refreshed.
  language_control.option("preview-korean", "한국어").option("preview-english", "English").selected(english ? 1 : 0).on_select(
      [](std::size_t i, gui::Window& w, gui::App& app) {
        app.set_global(localization::Locale(i == 0 ? localization::Locale::Korean : localization::Locale::English));
        w.refresh();
      });

  // The cards are set to flex_none so that they keep their full height; in a column of fixed
  // height they could otherwise shrink to fit and leave little to scroll. Each card has a fixed id
  // and receives its section as a last child.
  gui::Div page = gui::div();
  page.id("components")
      .w_full()
      .h_full()
      .overflow_y_scroll()
      .flex_col()
      .gap(gui::rem(0.75f))
      .p(gui::rem(0.75f))
      .bg(palette.sunken)
      .text_color(palette.text)
      .child(gui::div().flex_row().flex_wrap().flex_none().gap(gui::rem(0.75f)).child(std::move(theme_control)).child(std::move(scale_control)).child(
          std::move(language_control)))
      .child(card(cx, "section-buttons", "버튼", palette).flex_none().child(buttons(*this, cx, palette)))
      .child(card(cx, "section-choices", "고르기와 목록", palette).flex_none().child(choices(*this, cx, palette)))
      .child(card(cx, "section-input", "입력", palette).flex_none().child(inputs(*this, cx, palette)))
      .child(card(cx, "section-badges", "배지와 상태 점", palette).flex_none().child(badges(window, cx, palette)))
      .child(card(cx, "section-menus", "메뉴와 대화상자", palette).flex_none().child(floating(*this, cx, palette)))
      .child(card(cx, "section-icons", "아이콘", palette).flex_none().child(icon_cells(cx, palette)));
  // The dialog covers the window from its corner, so it is pinned there rather than drawn where the
  // scrolled page happens to begin.
  if (dialog != 2) page.child(gui::anchored().position({0, 0}).child(open_dialog(*this, cx, palette)));
  // The page is given away here, so the dialog and any further child have to be added before this
  // line.
  return ScrollArea(std::move(page)).into_any();
}

}  // namespace tovrin_desktop::component_preview
