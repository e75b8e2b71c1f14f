#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "pc/text_cell.h"

namespace pc {

// The colour display adapter in its 80 x 25 text mode: the cell memory and the cursor.
// Whatever host shows the PC reads these cells; the console services and direct writes change them.
class DisplayAdapter {
 public:
  DisplayAdapter() { cells_.fill(TextCell{}); }

  int textRows() const { return kTextRows; }
  int textColumns() const { return kTextColumns; }

  // Rows and columns count from 1, as on the screen.
  TextCell& Cell(int row, int column) { return cells_[Index(row, column)]; }
  const TextCell& Cell(int row, int column) const { return cells_[Index(row, column)]; }
  std::span<TextCell> Cells() { return cells_; }
  std::span<const TextCell> Cells() const { return cells_; }

  // Moves rows firstRow+1..lastRow up by one and blanks lastRow with `fill`.
  void ScrollUp(int firstRow, int lastRow, TextCell fill);
  void FillRows(int firstRow, int lastRow, TextCell fill);

  // The cursor. Its column is 81 after a text that ended on column 80: the next character wraps.
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  void SetCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
  }

 private:
  static int Index(int row, int column) { return (row - 1) * kTextColumns + (column - 1); }

  std::array<TextCell, kTextColumns * kTextRows> cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
};

}  // namespace pc
