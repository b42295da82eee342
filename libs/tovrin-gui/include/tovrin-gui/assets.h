#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

// Where `svg(path)` and `img(path)` find their bytes.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  [[nodiscard]] virtual std::expected<std::string, std::string> load(std::string_view path) const = 0;
  virtual std::vector<std::string> list(std::string_view prefix) const = 0;
};

}  // namespace gui
