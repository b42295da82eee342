#pragma once

// The app's own drawings, compiled in (written by tools/make_asset_data.py).

#include <array>
#include <string_view>

namespace tovrin_desktop::ui::asset_data {

struct Asset {
  std::string_view path;
  std::string_view bytes;
};

extern const std::array<Asset, 56> icons;          // "icons/…svg", in `Icon` order
extern const std::array<Asset, 8> brands;          // "brands/…png"
extern const std::array<Asset, 93> file_icons;     // "file-icons/…svg", in `FileIcon` order
extern const std::array<Asset, 58> folder_icons;   // per folder kind: closed, then open

}  // namespace tovrin_desktop::ui::asset_data
