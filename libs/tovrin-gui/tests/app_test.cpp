#include "tovrin-gui/app.h"
#include "tovrin-gui/testing/test_app.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

TEST(App, Placeholder) { test::TestApp cx; }

}  // namespace
}  // namespace gui
