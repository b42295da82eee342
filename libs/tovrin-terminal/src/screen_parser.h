#pragma once

// The terminal parser both screen models are built on (libvterm).

#include <vterm.h>

#include <cstdint>
#include <memory>

namespace tovrin_terminal::detail {

struct VTermDelete {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};
using VTermPointer = std::unique_ptr<VTerm, VTermDelete>;

inline std::uint16_t at_least_one(std::uint16_t value) { return value == 0 ? 1 : value; }

}  // namespace tovrin_terminal::detail
