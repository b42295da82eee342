/*
 * Builds menu entry values, draws the usage bar and picks the entry a menu can start on. The
 * factory functions go through the ordinary constructor and then overwrite the kind, so an entry
 * is a choosable Plain one unless a factory or the caller says otherwise. Entries without a
 * submenu share one empty list, which lets has_submenu dereference the pointer without a null
 * test.
 */
#include "ui/menu_item.h"

#include "tovrin-gui/div.h"

#include <algorithm>

namespace tovrin_desktop::ui {

namespace {

// The static is created on first use and then shared, so building an entry without a submenu
// allocates no list.
const std::shared_ptr<const std::vector<MenuItem>>& no_entries() {
  static const auto empty = std::make_shared<const std::vector<MenuItem>>();
  return empty;
}

// The entry is taken by value because with_detail returns a reference into a temporary; the copy
// is made before that temporary ends.
MenuItem of_kind(MenuItem item, MenuItem::Kind kind) {
  item.kind = kind;
  return item;
}

}  // namespace

MenuItem::MenuItem(gui::ElementId id, gui::SharedString label)
    : id(std::move(id)), label(std::move(label)), submenu(no_entries()) {}

MenuItem MenuItem::heading(gui::SharedString label, gui::SharedString detail) {
  return of_kind(MenuItem("heading", std::move(label)).with_detail(std::move(detail)), Kind::Heading);
}
MenuItem MenuItem::tab_heading(gui::SharedString label, gui::SharedString detail) {
  return of_kind(MenuItem("heading", std::move(label)).with_detail(std::move(detail)), Kind::TabHeading);
}
MenuItem MenuItem::section(gui::SharedString title) { return of_kind(MenuItem("section", std::move(title)), Kind::Section); }
MenuItem MenuItem::separator() { return of_kind(MenuItem("separator", ""), Kind::Separator); }
MenuItem MenuItem::statistic(gui::SharedString label, gui::SharedString value) {
  return of_kind(MenuItem("statistic", std::move(label)).with_detail(std::move(value)), Kind::Statistic);
}

MenuItem& MenuItem::with_submenu(std::vector<MenuItem> entries) {
  // An empty vector maps back to the shared list, so the pointer stays non-null and an earlier
  // submenu is dropped.
  submenu = entries.empty() ? no_entries() : std::make_shared<const std::vector<MenuItem>>(std::move(entries));
  return *this;
}

MenuItem map_detail(MenuItem item, std::optional<std::string_view> text) {
  if (text) item.with_detail(gui::SharedString(std::string(*text)));
  return item;
}

gui::AnyElement MenuItem::quota_bar(bool show_fill, std::uint8_t used_percent, const theme::Palette& palette) {
  gui::Div track = gui::div();
  track.id("quota-track").size_full().rounded(gui::rem(0.1875f)).bg(palette.divider);
  // Without a fill the track is still returned, so the layout keeps its place.
  if (!show_fill) return track.into_any();
  // A window can report more than it allows; the bar never draws past its end.
  const float fraction = static_cast<float>(std::min<int>(used_percent, 100)) / 100;
  // The colour tests the unclamped value: 59 gives the success colour, 60 the brand colour, and
  // 130 a full bar in the brand colour.
  track.child(gui::div()
                  .id("quota-fill")
                  .h_full()
                  .w(gui::relative(fraction))
                  .rounded(gui::rem(0.1875f))
                  .bg(used_percent > 59 ? palette.brand : palette.status_success));
  return track.into_any();
}

// Only the kind counts, so a disabled Plain entry can be the result; an empty list gives nullopt.
std::optional<std::size_t> first_choosable(const std::vector<MenuItem>& items) {
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (items[index].choosable()) return index;
  }
  return std::nullopt;
}

}  // namespace tovrin_desktop::ui
