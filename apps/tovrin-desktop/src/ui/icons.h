#pragma once

// The built-in pictures: line icons drawn in the text colour, file-type and folder icons, brand
// logos, and the asset source that serves them all from inside the executable.

#include "tovrin-gui/assets.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_desktop::ui {

enum class Icon : std::uint8_t {
  Alert, Archive, ArrowUp, At, Bell, Book, Bot, Brain, Calendar, Check, ChevronDown, ChevronLeft, ChevronRight,
  ChevronUp, Circle, CircleCheck, Cloud, Cpu, Download, ExternalLink, Spinner, Eye, File, Files, Folder, GitBranch,
  GitGraph, GitMerge, GitPr, Github, Globe, History, Inbox, Kanban, Layers, Link, Mail, MessageSquare, More,
  Paperclip, Pencil, Play, Plus, Refresh, Search, Settings, Shield, Slash, Sparkles, Split, Stop, Terminal, User,
  Wrench, X, Zap,
};
inline constexpr std::size_t icon_count = 56;

// "icons/" + stem + ".svg".
std::string_view icon_path(Icon icon);

// One icon at a size (pixels of the 16 px rem) and colour; without a colour it takes the colour of
// the text around it.
struct IconView {
  Icon icon;
  float size = 16;
  std::optional<gui::Rgba> color = std::nullopt;

  IconView(Icon icon, float size = 16, std::optional<gui::Rgba> color = std::nullopt)
      : icon(icon), size(size), color(color) {}
  gui::AnyElement render(gui::Window& window, gui::App& app) &&;
};

// File-type icons, in their fixed order: "file-icons/" + stem + ".svg".
inline constexpr std::size_t file_icon_count = 93;
inline constexpr std::size_t folder_icon_count = 29;
struct FileIcon {
  std::size_t index;   // 0 to 92
  std::string_view path() const;
  std::string_view source() const;
};
// Folder icons with a closed and an open drawing; index 17 is the plain folder.
struct FolderIcon {
  std::size_t index;   // 0 to 28
  std::string_view path(bool open) const;
  std::string_view source(bool open) const;
};

namespace file_icon {
struct Source {
  std::string_view path, bytes;
};
// Every file-type icon in order, then each folder icon's closed and then open drawing.
std::span<const Source> sources();
}  // namespace file_icon

// The icon of an explorer entry, chosen from its own name (never its folder path): the asset path of a
// file-type icon, or of a folder icon, open or closed.
std::string_view entry_icon(std::string_view name, bool folder, bool open);

// Everything the app draws, answered from the compiled-in drawings. An unknown path is simply not
// found, never an error of its own.
class Assets : public gui::AssetSource {
 public:
  std::optional<std::string_view> find(std::string_view path) const;
  [[nodiscard]] std::expected<std::string, std::string> load(std::string_view path) const override;
  // Icons, brand logos, file-type icons, folder icons (closed, then open, per folder).
  std::vector<std::string> list(std::string_view prefix) const override;
};

}  // namespace tovrin_desktop::ui
