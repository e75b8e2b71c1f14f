#include "pc/display_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/palette.h"
#include "pc/text_row_damage.h"

namespace {

using std::chrono::milliseconds;

constexpr uint8_t kBox = 0xDB;  // the full block, lit in every pixel of the fixture font
constexpr uint8_t kBar = '|';   // lit in column 4 only

// A 9 x 16 font with two glyphs, so a test can tell every pixel's colour.
pc::GlyphSet FixtureFont() {
  // 0x1FF has nine bits set, one for each column of the 9-pixel cell, so the box also covers the
  // ninth column and leaves no gap between neighbours.
  pc::GlyphSet font(9, 16);
  for (int y = 0; y < 16; ++y) {
    font.SetRow(kBox, y, 0x1FF);
    font.Light(kBar, 4, y);
  }
  return font;
}

std::vector<pc::TextCell> BlankCells() {
  // Attribute 0x00 is black on black, so an untouched cell reads as colour 0 whatever its glyph.
  return std::vector<pc::TextCell>(pc::kTextColumns * pc::kTextRows, pc::TextCell{' ', 0x00});
}

pc::TextCell& CellAt(std::vector<pc::TextCell>& cells, int row, int column) {
  // Rows and columns count from 1, as on the PC's screen: (1, 1) is index 0 and (25, 80) is 24 *
  // 80 + 79 = 1999, the last cell. Nothing checks the range, so callers must stay inside the grid.
  return cells[static_cast<size_t>((row - 1) * pc::kTextColumns + column - 1)];
}

// The colours of cell (row, column)'s pixel line `y`, one hex digit a pixel.
std::string CellLine(const pc::IndexedFrame& frame, int row, int column, int y) {
  std::string line;
  for (int x = 0; x < 9; ++x) {
    // The colour indexes the digit string, so it has to be 0 to 15; colour 14 becomes 'E'.
    line.push_back("0123456789ABCDEF"[frame.At((column - 1) * 9 + x, (row - 1) * 16 + y)]);
  }
  return line;
}

TEST(DisplayRenderer, TheTextModeIs720By400WithEachGlyphInItsCellsColours) {
  pc::DisplayRenderer renderer(FixtureFont());
  std::vector<pc::TextCell> cells = BlankCells();
  CellAt(cells, 1, 1) = {kBar, pc::attribute::Make(14, 1)};
  CellAt(cells, 25, 80) = {kBox, pc::attribute::Make(15, 4)};
  pc::IndexedFrame frame;
  renderer.RenderText(cells, {}, frame);

  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  // The first and last pixel lines show that the glyph fills the cell's whole height. Column 4 is
  // the fifth digit, in foreground 14, and the other eight are background 1.
  for (int y : {0, 15}) EXPECT_EQ(CellLine(frame, 1, 1, y), "1111E1111");
  EXPECT_EQ(CellLine(frame, 1, 2, 0), "000000000");
  EXPECT_EQ(CellLine(frame, 25, 80, 15), "FFFFFFFFF");
  EXPECT_EQ(frame.At(719, 399), 15);
  EXPECT_EQ(frame.At(710, 383), 0);  // the cell to its left
}

TEST(DisplayRenderer, ATextModeOfAnotherSizeIsDrawnOnItsOwnGrid) {
  pc::DisplayRenderer renderer(FixtureFont());
  pc::DisplayAdapter display;
  display.SetTextSize(100, 30);
  // The last cell of the larger grid: its bottom right pixel is (100 * 9 - 1, 30 * 16 - 1) = (899,
  // 479). Drawn on an 80-column grid it would land elsewhere.
  display.Cell(30, 100) = {kBox, pc::attribute::Make(15, 4)};
  const pc::IndexedFrame frame = renderer.Render(display);
  ASSERT_EQ(frame.width, 900);
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(frame.At(899, 479), 15);
  EXPECT_EQ(frame.At(890, 479), 0);  // the cell to its left
}

// A span of cells shorter than its grid, or a grid of no columns or rows, draws the whole rows
// the cells hold and never reads past them; the rows marked for the next frame are those same
// rows, so the renderer and the record of changed rows agree on the grid.
TEST(DisplayRenderer, ACellSpanDrawsTheWholeRowsItHoldsAndTheChangedRowsAgree) {
  struct Case {
    pc::TextArea grid;
    size_t cells;
    pc::TextArea drawn;
  };
  for (const Case& c : {
           Case{{80, 25}, 80 * 25, {80, 25}},
           Case{{80, 25}, 80 * 25 + 79, {80, 25}},
           Case{{80, 25}, 80 * 3 + 40, {80, 3}},
           Case{{80, 25}, 79, {80, 0}},
           Case{{80, 25}, 0, {80, 0}},
           Case{{0, 4}, 2, {1, 2}},
           Case{{-5, 4}, 9, {1, 4}},
           Case{{80, 0}, 80 * 25, {80, 0}},
           Case{{80, -1}, 80 * 25, {80, 0}},
       }) {
    const std::string where = std::to_string(c.grid.columns) + " x " + std::to_string(c.grid.rows) +
                              ", " + std::to_string(c.cells) + " cells";
    EXPECT_EQ(pc::DrawnGrid(c.grid, c.cells), c.drawn) << where;
    const std::vector<pc::TextCell> cells(c.cells, pc::TextCell{kBox, 0x1F});
    pc::DisplayRenderer renderer(FixtureFont());
    pc::IndexedFrame frame;
    renderer.RenderText(cells, {}, frame, c.grid);
    EXPECT_EQ(frame.width, c.drawn.columns * 9) << where;
    EXPECT_EQ(frame.height, c.drawn.rows * 16) << where;
    pc::TextRowDamage rows;
    rows.Take(cells, c.grid, {});
    EXPECT_EQ(rows.rows().size(), static_cast<size_t>(c.drawn.rows)) << where;
    EXPECT_EQ(rows.changedCount(), c.drawn.rows) << where << ": a first look marks every row";
  }
}

TEST(DisplayRenderer, ABlinkingCharacterHidesInTheOffPhaseAndKeepsItsBackground) {
  pc::DisplayRenderer renderer(FixtureFont());
  std::vector<pc::TextCell> cells = BlankCells();
  CellAt(cells, 3, 5) = {kBar, pc::attribute::Make(10, 2, true)};
  // The same glyph and colours without the blink bit, to show that the off phase acts on each cell
  // by its attribute.
  CellAt(cells, 3, 6) = {kBar, pc::attribute::Make(10, 2)};
  pc::IndexedFrame shown;
  pc::IndexedFrame hidden;
  renderer.RenderText(cells, {.blink = {.charactersShown = true}}, shown);
  renderer.RenderText(cells, {.blink = {.charactersShown = false}}, hidden);

  EXPECT_EQ(CellLine(shown, 3, 5, 7), "2222A2222");
  EXPECT_EQ(CellLine(hidden, 3, 5, 7), "222222222");
  EXPECT_EQ(CellLine(hidden, 3, 6, 7), "2222A2222") << "a steady cell never blinks";
}

TEST(DisplayRenderer, BlinkPhasesFollowTheVgasRetraceCount) {
  struct Case {
    int atMs;
    bool characters;
    bool cursor;
  };
  // 70 retraces a second: the cursor turns every 8 (114 ms), characters every 16 (229 ms), the
  // cursor going off whenever the characters turn.
  for (const Case& c : {Case{0, true, false}, Case{100, true, false}, Case{120, true, true},
                        Case{230, false, false}, Case{350, false, true}, Case{460, true, false}}) {
    SCOPED_TRACE(c.atMs);
    const pc::BlinkPhase phase = pc::BlinkPhaseAt(milliseconds{c.atMs});
    EXPECT_EQ(phase.charactersShown, c.characters);
    EXPECT_EQ(phase.cursorShown, c.cursor);
  }
  // About twice a second; the next change is the one a host must wake for, and at the
  // characters' turn the cursor goes off in the same instant, not half a cursor phase later.
  const auto turn = milliseconds{130} + pc::UntilBlinkChange(milliseconds{130}, false);
  const pc::BlinkPhase before = pc::BlinkPhaseAt(turn - std::chrono::nanoseconds{1});
  const pc::BlinkPhase after = pc::BlinkPhaseAt(turn);
  EXPECT_EQ(before, (pc::BlinkPhase{.charactersShown = true, .cursorShown = true}));
  EXPECT_EQ(after, (pc::BlinkPhase{.charactersShown = false, .cursorShown = false}));
  EXPECT_EQ(pc::BlinkPhaseAt(milliseconds{100} + pc::UntilBlinkChange(milliseconds{100}, true))
                .cursorShown,
            true);
}

TEST(DisplayRenderer, TheCursorIsAnUnderlineInTheCellsForegroundWhileItsPhaseShows) {
  pc::DisplayRenderer renderer(FixtureFont());
  std::vector<pc::TextCell> cells = BlankCells();
  CellAt(cells, 10, 40) = {' ', pc::attribute::Make(12, 1)};
  pc::IndexedFrame frame;
  renderer.RenderText(cells, {.cursor = pc::CellPosition{10, 40}}, frame);
  // The character's eight dots, as the VGA draws it: the ninth column is the gap to the next.
  for (int y = 0; y < 16; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(CellLine(frame, 10, 40, y), y == 13 || y == 14 ? "CCCCCCCC1" : "111111111");
  }

  pc::IndexedFrame off;
  renderer.RenderText(cells, {.blink = {.cursorShown = false}, .cursor = pc::CellPosition{10, 40}},
                      off);
  EXPECT_EQ(CellLine(off, 10, 40, 13), "111111111");
}

TEST(DisplayRenderer, GraphicsModesAreTheirPixelPlaneAndLeaveTheTextRowsOut) {
  pc::DisplayRenderer renderer(FixtureFont());
  for (int mode : {pc::kEgaGraphicsMode, pc::kVgaGraphicsMode}) {
    SCOPED_TRACE(mode);
    pc::DisplayAdapter display;
    display.SetMode(mode);
    display.Cell(1, 1) = {kBox, pc::attribute::Make(15, 0)};
    display.SetPixel(0, 0, 9);
    display.SetPixel(639, display.pixelHeight() - 1, 14);
    const pc::IndexedFrame frame = renderer.Render(display);

    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, mode == pc::kEgaGraphicsMode ? 350 : 480);
    EXPECT_EQ(frame.At(0, 0), 9);
    // Pixel (1, 1) lies inside the box printed in the first cell, so it would be 15 if text were
    // drawn over the plane.
    EXPECT_EQ(frame.At(1, 1), 0) << "the printed cell stays out of the pixels";
    EXPECT_EQ(frame.At(639, frame.height - 1), 14);
  }
}

TEST(DisplayRenderer, AnOverlayIsDrawnInsteadOfTheScreenInAnyMode) {
  pc::DisplayRenderer renderer(FixtureFont());
  pc::DisplayAdapter display;
  display.SetMode(pc::kVgaGraphicsMode);
  display.SetPixel(0, 0, 9);
  std::vector<pc::TextCell> overlay = BlankCells();
  CellAt(overlay, 1, 1) = {kBox, pc::attribute::Make(3, 0)};
  const pc::IndexedFrame frame = renderer.Render(display, {.overlay = overlay});
  // The overlay is text, so the frame takes the text size even though the display is in a 640 x
  // 480 mode. The pixel set above must not show through.
  EXPECT_EQ(frame.width, 720);
  EXPECT_EQ(frame.height, 400);
  EXPECT_EQ(CellLine(frame, 1, 1, 0), "333333333");
}

TEST(Palette, IsTheVgasDefaultWithBrownNotDarkYellow) {
  EXPECT_EQ(pc::kPalette[0], (pc::Rgb{0x00, 0x00, 0x00}));
  EXPECT_EQ(pc::kPalette[1], (pc::Rgb{0x00, 0x00, 0xAA}));
  // Colour 6 has its green halved to 0x55; with the 0xAA of the other dark colours it would be
  // dark yellow.
  EXPECT_EQ(pc::kPalette[6], (pc::Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(pc::kPalette[7], (pc::Rgb{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(pc::kPalette[8], (pc::Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(pc::kPalette[14], (pc::Rgb{0xFF, 0xFF, 0x55}));
}

}  // namespace
