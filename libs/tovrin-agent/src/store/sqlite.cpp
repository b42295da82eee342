/*
 * Wraps SQLite's C handles in owning, movable types that report failures as values. A Connection
 * opens the database and compiles SQL into Statements; a caller binds values, steps or runs, and
 * reads columns of the current row. Statements from prepare_cached carry a pointer to their
 * connection's StatementCache and go back there when released, while those from prepare are
 * finalized. Since that pointer is raw, a cached statement has to be released before its
 * connection is destroyed.
 */
#include "tovrin-agent/store/sqlite.h"

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

namespace tovrin_agent::store::sqlite {

namespace {

// Has to run before another call on the same connection replaces the message. With no connection,
// the text is SQLite's general one for the code.
Error error_of(sqlite3* database, int code) {
  // The connection's message belongs to its latest failure, which is this one.
  const char* text = database != nullptr ? sqlite3_errmsg(database) : sqlite3_errstr(code);
  return Error{.code = code, .text = text != nullptr ? text : sqlite3_errstr(code)};
}

}  // namespace

// Prepared statements of one connection waiting to be used again, reset and without values.
class StatementCache {
 public:
  // Returning a 33rd distinct statement finalizes the one that has waited longest.
  static constexpr std::size_t capacity = 32;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { clear(); }

  // The entry leaves the cache while in use, so two users of the same SQL can't share one cursor
  // and its bindings. The caller now owns the statement; null means it has to be compiled.
  sqlite3_stmt* take(std::string_view sql) {
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
      if (entry->first == sql) {
        sqlite3_stmt* statement = entry->second;
        entries_.erase(entry);
        return statement;
      }
    }
    return nullptr;
  }

  // Takes ownership. Resetting first ends a half-read query, so a waiting statement holds no read
  // lock, and clearing drops the bound values, which a reset alone would keep.
  void put(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    const char* text = sqlite3_sql(statement);
    // Two statements with the same SQL may have been in use at once; the first one back is kept
    // and the second finalized.
    if (text == nullptr || take_duplicate(text)) {
      sqlite3_finalize(statement);
      return;
    }
    // A reused statement is appended again at the back, so the front is the least recently
    // returned one.
    if (entries_.size() == capacity) {
      sqlite3_finalize(entries_.front().second);
      entries_.erase(entries_.begin());
    }
    entries_.emplace_back(text, statement);
  }

  void clear() {
    for (auto& entry : entries_) sqlite3_finalize(entry.second);
    entries_.clear();
  }

 private:
  // Only tests whether the text is held; nothing is removed.
  bool take_duplicate(std::string_view sql) const {
    for (const auto& entry : entries_) {
      if (entry.first == sql) return true;
    }
    return false;
  }

  std::vector<std::pair<std::string, sqlite3_stmt*>> entries_;   // oldest first
};

// ---- Statement

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), database_(other.database_), cache_(other.cache_) {}

// Releases the statement held so far before taking the other's. The source keeps its connection
// and cache pointers, but its null statement makes its own release do nothing.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    statement_ = std::exchange(other.statement_, nullptr);
    database_ = other.database_;
    cache_ = other.cache_;
  }
  return *this;
}

Statement::~Statement() { release(); }

// Safe to repeat, as the pointer is null afterwards.
void Statement::release() {
  if (statement_ == nullptr) return;
  if (cache_ != nullptr) {
    cache_->put(statement_);
  } else {
    sqlite3_finalize(statement_);
  }
  statement_ = nullptr;
}

Result<void> Statement::check(int code) const {
  if (code == SQLITE_OK) return {};
  return std::unexpected(error_of(database_, code));
}

// Parameter indexes start at 1. SQLite refuses to bind on a statement that has been stepped and
// not yet reset, so reset() comes before binding the next set of values.
Result<void> Statement::bind(int index, std::int64_t value) {
  return check(sqlite3_bind_int64(statement_, index, value));
}

Result<void> Statement::bind(int index, std::string_view text) {
  // An empty view may have no data pointer, which SQLite would take for NULL.
  const char* data = text.data() != nullptr ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may die right after
  // it. The length is passed, so the text needs no terminator.
  return check(sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<void> Statement::bind_blob(int index, std::span<const std::byte> bytes) {
  // A null pointer would bind NULL, not an empty blob.
  static constexpr std::byte empty{};
  const void* data = bytes.empty() ? &empty : bytes.data();
  return check(sqlite3_bind_blob64(statement_, index, data, bytes.size(), SQLITE_TRANSIENT));
}

Result<void> Statement::bind_null(int index) { return check(sqlite3_bind_null(statement_, index)); }

Result<void> Statement::bind(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Result<void> Statement::bind(int index, const std::optional<std::int64_t>& value) {
  return value ? bind(index, *value) : bind_null(index);
}

// The name includes its prefix, as in ":id". SQLite answers 0 for an unknown name, which can't be
// a real index, and needs the terminated copy made here.
Result<int> Statement::parameter(std::string_view name) const {
  const std::string owned(name);
  const int index = sqlite3_bind_parameter_index(statement_, owned.c_str());
  if (index == 0) return std::unexpected(Error::conversion("no parameter named " + owned));
  return index;
}

// True means a row is ready to read, false that the statement has finished.
Result<bool> Statement::step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  return std::unexpected(error_of(database_, code));
}

// Steps to the end and discards the rows. The count is that of the connection's latest INSERT,
// UPDATE or DELETE, so after a SELECT it still describes an earlier statement.
Result<std::int64_t> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) break;
  }
  return sqlite3_changes64(database_);
}

void Statement::reset() {
  // The result of reset repeats the last step's failure, which its caller has already seen.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

int Statement::column_count() const { return sqlite3_column_count(statement_); }

// The match is case-sensitive, and of several columns with the same name the first wins.
std::optional<int> Statement::column(std::string_view name) const {
  const int count = sqlite3_column_count(statement_);
  for (int index = 0; index < count; ++index) {
    const char* column_name = sqlite3_column_name(statement_, index);
    if (column_name != nullptr && name == column_name) return index;
  }
  return std::nullopt;
}

Type Statement::type(int column) const {
  switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return Type::integer;
    case SQLITE_FLOAT: return Type::real;
    case SQLITE_TEXT: return Type::text;
    case SQLITE_BLOB: return Type::blob;
    default: return Type::null;
  }
}

// SQLite converts other types, and NULL reads as 0; type() tells them apart if called first.
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

// The view points into SQLite's memory and lasts until the next step, reset or release, or a
// conversion of the same column.
std::string_view Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // Asked after the text, because fetching it may convert the value and change its size.
  const int size = sqlite3_column_bytes(statement_, column);
  if (data == nullptr) return {};
  return {data, static_cast<std::size_t>(size)};
}

// NULL and a zero-length blob both come back as an empty span; type() distinguishes them.
std::span<const std::byte> Statement::blob(int column) const {
  const auto* data = static_cast<const std::byte*>(sqlite3_column_blob(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  if (data == nullptr) return {};
  return {data, static_cast<std::size_t>(size)};
}

// ---- Connection

Result<Connection> Connection::open(const std::filesystem::path& path) {
  sqlite3* database = nullptr;
  // NOMUTEX leaves out the connection's lock, so threads must not use one connection at the same
  // time. EXRESCODE makes a failed open report its extended code too.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                    SQLITE_OPEN_EXRESCODE;
  const int code = sqlite3_open_v2(path.c_str(), &database, flags, nullptr);
  if (code != SQLITE_OK) {
    // Read before the close, since the message belongs to the handle. A failed open usually still
    // yields a handle that has to be closed.
    Error failure = error_of(database, code);
    sqlite3_close_v2(database);
    return std::unexpected(std::move(failure));
  }
  sqlite3_extended_result_codes(database, 1);
  return Connection(database);
}

Connection::Connection(sqlite3* database) : database_(database), cache_(std::make_unique<StatementCache>()) {}

// The cache lives on the heap, so its address survives the move and statements already handed out
// still find it.
Connection::Connection(Connection&& other) noexcept
    : database_(std::exchange(other.database_, nullptr)), cache_(std::move(other.cache_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // The kept statements are finalized before their connection closes, as in the destructor.
    cache_.reset();
    sqlite3_close_v2(database_);
    database_ = std::exchange(other.database_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() {
  cache_.reset();                               // its statements go before the connection
  sqlite3_close_v2(database_);
}

Error Connection::error(int code) const { return error_of(database_, code); }

// Compiles only the first statement in the text; use execute() for several.
Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const int code = sqlite3_prepare_v3(database_, sql.data(), static_cast<int>(sql.size()), 0, &statement, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_finalize(statement);
    return std::unexpected(error(code));
  }
  return Statement(statement, database_);
}

// A kept statement is matched by its exact SQL text. A new one gets the cache pointer, so its
// release stores it instead of finalizing it.
Result<Statement> Connection::prepare_cached(std::string_view sql) {
  if (sqlite3_stmt* kept = cache_->take(sql)) return Statement(kept, database_, cache_.get());
  auto prepared = prepare(sql);
  if (!prepared) return prepared;
  prepared->cache_ = cache_.get();
  return prepared;
}

// Runs the statements in the text in turn and stops at the first failure; earlier ones keep their
// effect unless a transaction is rolled back.
Result<void> Connection::execute(std::string_view sql) {
  const std::string owned(sql);
  const int code = sqlite3_exec(database_, owned.c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) return std::unexpected(error(code));
  return {};
}

void Connection::set_busy_timeout(int milliseconds) { sqlite3_busy_timeout(database_, milliseconds); }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(database_); }

// SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK, including a rollback of its
// own.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(database_) == 0; }

}  // namespace tovrin_agent::store::sqlite
