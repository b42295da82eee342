#pragma once

// The screen parser both screen models are built on (libvterm), created the same way for both.

#include <vterm.h>

#include <cstdint>
#include <memory>

namespace tovrin_terminal::detail {

struct VTermDelete {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};
using VTermPointer = std::unique_ptr<VTerm, VTermDelete>;

// A UTF-8 parser of rows × cols (each at least 1) with its screen layer and an alternate grid.
// Whatever the parser would write back to the child goes to `output` (nullptr drops it).
VTermPointer make_parser(std::uint16_t rows, std::uint16_t cols, VTermOutputCallback* output, void* user);

inline std::uint16_t at_least_one(std::uint16_t value) { return value == 0 ? 1 : value; }

}  // namespace tovrin_terminal::detail
