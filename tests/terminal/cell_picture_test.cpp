/*
 * Checks how a picture of PC colour numbers is reduced to terminal cells, each a shape with a
 * foreground and a background colour. The small cases draw a picture as text, stretch one cell
 * over it and compare the character and colours with a known answer. The larger ones cut a
 * generated picture into a grid and hold each look against a plain scan of the pixels under that
 * cell. The last test goes the other way, from changed pixels to the columns that have to be
 * looked at again.
 */
#include "hosts/terminal/cell_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using host::CellLook;
using host::CellPicture;
using host::CellSymbols;

// A picture written as rows of text: '.' black, a hex digit the PC colour of that number.
struct Picture {
  int width = 0;
  int height = 0;
  // Row after row without padding, so pixel x, y stands at y * width + x.
  std::vector<uint8_t> pixels;
};

// The first row sets the width for all: the rows must not be empty and must be equally long, or
// the pixels no longer fit the size.
Picture FromRows(const std::vector<std::string>& rows) {
  Picture picture{static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), {}};
  for (const std::string& row : rows) {
    for (char pixel : row) {
      // Base 16 makes 'e' colour 14; '.' and '0' both give black, and a character that is no hex
      // digit makes stoi throw.
      picture.pixels.push_back(
          pixel == '.' ? 0 : static_cast<uint8_t>(std::stoi(std::string(1, pixel), nullptr, 16)));
    }
  }
  return picture;
}

// A grid of one column and one row puts the whole picture under cell 0, 0, whatever its size, so a
// case can choose how many pixels each part of the cell gets.
CellLook OneCell(const Picture& picture, CellPicture::Options options = {}) {
  const CellPicture cells(picture.width, picture.height, 1, 1, options);
  return cells.Look(picture.pixels, 0, 0);
}

// The two colours of a look as the cell shows them: a set of one for a solid cell.
std::set<int> Shown(CellLook look) {
  // Shape 0 draws nothing in the foreground colour, so that colour must not count as shown.
  if (look.shape == 0) return {look.background};
  return {look.foreground, look.background};
}

TEST(CellPicture, TwoColourCellsTakeTheShapeOfTheirPixels) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    CellSymbols symbols;
    char32_t character;
    int foreground, background;
  };
  const CellSymbols kQuadrants = CellSymbols::kQuadrants;
  // In a 4 x 4 picture each quarter has 2 x 2 pixels. The thin line of c fills only half of both
  // lower quarters, and still they are marked: a thin line wins over the black around it. In the
  // case of the third colour, 5 has eleven pixels, black four and 3 just one, so the 3 is dropped
  // and its quarter counts as 5.
  for (const Case& c : {
           Case{"one colour", {"4444", "4444", "4444", "4444"}, kQuadrants, U' ', 4, 4},
           Case{"left and right halves",
                {"4499", "4499", "4499", "4499"},
                kQuadrants,
                U'\u2590',
                9,
                4},
           Case{"a line one pixel thin",
                {"....", "....", "cccc", "...."},
                kQuadrants,
                U'\u2584',
                12,
                0},
           Case{"a line down the left edge",
                {"e...", "e...", "e...", "e..."},
                kQuadrants,
                U'\u258C',
                14,
                0},
           Case{"a corner", {"....", "....", "..a.", "...."}, kQuadrants, U'\u2597', 10, 0},
           Case{"a diagonal", {"2...", ".2..", "..2.", "...2"}, kQuadrants, U'\u259A', 2, 0},
           // The colour of fewer parts is the mark, the other the ground.
           Case{"three quarters", {"11..", "11..", "1111", "1111"}, kQuadrants, U'\u259D', 0, 1},
           Case{"a third colour gives way",
                {"55..", "55..", "5553", "5555"},
                kQuadrants,
                U'\u259D',
                0,
                5},
           Case{"sextants: the middle third",
                {"....", "....", "7777", "7777", "....", "...."},
                CellSymbols::kSextants,
                U'\U0001FB0B',
                7,
                0},
           Case{"sextants: the left half",
                {"d...", "d...", "d...", "d...", "d...", "d..."},
                CellSymbols::kSextants,
                U'\u258C',
                13,
                0},
           Case{"ascii: a line at the bottom",
                {"....", "....", "....", "bbbb"},
                CellSymbols::kAscii,
                U'_',
                11,
                0},
           Case{"ascii: a diagonal",
                {"...6", "..6.", ".6..", "6..."},
                CellSymbols::kAscii,
                U'/',
                6,
                0},
       }) {
    SCOPED_TRACE(c.name);
    const CellLook look = OneCell(FromRows(c.rows), {.symbols = c.symbols});
    // A shape is a number within one set of symbols, so the character is asked for with the set
    // the look was made with.
    EXPECT_EQ(host::CellCharacter(look, c.symbols), c.character);
    EXPECT_EQ(look.foreground, c.foreground);
    EXPECT_EQ(look.background, c.background);
  }
}

// Where the terminal has only dark backgrounds, the shape turns over so that the bright colour is
// drawn by the character; a solid bright cell is a full block.
TEST(CellPicture, WithoutBrightBackgroundsTheBrightColourIsTheForeground) {
  const CellPicture::Options eightColours{.symbols = CellSymbols::kQuadrants,
                                          .brightBackgrounds = false};
  const CellLook solid = OneCell(FromRows({"ee", "ee"}), eightColours);
  // Only the foreground is checked after this, as a full block hides the background.
  EXPECT_EQ(host::CellCharacter(solid, CellSymbols::kQuadrants), U'\u2588');
  EXPECT_EQ(solid.foreground, 14);
  // The 1s lie in the lower half, so with bright backgrounds they would be the mark on a ground of
  // 9. Here the upper half is drawn in 9 over a ground of 1 instead, which looks the same.
  const CellLook turned = OneCell(FromRows({"9999", "9999", "1111", "9999"}), eightColours);
  EXPECT_EQ(host::CellCharacter(turned, CellSymbols::kQuadrants), U'\u2580');
  EXPECT_EQ(turned.foreground, 9);
  EXPECT_EQ(turned.background, 1);
  // Colour 4 is dark and may be a background, so this solid cell stays a blank.
  EXPECT_EQ(OneCell(FromRows({"44", "44"}), eightColours), (CellLook{0, 4, 4}));
}

// The bubbles at 80 x 25: outlines one pixel thin over black, in cells of about 10 x 19 pixels.
// Every cell an outline crosses shows its colour, and no cell shows one it does not hold.
TEST(CellPicture, AnOutlineOnePixelThinKeepsItsColourInEveryCellItCrosses) {
  // 640 / 67 and 480 / 25 leave remainders, so the cells are 9 or 10 pixels wide and 19 or 20
  // high: uneven cells are part of what is tried.
  constexpr int kWidth = 640, kHeight = 480, kColumns = 67, kRows = 25;
  for (CellSymbols symbols : {CellSymbols::kQuadrants, CellSymbols::kSextants}) {
    for (uint8_t color = 1; color < 16; ++color) {
      SCOPED_TRACE(testing::Message()
                   << "colour " << int(color) << ", symbols " << static_cast<int>(symbols));
      std::vector<uint8_t> pixels(kWidth * kHeight, 0);
      // The radius runs from 5 to 33 and the centre from x 40 to 600, so the circle stays inside
      // the picture (633 at most) and the writes below need no bounds check.
      const double radius = 3 + 2 * color;
      // Half a degree a step: on the largest circle, about 207 pixels round, that is under a third
      // of a pixel, so the outline has no gaps.
      for (int step = 0; step < 720; ++step) {
        const double angle = step * M_PI / 360;
        const int x = static_cast<int>(std::lround(40 * color + radius * std::cos(angle)));
        const int y = static_cast<int>(std::lround(240 + radius * std::sin(angle)));
        pixels[y * kWidth + x] = color;
      }
      const CellPicture cells(kWidth, kHeight, kColumns, kRows, {.symbols = symbols});
      for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
          bool holds = false;
          // Each cell ends where the next begins, so no pixel is missed or counted twice: column 0
          // has x 0-8, column 1 has x 9-18.
          for (int y = row * kHeight / kRows; y < (row + 1) * kHeight / kRows; ++y) {
            for (int x = column * kWidth / kColumns; x < (column + 1) * kWidth / kColumns; ++x) {
              holds = holds || pixels[y * kWidth + x] == color;
            }
          }
          const std::set<int> shown = Shown(cells.Look(pixels, column, row));
          // Black is expected in both cases, since an outline one pixel thin cannot fill a cell.
          const std::set<int> expected = holds ? std::set<int>{0, color} : std::set<int>{0};
          ASSERT_EQ(shown, expected) << "cell " << column << ", " << row;
        }
      }
    }
  }
}

// Filled discs of every colour overlapping at random: every cell's colours are among its pixels.
TEST(CellPicture, NoCellShowsAColourItsPixelsDoNotHold) {
  // These sizes divide evenly into cells of 4 x 4 pixels, which the scan below relies on.
  constexpr int kWidth = 64, kHeight = 48, kColumns = 16, kRows = 12;
  // A fixed seed, and remainders rather than a library distribution, give the same discs on every
  // run.
  std::mt19937 chance(7);
  std::vector<uint8_t> pixels(kWidth * kHeight, 0);
  for (int disc = 0; disc < 60; ++disc) {
    const int cx = static_cast<int>(chance() % kWidth), cy = static_cast<int>(chance() % kHeight);
    // Radius 0 still paints the centre pixel; colour 0 paints black over earlier discs.
    const int radius = static_cast<int>(chance() % 9);
    const auto color = static_cast<uint8_t>(chance() % 16);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) {
          pixels[y * kWidth + x] = color;
        }
      }
    }
  }
  for (CellSymbols symbols :
       {CellSymbols::kAscii, CellSymbols::kQuadrants, CellSymbols::kSextants}) {
    const CellPicture cells(kWidth, kHeight, kColumns, kRows, {.symbols = symbols});
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        std::set<int> held;
        for (int y = row * 4; y < row * 4 + 4; ++y) {
          for (int x = column * 4; x < column * 4 + 4; ++x) held.insert(pixels[y * kWidth + x]);
        }
        // Checked one way only: a cell may hold more than two colours, and then some of them
        // cannot be shown.
        for (int color : Shown(cells.Look(pixels, column, row))) {
          ASSERT_TRUE(held.contains(color)) << "cell " << column << ", " << row;
        }
      }
    }
  }
}

// A terminal with more cells than the picture has pixels: every cell still covers one pixel.
TEST(CellPicture, MoreCellsThanPixelsEachTakeTheColourOfTheirPixel) {
  const Picture picture = FromRows({"1234", "5678"});
  // Cell 5, 3 starts at x 5 * 4 / 10 = 2 and y 3 * 2 / 5 = 1, the pixel 7. Many cells would end
  // where they start, and must take that one pixel rather than none.
  const CellPicture cells(picture.width, picture.height, 10, 5, {});
  EXPECT_EQ(cells.Look(picture.pixels, 0, 0), (CellLook{0, 1, 1}));
  EXPECT_EQ(cells.Look(picture.pixels, 9, 4), (CellLook{0, 8, 8}));
  EXPECT_EQ(cells.Look(picture.pixels, 5, 3), (CellLook{0, 7, 7}));
}

TEST(CellPicture, TheChangedCellsOfARowAreThoseUnderTheChangedPixels) {
  pc::PictureDamage damage;
  damage.Reset(64, 48);
  damage.Clear();
  const CellPicture cells(64, 48, 16, 12, {});
  EXPECT_EQ(cells.ChangedColumns(damage, 3), std::nullopt);
  damage.MarkSpan(13, 9, 22);  // lines 12-15 are cell row 3; x 8-23 are columns 2-5
  damage.MarkSpan(30, 0, 63);
  // Both ends are included: 9 / 4 = 2 and 22 / 4 = 5.
  EXPECT_EQ(cells.ChangedColumns(damage, 3), (std::pair{2, 5}));
  EXPECT_EQ(cells.ChangedColumns(damage, 4), std::nullopt);
  EXPECT_EQ(cells.ChangedColumns(damage, 7), (std::pair{0, 15}));
}

}  // namespace
