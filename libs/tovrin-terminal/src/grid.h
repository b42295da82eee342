#pragma once

// The screen layer of both screen models, over the parser's state layer (libvterm's VTermState):
// the normal and alternate grids, the pen, the scrollback, resizing. It takes the place of the
// parser's own screen layer, which moves every cell of the grid on each line that scrolls and
// copies every scrolled-off line out cell by cell; here a grid is a list of rows, so scrolling
// moves rows, and a line that leaves the top moves into the scrollback as it is.
//
// Invariants:
// - every row of both grids holds exactly `cols` cells;
// - the scrollback holds at most `limit` lines, oldest first from `first`, as a ring once full;
//   a line keeps the width it had when it left the grid;
// - only the normal grid feeds the scrollback, and only a scroll of the whole width from row 0.

#include "screen_parser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovrin_terminal::detail {

constexpr std::uint32_t right_half = 0xffffffffu;   // chars[0] of the second cell of a wide character

struct GridCell {
  std::uint32_t chars[VTERM_MAX_CHARS_PER_CELL] = {};   // 0-terminated unless full; chars[0] 0: blank
  VTermScreenCellAttrs attrs{};
  VTermColor fg{}, bg{};
  std::uint8_t width = 1;
  bool protected_cell = false;   // DECSCA: kept by selective erases
};

using Row = std::vector<GridCell>;

class Grid {
 public:
  // A parser of rows × cols (each at least 1) keeping up to `scrollback_limit` lines. The
  // parser's replies to queries go to `output` (nullptr drops them).
  Grid(std::uint16_t rows, std::uint16_t cols, std::size_t scrollback_limit, VTermOutputCallback* output, void* user);
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;

  VTerm* vt() const { return vt_.get(); }
  VTermState* state() const { return state_; }
  void write(const char* bytes, std::size_t length) { vterm_input_write(vt_.get(), bytes, length); }
  void resize(std::uint16_t rows, std::uint16_t cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate() const { return active_ == &alternate_; }
  // A row of the grid shown now (the alternate one while it is on).
  const Row& row(int index) const { return (*active_)[static_cast<std::size_t>(index)]; }
  std::size_t scrollback_lines() const { return count_; }
  // Scrollback line `index`, 0 being the oldest held.
  const Row& scrollback_line(std::size_t index) const { return lines_[(first_ + index) % lines_.size()]; }
  // Forgets every line held (erase saved lines, ESC [ 3 J, which the parser ignores); the grids stay.
  void clear_scrollback();

 private:
  static const VTermStateCallbacks callbacks;
  static int on_putglyph(VTermGlyphInfo* info, VTermPos pos, void* user);
  static int on_scrollrect(VTermRect rect, int downward, int rightward, void* user);
  static int on_moverect(VTermRect dest, VTermRect src, void* user);
  static int on_erase(VTermRect rect, int selective, void* user);
  static int on_setpenattr(VTermAttr attr, VTermValue* value, void* user);
  static int on_settermprop(VTermProp prop, VTermValue* value, void* user);
  static int on_resize(int rows, int cols, VTermPos* delta, void* user);

  GridCell blank() const;   // an erased cell: the pen's colours, no attributes
  void erase_rows(int from, int to);
  void scroll_up(int start, int end, int count);     // rows [start, end) move up by count
  void scroll_down(int start, int end, int count);   // rows [start, end) move down by count
  // Moves `row` into the scrollback and gives back a row to reuse in its place.
  Row push_line(Row row);
  bool pop_line(Row& into);
  bool is_blank_from(const Row& row, int col) const;
  void resize_grids(int rows, int cols, VTermPos* delta);

  VTermPointer vt_;
  VTermState* state_ = nullptr;
  int rows_ = 0, cols_ = 0;
  std::vector<Row> normal_, alternate_;
  std::vector<Row>* active_ = &normal_;
  GridCell pen_;
  bool cursor_visible_ = true;
  std::size_t limit_;
  std::vector<Row> lines_;   // the scrollback ring
  std::size_t first_ = 0, count_ = 0;
};

}  // namespace tovrin_terminal::detail
