/*
 * Keeps the cells of a terminal screen current from the events of libvterm's state layer. Bytes
 * given to the parser come back as static callbacks, which recover the Grid from the user pointer
 * and edit the rows of the active grid; attribute changes gather in the pen, which is stamped onto
 * each glyph as it is written. Whole-width scrolls rotate rows, and the rows leaving the top of
 * the normal grid are swapped for used ones from the scrollback ring. A resize also travels
 * through the parser, so both grids, the row and column counts and the cursor change together
 * inside its callback.
 */
#include "grid.h"

#include <algorithm>
#include <utility>

namespace tovrin_terminal::detail {

namespace {

void drop_output(const char*, size_t, void*) {}

}  // namespace

// The cursor is not tracked through movecursor: resize_grids asks the parser for its position when
// it needs it.
const VTermStateCallbacks Grid::callbacks = {
    .putglyph = &Grid::on_putglyph,
    .movecursor = nullptr,
    .scrollrect = &Grid::on_scrollrect,
    .moverect = &Grid::on_moverect,
    .erase = &Grid::on_erase,
    .initpen = nullptr,
    .setpenattr = &Grid::on_setpenattr,
    .settermprop = &Grid::on_settermprop,
    .bell = nullptr,
    .resize = &Grid::on_resize,
    .setlineinfo = nullptr,
};

// The order matters. The pen needs the default colours before blank() fills the grids, and the
// grids must have their rows before the callbacks are installed, because the hard reset at the end
// already erases through them.
Grid::Grid(std::uint16_t rows, std::uint16_t cols, std::size_t scrollback_limit, VTermOutputCallback* output,
           void* user)
    : rows_(at_least_one(rows)), cols_(at_least_one(cols)), limit_(scrollback_limit) {
  vt_.reset(vterm_new(rows_, cols_));
  vterm_set_utf8(vt_.get(), 1);
  // Without a callback the parser would queue its replies in a buffer of its own.
  vterm_output_set_callback(vt_.get(), output != nullptr ? output : drop_output, user);
  state_ = vterm_obtain_state(vt_.get());
  vterm_state_get_default_colors(state_, &pen_.fg, &pen_.bg);
  normal_.assign(static_cast<std::size_t>(rows_), Row(static_cast<std::size_t>(cols_), blank()));
  alternate_ = normal_;
  vterm_state_set_callbacks(state_, &callbacks, this);
  vterm_state_reset(state_, 1);
}

void Grid::resize(std::uint16_t rows, std::uint16_t cols) {
  // Touches no grid itself: the parser answers by calling on_resize, and resize_grids then sets
  // the new counts.
  vterm_set_size(vt_.get(), at_least_one(rows), at_least_one(cols));
}

GridCell Grid::blank() const {
  GridCell cell;
  cell.fg = pen_.fg;
  cell.bg = pen_.bg;
  return cell;
}

void Grid::erase_rows(int from, int to) {
  const GridCell empty = blank();
  for (int row = from; row < to; ++row) {
    Row& cells = (*active_)[static_cast<std::size_t>(row)];
    // assign also restores the width: push_line may have handed back an empty row or one saved at
    // another width.
    cells.assign(static_cast<std::size_t>(cols_), empty);
  }
}

Row Grid::push_line(Row row) {
  if (limit_ == 0) return row;
  if (count_ < limit_) {
    // The slot after the newest line. It is appended only while the ring is still growing; a slot
    // emptied by pop_line is filled again instead. With limit 3, three slots, first_ 1 and count_
    // 2, the position is 3, which wraps to slot 0.
    const std::size_t position = first_ + count_;
    ++count_;
    if (lines_.size() < limit_ && position >= lines_.size()) {
      lines_.push_back(std::move(row));
      return {};
    }
    return std::exchange(lines_[position % lines_.size()], std::move(row));
  }
  Row oldest = std::exchange(lines_[first_], std::move(row));   // the oldest line gives way
  // The overwritten slot now holds the newest line, so the next one is the oldest: with three
  // slots, first_ goes from 0 to 1.
  first_ = (first_ + 1) % lines_.size();
  return oldest;
}

void Grid::clear_scrollback() {
  lines_.clear();
  first_ = 0;
  count_ = 0;
}

bool Grid::pop_line(Row& into) {
  if (count_ == 0) return false;
  --count_;
  // After the decrement this index is the newest line. Its slot stays in lines_, ready for the
  // next push_line.
  into = std::move(lines_[(first_ + count_) % lines_.size()]);
  // Padding takes the default colours, not the pen's, so a colour in use during the resize does
  // not spread into old lines.
  const GridCell empty = [&] {
    GridCell cell;
    vterm_state_get_default_colors(state_, &cell.fg, &cell.bg);
    return cell;
  }();
  // Cuts or pads a line saved at another width. cols_ must already be the new width when a resize
  // gets here.
  into.resize(static_cast<std::size_t>(cols_), empty);
  return true;
}

void Grid::scroll_up(int start, int end, int count) {
  auto& grid = *active_;
  if (start == 0 && active_ == &normal_ && limit_ > 0) {
    for (int row = 0; row < count; ++row) {
      Row& leaving = grid[static_cast<std::size_t>(row)];
      leaving = push_line(std::move(leaving));
    }
  }
  // With 24 rows and a count of 2, old row 2 becomes row 0 and the two rows reused from the top
  // land at 22 and 23, where erase_rows clears whatever they held.
  std::rotate(grid.begin() + start, grid.begin() + start + count, grid.begin() + end);
  erase_rows(end - count, end);
}

void Grid::scroll_down(int start, int end, int count) {
  auto& grid = *active_;
  std::rotate(grid.begin() + start, grid.begin() + end - count, grid.begin() + end);
  erase_rows(start, start + count);
}

int Grid::on_scrollrect(VTermRect rect, int downward, int rightward, void* user) {
  auto* self = static_cast<Grid*>(user);
  // Only whole-width scrolls move rows; the parser does the rest through moverect and erase.
  if (rightward != 0 || rect.start_col != 0 || rect.end_col != self->cols_) return 0;
  const int height = rect.end_row - rect.start_row;
  // Keeps the middle of the rotation inside the region: a scroll by 50 in a region of 24 rows
  // becomes 24 and clears it whole.
  const int count = std::min(std::abs(downward), height);
  if (count == 0) return 1;
  if (downward > 0) self->scroll_up(rect.start_row, rect.end_row, count);
  else self->scroll_down(rect.start_row, rect.end_row, count);
  return 1;
}

int Grid::on_moverect(VTermRect dest, VTermRect src, void* user) {
  auto* self = static_cast<Grid*>(user);
  auto& grid = *self->active_;
  const int height = dest.end_row - dest.start_row;
  const int width = dest.end_col - dest.start_col;
  // Copy in the order that reads every source cell before it is overwritten.
  const bool upward = dest.start_row <= src.start_row;
  for (int step = 0; step < height; ++step) {
    const int offset = upward ? step : height - 1 - step;
    Row& to = grid[static_cast<std::size_t>(dest.start_row + offset)];
    const Row& from = grid[static_cast<std::size_t>(src.start_row + offset)];
    // A shift to the right within one row must copy from the end: moving columns 0 to 2 one place
    // right, front first, would spread cell 0 over all three.
    if (&to == &from && dest.start_col > src.start_col) {
      std::copy_backward(from.begin() + src.start_col, from.begin() + src.start_col + width,
                         to.begin() + dest.start_col + width);
    } else {
      std::copy_n(from.begin() + src.start_col, width, to.begin() + dest.start_col);
    }
  }
  return 1;
}

int Grid::on_erase(VTermRect rect, int selective, void* user) {
  auto* self = static_cast<Grid*>(user);
  const GridCell empty = self->blank();
  for (int row = rect.start_row; row < rect.end_row; ++row) {
    Row& cells = (*self->active_)[static_cast<std::size_t>(row)];
    for (int col = rect.start_col; col < rect.end_col; ++col) {
      GridCell& cell = cells[static_cast<std::size_t>(col)];
      if (selective != 0 && cell.protected_cell) continue;
      cell = empty;
    }
  }
  return 1;
}

int Grid::on_putglyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
  auto* self = static_cast<Grid*>(user);
  Row& cells = (*self->active_)[static_cast<std::size_t>(pos.row)];
  const auto col = static_cast<std::size_t>(pos.col);
  // Half of a wide character cannot stay: writing over either half blanks the other one.
  if (cells[col].chars[0] == right_half && col > 0) cells[col - 1].chars[0] = 0;
  // The column just after the glyph. A wide glyph at column 4 ends at 6; a right half found there
  // has lost its left half at 5.
  const std::size_t end = col + static_cast<std::size_t>(std::max(info->width, 1));
  if (end < cells.size() && cells[end].chars[0] == right_half) cells[end].chars[0] = 0;
  GridCell& cell = cells[col];
  int index = 0;
  for (; index < VTERM_MAX_CHARS_PER_CELL && info->chars[index] != 0; ++index) cell.chars[index] = info->chars[index];
  if (index < VTERM_MAX_CHARS_PER_CELL) cell.chars[index] = 0;
  cell.attrs = self->pen_.attrs;
  cell.attrs.dwl = info->dwl;
  cell.attrs.dhl = info->dhl;
  cell.fg = self->pen_.fg;
  cell.bg = self->pen_.bg;
  cell.width = static_cast<std::uint8_t>(info->width);
  cell.protected_cell = info->protected_cell != 0;
  // The bound keeps a wide glyph in the last column from marking a cell beyond the row.
  for (int col = 1; col < info->width && pos.col + col < self->cols_; ++col)
    cells[static_cast<std::size_t>(pos.col + col)].chars[0] = right_half;
  return 1;
}

int Grid::on_setpenattr(VTermAttr attr, VTermValue* value, void* user) {
  auto* self = static_cast<Grid*>(user);
  VTermScreenCellAttrs& attrs = self->pen_.attrs;
  switch (attr) {
    case VTERM_ATTR_BOLD: attrs.bold = value->boolean != 0; break;
    case VTERM_ATTR_UNDERLINE: attrs.underline = static_cast<unsigned>(value->number) & 3u; break;
    case VTERM_ATTR_ITALIC: attrs.italic = value->boolean != 0; break;
    case VTERM_ATTR_BLINK: attrs.blink = value->boolean != 0; break;
    case VTERM_ATTR_REVERSE: attrs.reverse = value->boolean != 0; break;
    case VTERM_ATTR_STRIKE: attrs.strike = value->boolean != 0; break;
    case VTERM_ATTR_FONT: attrs.font = static_cast<unsigned>(value->number) & 15u; break;
    case VTERM_ATTR_FOREGROUND: self->pen_.fg = value->color; break;
    case VTERM_ATTR_BACKGROUND: self->pen_.bg = value->color; break;
    default: return 0;
  }
  return 1;
}

int Grid::on_settermprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<Grid*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
  else if (prop == VTERM_PROP_ALTSCREEN) self->active_ = value->boolean != 0 ? &self->alternate_ : &self->normal_;
  return 1;
}

bool Grid::is_blank_from(const Row& row, int col) const {
  for (; col < cols_; ++col)
    if (row[static_cast<std::size_t>(col)].chars[0] != 0) return false;
  return true;
}

// As the parser's own screen does: a normal grid that loses rows first scrolls the rows below
// the cursor's content into the scrollback, so that the cursor's line stays; one that gains rows
// takes lines back from the scrollback. The alternate grid is only cut or padded.
void Grid::resize_grids(int rows, int cols, VTermPos* delta) {
  const bool on_alternate = active_ == &alternate_;
  if (!on_alternate && rows < rows_) {
    VTermPos cursor{};
    vterm_state_get_cursorpos(state_, &cursor);
    int row = rows_ - 1;
    // Looks upwards for the lowest row that has content or the cursor. Blank rows below it are
    // simply cut off, without scrolling anything away.
    for (; row >= rows; --row)
      if (!is_blank_from(normal_[static_cast<std::size_t>(row)], 0) || cursor.row == row) break;
    const int first_blank = row + 1;
    if (first_blank > rows) {
      std::vector<Row>* active = active_;
      active_ = &normal_;
      // Runs before the grids and counts change, as it works with the old size. Going from 24 rows
      // to 20 with the cursor on row 21 and blanks below, first_blank is 22, so two rows scroll
      // out and the cursor ends on row 19, the new last one.
      scroll_up(0, rows_, first_blank - rows);
      active_ = active;
      delta->row -= first_blank - rows;
    }
  }
  const GridCell empty = blank();
  for (auto* grid : {&normal_, &alternate_}) {
    grid->resize(static_cast<std::size_t>(rows), Row(static_cast<std::size_t>(cols), empty));
    for (Row& row : *grid) row.resize(static_cast<std::size_t>(cols), empty);
  }
  const int old_rows = rows_;
  rows_ = rows;
  cols_ = cols;
  if (!on_alternate && rows > old_rows) {
    for (int added = rows - old_rows; added > 0; --added) {
      Row line;
      if (!pop_line(line)) break;
      // Brings a blank row from the bottom to the top to receive the line. Growing from 20 rows to
      // 24 with two lines saved moves the cursor down by two and leaves two blank rows at the
      // bottom.
      std::rotate(normal_.begin(), normal_.end() - 1, normal_.end());
      normal_[0] = std::move(line);
      ++delta->row;
    }
  }
}

int Grid::on_resize(int rows, int cols, VTermPos* delta, void* user) {
  static_cast<Grid*>(user)->resize_grids(rows, cols, delta);
  return 1;
}

}  // namespace tovrin_terminal::detail
