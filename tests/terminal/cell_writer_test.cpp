/*
 * Checks the two steps that bring changed cells to the terminal: choosing an order that keeps
 * equal colours together, and writing the cells in a given order with few bytes between them. The
 * second test sets its order by hand, so its expected bytes do not depend on the sorting.
 */
#include "hosts/terminal/cell_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::CellChange;
using host::CellLook;

constexpr CellLook kBlack{};
constexpr CellLook kRedMark{1, 4, 0};   // the top left quarter red on black
constexpr CellLook kBlueMark{1, 1, 0};  // the same in blue
constexpr CellLook kBlueBlank{0, 1, 1};

// The order comes as indices into the changes; comparing looks instead leaves open which of two
// equal cells goes first.
std::vector<CellLook> LooksInOrder(const std::vector<CellChange>& changes) {
  std::vector<CellLook> looks;
  for (uint32_t index : host::OrderByColours(changes)) looks.push_back(changes[index].look);
  return looks;
}

TEST(CellOrder, EachPairOfColoursGoesTogetherAndABlankWithItsNearestNeighbour) {
  struct Case {
    const char* what;
    std::vector<CellChange> changes;
    std::vector<CellLook> order;
  };
  // In the second case the blank at column 2 is two away from both marks and goes with the red one
  // on its left, while the blank at column 5 is next to the blue one. The blue pair, 1 on 0, comes
  // before the red, 4 on 0.
  for (const Case& c : {
           Case{"two colours in turn, row by row",
                {{0, 0, kRedMark}, {0, 2, kBlueMark}, {1, 0, kRedMark}, {1, 2, kBlueMark}},
                {kBlueMark, kBlueMark, kRedMark, kRedMark}},
           Case{"a blank goes with the nearer neighbour, the left one where both are as near",
                {{0, 0, kRedMark}, {0, 2, kBlack}, {0, 4, kBlueMark}, {0, 5, kBlack}},
                {kBlueMark, kBlack, kRedMark, kBlack}},
           Case{"blanks alone go by their background, before its marks",
                {{0, 0, kBlueBlank}, {1, 0, kRedMark}, {2, 0, kBlack}},
                {kBlack, kRedMark, kBlueBlank}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LooksInOrder(c.changes), c.order);
  }
}

// Each way to the next cell as it goes out, the shortest of them, after a scroll (the cursor at
// the top left, the colours black): the picture is 100 x 30 cells at the terminal's top left.
TEST(CellWriter, TakesTheShortestWayToEachCell) {
  struct Case {
    const char* what;
    std::vector<CellChange> changes;
    std::vector<uint32_t> order;
    std::string bytes;
  };
  // Changes count row and column from 0, the terminal from 1: {2, 10} is reached by 3;11. Writing
  // a cell moves the cursor one to the right, so the cell below needs a step down and one back, 6
  // bytes against 7 for a full move.
  for (const Case& c : {
           Case{"where the cursor is", {{0, 0, kBlack}}, {0}, " "},
           Case{"forward on the row", {{0, 5, kBlack}}, {0}, "\x1b[5C "},
           Case{"two blanks on the way written again rather than stepped over",
                {{0, 0, kBlack}, {0, 3, kBlack}},
                {0, 1},
                "    "},
           Case{"down rows in the column", {{3, 0, kBlack}}, {0}, "\x1b[3B "},
           Case{"the cell below: a step down and one back",
                {{2, 10, kBlack}, {3, 10, kBlack}},
                {0, 1},
                "\x1b[3;11H \x1b[B\x1b[D "},
           Case{"a cell above, as the next colour's cells begin again",
                {{11, 98, kBlack}, {15, 98, kBlack}},
                {1, 0},
                "\x1b[16;99H \x1b[4A\x1b[D "},
           Case{"the first column of the next row: a step down and a carriage return",
                {{0, 50, kBlack}, {1, 0, kBlack}},
                {0, 1},
                "\x1b[50C \x1b[B\r "},
           Case{"after the last column the cursor's column is unknown: a move",
                {{0, 99, kBlack}, {1, 99, kBlack}},
                {0, 1},
                "\x1b[99C \x1b[2;100H "},
       }) {
    SCOPED_TRACE(c.what);
    const host::CellOutput output{
        {0, 0, 100, 30}, 100, host::ColorDepth::kTrueColor, host::CellSymbols::kQuadrants};
    std::string out;
    // Every cell in between is said to be black, which lets the two skipped blanks be written
    // again: 2 bytes, where stepping over them takes 4.
    host::AppendCellChanges(
        out, c.changes, c.order, [](int, int) { return kBlack; }, output, true);
    // The whole output is compared, so a needless colour change would fail too.
    EXPECT_EQ(out, c.bytes);
  }
}

}  // namespace
