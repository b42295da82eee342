/*
 * Checks lookup, listing and decoding of the bundled drawings, the colour and size an icon is
 * drawn with, and the icon picked for a file or folder name. The asset tests use a bare Assets
 * object, the view test opens a window through KitTest and inspects its rendered pixels, and the
 * name tests call entry_icon with plain strings. The expected counts and positions follow the
 * asset set, so adding, removing or reordering a drawing means updating them here.
 */
#include "ui/icons.h"

#include "kit_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace tovrin_desktop::ui {
namespace {

TEST(Assets, LoadsEveryGroupAndNothingElse) {
  const Assets assets;
  struct Case {
    const char* path;
    bool found;
  };
  // Each found path is paired with a near miss: the same group with an unknown stem, or a known
  // stem with another extension. The empty path must be a plain miss too.
  const Case cases[] = {
      {"icons/check.svg", true},          {"icons/nope.svg", false},
      {"brands/claude.png", true},        {"brands/claude.svg", false},
      {"file-icons/rust.svg", true},      {"file-icons/folder.svg", true},
      {"file-icons/folder-src-open.svg", true}, {"file-icons/unknown.svg", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(assets.find(c.path).has_value(), c.found);
    EXPECT_EQ(assets.load(c.path).has_value(), c.found);
  }
  // The bytes themselves are checked once, by the signature every PNG starts with, so a path that
  // maps to some other drawing's data does not pass on presence alone.
  EXPECT_TRUE(assets.find("brands/claude.png")->starts_with("\x89PNG"));
}

TEST(Assets, ListsByPrefixInGroupOrder) {
  const Assets assets;
  // The groups add up: 56 icons, 8 brands and 93 + 58 file and folder drawings make 215.
  EXPECT_EQ(assets.list("").size(), 215u);
  EXPECT_EQ(assets.list("icons/").size(), 56u);
  EXPECT_EQ(assets.list("brands/").size(), 8u);
  // By byte prefix: "file-icons/folder.svg" is not under "folder-", its open drawing is.
  EXPECT_EQ(assets.list("file-icons/folder-").size(), 57u);
  const auto all = assets.list("");
  EXPECT_EQ(all.front(), "icons/alert.svg");
  // Index 56 is the first entry after the 56 of "icons/", so this pins where one group ends and
  // the next begins.
  EXPECT_EQ(all[56], "brands/codex.png");
  EXPECT_EQ(all.back(), "file-icons/folder-vscode-open.svg");
  EXPECT_EQ(icon_path(Icon::X), "icons/x.svg");
  EXPECT_EQ(icon_path(Icon::GitPr), "icons/git-pr.svg");
  // The plain folder has an ordinary index in the folder table, 17, and its open form adds "-open"
  // to the stem.
  EXPECT_EQ(FolderIcon{17}.path(false), "file-icons/folder.svg");
  EXPECT_EQ(FolderIcon{17}.path(true), "file-icons/folder-open.svg");
  EXPECT_EQ(FileIcon{0}.path(), "file-icons/astro.svg");
  const auto sources = file_icon::sources();
  // File drawings come first, then each folder's closed drawing directly followed by its open one,
  // so 93 is the first folder and 94 the same folder open.
  ASSERT_EQ(sources.size(), 93u + 58u);
  EXPECT_EQ(sources[92].path, "file-icons/zip.svg");
  EXPECT_EQ(sources[93].path, "file-icons/folder-api.svg");
  EXPECT_EQ(sources[94].path, "file-icons/folder-api-open.svg");
  EXPECT_EQ(sources[92].bytes, FileIcon{92}.source());
}

TEST(Assets, EveryDrawingDecodes) {
  const Assets assets;
  for (const auto& path : assets.list("")) {
    SCOPED_TRACE(path);
    // Dereferenced without a check: every path that list returns must also be one that find knows.
    const auto bytes = *assets.find(path);
    QImage image;
    // The format is named rather than detected, so a drawing whose content does not match its
    // extension fails here.
    EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                                   path.ends_with(".png") ? "PNG" : "SVG"));
  }
}

TEST(IconView, TakesTheSurroundingTextColourAndItsSize) {
  testing::KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div().id("red").text_color(gui::rgb(0xFF0000)).child(IconView(Icon::Check, 12)).into_any();
  });
  const QImage image = w.image();
  const gui::Bounds b = w.bounds("red");
  // The box has no height of its own, so 12 is the icon's size passed through.
  EXPECT_EQ(b.size.height, 12);
  // One clearly red pixel is enough. The thresholds leave room for blended edges, and window
  // coordinates index the image directly, which needs one image pixel per px.
  bool red = false;
  for (int x = static_cast<int>(b.left()); x < b.left() + 12; ++x) {
    for (int y = static_cast<int>(b.top()); y < b.top() + 12; ++y) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 150 && c.green() < 80 && c.blue() < 80) red = true;
    }
  }
  EXPECT_TRUE(red);
}

TEST(EntryIcon, ChoosesTheIconFromTheNameAlone) {
  struct Case {
    const char* name;
    bool folder;
    bool open;
    const char* icon;   // stem under "file-icons/"
  };
  // The pairs pin which rule wins. "README.md" is a readme but "README.html" goes by its
  // extension, "index.d.ts" beats the plain "ts" rule while "types.d.tsx" does not, and a folder
  // called "README.md" gets the plain folder since file rules do not apply to it.
  const Case cases[] = {
      {"README.md", false, false, "readme"},
      {"Readme.txt", false, false, "readme"},
      {"readme", false, false, "readme"},
      {"README.", false, false, "readme"},
      {"README.html", false, false, "html"},
      {"LICENSE", false, false, "certificate"},
      {"license.rst", false, false, "certificate"},
      {"LICENSE-MIT", false, false, "file"},
      {"TODO.md", false, false, "todo"},
      {"CHANGELOG.md", false, false, "changelog"},
      {"Dockerfile", false, false, "docker"},
      {"Makefile", false, false, "makefile"},
      {"Dockerfile.dev", false, false, "file"},
      {"CMakeLists.txt", false, false, "cmake"},
      {"tsconfig.build.json", false, false, "tsconfig"},
      {"package-lock.json", false, false, "npm"},
      {"package.json", false, false, "nodejs"},
      {"data.json", false, false, "json"},
      {"vite.config.ts", false, false, "vite"},
      {"eslint.config.mjs", false, false, "eslint"},
      {".prettierrc", false, false, "prettier"},
      {"tailwind.config.js", false, false, "tailwindcss"},
      {".env", false, false, "tune"},
      {".env.local", false, false, "tune"},
      {"app.env", false, false, "file"},
      {"index.d.ts", false, false, "typescript-def"},
      {"main.ts", false, false, "typescript"},
      {"button.test.tsx", false, false, "test-ts"},
      {"view.tsx", false, false, "react_ts"},
      {"util.spec.js", false, false, "test-js"},
      {"a.d.mts", false, false, "typescript-def"},
      {"types.d.tsx", false, false, "react_ts"},
      {"app.jsx", false, false, "react"},
      {"widget.CPP", false, false, "cpp"},
      {"photo.JPEG", false, false, "image"},
      {".bashrc", false, false, "file"},
      {".md", false, false, "markdown"},
      {"notes", false, false, "file"},
      {"archive.tar.gz", false, false, "zip"},
      {"Cargo.toml", false, false, "rust"},
      {"go.sum", false, false, "go-mod"},
      {"Tests", true, false, "folder-test"},
      {"tests-old", true, false, "folder"},
      {"src", true, true, "folder-src-open"},
      {"notes", true, true, "folder-open"},
      {"node_modules", true, false, "folder-node"},
      {".GitHub", true, false, "folder-github"},
      {"README.md", true, false, "folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entry_icon(c.name, c.folder, c.open), "file-icons/" + std::string(c.icon) + ".svg");
  }
}

TEST(EntryIcon, LowerCasesBeyondAscii) {
  // The Kelvin sign lower-cases to a plain "k"; lower-casing ASCII alone would miss these.
  EXPECT_EQ(entry_icon("build.gradle.\u212ATS", false, false), "file-icons/kotlin.svg");
  // Both the stem and the extension hold the sign here, so the whole name has to fold to
  // "kotlin.kt". The escape takes exactly four hex digits, which leaves the following "T" a letter
  // of its own.
  EXPECT_EQ(entry_icon("\u212Aotlin.\u212AT", false, false), "file-icons/kotlin.svg");
  // A name with no icon of its own falls back to the plain folder, non-ASCII capitals included.
  EXPECT_EQ(entry_icon("\u00C4PP", true, false), "file-icons/folder.svg");
}

}  // namespace
}  // namespace tovrin_desktop::ui
