#pragma once

// What a screen reader learns of a text input: the input's node (its role, its name and its
// placeholder) and the text inside it as text-run children with the selection. A password
// field's characters never reach the tree. Main UI thread only; nothing here can fail.

#include "text_input/model.h"

#include "tovrin-gui/a11y.h"
#include "tovrin-gui/app.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/window.h"

#include <cstddef>
#include <string_view>

namespace tovrin_desktop::text_input {

// A run never holds more characters than this, so its per-character data stays small.
inline constexpr std::size_t max_run_characters = 256;

// The id of run number `run` (counted over the whole text) below the input's node `input`: stable
// across frames while the text is unchanged.
[[nodiscard]] gui::A11yNodeId text_run_id(gui::A11yNodeId input, std::size_t run);

// Adds the text's runs under the builder's node, in text order, and sets that node's selection
// from `anchor` and `cursor` (byte offsets; the focus is always the caret). A character is a
// grapheme cluster, or each scalar value of a cluster of 256 bytes or more; a run holds the
// characters of one line (its line feed included) up to 256 of them. An offset that is no
// character's start nor the text's end leaves the selection unset.
void add_accessible_text(gui::A11yBuilder& builder, std::string_view text, std::size_t anchor, std::size_t cursor);

// Gives the input's element its role (password, single-line or multi-line input), the translated
// label as its name and, while the placeholder shows, as its placeholder; and, unless masked, the
// text runs of the text as it stands now, while the window builds an accessibility tree.
void describe_input(gui::Div& element, const TextInput& input, const gui::Window& window, const gui::App& app);

}  // namespace tovrin_desktop::text_input
