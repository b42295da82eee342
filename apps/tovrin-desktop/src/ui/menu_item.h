#pragma once

// One entry of a popup menu: a plain value the caller builds afresh each time a menu opens. Texts are
// shared strings; the submenu list, the handler and the element builders are shared, so copies are
// cheap and every copy runs the same handler and opens the same submenu. UI thread only.

#include "theme.h"
#include "ui/icons.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/shared_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_desktop::ui {

// Runs once the menu has closed and the event that chose the entry has been handled.
using MenuHandler = std::function<void(gui::Window&, gui::App&)>;
// Makes a small element (a picture) each time a line is drawn.
using ElementBuilder = std::function<gui::AnyElement()>;

// The line layout family of a menu level: the first non-compact style among its entries.
enum class RowStyle : std::uint8_t { Compact = 0, Described = 1, SessionLine = 2, ProjectLine = 3 };

struct MenuItem {
  // Only `Plain` and `Link` can be highlighted and chosen.
  enum class Kind : std::uint8_t {
    Paragraph, Link, Statistic, Banner, Placeholder, QuotaBar, Heading, TabHeading, Section, Separator, Plain,
  };

  Kind kind = Kind::Plain;
  gui::ElementId id;
  gui::SharedString label;
  std::optional<gui::SharedString> detail = std::nullopt;
  std::optional<gui::SharedString> shortcut = std::nullopt;
  // A short badge at the end of the line; when present no check mark is drawn.
  std::optional<gui::SharedString> trailing = std::nullopt;
  // Present means disabled: the reason is shown as tooltip and accessible description.
  std::optional<gui::SharedString> disabled_reason = std::nullopt;
  // Never null; the empty list means the entry has no submenu.
  std::shared_ptr<const std::vector<MenuItem>> submenu;
  std::shared_ptr<const ElementBuilder> detail_icon;
  std::shared_ptr<MenuHandler> handler;
  // Takes part in the menu's search; entries without it stay whatever the query.
  bool searchable = false;
  // None: not a choice; true: the chosen one, drawn with a check mark.
  std::optional<bool> checked = std::nullopt;
  RowStyle style = RowStyle::Compact;
  // The state of the thing the entry stands for, drawn as a coloured dot (0 to 4 in use).
  std::optional<std::uint8_t> dot = std::nullopt;
  std::optional<Icon> icon = std::nullopt;
  // Banner: the text beside the title and the picture in front of it.
  std::optional<std::string> caption = std::nullopt;
  std::shared_ptr<const ElementBuilder> picture;
  // QuotaBar: the text below the bar and how full it is.
  std::optional<std::string> reset = std::nullopt;
  std::uint8_t used_percent = 0;

  MenuItem(gui::ElementId id, gui::SharedString label);
  static MenuItem heading(gui::SharedString label, gui::SharedString detail);
  static MenuItem tab_heading(gui::SharedString label, gui::SharedString detail);
  static MenuItem section(gui::SharedString title);
  static MenuItem separator();
  static MenuItem statistic(gui::SharedString label, gui::SharedString value);

  MenuItem& with_detail(gui::SharedString text) {
    detail = std::move(text);
    return *this;
  }
  MenuItem& with_shortcut(gui::SharedString keys) {
    shortcut = std::move(keys);
    return *this;
  }
  MenuItem& disabled(gui::SharedString reason) {
    disabled_reason = std::move(reason);
    return *this;
  }
  // The entries of the submenu this entry opens; an empty list leaves it without one.
  MenuItem& with_submenu(std::vector<MenuItem> entries);
  template <class F>
  MenuItem& with_detail_icon(F&& builder) {
    detail_icon = std::make_shared<const ElementBuilder>(std::forward<F>(builder));
    return *this;
  }
  // An entry keeps one handler: a second call replaces the first.
  template <class F>
  MenuItem& on_click(F&& f) {
    handler = std::make_shared<MenuHandler>(std::forward<F>(f));
    return *this;
  }

  // A usage bar: a track with a fill of `used_percent`, clamped at 100 %; the caller sizes the track.
  static gui::AnyElement quota_bar(bool show_fill, std::uint8_t used_percent, const theme::Palette& palette);

  bool choosable() const { return kind == Kind::Plain || kind == Kind::Link; }
  bool has_submenu() const { return !submenu->empty(); }
};

// The entry with `text` as its detail when there is one; none leaves the entry as it is.
MenuItem map_detail(MenuItem item, std::optional<std::string_view> text);

// The first entry a user can choose, where a keyboard-opened menu starts its highlight.
std::optional<std::size_t> first_choosable(const std::vector<MenuItem>& items);

// `MenuItem::quota_bar`, for the views that draw a usage bar outside a menu.
inline gui::AnyElement quota_bar(bool show_fill, std::uint8_t used_percent, const theme::Palette& palette) {
  return MenuItem::quota_bar(show_fill, used_percent, palette);
}

}  // namespace tovrin_desktop::ui
