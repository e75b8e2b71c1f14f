#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pc/picture_damage.h"

namespace host {

// The characters a cell of the picture may take: block elements that every terminal font has
// (halves and quadrants), sextants where the terminal draws them itself, or plain ASCII where the
// locale is not UTF-8.
enum class CellSymbols { kAscii, kQuadrants, kSextants };

// One cell as the terminal shows it: a shape over the cell's parts (a 2 x 2 grid, or 2 x 3 for
// sextants; bit 0 the top left part, row by row) in the foreground colour, the rest in the
// background colour, both PC colours. A solid cell has the shape 0 and its colour as both. Four
// bytes with the padding, so a look is returned and stored as one word: as three, each one
// returned was split into bytes and read back, which cost a huge terminal a fifth of its frames'
// time.
struct alignas(4) CellLook {
  uint8_t shape = 0;
  uint8_t foreground = 0;
  uint8_t background = 0;
  friend bool operator==(CellLook, CellLook) = default;
};

// The character that draws `look`'s shape.
char32_t CellCharacter(CellLook look, CellSymbols symbols);

// A 16-colour picture laid over a grid of terminal cells: each cell covers a rectangle of the
// picture's pixels (at least one) and takes its look from what those pixels hold. Works from the
// picture alone, so its cost and memory follow the picture's pixels, not the terminal's cells.
class CellPicture {
 public:
  struct Options {
    CellSymbols symbols = CellSymbols::kQuadrants;
    // Terminals of 8 colours show only the dark ones as backgrounds.
    bool brightBackgrounds = true;
  };

  CellPicture(int pictureWidth, int pictureHeight, int columns, int rows, Options options);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // The look of one cell (counted from 0) of `pixels`, the whole picture line by line. Its two
  // colours are the two the cell holds most of, never a blend; each shows in the parts where it
  // is densest, so a line one pixel thin keeps its colour.
  CellLook Look(std::span<const uint8_t> pixels, int column, int row) const;

  // The rows of cells over lines firstLine..lastLine of the picture, first and last.
  std::pair<int, int> RowsOver(int firstLine, int lastLine) const {
    return {down_.firstCell[firstLine], down_.lastCell[lastLine]};
  }

  // The cells of `row` under the changed pixels, first and last column, if any.
  std::optional<std::pair<int, int>> ChangedColumns(const pc::PictureDamage& damage, int row) const;

 private:
  struct Axis {
    // Cell i covers pixels start[i] .. start[i + 1] - 1, and at least start[i].
    std::vector<int> start;
    // The first and last cell over each pixel.
    std::vector<int> firstCell;
    std::vector<int> lastCell;
    int End(int cell) const { return std::max(start[cell] + 1, start[cell + 1]); }
  };
  static Axis MakeAxis(int pixels, int cells);
  CellLook Canonical(uint8_t shape, uint8_t foreground, uint8_t background) const;

  int width_;
  int columns_;
  int rows_;
  int partRows_;
  Options options_;
  Axis across_;
  Axis down_;
};

}  // namespace host
