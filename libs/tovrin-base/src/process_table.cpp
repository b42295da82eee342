#include "tovrin-base/process_table.h"

// What both platforms share; the table itself is read in process_table_linux.cpp or
// process_table_macos.cpp.

namespace tovrin_base {

bool is_same_process(const ProcessInfo& remembered) {
  const std::optional<ProcessInfo> current = read_process(remembered.pid);
  return current && current->start_ticks == remembered.start_ticks && !current->zombie;
}

}  // namespace tovrin_base
