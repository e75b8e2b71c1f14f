/*
 * Finds the text rows to draw again by comparing the cells with a copy kept from the previous
 * call. Cell changes and blink turns are judged row by row, then a cursor change adds its rows.
 * The copy is replaced on every call, so marked rows must be drawn before the next one.
 */
#include "pc/text_row_damage.h"

#include <algorithm>

namespace pc {

namespace {

// A cursor in its hidden phase counts as none, so a blink and a move both show as a changed
// position.
std::optional<CellPosition> CursorDrawn(const RenderOptions& options) {
  if (!options.cursor || !options.blink.cursorShown) return std::nullopt;
  return options.cursor;
}

}  // namespace

void TextRowDamage::Take(std::span<const TextCell> cells, TextArea grid,
                         const RenderOptions& options) {
  const TextArea drawnGrid = DrawnGrid(grid, cells.size());
  const int columns = drawnGrid.columns;
  const int rows = drawnGrid.rows;
  const std::span<const TextCell> shown = cells.first(static_cast<size_t>(columns * rows));
  const std::optional<CellPosition> cursor = CursorDrawn(options);
  const bool blinkTurned = options.blink.charactersShown != charactersShown_;

  changed_.assign(static_cast<size_t>(rows), 0);
  changedCount_ = 0;
  // Skips the comparison below, which needs kept cells of the same grid size.
  const bool everyRow = !known_ || drawnGrid != grid_;
  for (int row = 0; row < rows; ++row) {
    bool changed = everyRow;
    if (!changed) {
      const auto from = static_cast<size_t>(row * columns);
      const std::span<const TextCell> now = shown.subspan(from, static_cast<size_t>(columns));
      const std::span<const TextCell> before =
          std::span<const TextCell>(cells_).subspan(from, static_cast<size_t>(columns));
      changed =
          !std::equal(now.begin(), now.end(), before.begin()) || (blinkTurned && AnyBlinks(now));
    }
    changed_[static_cast<size_t>(row)] = changed ? 1 : 0;
  }
  // The cursor's old row loses its underline, its new one gains it.
  if (cursor != cursorDrawn_) {
    // Cursor rows count from 1: a move from row 5 to 7 sets flags 4 and 6. Rows outside the grid
    // are passed over.
    for (const std::optional<CellPosition>& at : {cursorDrawn_, cursor}) {
      if (at && at->row >= 1 && at->row <= rows) changed_[static_cast<size_t>(at->row - 1)] = 1;
    }
  }
  changedCount_ = static_cast<int>(std::count(changed_.begin(), changed_.end(), 1));

  known_ = true;
  grid_ = drawnGrid;
  cells_.assign(shown.begin(), shown.end());
  charactersShown_ = options.blink.charactersShown;
  cursorDrawn_ = cursor;
}

}  // namespace pc
