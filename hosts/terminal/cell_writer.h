#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "hosts/terminal/cell_picture.h"
#include "hosts/terminal/graphics_frame.h"

namespace host {

// A cell of the picture (row and column counted from 0) that is to take a new look.
struct CellChange {
  int row = 0;
  int column = 0;
  CellLook look;
  friend bool operator==(const CellChange&, const CellChange&) = default;
};

// The order in which to send one frame's changes (given row by row; indices into them) so that
// the colours change least: the cells of each pair of colours together, row by row, those on one
// background one after the other. A blank shows its background alone and goes with its nearest
// neighbour in the row, whose colours are then set already.
std::vector<uint32_t> OrderByColours(std::span<const CellChange> changes);

// The fewest bytes `changes` can go out in: their characters alone.
size_t LeastBytes(std::span<const CellChange> changes, CellSymbols symbols);

// How the cells go out: where the picture stands, and in which colours and characters.
struct CellOutput {
  FramePlacement placement;
  int terminalColumns = 0;
  ColorDepth depth = ColorDepth::kTrueColor;
  CellSymbols symbols = CellSymbols::kQuadrants;
};

// What a cell that is not among the changes shows, by its row and column in the picture.
using UnchangedLook = std::function<CellLook(int row, int column)>;

// Writes `changes` (row by row, as OrderByColours takes them) in that order with as few bytes as
// it can: only the colours that change, and the shortest way to each cell (a move, steps up,
// down, back or forward, a carriage return, or the cells on the way written again where that is
// shorter). `afterScroll`: the terminal has just scrolled, so the cursor is at its top left and
// both colours are black.
void AppendCellChanges(std::string& out, std::span<const CellChange> changes,
                       std::span<const uint32_t> order, const UnchangedLook& unchanged,
                       const CellOutput& output, bool afterScroll);

}  // namespace host
