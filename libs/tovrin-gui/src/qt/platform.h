#pragma once

#include "tovrin-gui/platform.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

namespace gui {

class AppState;

// Qt in production: the real clock, one QTimer for the earliest deadline, queued calls for wake-ups.
class QtPlatform : public Platform {
 public:
  QtPlatform();
  ~QtPlatform() override;
  void set_state(std::weak_ptr<AppState> state) { state_ = std::move(state); }

  Instant now() const override { return Clock::now(); }
  void wake() override;
  void arm_timer(std::optional<Instant> deadline) override;
  [[nodiscard]] std::expected<std::unique_ptr<WindowHost>, Error> open_window(const WindowOptions& options,
                                                                              Window& window) override;
  void quit() override;
  std::string compositor_name() const override;
  void activate(bool ignoring_other_apps) override;
  bool draws_on_request() const override { return false; }
  std::vector<Display> displays() const override;
  std::optional<Display> primary_display() const override;
  void write_to_clipboard(const ClipboardItem& item) override;
  std::optional<ClipboardItem> read_from_clipboard() override;
  void prompt_for_paths(const PathPromptOptions& options, std::move_only_function<void(PathsResult)> done) override;
  void prompt_for_new_path(const std::filesystem::path& folder, const std::string& suggested_name,
                           std::move_only_function<void(NewPathResult)> done) override;
  void open_url(const std::string& url) override;
  void open_with_system(const std::filesystem::path& path) override;
  void reveal_path(const std::filesystem::path& path) override;
  void hide() override;
  bool accessibility_active() const override;

 protected:
  std::weak_ptr<AppState> state_;

 private:
  std::unique_ptr<QTimer> timer_;
  std::shared_ptr<std::atomic<bool>> wake_pending_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace gui
