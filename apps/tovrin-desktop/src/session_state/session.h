#pragma once

// The settings while the app runs. Created once, before any window exists, then owned by the
// main window's root view, which calls `save` after every change. `save` never touches the disk
// on the caller's thread: it hands a full copy to the writer thread "tovrin-session-writer",
// which writes only the newest copy it holds, atomically, and reports a failed write on
// standard error. A settings file that exists but cannot be read is never written over: the
// session then runs on the defaults with no writer and a start-up notice says why.
//
//   UI thread                         writer thread
//   save(): copy --- unbounded FIFO --> wait; take every queued copy, keep the newest; write it
//   drop: close the channel, wait  --> write what is still queued, then end

#include "app_folders.h"
#include "session_state/state.h"

#include "tovrin-base/channel.h"
#include "tovrin-base/files.h"
#include "tovrin-base/thread.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace tovrin_desktop::session_state {

// Writes one snapshot to the settings file: missing folders are made private, the file is
// replaced whole with mode 0600, or not at all. Called only by the writer thread.
[[nodiscard]] tovrin_base::FileResult<void> save_atomic(const std::filesystem::path& path, const SessionState& state);

// How the writer thread writes a snapshot: save_atomic, or a stand-in in tests.
using SaveFunction = std::function<tovrin_base::FileResult<void>(const std::filesystem::path&, const SessionState&)>;

// The channel to the writer thread. Dropping it closes the channel and waits until the thread
// has written the newest snapshot still queued.
class SessionWriter {
 public:
  // The error is the system's thread-creation error.
  [[nodiscard]] static std::expected<SessionWriter, std::error_code> start(std::filesystem::path path,
                                                                           SaveFunction save = save_atomic);

  SessionWriter(SessionWriter&&) noexcept = default;
  SessionWriter& operator=(SessionWriter&&) = delete;
  SessionWriter(const SessionWriter&) = delete;
  ~SessionWriter();

  // Queues a snapshot without waiting; false (the snapshot dropped) once the thread has ended.
  bool send(SessionState snapshot);

 private:
  SessionWriter(tovrin_base::Sender<SessionState> sender, tovrin_base::NamedThread thread)
      : sender_(std::move(sender)), thread_(std::move(thread)) {}

  std::optional<tovrin_base::Sender<SessionState>> sender_;
  tovrin_base::NamedThread thread_;
};

struct Session {
  SessionState state;
  std::optional<SessionWriter> writer;          // none: nothing is ever written this run
  std::optional<std::string> notice;            // at most one start-up notice, shown by the main window
  std::optional<std::filesystem::path> store_path;   // the session store file; none without a data folder

  // Finds the data folder, moves what earlier folders left, reads the settings and starts the
  // writer. Never fails: every problem becomes defaults and a notice.
  static Session for_user();
  static Session for_folders(const std::optional<app_folders::AppFolders>& folders);

  // Reads the settings file at `path` and starts a writer for it; leaves store_path absent.
  static Session open(const std::filesystem::path& path);

  // The defaults, never saved: the developer previews.
  static Session preview() { return Session{}; }

  // Hands a copy of `state` to the writer; does nothing without one.
  void save();
};

}  // namespace tovrin_desktop::session_state
