#include "hosts/desktop/block_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A block element in the text mode's 9 x 16 cell, '#' for a lit pixel.
std::vector<std::string> Picture(char32_t point) {
  std::vector<std::string> rows;
  for (int y = 0; y < 16; ++y) {
    std::string row;
    for (int x = 0; x < 9; ++x) {
      row.push_back((host::BlockElementRow(point, y, 9, 16) >> (8 - x) & 1) != 0 ? '#' : '.');
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Rows(int lit, const std::string& litRow, const std::string& unlitRow,
                              bool litFirst) {
  std::vector<std::string> rows;
  for (int y = 0; y < 16; ++y) rows.push_back((y < lit) == litFirst ? litRow : unlitRow);
  return rows;
}

// The quadrants split the cell where the font's own halves do: ▌ is 4 of 9 columns, ▐ the other
// 5 (the ninth repeating the eighth), ▀ the first 7 lines of 16, ▄ the other 9.
TEST(BlockElements, QuadrantsAndEighthsFillTheirPartOfTheCell) {
  const std::string left = "####.....";
  const std::string right = "....#####";
  const std::string none = ".........";
  const std::string all = "#########";
  EXPECT_EQ(Picture(U'▖'), Rows(7, none, left, true));
  EXPECT_EQ(Picture(U'▝'), Rows(7, right, none, true));
  EXPECT_EQ(Picture(U'▚'), Rows(7, left, right, true));
  EXPECT_EQ(Picture(U'▟'), Rows(7, right, all, true));
  EXPECT_EQ(Picture(U'▁'), Rows(14, none, all, true));
  EXPECT_EQ(Picture(U'▔'), Rows(2, all, none, true));
  EXPECT_EQ(Picture(U'▏'), Rows(16, "#........", none, true));
  EXPECT_EQ(Picture(U'▕'), Rows(16, ".......##", none, true));
}

TEST(BlockElements, OnlyThoseTheCodePageLacksAreDrawnHere) {
  int drawn = 0;
  for (char32_t point = 0x2580; point <= 0x259F; ++point) drawn += host::IsDrawnBlockElement(point);
  EXPECT_EQ(drawn, 32 - 8);  // ▀ ▄ █ ▌ ▐ ░ ▒ ▓ are the font's
  EXPECT_FALSE(host::IsDrawnBlockElement(U'▀'));
  EXPECT_FALSE(host::IsDrawnBlockElement(U'A'));
  EXPECT_FALSE(host::IsDrawnBlockElement(0x25A0));
}

}  // namespace
