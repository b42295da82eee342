#pragma once

#include <atomic>
#include <memory>

namespace tovrin_base {

// A flag that long work polls and that someone else raises. Copies share one flag: the UI keeps
// one copy and raises it, the job holds another and checks it between steps. Raising is final;
// a fresh `Cancellation{}` is the way to start over.
class Cancellation {
 public:
  Cancellation() = default;

  void cancel() const { flag_->store(true, std::memory_order_seq_cst); }
  [[nodiscard]] bool is_cancelled() const { return flag_->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tovrin_base
