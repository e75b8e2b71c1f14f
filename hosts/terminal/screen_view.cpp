#include "hosts/terminal/screen_view.h"

#include <functional>

namespace host {

namespace {

// Codes 0 and 255 show as blanks as well as the space.
bool ShowsBlank(uint8_t character) {
  return character == ' ' || character == 0 || character == 255;
}

// A run of screen lines (rows or columns) that a view keeps.
struct Kept {
  int first = 0;
  int count = 0;
};

// Leaves out blank lines from the end and the start in turn, the end first, while more than
// `room` are kept; where the line in turn holds something, the other end's is taken instead.
Kept Trim(int count, int room, const std::function<bool(int)>& blank) {
  Kept kept{0, count};
  bool endsTurn = true;
  while (kept.count > room && kept.count > 0) {
    const bool endBlank = blank(kept.first + kept.count - 1);
    const bool startBlank = blank(kept.first);
    if (endBlank && (endsTurn || !startBlank)) {
      --kept.count;
      endsTurn = false;
    } else if (startBlank) {
      ++kept.first;
      --kept.count;
      endsTurn = true;
    } else {
      break;
    }
  }
  return kept;
}

class Cells {
 public:
  Cells(std::span<const pc::TextCell> cells, int columns) : cells_(cells), columns_(columns) {}

  // Missing cells count as blanks, as the writer draws them.
  pc::TextCell At(int row, int column) const {
    const size_t index = static_cast<size_t>(row) * columns_ + column;
    return index < cells_.size() ? cells_[index] : pc::TextCell{};
  }

  // The same blank cell from `from` for `count` steps of (rowStep, columnStep).
  bool BlankRun(int row, int column, int rowStep, int columnStep, int count) const {
    const pc::TextCell first = At(row, column);
    if (!ShowsBlank(first.character)) return false;
    for (int step = 1; step < count; ++step) {
      if (At(row + step * rowStep, column + step * columnStep) != first) return false;
    }
    return true;
  }

  bool BlankRow(int row, Kept columns) const {
    return BlankRun(row, columns.first, 0, 1, columns.count);
  }
  bool BlankColumn(int column, Kept rows) const {
    return BlankRun(rows.first, column, 1, 0, rows.count);
  }

 private:
  std::span<const pc::TextCell> cells_;
  int columns_;
};

// Rows are cut over the whole width first, then columns over the rows that are kept.
std::pair<Kept, Kept> Cut(const Cells& cells, ViewSize screen, ViewSize room) {
  const Kept allColumns{0, screen.columns};
  const Kept rows =
      Trim(screen.rows, room.rows, [&](int row) { return cells.BlankRow(row, allColumns); });
  const Kept columns = Trim(screen.columns, room.columns,
                            [&](int column) { return cells.BlankColumn(column, rows); });
  return {rows, columns};
}

}  // namespace

std::optional<ScreenView> FitView(std::span<const pc::TextCell> cells, ViewSize screen,
                                  ViewSize terminal) {
  const auto [rows, columns] = Cut(Cells(cells, screen.columns), screen, terminal);
  if (rows.count > terminal.rows || columns.count > terminal.columns) return std::nullopt;
  return ScreenView{.screenColumns = screen.columns,
                    .screenRows = screen.rows,
                    .top = rows.first,
                    .left = columns.first,
                    .rows = rows.count,
                    .columns = columns.count,
                    .terminalTop = (terminal.rows - rows.count) / 2,
                    .terminalLeft = (terminal.columns - columns.count) / 2};
}

ViewSize NeededSize(std::span<const pc::TextCell> cells, ViewSize screen) {
  const auto [rows, columns] = Cut(Cells(cells, screen.columns), screen, {0, 0});
  return {columns.count, rows.count};
}

bool HidesContent(std::span<const pc::TextCell> cells, const ScreenView& view) {
  const Cells screen(cells, view.screenColumns);
  const Kept allColumns{0, view.screenColumns};
  const Kept rows{view.top, view.rows};
  for (int row = 0; row < view.screenRows; ++row) {
    const bool shown = row >= view.top && row < view.top + view.rows;
    if (!shown && !screen.BlankRow(row, allColumns)) return true;
  }
  for (int column = 0; column < view.screenColumns; ++column) {
    const bool shown = column >= view.left && column < view.left + view.columns;
    if (!shown && !screen.BlankColumn(column, rows)) return true;
  }
  return false;
}

}  // namespace host
