#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_terminal {

// A colour as the child asked for it; mapping to the view's colours is the view's.
struct Color {
  enum class Kind : std::uint8_t { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  std::uint8_t index = 0;                       // Indexed: 0-255
  std::uint8_t red = 0, green = 0, blue = 0;    // Rgb
  bool operator==(const Color&) const = default;
};

struct Cell {
  std::string text;              // the cell's characters as UTF-8; empty for a blank cell
  // 2 for the left half of a wide character, 0 for its right half (which holds no text), else 1.
  std::uint8_t width = 1;
  Color foreground, background;
  bool bold = false, italic = false, underline = false, inverse = false, dim = false;
  bool operator==(const Cell&) const = default;
};

// Rows and columns counted from 0 at the top left.
struct Position {
  std::uint16_t row = 0, col = 0;
  auto operator<=>(const Position&) const = default;
};

// The screen the user sees: a terminal screen parser with normal and alternate grids and 1,000
// lines of scrollback, fed with a child's output. It never answers the child's queries (the
// shadow screen of `PtyOutput` does); whatever the parser would reply is dropped.
//
// Visible coordinates: with a scrollback offset of k, visible rows 0…k-1 show the newest k lines
// of the scrollback and the rest shows the top of the live grid.
//
// Not thread-safe: owned and used by one thread (the UI thread for a terminal view). Movable.
class Terminal {
 public:
  static constexpr std::size_t scrollback_limit = 1000;

  Terminal(std::uint16_t rows, std::uint16_t cols);
  ~Terminal();
  Terminal(Terminal&&) noexcept;
  Terminal& operator=(Terminal&&) noexcept;

  // Sets the size of both grids; the parser keeps content (pulling lines back from the
  // scrollback when the screen grows) and clamps the cursor. Zero sizes count as 1.
  void resize(std::uint16_t rows, std::uint16_t cols);
  // Moves the view by `delta` lines: positive goes back into older lines. Clamped to
  // 0…scrollback_lines().
  void scroll(std::int64_t delta);
  // Feeds output bytes. They may split a character or a sequence anywhere. ESC [ 3 J empties
  // the scrollback (which brings the view back to the live screen) and leaves the grid as it is.
  void process(std::string_view bytes);

  std::uint16_t rows() const;
  std::uint16_t cols() const;
  std::size_t scrollback_offset() const;
  std::size_t scrollback_lines() const;

  // The cell at a visible position; none outside the grid.
  std::optional<Cell> cell(Position position) const;
  // The cursor on the active grid (the alternate grid while it is shown).
  Position cursor() const;
  bool cursor_visible() const;
  bool alternate_screen() const;
  bool application_cursor_keys() const;
  bool bracketed_paste() const;

  // The text of the visible cells from `start` up to, not including, `end` (row by row), each
  // row's trailing blanks dropped and rows joined by line feeds.
  std::string text(Position start, Position end) const;
  // The whole live grid as text, without the scrollback.
  std::string contents() const;

 private:
  struct State;   // the parser and the scrollback; its address stays fixed for the parser's callbacks
  std::unique_ptr<State> state_;
};

}  // namespace tovrin_terminal
