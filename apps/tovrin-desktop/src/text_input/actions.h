#pragma once

#include "tovrin-gui/action.h"

namespace tovrin_desktop::text_input {

// The editing actions of a focused text input; start-up binds their keys in the context the
// text input declares.
inline constexpr std::string_view key_context = "TovrinTextInput";

GUI_UNIT_ACTIONS(text_input, Backspace, Delete, Left, Right, SelectLeft, SelectRight, Home, End, SelectHome, SelectEnd,
                 SelectAll, Copy, Cut, Paste, WordLeft, WordRight, SelectWordLeft, SelectWordRight, Top, Bottom,
                 SelectTop, SelectBottom)

}  // namespace tovrin_desktop::text_input
