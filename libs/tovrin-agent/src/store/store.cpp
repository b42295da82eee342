#include "tovrin-agent/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "store/codecs.h"
#include "tovrin-agent/session.h"
#include "tovrin-agent/store/schema.h"

namespace tovrin_agent::store {

namespace {

constexpr int busy_timeout_ms = 5000;

// Creates the file with the store's private mode, so SQLite (which gives its journal files the
// main file's mode) never makes any of them readable to others.
StoreResult<void> create_private_file(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor >= 0) {
    ::close(descriptor);
    return {};
  }
  if (errno == EEXIST) return {};
  return std::unexpected(StoreError::io(std::strerror(errno)));
}

// journal_mode=wal needs a moment alone with the file; another instance opening it at the same
// time answers busy, which the busy handler does not cover for this pragma.
StoreResult<void> use_wal(sqlite::Connection& connection) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(busy_timeout_ms);
  for (;;) {
    auto switched = connection.execute("PRAGMA journal_mode = wal");
    if (switched) return {};
    const bool busy = switched.error().primary() == SQLITE_BUSY;
    if (!busy || std::chrono::steady_clock::now() >= give_up) return std::unexpected(StoreError::from(switched.error()));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

StoreResult<void> prepare(sqlite::Connection& connection) {
  connection.set_busy_timeout(busy_timeout_ms);
  // Migration steps that rebuild tables must not trip over references half-way.
  if (auto off = connection.execute("PRAGMA foreign_keys = OFF"); !off) return std::unexpected(StoreError::from(off.error()));
  if (auto migrated = schema::migrate(connection); !migrated) return migrated;
  if (auto on = connection.execute("PRAGMA foreign_keys = ON"); !on) return std::unexpected(StoreError::from(on.error()));
  if (auto wal = use_wal(connection); !wal) return wal;
  // In WAL mode NORMAL never corrupts the file; a power cut may lose the last commits, which a
  // transcript can afford. FULL would cost an fsync on every append.
  if (auto normal = connection.execute("PRAGMA synchronous = NORMAL"); !normal) {
    return std::unexpected(StoreError::from(normal.error()));
  }
  return {};
}

}  // namespace

SessionStore::SessionStore(sqlite::Connection connection, std::string run_id, std::filesystem::path runs_folder)
    : run_id_(std::move(run_id)), runs_folder_(std::move(runs_folder)), connection_(std::move(connection)) {}

SessionStore::~SessionStore() = default;

StoreResult<std::unique_ptr<SessionStore>> SessionStore::open(const std::filesystem::path& path) {
  if (auto created = create_private_file(path); !created) return std::unexpected(created.error());
  auto connection = sqlite::Connection::open(path);
  if (!connection) return std::unexpected(StoreError::from(connection.error()));
  // On failure the connection closes as it goes out of scope, before the error is returned.
  if (auto ready = prepare(*connection); !ready) return std::unexpected(ready.error());
  std::filesystem::path runs_folder = path.parent_path() / "agent-runs";
  return std::unique_ptr<SessionStore>(
      new SessionStore(std::move(*connection), session::SessionId::random().text(), std::move(runs_folder)));
}

}  // namespace tovrin_agent::store
