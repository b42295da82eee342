/*
 * Turns icon values, file names and folder names into drawings compiled into the executable. An
 * explorer entry's name is lower-cased, matched against the rule tables to get an icon stem, built
 * into an asset path, and then swapped for the equal path stored in the asset table. The asset
 * source works the other way, from a path to its bytes, choosing the table by the path's prefix.
 * The rule tables and the asset tables must agree on stems, since a stem with no drawing gives an
 * empty path.
 */
#include "ui/icons.h"

#include "ui/asset_data.h"

#include "tovrin-base/text.h"
#include "tovrin-gui/image.h"
#include "tovrin-gui/window.h"


#include <algorithm>
#include <initializer_list>
#include <span>
#include <string>

namespace tovrin_desktop::ui {

// The enumerator's value is the position in the table, so the enum and asset_data::icons must keep
// the same order.
std::string_view icon_path(Icon icon) { return asset_data::icons[static_cast<std::size_t>(icon)].path; }

gui::AnyElement IconView::render(gui::Window&, gui::App&) && {
  auto element = gui::svg(gui::SharedString(icon_path(icon)));
  // Size 16 becomes 1 rem and 24 becomes 1.5 rem, so icons grow with the window's rem. flex_none
  // keeps a tight row from squeezing them.
  element.size(gui::rem(size / 16)).flex_none();
  if (color) element.text_color(*color);
  return element.into_any();
}

std::string_view FileIcon::path() const { return asset_data::file_icons.at(index).path; }
std::string_view FileIcon::source() const { return asset_data::file_icons.at(index).bytes; }
// Each folder icon takes two neighbouring slots, closed and then open, and the bool adds 0 or 1.
// Index 17 reads slot 34 when closed and 35 when open.
std::string_view FolderIcon::path(bool open) const { return asset_data::folder_icons.at(index * 2 + open).path; }
std::string_view FolderIcon::source(bool open) const { return asset_data::folder_icons.at(index * 2 + open).bytes; }

namespace {

// One rule: any of the names gives the icon stem. Names must be written in lower case, because
// they are compared exactly with a name that has already been lower-cased.
struct NameRule {
  std::initializer_list<std::string_view> names;
  std::string_view icon;
};

// Matched against the folder's whole name: "docs" gives the stem "docs", while "my-docs" matches
// nothing and gets the plain folder.
const NameRule folder_names[] = {
    {{"api", "apis"}, "api"},
    {{"app", "apps"}, "app"},
    {{".claude"}, "claude"},
    {{"web", "client", "frontend"}, "client"},
    {{"components", "widgets"}, "components"},
    {{"config", "configs", ".config", "settings"}, "config"},
    {{"core"}, "core"},
    {{"css", "style", "styles"}, "css"},
    {{"desktop"}, "desktop"},
    {{"out", "dist", "build", "output", "release"}, "dist"},
    {{"doc", "docs", "documentation"}, "docs"},
    {{".git"}, "git"},
    {{".github"}, "github"},
    {{"img", "icons", "images", "screenshots"}, "images"},
    {{"lib", "libs", "vendor", "library"}, "lib"},
    {{"node_modules"}, "node"},
    {{"crates", "packages"}, "packages"},
    {{"www", "public", "static"}, "public"},
    {{"res", "assets", "resources"}, "resource"},
    {{"script", "scripts"}, "scripts"},
    {{"server", "backend"}, "server"},
    {{"src", "source", "sources"}, "src"},
    {{"target"}, "target"},
    {{"e2e", "test", "spec", "tests", "specs", "__tests__"}, "test"},
    {{"tool", "tools"}, "tools"},
    {{"ui"}, "ui"},
    {{"util", "utils", "helpers"}, "utils"},
    {{".vscode"}, "vscode"},
};

// Looked up before any extension, so "package.json" gets "nodejs" and not "json", and
// "cmakelists.txt" gets "cmake" and not "document".
const NameRule whole_names[] = {
    {{".env"}, "tune"},
    {{".npmrc", ".npmignore", "package-lock.json"}, "npm"},
    {{"go.mod", "go.sum", "go.work"}, "go-mod"},
    {{".yarnrc", ".yarnrc.yml", "yarn.lock"}, "yarn"},
    {{".gitkeep", ".gitignore", ".gitmodules", ".gitattributes"}, "git"},
    {{"makefile", "gnumakefile"}, "makefile"},
    {{"claude.md", "claude.local.md"}, "claude"},
    {{"cargo.toml", "clippy.toml", "rustfmt.toml", "rust-toolchain", "rust-toolchain.toml"}, "rust"},
    {{"biome.json", "biome.jsonc"}, "biome"},
    {{"turbo.json"}, "turborepo"},
    {{"dockerfile", ".dockerignore", "compose.yml", "compose.yaml", "docker-compose.yml", "docker-compose.yaml"},
     "docker"},
    {{"package.json"}, "nodejs"},
    {{".editorconfig"}, "editorconfig"},
    {{"pnpm-lock.yaml", "pnpm-workspace.yaml"}, "pnpm"},
    {{"cmakelists.txt"}, "cmake"},
};

// Extensions whose icon needs no mark from the rest of the name; the script extensions are decided
// before this table.
const NameRule extensions[] = {
    {{"c"}, "c"},
    {{"h"}, "h"},
    {{"m", "cc", "mm", "cpp", "cxx"}, "cpp"},
    {{"hh", "hpp", "hxx"}, "hpp"},
    {{"r"}, "r"},
    {{"rs"}, "rust"},
    {{"md", "mdx", "markdown"}, "markdown"},
    {{"py", "pyi", "pyw"}, "python"},
    {{"go"}, "go"},
    {{"kt", "kts"}, "kotlin"},
    {{"cs"}, "csharp"},
    {{"rb", "gemspec"}, "ruby"},
    {{"sh", "zsh", "bat", "cmd", "bash", "fish"}, "console"},
    {{"ps1", "psm1", "psd1"}, "powershell"},
    {{"gz", "xz", "7z", "zip", "tar", "tgz", "bz2", "zst", "rar", "dmg"}, "zip"},
    {{"db", "sql", "sqlite", "sqlite3"}, "database"},
    {{"tf", "hcl", "tfvars"}, "terraform"},
    {{"sc", "scala"}, "scala"},
    {{"hs"}, "haskell"},
    {{"ex", "exs"}, "elixir"},
    {{"pl", "pm"}, "perl"},
    {{"mk"}, "makefile"},
    {{"yml", "yaml"}, "yaml"},
    {{"htm", "html"}, "html"},
    {{"css"}, "css"},
    {{"scss", "sass"}, "sass"},
    {{"less"}, "less"},
    {{"jar", "java"}, "java"},
    {{"php"}, "php"},
    {{"lua"}, "lua"},
    {{"vue"}, "vue"},
    {{"svelte"}, "svelte"},
    {{"png", "jpg", "gif", "bmp", "ico", "tif", "jpeg", "webp", "icns", "tiff", "avif", "heic"}, "image"},
    {{"svg"}, "svg"},
    {{"pdf"}, "pdf"},
    {{"ttf", "otf", "woff", "woff2"}, "font"},
    {{"mp4", "mov", "mkv", "avi", "webm"}, "video"},
    {{"mp3", "wav", "ogg", "m4a", "flac"}, "audio"},
    {{"xml", "xsd", "xsl", "plist"}, "xml"},
    {{"ini", "cfg", "conf", "properties"}, "settings"},
    {{"txt", "rtf"}, "document"},
    {{"csv", "tsv", "xls", "xlsx"}, "table"},
    {{"log"}, "log"},
    {{"gql", "graphql"}, "graphql"},
    {{"tex", "bib"}, "tex"},
    {{"zig"}, "zig"},
    {{"nix"}, "nix"},
    {{"pem", "key", "crt", "cer", "pub", "p12"}, "key"},
    {{"exe", "dll", "msi"}, "exe"},
    {{"doc", "docx"}, "word"},
    {{"ppt", "pptx"}, "powerpoint"},
    {{"wat", "wasm"}, "webassembly"},
    {{"json", "jsonc", "json5", "jsonl"}, "json"},
    {{"toml"}, "toml"},
    {{"dart"}, "dart"},
    {{"lock"}, "lock"},
    {{"diff", "patch"}, "diff"},
    {{"http", "rest"}, "http"},
    {{"swift"}, "swift"},
    {{"astro"}, "astro"},
    {{"proto"}, "proto"},
    {{"ipynb"}, "jupyter"},
    {{"cmake"}, "cmake"},
    {{"gradle"}, "gradle"},
};

// A linear search in which the first matching rule wins, so a name repeated in a later rule of the
// same table would have no effect.
std::optional<std::string_view> lookup(std::span<const NameRule> rules, std::string_view name) {
  for (const NameRule& rule : rules) {
    if (std::ranges::find(rule.names, name) != rule.names.end()) return rule.icon;
  }
  return std::nullopt;
}

bool one_of(std::string_view text, std::initializer_list<std::string_view> choices) {
  return std::ranges::find(choices, text) != choices.end();
}

// The stem of a file-type icon for a lower-cased file name.
std::string_view file_kind(std::string_view name) {
  if (auto icon = lookup(whole_names, name)) return *icon;
  // The shortest prefix tested in this group, "tsconfig", has eight characters, so shorter names
  // can skip it without changing the result.
  if (name.size() >= 8) {
    if (name.starts_with("tsconfig") && name.ends_with(".json")) return "tsconfig";
    if (name.starts_with(".prettierrc") || name.starts_with("prettier.config.")) return "prettier";
    if (name.starts_with(".eslintrc") || name.starts_with("eslint.config.")) return "eslint";
    if (name.starts_with("vite.config.") || name.starts_with("vitest.config.")) return "vite";
    if (name.starts_with("tailwind.config.")) return "tailwindcss";
  }
  // Covers names such as ".env.local"; the bare ".env" was already matched as a whole name.
  if (name.starts_with(".env.")) return "tune";

  // The stem ends at the first dot here, while the extension further down starts at the last one.
  // "readme.ko.md" therefore has "ko.md" after its stem, misses the document names and ends up as
  // "markdown".
  const std::size_t first_dot = name.find('.');
  const std::string_view stem = name.substr(0, first_dot);
  const std::string_view after = first_dot == std::string_view::npos ? std::string_view() : name.substr(first_dot + 1);
  // Well-known document names count only without an extension or with a plain text one.
  // "license.md" becomes "certificate", but "license.ts" goes on to the script rules and becomes
  // "typescript". This has to run before the extension table, which would make "readme.md" a plain
  // "markdown".
  if (first_dot == std::string_view::npos || one_of(after, {"", "md", "txt", "rst"})) {
    if (stem == "todo") return "todo";
    if (one_of(stem, {"notice", "license", "licence", "copying"})) return "certificate";
    if (stem == "readme") return "readme";
    if (one_of(stem, {"changes", "history", "changelog"})) return "changelog";
  }

  const std::size_t last_dot = name.rfind('.');
  if (last_dot == std::string_view::npos) return "file";
  const std::string_view extension = name.substr(last_dot + 1);
  const std::string_view before = name.substr(0, last_dot);
  // The marker is what precedes the last extension: "button.test.ts" leaves "button.test" and
  // gives "test-ts", and "index.d.ts" leaves "index.d" and gives "typescript-def".
  const bool test = before.ends_with(".test") || before.ends_with(".spec");
  const bool declaration = before.ends_with(".d");
  if (one_of(extension, {"ts", "mts", "cts"})) return declaration ? "typescript-def" : test ? "test-ts" : "typescript";
  if (extension == "tsx") return test ? "test-ts" : "react_ts";
  if (extension == "jsx") return test ? "test-js" : "react";
  if (one_of(extension, {"js", "mjs", "cjs"})) return test ? "test-js" : "javascript";
  // An extension in no rule falls back to "file", so this function always returns a stem.
  return lookup(extensions, extension).value_or("file");
}

// Returns the table's own view and not the argument, because callers pass a string they have just
// built, which is gone once they return. The result is empty when no drawing has that path.
std::string_view stored_path(std::span<const asset_data::Asset> assets, std::string_view path) {
  for (const auto& asset : assets) {
    if (asset.path == path) return asset.path;
  }
  return {};
}

}  // namespace

std::string_view entry_icon(std::string_view name, bool folder, bool open) {
  const std::string lower = tovrin_base::to_lower(name);
  if (folder) {
    const auto kind = lookup(folder_names, lower);
    // An open "docs" folder gives "file-icons/folder-docs-open.svg"; an unmatched closed one gives
    // "file-icons/folder.svg".
    const std::string path = kind ? "file-icons/folder-" + std::string(*kind) + (open ? "-open.svg" : ".svg")
                                  : std::string(open ? "file-icons/folder-open.svg" : "file-icons/folder.svg");
    return stored_path(asset_data::folder_icons, path);
  }
  return stored_path(asset_data::file_icons, "file-icons/" + std::string(file_kind(lower)) + ".svg");
}

std::span<const file_icon::Source> file_icon::sources() {
  // Built on the first call and not changed afterwards, so the returned span stays valid for later
  // callers. The entries are views into the asset tables, with no drawing copied.
  static const std::vector<Source> all = [] {
    std::vector<Source> list;
    for (const auto& asset : asset_data::file_icons) list.push_back({asset.path, asset.bytes});
    for (const auto& asset : asset_data::folder_icons) list.push_back({asset.path, asset.bytes});
    return list;
  }();
  return all;
}

std::optional<std::string_view> Assets::find(std::string_view path) const {
  // A generic lambda, because the groups hold different element types that share only the path and
  // bytes members.
  const auto search = [&](const auto& group) -> std::optional<std::string_view> {
    for (const auto& asset : group) {
      if (asset.path == path) return asset.bytes;
    }
    return std::nullopt;
  };
  if (path.starts_with("brands/")) return search(asset_data::brands);
  // File-type and folder drawings share this prefix, so the joined list is searched and not just
  // one of the two tables.
  if (path.starts_with("file-icons/")) return search(file_icon::sources());
  // A path with neither prefix is looked up among the line icons, where an unknown one ends as
  // nullopt.
  return search(asset_data::icons);
}

// Copies the drawing into a string the caller owns, and turns a miss into an error value that
// names the path.
std::expected<std::string, std::string> Assets::load(std::string_view path) const {
  if (auto found = find(path)) return std::string(*found);
  return std::unexpected("no asset at " + std::string(path));
}

std::vector<std::string> Assets::list(std::string_view prefix) const {
  std::vector<std::string> paths;
  const auto add = [&](const auto& group) {
    for (const auto& asset : group) {
      // A plain text prefix, not a folder match: "file-icons/folder" returns the folder drawings,
      // and an empty prefix returns every path.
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
