#include "hosts/terminal/cell_writer.h"

#include <algorithm>
#include <array>

#include "hosts/terminal/terminal_bytes.h"
#include "pc/utf8.h"

namespace host {

namespace {

constexpr int kPcColors = 16;
// Each background's blanks first, then its cells of each foreground.
constexpr int kKeysPerBackground = kPcColors + 1;
constexpr int kKeys = kPcColors * kKeysPerBackground;
constexpr uint32_t kNone = UINT32_MAX;

bool Blank(CellLook look) {
  return look.shape == 0;
}

int KeyOf(CellLook look) {
  return look.background * kKeysPerBackground + (Blank(look) ? 0 : 1 + look.foreground);
}

// The keys of one row's changes: a blank takes the key of the nearest cell of the row that is
// not blank (the one on the left where two are as near), or its own where there is none.
void KeyRow(std::span<const CellChange> row, std::span<uint16_t> keys) {
  const size_t count = row.size();
  std::vector<uint32_t> left(count, kNone);
  uint32_t last = kNone;
  for (size_t i = 0; i < count; ++i) {
    if (!Blank(row[i].look)) last = static_cast<uint32_t>(i);
    left[i] = last;
  }
  last = kNone;
  for (size_t i = count; i-- > 0;) {
    if (!Blank(row[i].look)) last = static_cast<uint32_t>(i);
    uint32_t nearest = left[i];
    if (last != kNone && (nearest == kNone ||
                          row[last].column - row[i].column < row[i].column - row[nearest].column)) {
      nearest = last;
    }
    keys[i] = static_cast<uint16_t>(KeyOf(row[nearest == kNone ? i : nearest].look));
  }
}

class CellWriter {
 public:
  CellWriter(std::string& out, std::span<const CellChange> changes, const UnchangedLook& unchanged,
             const CellOutput& output, bool afterScroll)
      : out_(out),
        changes_(changes),
        unchanged_(unchanged),
        output_(output),
        written_(changes.size(), 0) {
    if (afterScroll) {
      cursorRow_ = cursorColumn_ = 1;
      foreground_ = background_ = 0;
    }
  }

  void Put(uint32_t index) {
    if (written_[index]) return;
    const CellChange& change = changes_[index];
    MoveTo(change.row, change.column);
    Write(index, change.look);
  }

 private:
  int TerminalRow(int row) const { return output_.placement.top + row + 1; }
  int TerminalColumn(int column) const { return output_.placement.left + column + 1; }

  // The change at a cell, if it is one.
  uint32_t ChangeAt(int row, int column) const {
    const auto found = std::lower_bound(changes_.begin(), changes_.end(), std::pair{row, column},
                                        [](const CellChange& change, std::pair<int, int> cell) {
                                          return std::pair{change.row, change.column} < cell;
                                        });
    if (found == changes_.end() || found->row != row || found->column != column) return kNone;
    return static_cast<uint32_t>(found - changes_.begin());
  }

  // What writing `look` costs in the colours set now; -1 where they would have to change.
  int CostInColoursSet(CellLook look) const {
    if (background_ != look.background) return -1;
    if (!Blank(look) && foreground_ != look.foreground) return -1;
    return pc::Utf8Length(CellCharacter(look, output_.symbols));
  }

  // Where the cursor is not where the cell is, the shortest way there: each way weighed by its
  // bytes, then the shortest written.
  void MoveTo(int row, int column) {
    const int toRow = TerminalRow(row);
    const int toColumn = TerminalColumn(column);
    if (toRow == cursorRow_ && toColumn == cursorColumn_) return;
    enum class Across { kNone, kForward, kBack, kFromTheStart };
    int best = CursorMoveBytes(toRow, toColumn);
    bool stepping = false;
    Across across = Across::kNone;
    if (cursorRow_ > 0) {
      const int down = toRow - cursorRow_;
      const int vertical = down == 0 ? 0 : CursorStepBytes(down > 0 ? down : -down);
      // From the first column (a carriage return) or from where the cursor is.
      Across way = Across::kFromTheStart;
      int horizontal = static_cast<int>(kCarriageReturn.size()) +
                       (toColumn > 1 ? CursorStepBytes(toColumn - 1) : 0);
      if (cursorColumn_ > 0) {
        const int right = toColumn - cursorColumn_;
        const int along = right == 0 ? 0 : CursorStepBytes(right > 0 ? right : -right);
        if (along <= horizontal) {
          horizontal = along;
          way = right == 0 ? Across::kNone : right > 0 ? Across::kForward : Across::kBack;
        }
      }
      if (vertical + horizontal < best) {
        best = vertical + horizontal;
        stepping = true;
        across = way;
      }
    }
    if (toRow == cursorRow_ && cursorColumn_ > 0 && toColumn > cursorColumn_ &&
        RewriteOnTheWay(row, column, static_cast<size_t>(best))) {
      return;
    }
    if (!stepping) {
      AppendCursorMove(out_, toRow, toColumn);
    } else {
      if (toRow < cursorRow_) AppendCursorUp(out_, cursorRow_ - toRow);
      if (toRow > cursorRow_) AppendCursorDown(out_, toRow - cursorRow_);
      switch (across) {
        case Across::kNone:
          break;
        case Across::kForward:
          AppendCursorForward(out_, toColumn - cursorColumn_);
          break;
        case Across::kBack:
          AppendCursorBack(out_, cursorColumn_ - toColumn);
          break;
        case Across::kFromTheStart:
          out_ += kCarriageReturn;
          if (toColumn > 1) AppendCursorForward(out_, toColumn - 1);
          break;
      }
    }
    cursorRow_ = toRow;
    cursorColumn_ = toColumn;
  }

  // The cells between the cursor and `column` written with what they are to show, where that
  // costs no colour change and at most `budget` bytes: a cell still to change gets its new look.
  bool RewriteOnTheWay(int row, int column, size_t budget) {
    const int from = cursorColumn_ - output_.placement.left - 1;
    std::array<std::pair<uint32_t, CellLook>, 8> onTheWay;
    if (static_cast<size_t>(column - from) > onTheWay.size()) return false;
    size_t cost = 0;
    for (int between = from; between < column; ++between) {
      const uint32_t index = ChangeAt(row, between);
      const CellLook look = index == kNone ? unchanged_(row, between) : changes_[index].look;
      const int bytes = CostInColoursSet(look);
      cost += static_cast<size_t>(bytes);
      if (bytes < 0 || cost > budget) return false;
      onTheWay[static_cast<size_t>(between - from)] = {index, look};
    }
    for (int between = from; between < column; ++between) {
      const auto [index, look] = onTheWay[static_cast<size_t>(between - from)];
      Write(index, look);
    }
    return true;
  }

  void Write(uint32_t index, CellLook look) {
    // A blank shows its background alone, whatever the foreground.
    const bool newBackground = background_ != look.background;
    const bool newForeground = !Blank(look) && foreground_ != look.foreground;
    if (foreground_ < 0 || background_ < 0 || output_.depth == ColorDepth::kAnsi8) {
      if (newBackground || newForeground) {
        AppendColors(out_, look.foreground, look.background, output_.depth);
        foreground_ = look.foreground;
        background_ = look.background;
      }
    } else {
      // Only what changes: most cells of a picture keep one of their neighbour's colours.
      AppendColorChange(out_, newForeground ? look.foreground : kKeepColor,
                        newBackground ? look.background : kKeepColor, output_.depth);
      if (newForeground) foreground_ = look.foreground;
      if (newBackground) background_ = look.background;
    }
    pc::AppendUtf8(out_, CellCharacter(look, output_.symbols));
    if (index != kNone) written_[index] = 1;
    // Without autowrap a character in the last column leaves the cursor on it, and terminals
    // differ on where the next one goes: the column is unknown until the next move.
    cursorColumn_ = cursorColumn_ >= output_.terminalColumns ? -1 : cursorColumn_ + 1;
  }

  std::string& out_;
  std::span<const CellChange> changes_;
  const UnchangedLook& unchanged_;
  const CellOutput& output_;
  std::vector<uint8_t> written_;
  // Where the cursor stands (from 1) and the colours in effect, -1 while unknown.
  int cursorRow_ = -1;
  int cursorColumn_ = -1;
  int foreground_ = -1;
  int background_ = -1;
};

}  // namespace

std::vector<uint32_t> OrderByColours(std::span<const CellChange> changes) {
  std::vector<uint16_t> keys(changes.size());
  for (size_t begin = 0; begin < changes.size();) {
    size_t end = begin;
    while (end < changes.size() && changes[end].row == changes[begin].row) ++end;
    KeyRow(changes.subspan(begin, end - begin), std::span(keys).subspan(begin, end - begin));
    begin = end;
  }
  // Counted into place: each key's cells stay in the order they came, row by row.
  std::array<uint32_t, kKeys + 1> starts{};
  for (uint16_t key : keys) ++starts[key + 1];
  for (int key = 0; key < kKeys; ++key) starts[key + 1] += starts[key];
  std::vector<uint32_t> order(changes.size());
  for (size_t i = 0; i < changes.size(); ++i) order[starts[keys[i]]++] = static_cast<uint32_t>(i);
  return order;
}

size_t LeastBytes(std::span<const CellChange> changes, CellSymbols symbols) {
  size_t bytes = 0;
  for (const CellChange& change : changes) {
    bytes += static_cast<size_t>(pc::Utf8Length(CellCharacter(change.look, symbols)));
  }
  return bytes;
}

void AppendCellChanges(std::string& out, std::span<const CellChange> changes,
                       std::span<const uint32_t> order, const UnchangedLook& unchanged,
                       const CellOutput& output, bool afterScroll) {
  CellWriter writer(out, changes, unchanged, output, afterScroll);
  for (uint32_t index : order) writer.Put(index);
}

}  // namespace host
