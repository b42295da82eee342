#pragma once

// The session store: one SQLite file (sessions.db in the data folder) that keeps every agent
// session and everything that belongs to it. One connection serves the whole process; its
// mutex is held for the whole of every operation, and operations that write more than one
// statement run in one immediate transaction, so another instance sharing the file never sees
// half of one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "tovrin-agent/store/sqlite.h"
#include "tovrin-agent/store/store_error.h"

namespace tovrin_agent::store {

// The store's connection, held under its lock for as long as this value lives.
class LockedConnection {
 public:
  LockedConnection(std::mutex& mutex, sqlite::Connection& connection) : lock_(mutex), connection_(&connection) {}
  sqlite::Connection& operator*() const { return *connection_; }
  sqlite::Connection* operator->() const { return connection_; }

 private:
  std::unique_lock<std::mutex> lock_;
  sqlite::Connection* connection_;
};

class SessionStore {
 public:
  // Opens the file, creating it (mode 0600) when missing, migrates it to the current version
  // and switches it to the WAL journal. A newer file is refused and left untouched.
  [[nodiscard]] static StoreResult<std::unique_ptr<SessionStore>> open(const std::filesystem::path& path);

  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;
  ~SessionStore();

  LockedConnection connection() { return LockedConnection(connection_mutex_, connection_); }
  // This instance's run id: new at every open, so every process is a new run.
  const std::string& run_id() const { return run_id_; }
  const std::filesystem::path& runs_folder() const { return runs_folder_; }

 private:
  SessionStore(sqlite::Connection connection, std::string run_id, std::filesystem::path runs_folder);

  std::string run_id_;
  std::filesystem::path runs_folder_;
  std::mutex connection_mutex_;
  sqlite::Connection connection_;
};

}  // namespace tovrin_agent::store
