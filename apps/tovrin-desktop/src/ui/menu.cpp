#include "ui/menu.h"

#include "localization.h"
#include "ui/style.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/overlay.h"

#include <algorithm>

namespace tovrin_desktop::ui {

MenuItem MenuItem::heading(gui::SharedString label, gui::SharedString detail) {
  MenuItem item("heading", std::move(label));
  item.detail = std::move(detail);
  item.kind = Kind::Heading;
  return item;
}
MenuItem MenuItem::section(gui::SharedString title) {
  MenuItem item("section", std::move(title));
  item.kind = Kind::Section;
  return item;
}
MenuItem MenuItem::separator() {
  MenuItem item("separator", "");
  item.kind = Kind::Separator;
  return item;
}
MenuItem MenuItem::statistic(gui::SharedString label, gui::SharedString value) {
  MenuItem item("statistic", std::move(label));
  item.detail = std::move(value);
  item.kind = Kind::Statistic;
  return item;
}

gui::AnyElement quota_bar(bool show_fill, std::uint8_t used_percent, const theme::Palette& palette) {
  gui::Div track = gui::div();
  track.id("quota-track").rounded(gui::rem(0.1875f)).bg(palette.divider);
  if (!show_fill) return track.into_any();
  const float fraction = static_cast<float>(std::min<int>(used_percent, 100)) / 100;
  track.child(gui::div()
                  .id("quota-fill")
                  .h_full()
                  .w(gui::relative(fraction))
                  .rounded(gui::rem(0.1875f))
                  .bg(used_percent > 59 ? palette.brand : palette.status_success));
  return track.into_any();
}

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::vector<MenuItem> filter_items(const std::vector<MenuItem>& items, std::string_view query) {
  const std::string q = ascii_lower(query);
  std::vector<MenuItem> kept;
  for (const MenuItem& item : items) {
    if (!item.searchable || q.empty() || ascii_lower(item.label.view()).find(q) != std::string::npos ||
        (item.detail && ascii_lower(item.detail->view()).find(q) != std::string::npos)) {
      kept.push_back(item);
    }
  }
  return kept;
}

void MenuState::show(gui::Bounds at, gui::SharedString menu_label, std::vector<MenuItem> entries, bool keyboard) {
  anchor = at;
  label = std::move(menu_label);
  all = std::move(entries);
  items = all;
  query.clear();
  highlighted.reset();
  open = true;
  if (keyboard) step(false);
}

void MenuState::step(bool backwards) {
  const std::size_t n = items.size();
  if (n == 0) return;
  std::size_t index = highlighted ? *highlighted : (backwards ? 0 : n - 1);
  for (std::size_t tries = 0; tries < n; ++tries) {
    index = backwards ? (index + n - 1) % n : (index + 1) % n;
    if (items[index].choosable()) {
      highlighted = index;
      return;
    }
  }
}

void MenuState::highlight_edge(bool last) {
  highlighted.reset();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t index = last ? items.size() - 1 - i : i;
    if (items[index].choosable()) {
      highlighted = index;
      return;
    }
  }
}

void MenuState::set_query(std::string text) {
  if (text == query) return;
  query = std::move(text);
  items = filter_items(all, query);
  highlighted.reset();
  if (!query.empty()) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].searchable) {
        highlighted = i;
        break;
      }
    }
  }
}

std::shared_ptr<MenuHandler> MenuState::choose(std::size_t index) {
  if (index >= items.size() || !items[index].choosable() || items[index].disabled_reason) return nullptr;
  open = false;
  return items[index].handler;
}

namespace {

void finish(gui::Entity<MenuState> state, std::shared_ptr<MenuHandler> handler, gui::Window& window, gui::App& app) {
  std::optional<gui::FocusHandle> previous;
  state.update(app, [&](MenuState& s, gui::Context<MenuState>&) {
    s.open = false;
    previous = s.previous;
  });
  if (previous) previous->focus(window);
  window.refresh();
  if (handler) (*handler)(window, app);
}

gui::AnyElement entry_line(gui::Entity<MenuState> state, const MenuItem& item, std::size_t index, bool highlighted,
                           const theme::Palette& palette) {
  using Kind = MenuItem::Kind;
  if (item.kind == Kind::Separator) return gui::div().h(gui::px(1)).my(gui::px(4)).bg(palette.divider).into_any();
  if (item.kind == Kind::Section || item.kind == Kind::Heading) {
    gui::Div title = gui::div();
    title.px(gui::px(8)).pt(gui::px(6)).pb(gui::px(2)).text_size(gui::px(11)).text_color(palette.text_subtle).child(item.label);
    if (item.detail) title.child(gui::div().child(*item.detail));
    return title.into_any();
  }
  const bool enabled = !item.disabled_reason;
  gui::Div line = gui::div();
  line.id(item.id)
      .flex_row()
      .items_center()
      .gap(gui::px(8))
      .h(gui::px(30))
      .flex_none()
      .px(gui::px(8))
      .rounded(gui::px(6))
      .text_size(gui::px(13))
      .text_color(enabled ? (item.kind == Kind::Link ? palette.accent_text : palette.text) : palette.text_disabled);
  if (highlighted) line.bg(palette.surface_hover);
  if (item.icon) line.child(IconView(*item.icon, 16));
  line.child(gui::div().flex_1().min_w(gui::px(0)).truncate().child(item.label));
  if (item.detail && item.kind == Kind::Statistic) line.child(gui::div().text_color(palette.text_muted).child(*item.detail));
  if (item.shortcut) line.child(gui::div().text_size(gui::px(11)).text_color(palette.text_subtle).child(*item.shortcut));
  if (item.trailing) {
    line.child(gui::div().text_size(gui::px(11)).child(*item.trailing));
  } else if (item.checked.value_or(false)) {
    line.child(IconView(Icon::Check, 14));
  }
  if (item.disabled_reason) line.tooltip(tip(*item.disabled_reason));
  if (item.choosable()) {
    // The pointer highlights by moving, so a panel that opens under a resting pointer keeps the
    // keyboard's highlight.
    line.on_mouse_move([state, index](const gui::MouseMoveEvent&, gui::Window& w, gui::App& a) {
      if (state.read(a).highlighted == index) return;
      state.update(a, [&](MenuState& s, gui::Context<MenuState>&) { s.highlighted = index; });
      w.refresh();
    });
    if (enabled) {
      line.cursor_pointer().on_click([state, index](const gui::ClickEvent&, gui::Window& w, gui::App& a) {
        std::shared_ptr<MenuHandler> handler;
        state.update(a, [&](MenuState& s, gui::Context<MenuState>&) { handler = s.choose(index); });
        finish(state, handler, w, a);
      });
    }
  }
  return line.into_any();
}

}  // namespace

gui::AnyElement menu_panel(gui::Entity<MenuState> state, gui::Window& window, gui::App& app) {
  const MenuState& s = state.read(app);
  if (!s.open) return gui::div().into_any();
  const theme::Palette palette = theme::Palette::current(app);
  gui::Div list = gui::div();
  list.id("menu-list").flex_col().p(gui::px(4)).max_h(gui::px(360)).overflow_y_scroll();
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    list.child(entry_line(state, s.items[i], i, s.highlighted == i, palette));
  }
  gui::Div panel = gui::div();
  panel.id("menu")
      .track_focus(s.focus)
      .flex_col()
      .min_w(gui::px(s.width.value_or(200)))
      .rounded(gui::px(10))
      .border_1()
      .border_color(palette.border)
      .bg(palette.raised)
      .shadow(floating_shadow(palette))
      .block_mouse()
      .on_mouse_down_out([state](const gui::MouseDownEvent&, gui::Window& w, gui::App& a) { finish(state, nullptr, w, a); })
      .on_key_down([state](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
        const gui::Keystroke& k = e.keystroke;
        bool handled = true;
        std::optional<std::size_t> chosen;
        bool close = false;
        state.update(a, [&](MenuState& m, gui::Context<MenuState>&) {
          const bool plain = !k.modifiers.control && !k.modifiers.alt && !k.modifiers.platform;
          if (k.key == "up" && plain) {
            m.step(true);
          } else if (k.key == "down" && plain) {
            m.step(false);
          } else if (k.key == "tab") {
            m.step(k.modifiers.shift);
          } else if (k.key == "home" && !m.searching) {
            m.highlight_edge(false);
          } else if (k.key == "end" && !m.searching) {
            m.highlight_edge(true);
          } else if (k.key == "enter" || (k.key == "space" && !m.searching)) {
            chosen = m.highlighted;
            if (!chosen) handled = false;
          } else if (k.key == "escape") {
            close = true;
          } else if (m.searching && k.key == "backspace" && !m.query.empty()) {
            std::string q = m.query;
            q.pop_back();
            while (!q.empty() && (static_cast<unsigned char>(q.back()) & 0xC0) == 0x80) q.pop_back();
            if (!q.empty() && (static_cast<unsigned char>(q.back()) & 0xC0) == 0xC0) q.pop_back();
            m.set_query(std::move(q));
          } else if (m.searching && k.key_char && plain) {
            m.set_query(m.query + *k.key_char);
          } else {
            handled = false;
          }
        });
        if (!handled) return;
        w.stop_propagation();
        if (close) {
          finish(state, nullptr, w, a);
        } else if (chosen) {
          std::shared_ptr<MenuHandler> handler;
          state.update(a, [&](MenuState& m, gui::Context<MenuState>&) { handler = m.choose(*chosen); });
          if (handler || !state.read(a).open) finish(state, handler, w, a);
        }
        w.refresh();
      });
  if (s.searching) {
    gui::Div header = gui::div();
    header.id("menu-search")
        .flex_none()
        .p(gui::px(8))
        .border_b(gui::px(1))
        .border_color(palette.divider)
        .text_size(gui::px(13))
        .child(gui::div().child(s.query.empty() ? std::string(localization::tr(app, "검색")) : s.query));
    if (!s.query.empty() && std::none_of(s.items.begin(), s.items.end(), [](const MenuItem& i) { return i.searchable; })) {
      header.child(gui::div()
                       .px(gui::rem(0.25f))
                       .pt(gui::rem(0.5f))
                       .text_size(gui::rem(0.75f))
                       .text_color(palette.text_muted)
                       .child(std::string(localization::tr(app, "일치하는 항목이 없습니다"))));
    }
    panel.child(std::move(header));
  }
  panel.child(std::move(list));
  (void)window;
  return gui::deferred(gui::anchored().attach(s.anchor, gui::Side::Below, gui::Align::Start, 4).flip().window_margin(gui::px(8)).child(std::move(panel)))
      .priority(20)
      .into_any();
}

gui::AnyElement MenuButton::render(gui::Window& window, gui::App& app) && {
  auto state = window.use_keyed_state<MenuState>(id_, "menu", app, [&] {
    MenuState s;
    s.focus = app.focus_handle();
    return s;
  });
  const bool open = state.read(app).open;
  const gui::ElementId wrapper_id = id_.with_suffix("-menu");
  const gui::GlobalElementId trigger_id =
      gui::child_global_id(gui::child_global_id(window.current_global_id(), wrapper_id), id_);
  const auto open_menu = [state, trigger_id, label = label_, entries = entries_, width = width_, search = search_,
                          match = match_width_](gui::Window& w, gui::App& a, bool keyboard) {
    const gui::Bounds at = w.element_bounds(trigger_id).value_or(gui::Bounds{});
    std::vector<MenuItem> items = entries(w, a);
    const auto focused = w.focused();
    gui::FocusHandle focus;
    state.update(a, [&](MenuState& s, gui::Context<MenuState>&) {
      if (s.open) {
        s.open = false;
        return;
      }
      s.width = match ? std::optional(at.size.width) : width;
      s.searching = search;
      s.previous = focused ? std::optional(gui::FocusHandle(*focused)) : std::nullopt;
      s.show(at, label, std::move(items), keyboard);
      focus = s.focus;
    });
    if (focus) focus.focus(w);
    w.refresh();
  };
  Button trigger = std::move(trigger_);
  trigger.open(open).on_click([open_menu](const gui::ClickEvent& e, gui::Window& w, gui::App& a) {
    open_menu(w, a, e.is_keyboard());
  });
  return gui::div()
      .id(wrapper_id)
      .flex_col()
      .on_key_down([open_menu, state](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
        if (e.keystroke.key != "down" || e.keystroke.modifiers.any() || state.read(a).open) return;
        w.stop_propagation();
        open_menu(w, a, true);
      })
      .child(std::move(trigger))
      .child(menu_panel(state, window, app))
      .into_any();
}

gui::AnyElement ContextMenu::render(gui::Window& window, gui::App& app) && {
  auto state = window.use_keyed_state<MenuState>(id_, "menu", app, [&] {
    MenuState s;
    s.focus = app.focus_handle();
    return s;
  });
  const auto open_at = [state, label = label_, entries = entries_](gui::Bounds at, gui::Window& w, gui::App& a) {
    std::vector<MenuItem> items = entries(w, a);
    const auto focused = w.focused();
    const bool keyboard = w.last_input_was_keyboard();
    gui::FocusHandle focus;
    state.update(a, [&](MenuState& s, gui::Context<MenuState>&) {
      s.width.reset();
      s.searching = false;
      s.previous = focused ? std::optional(gui::FocusHandle(*focused)) : std::nullopt;
      s.show(at, label, std::move(items), keyboard);
      focus = s.focus;
    });
    focus.focus(w);
    w.refresh();
  };
  const gui::GlobalElementId own = gui::child_global_id(window.current_global_id(), id_);
  return gui::div()
      .id(id_)
      .on_mouse_down(gui::MouseButton::Right,
                     [open_at](const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
                       w.stop_propagation();
                       open_at(gui::Bounds{e.position, {0, 0}}, w, a);
                     })
      .on_key_down([open_at, own](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
        const bool menu_key = e.keystroke.key == "menu" || (e.keystroke.key == "f10" && e.keystroke.modifiers.shift);
        if (!menu_key) return;
        w.stop_propagation();
        const gui::Bounds at = w.element_bounds(own).value_or(gui::Bounds{});
        open_at(gui::Bounds{{at.left(), at.bottom()}, {0, 0}}, w, a);
      })
      .child(std::move(target_))
      .child(menu_panel(state, window, app))
      .into_any();
}

MenuButton select(std::string_view id, gui::SharedString label, std::vector<std::pair<gui::ElementId, gui::SharedString>> options,
                  std::optional<std::size_t> selected, std::function<void(std::size_t, gui::Window&, gui::App&)> on_select) {
  auto listener = std::make_shared<std::function<void(std::size_t, gui::Window&, gui::App&)>>(std::move(on_select));
  std::vector<MenuItem> entries;
  for (std::size_t i = 0; i < options.size(); ++i) {
    MenuItem item(options[i].first, options[i].second);
    item.searchable = true;
    item.checked = selected == i;
    item.on_click([listener, i](gui::Window& w, gui::App& a) { (*listener)(i, w, a); });
    entries.push_back(std::move(item));
  }
  const gui::SharedString value = selected && *selected < entries.size() ? entries[*selected].label : label;
  Button trigger = Button::field(gui::ElementId(id), label, value);
  MenuButton button(std::move(trigger), gui::ElementId(id), label,
                    [entries](gui::Window&, gui::App&) { return entries; });
  button.match_width();
  return button;
}

}  // namespace tovrin_desktop::ui
