#pragma once

#include <atomic>
#include <memory>

namespace tovrin_git {

// The job's cancellation flag. Copies share one flag: the UI keeps one copy and raises it, the
// job polls another. Raised once, never lowered; a new job makes a new one.
class Cancellation {
 public:
  void cancel() const { flag_->store(true, std::memory_order_seq_cst); }
  bool is_cancelled() const { return flag_->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tovrin_git
