/*
 * Checks the syntax colours of the visible rows and the cache behind them, which is stored on the
 * input itself. visible_syntax_spans takes the dark flag, the first row and the number of rows,
 * and fills or reuses the cache as it goes. The tests tell reuse from rebuilding by comparing the
 * address of the cached lines. The last test goes through a real view and window, where the dark
 * flag comes from the global theme.
 */
#include "text_input/highlight.h"

#include "text_input/code.h"
#include "text_input/model.h"
#include "text_input/view.h"
#include "theme.h"
#include "../ui/kit_fixture.h"

#include "tovrin-gui/div.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::text_input {
namespace {

namespace diff_view = workspace::diff_view;

// The cache's line storage: replaced caches are built while the old one still lives, so a new
// highlighting always has a new address.
const void* cache_identity(const TextInput& input) { return input.highlight->cache->lines.data(); }

// An editor input showing `text` of the file at `path`.
TextInput editor(std::string_view text, std::string path) {
  TextInput input("", text);
  input.highlight = CodeHighlight{.path = std::move(path)};
  return input;
}

TEST(CodeHighlight, InputsWithoutHighlightGetNoSpans) {
  TextInput input("", "int x;\nint y;");
  const auto rows = visible_syntax_spans(input, false, 0, 3);
  // The result has one entry per requested row, here 3 for a text of 2 lines, so callers can index
  // it by row without asking how long the text is.
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) EXPECT_TRUE(row.empty());
}

TEST(CodeHighlight, KeepsTheCacheUntilTextOrThemeChanges) {
  TextInput input = editor("int x;\nchar y;", "src/main.cc");

  // The first call fills the cache; until then cache_identity has nothing to read, which is why
  // the presence of the cache is asserted first.
  const auto first = visible_syntax_spans(input, false, 0, 2);
  ASSERT_TRUE(input.highlight->cache.has_value());
  EXPECT_EQ(input.highlight->cache->text, input.content());
  ASSERT_EQ(first.size(), 2u);
  ASSERT_FALSE(first[1].empty());
  EXPECT_EQ(first[1][0].range, (Range{0, 4}));  // "char"
  EXPECT_EQ(first[1][0].color, diff_view::theme_for(false).color(diff_view::TokenClass::Type));
  // The address is only compared, never read through: once the cache is replaced, the storage it
  // pointed to is gone.
  const void* light = cache_identity(input);

  // Another frame, nothing changed: the same highlighting.
  const auto again = visible_syntax_spans(input, false, 0, 2);
  ASSERT_EQ(again[1].size(), first[1].size());
  EXPECT_EQ(again[1][0].range, first[1][0].range);
  EXPECT_EQ(cache_identity(input), light);

  // The theme changed: highlighted again once, then kept.
  const auto dark_rows = visible_syntax_spans(input, true, 0, 2);
  const void* dark = cache_identity(input);
  EXPECT_NE(dark, light);
  EXPECT_TRUE(input.highlight->cache->dark);
  EXPECT_EQ(dark_rows[1][0].color, diff_view::theme_for(true).color(diff_view::TokenClass::Type));
  // Called for its effect on the cache alone; the spans were checked above.
  visible_syntax_spans(input, true, 0, 2);
  EXPECT_EQ(cache_identity(input), dark);

  // The text changed: highlighted again once, then kept.
  input.set_value("// note");
  // The new text has a single line but two rows are requested, so the second row must come back
  // empty rather than show the old "char" line.
  const auto edited = visible_syntax_spans(input, true, 0, 2);
  const void* after_edit = cache_identity(input);
  EXPECT_NE(after_edit, dark);
  EXPECT_EQ(input.highlight->cache->text, "// note");
  ASSERT_EQ(edited[0].size(), 1u);
  EXPECT_EQ(edited[0][0].color, diff_view::theme_for(true).color(diff_view::TokenClass::Comment));
  EXPECT_TRUE(edited[1].empty());  // past the text's lines
  visible_syntax_spans(input, true, 0, 2);
  EXPECT_EQ(cache_identity(input), after_edit);
}

TEST(CodeHighlight, GivesTheRowsFromTheFirstVisibleOne) {
  TextInput input = editor("a = 1\nb = 'x'\n", "tool.py");
  const auto rows = visible_syntax_spans(input, false, 1, 3);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_FALSE(rows[0].empty());
  EXPECT_EQ(rows[0].back().range, (Range{4, 7}));  // 'x' on the second line
  EXPECT_TRUE(rows[1].empty());                    // the empty last line
  EXPECT_TRUE(rows[2].empty());                    // past the end
}

TEST(CodeHighlight, UnknownFilesShowPlainText) {
  TextInput input = editor("int x;", "LICENSE");
  EXPECT_TRUE(visible_syntax_spans(input, false, 0, 1).at(0).empty());
  ASSERT_TRUE(input.highlight->cache.has_value());  // no syntax is remembered too
  // The row returned above therefore does not come from a cached line: with no lines stored, the
  // requested row is still there and empty.
  EXPECT_TRUE(input.highlight->cache->lines.empty());
}

TEST(CodeHighlight, DarknessFollowsTheSurfacesRedChannel) {
  EXPECT_TRUE(is_dark_surface(theme::Palette::dark().surface));
  EXPECT_FALSE(is_dark_surface(theme::Palette::light().surface));
  // Only red counts, and the limit is strict: 0.49 is dark even with full green and blue, while
  // exactly 0.5 is light even with none.
  EXPECT_TRUE(is_dark_surface(gui::Rgba{0.49f, 1.0f, 1.0f, 1.0f}));
  EXPECT_FALSE(is_dark_surface(gui::Rgba{0.5f, 0.0f, 0.0f, 1.0f}));
}

TEST(CodeHighlight, TheEditorPaintsWithTheThemeInForceAndKeepsTheCacheBetweenFrames) {
  ui::testing::KitTest kit;
  gui::App& app = kit.app().app();
  // Set before the window opens, so that the first frame is already highlighted for the light
  // theme.
  app.set_global(theme::Theme::Light);
  auto input = app.new_entity<TextInputView>([&] { return TextInputView("편집", "int x;\n", app.focus_handle()); });
  input.update(app, [](TextInputView& v, gui::Context<TextInputView>&) {
    v.model().variant = 3;
    // The path has to be in place before the first paint, since the check after settling expects a
    // cache without any further change to the input.
    v.model().highlight.emplace().path = "main.cc";
  });
  gui::test::TestWindow window =
      kit.open([&](gui::Window&, gui::App&) { return gui::div().flex_col().h(gui::px(200)).child(input).into_any(); });
  window.settle();
  // Reads the model from the entity on each call, so every check sees the state after the latest
  // frame.
  const auto model = [&]() -> const TextInput& { return input.read(kit.app()).model(); };
  // Asks for another frame without touching text or path. A new cache after a redraw can then only
  // come from the theme.
  const auto redraw = [&] {
    input.update(app, [](TextInputView&, gui::Context<TextInputView>& cx) { cx.notify(); });
    window.settle();
  };
  ASSERT_TRUE(model().highlight->cache.has_value());
  EXPECT_FALSE(model().highlight->cache->dark);
  const void* light = cache_identity(model());
  redraw();
  EXPECT_EQ(cache_identity(model()), light);

  app.set_global(theme::Theme::Dark);
  redraw();
  EXPECT_TRUE(model().highlight->cache->dark);
  const void* dark = cache_identity(model());
  EXPECT_NE(dark, light);
  redraw();
  EXPECT_EQ(cache_identity(model()), dark);
}

}  // namespace
}  // namespace tovrin_desktop::text_input
