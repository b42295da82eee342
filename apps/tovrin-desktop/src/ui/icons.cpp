#include "ui/icons.h"

#include "ui/asset_data.h"

#include "tovrin-gui/image.h"
#include "tovrin-gui/window.h"

namespace tovrin_desktop::ui {

std::string_view icon_path(Icon icon) { return asset_data::icons[static_cast<std::size_t>(icon)].path; }

gui::AnyElement IconView::render(gui::Window&, gui::App&) && {
  auto element = gui::svg(gui::SharedString(icon_path(icon)));
  element.size(gui::rem(size / 16)).flex_none();
  if (color) element.text_color(*color);
  return element.into_any();
}

std::string_view FileIcon::path() const { return asset_data::file_icons.at(index).path; }
std::string_view FileIcon::source() const { return asset_data::file_icons.at(index).bytes; }
std::string_view FolderIcon::path(bool open) const { return asset_data::folder_icons.at(index * 2 + open).path; }
std::string_view FolderIcon::source(bool open) const { return asset_data::folder_icons.at(index * 2 + open).bytes; }

std::optional<std::string_view> Assets::find(std::string_view path) const {
  const auto search = [&](const auto& group) -> std::optional<std::string_view> {
    for (const auto& asset : group) {
      if (asset.path == path) return asset.bytes;
    }
    return std::nullopt;
  };
  if (path.starts_with("brands/")) return search(asset_data::brands);
  if (path.starts_with("file-icons/")) {
    if (auto found = search(asset_data::file_icons)) return found;
    return search(asset_data::folder_icons);
  }
  return search(asset_data::icons);
}

std::expected<std::string, std::string> Assets::load(std::string_view path) const {
  if (auto found = find(path)) return std::string(*found);
  return std::unexpected("no asset at " + std::string(path));
}

std::vector<std::string> Assets::list(std::string_view prefix) const {
  std::vector<std::string> paths;
  const auto add = [&](const auto& group) {
    for (const auto& asset : group) {
      if (asset.path.starts_with(prefix)) paths.emplace_back(asset.path);
    }
  };
  add(asset_data::icons);
  add(asset_data::brands);
  add(asset_data::file_icons);
  add(asset_data::folder_icons);
  return paths;
}

}  // namespace tovrin_desktop::ui
