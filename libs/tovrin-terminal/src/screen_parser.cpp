#include "screen_parser.h"

namespace tovrin_terminal::detail {

namespace {

void drop_output(const char*, size_t, void*) {}

}  // namespace

VTermPointer make_parser(std::uint16_t rows, std::uint16_t cols, VTermOutputCallback* output, void* user) {
  VTermPointer vt(vterm_new(at_least_one(rows), at_least_one(cols)));
  vterm_set_utf8(vt.get(), 1);
  // Without a callback the parser would queue its replies in a buffer of its own.
  vterm_output_set_callback(vt.get(), output != nullptr ? output : drop_output, user);
  VTermScreen* screen = vterm_obtain_screen(vt.get());
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  return vt;
}

}  // namespace tovrin_terminal::detail
