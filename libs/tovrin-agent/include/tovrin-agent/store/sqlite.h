#pragma once

// A thin layer over SQLite's C API: one connection, prepared statements with bound values, and
// the result codes as they come. It knows nothing of sessions; the store builds on it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tovrin_agent::store::sqlite {

// One failed call: SQLite's extended result code (its low byte is the primary code) and its
// message, or a conversion failure of ours that SQLite never saw.
struct Error {
  int code = 0;                                 // extended result code; 0 for a conversion failure
  std::string text;

  int primary() const { return code & 0xff; }
  static Error conversion(std::string text) { return Error{.code = 0, .text = std::move(text)}; }
};

template <class T>
using Result = std::expected<T, Error>;

// SQLite's storage classes, as a column value reports them.
enum class Type : std::uint8_t { integer, real, text, blob, null };

class Connection;

// A prepared statement. Values are bound by position (1-based) or by name (":id"); columns
// are read by position (0-based) or looked up by name once.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  [[nodiscard]] Result<void> bind(int index, std::int64_t value);
  [[nodiscard]] Result<void> bind(int index, std::string_view text);
  [[nodiscard]] Result<void> bind_blob(int index, std::span<const std::byte> bytes);
  [[nodiscard]] Result<void> bind_null(int index);
  [[nodiscard]] Result<void> bind(int index, const std::optional<std::string>& text);
  [[nodiscard]] Result<void> bind(int index, const std::optional<std::int64_t>& value);
  // The position of a named parameter such as ":id"; a name the statement lacks is a
  // programming error reported as a conversion failure.
  [[nodiscard]] Result<int> parameter(std::string_view name) const;

  // Runs the statement one step: true while it gives a row, false when it is done.
  [[nodiscard]] Result<bool> step();
  // Runs it to the end, ignoring rows; gives the number of rows changed.
  [[nodiscard]] Result<std::int64_t> run();
  // Makes the statement ready to run again with new values.
  void reset();

  int column_count() const;
  // The position of the column with this name in the result, if any.
  std::optional<int> column(std::string_view name) const;
  Type type(int column) const;
  std::int64_t integer(int column) const;
  std::string_view text(int column) const;    // valid until the next step or reset
  std::span<const std::byte> blob(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3_stmt* statement, sqlite3* database) : statement_(statement), database_(database) {}
  [[nodiscard]] Result<void> check(int code) const;

  sqlite3_stmt* statement_;
  sqlite3* database_;
};

// One open database connection. Not thread-safe by itself: its owner serialises calls.
class Connection {
 public:
  // Opens read-write, creating the file when missing, with extended result codes and no
  // SQLite-side mutex.
  [[nodiscard]] static Result<Connection> open(const std::filesystem::path& path);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  [[nodiscard]] Result<Statement> prepare(std::string_view sql);
  // Runs one or more statements that take no values.
  [[nodiscard]] Result<void> execute(std::string_view sql);
  void set_busy_timeout(int milliseconds);

  std::int64_t last_insert_rowid() const;
  bool in_transaction() const;

 private:
  explicit Connection(sqlite3* database) : database_(database) {}
  [[nodiscard]] Error error(int code) const;

  sqlite3* database_;
};

}  // namespace tovrin_agent::store::sqlite
