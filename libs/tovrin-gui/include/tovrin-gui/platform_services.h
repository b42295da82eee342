#pragma once

// What the app asks of the desktop: the clipboard, path prompts, opening addresses and paths. The calls
// live on App; the platform (Qt, or the scripted test platform) answers them.

#include "tovrin-gui/error.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace gui {

struct ClipboardImage {
  std::string bytes;            // encoded
  std::string format = "png";   // "png", "jpeg", ...
  bool operator==(const ClipboardImage&) const = default;
};

using ClipboardEntry = std::variant<std::string, ClipboardImage, std::vector<std::filesystem::path>>;

// One clipboard content: entries of text, an image, file paths.
struct ClipboardItem {
  std::vector<ClipboardEntry> entries;

  static ClipboardItem text(std::string s) { return {{ClipboardEntry(std::move(s))}}; }
  static ClipboardItem paths(std::vector<std::filesystem::path> p) { return {{ClipboardEntry(std::move(p))}}; }
  static ClipboardItem image(ClipboardImage i) { return {{ClipboardEntry(std::move(i))}}; }
  // The first entry of each kind.
  std::optional<std::string> text() const;
  std::optional<ClipboardImage> image() const;
  std::optional<std::vector<std::filesystem::path>> paths() const;
  bool operator==(const ClipboardItem&) const = default;
};

// None: the user cancelled.
using PathsResult = std::expected<std::optional<std::vector<std::filesystem::path>>, Error>;
using NewPathResult = std::expected<std::optional<std::filesystem::path>, Error>;

struct PathPromptOptions {
  bool files = true;
  bool directories = false;
  bool multiple = false;
  std::string prompt = {};   // the accept button's label; empty: the platform's
};

}  // namespace gui
