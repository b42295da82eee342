/*
 * Loads the settings at start-up and afterwards saves them through one background thread.
 * for_folders adopts old files before open reads the settings, so that a file moved from an
 * earlier folder can be found, and open then starts the writer. From there Session::save sends
 * whole copies into the channel, write_loop cuts them down to the newest, and save_atomic writes
 * that one. Start-up problems end up as a notice in the session, not as an error for the caller.
 */
#include "session_state/session.h"

#include "localization.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace tovrin_desktop::session_state {
namespace {

namespace fs = std::filesystem;
using localization::Locale;

// Must be called right after the failed call, before another one can change errno.
std::error_code last_error() { return std::error_code(errno, std::system_category()); }

// The whole file, or the system's error.
std::expected<std::string, std::error_code> read_whole_file(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected(last_error());
  std::string contents;
  char buffer[65536];
  while (true) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      // A signal interrupted the read before it delivered anything, so it is simply repeated.
      if (errno == EINTR) continue;
      // Saved before the close, which may set errno itself.
      const std::error_code error = last_error();
      ::close(descriptor);
      return std::unexpected(error);
    }
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(descriptor);
  return contents;
}

// The settings read from `path`, or the text of the reason they cannot be used.
std::expected<SessionState, std::string> load(const fs::path& path) {
  auto contents = read_whole_file(path);
  if (!contents) {
    // Only a missing file counts as a first run. Any other error, such as denied access, must
    // reach open, which then starts no writer; defaults would otherwise replace settings that
    // exist.
    if (contents.error() != std::errc::no_such_file_or_directory) return std::unexpected(contents.error().message());
    // Opening a link whose target is gone gives the same error as having no file, so the two are
    // told apart here.
    if (auto link = app_folders::broken_link(path)) {
      return std::unexpected(fmt::format("the target of the link {} is missing", link->string()));
    }
    return SessionState{};                      // no file yet: the first save makes it
  }
  auto state = read_settings(*contents);
  if (!state) return std::unexpected(state.error().message());
  if (state->format != 1) return std::unexpected(std::string("unsupported Tovrin session format"));
  // 239.5, infinity and NaN become 400, while 240 stays. NaN needs the isfinite test, because
  // comparing it with 240 is false.
  if (!std::isfinite(state->panel_width) || state->panel_width < 240.0f) state->panel_width = 400.0f;
  return *std::move(state);
}

// Ends when receive returns nothing, after the channel is closed and emptied. With A, B and C
// queued, receive takes A, the inner loop moves on to C, and only C is written.
void write_loop(tovrin_base::Receiver<SessionState> receiver, const fs::path& path, const SaveFunction& save) {
  while (auto snapshot = receiver.receive()) {
    SessionState newest = *std::move(snapshot);
    // Everything queued meanwhile is older than the last copy: only that one is worth writing.
    while (auto later = receiver.try_receive()) newest = *std::move(later);
    // A failed write does not end the thread, so the next snapshot gets its own attempt.
    if (auto saved = save(path, newest); !saved) {
      fmt::print(stderr, "Tovrin session save failed: {}\n", saved.error().message());
    }
  }
}

}  // namespace

tovrin_base::FileResult<void> save_atomic(const fs::path& path, const SessionState& state) {
  const fs::path folder = path.parent_path();
  // A bare file name such as "settings.json" has an empty parent path and is refused before
  // anything is created.
  if (folder.empty()) {
    return std::unexpected(tovrin_base::FileError("find the folder of", path, std::make_error_code(std::errc::invalid_argument)));
  }
  if (auto created = tovrin_base::create_private_folder(folder, tovrin_base::MissingParents::CreatePrivate); !created) {
    return created;
  }
  return tovrin_base::write_atomic(path, write_settings(state), tovrin_base::private_file_mode);
}

std::expected<SessionWriter, std::error_code> SessionWriter::start(fs::path path, SaveFunction save) {
  auto channel = tovrin_base::unbounded_channel<SessionState>();
  // The thread owns the receiver, the path and the save function; the path and function stay in
  // the lambda, so the references write_loop takes remain valid until it returns. `mutable` allows
  // the captured receiver to be moved on.
  auto thread = tovrin_base::NamedThread::spawn(
      "tovrin-session-writer", [receiver = std::move(channel.receiver), path = std::move(path),
                                save = std::move(save)]() mutable { write_loop(std::move(receiver), path, save); });
  if (!thread) return std::unexpected(thread.error());
  return SessionWriter(std::move(channel.sender), *std::move(thread));
}

SessionWriter::~SessionWriter() {
  // The channel must close before the wait, or the thread would wait for more forever.
  if (sender_) sender_->close();
  sender_.reset();
  thread_.join();
}

bool SessionWriter::send(SessionState snapshot) { return sender_ && sender_->send(std::move(snapshot)); }

Session Session::open(const fs::path& path) {
  auto loaded = load(path);
  if (!loaded) {
    // Korean, whatever the unreadable file chose; nothing is written over it this run.
    return Session{.state = SessionState{},
                   .writer = std::nullopt,
                   .notice = Locale(Locale::Korean).fill("세션 파일 읽기 실패 · {path} · {error}",
                                                         {{"path", path}, {"error", loaded.error()}}),
                   .store_path = std::nullopt};
  }
  auto writer = SessionWriter::start(path);
  if (!writer) {
    // Copied out first: the initializers below run in order, so `loaded` has already been moved
    // from when the notice is built.
    const Locale locale = loaded->locale;
    return Session{.state = *std::move(loaded),
                   .writer = std::nullopt,
                   .notice = locale.fill("세션 저장 시작 실패 · {error}", {{"error", writer.error().message()}}),
                   .store_path = std::nullopt};
  }
  return Session{.state = *std::move(loaded), .writer = *std::move(writer), .notice = std::nullopt, .store_path = std::nullopt};
}

Session Session::for_user() { return for_folders(app_folders::AppFolders::for_user()); }

Session Session::for_folders(const std::optional<app_folders::AppFolders>& folders) {
  if (!folders) {
    Session session;
    // Kept as the plain Korean text, so that the lookup at display time can still match it.
    session.notice = "Tovrin 설정 폴더를 찾을 수 없습니다";
    return session;
  }
  // A failed move does not stop the start: the result is only looked at after the settings are
  // open.
  auto adopted = folders->adopt_old_files();
  Session session = open(folders->settings());
  // Set whatever open ran into, so a session without a writer has a store path too.
  session.store_path = folders->data / app_folders::store_file_name;
  // There is room for one notice, and one from open goes first, as it means that nothing is saved
  // this run.
  if (!adopted && !session.notice) {
    session.notice = session.state.locale.fill(
        "이전 데이터 폴더를 모두 옮기지 못했습니다. 남은 파일은 그대로 두었습니다 · {error}",
        {{"error", adopted.error().message()}});
  }
  return session;
}

void Session::save() {
  if (writer) {
    // A failed send means the writer has ended; the copy is dropped, as nothing can write it.
    (void)writer->send(state);
  }
}

}  // namespace tovrin_desktop::session_state
