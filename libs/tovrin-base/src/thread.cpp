#include "tovrin-base/thread.h"

#include <pthread.h>

namespace tovrin_base {

NamedThread& NamedThread::operator=(NamedThread&& other) noexcept {
  if (this != &other) {
    join();
    name_ = std::move(other.name_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void NamedThread::join() {
  if (thread_.joinable()) thread_.join();
}

std::string NamedThread::system_thread_name(std::string_view name) {
#ifdef __APPLE__
  return std::string(name);
#else
  // The kernel keeps 16 bytes with the terminating NUL.
  constexpr std::size_t limit = 15;
  if (name.size() <= limit) return std::string(name);
  std::size_t cut = limit;
  // Step back over continuation bytes (10xxxxxx) so the cut falls before a whole character.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut));
#endif
}

void NamedThread::set_current_thread_name(const std::string& system_name) {
#ifdef __APPLE__
  ::pthread_setname_np(system_name.c_str());
#else
  ::pthread_setname_np(::pthread_self(), system_name.c_str());
#endif
}

}  // namespace tovrin_base
