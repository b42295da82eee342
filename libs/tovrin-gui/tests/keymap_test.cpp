#include "tovrin-gui/keymap.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

TEST(Keystroke, ParsesModifiers) {
  auto k = Keystroke::parse("cmd-shift-left");
  ASSERT_TRUE(k);
  EXPECT_TRUE(k->modifiers.platform);
  EXPECT_TRUE(k->modifiers.shift);
  EXPECT_EQ(k->key, "left");
}

}  // namespace
}  // namespace gui
