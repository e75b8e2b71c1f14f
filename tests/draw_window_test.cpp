/*
 * Draws windows on a headless host and compares the resulting text cells, characters and
 * attributes alike, with tables of expected pictures. A test fills a Window, Draw runs DrawWindow
 * with it inside the host and hands back the shadow mode DrawWindow left, and the test then reads
 * the same host's screen through Cell, RowSpan or Snapshot. Shadow tests turn that screen into a
 * set of cells and match it against a set built from expected strips. Table cases get a new host
 * each, so nothing drawn by one can count in the next. The last tests call WriteDirect on the
 * host's display without DrawWindow.
 */
#include "window/draw_window.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "tests/screen_fixture.h"
#include "window/write_direct.h"

namespace {

using console::Console;
using host::HeadlessHost;
using host::RunOutcome;
using screen_fixture::RowSpan;

// ShadedCells recognises a shadow by this character alone, so a title containing it would be
// counted as shadow.
constexpr uint8_t kShade = 177;

// The ten values of a DrawWindow call; the defaults are a plain single-line window.
struct Window {
  // With these defaults the window covers rows 2 to 6 and columns 10 to 19: the last row is topRow
  // + height - 1 and the last column leftColumn + width - 1. The tables name just the fields that
  // differ, and their designated initialisers must follow this declaration order.
  int16_t topRow = 2, leftColumn = 10, height = 5, width = 10;
  int16_t foreground = 3, background = 1, frameStyle = 1, shadowMode = 0;
  std::string_view title = "";
  int16_t titlePosition = 0;
};

// Draws the window and gives back the shadowMode that DrawWindow left.
int16_t Draw(HeadlessHost& host, Window window) {
  // The parameter is a copy captured by reference, so DrawWindow writes its new shadowMode into
  // that copy and the caller's table entry stays as it was.
  RunOutcome outcome = host.Run([&](Console& console) {
    window::DrawWindow(console, window.topRow, window.leftColumn, window.height, window.width,
                       window.foreground, window.background, window.frameStyle, window.shadowMode,
                       window.title, window.titlePosition);
  });
  EXPECT_EQ(outcome.kind, RunOutcome::Kind::kReturned) << outcome.report;
  return window.shadowMode;
}

using CellSet = std::set<std::pair<int, int>>;

// Scans the 25 by 80 screen, with rows and columns counted from 1, and ignores attributes, so a
// black shadow is found as readily as a coloured one.
CellSet ShadedCells(const HeadlessHost& host) {
  CellSet cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (host.Cell(row, column).character == kShade) cells.insert({row, column});
    }
  }
  return cells;
}

// A side strip two cells wide on rows firstSideRow..lastSideRow, and a bottom strip.
struct Strips {
  // sideColumn is the left one of the two side columns.
  int firstSideRow, lastSideRow, sideColumn;
  int bottomRow, firstBottomColumn, bottomLength;
};

// Builds the expected shadow as a set, so the order of drawing does not matter when it is compared
// with ShadedCells. Strips{3, 6, 78, 7, 70, 10} gives rows 3 to 6 at columns 78 and 79, which is 8
// cells, and row 7 at columns 70 to 79, which is 10 more.
CellSet StripCells(const Strips& strips) {
  CellSet cells;
  for (int row = strips.firstSideRow; row <= strips.lastSideRow; ++row) {
    cells.insert({row, strips.sideColumn});
    cells.insert({row, strips.sideColumn + 1});
  }
  for (int column = 0; column < strips.bottomLength; ++column) {
    cells.insert({strips.bottomRow, strips.firstBottomColumn + column});
  }
  return cells;
}

// --- Shadow fit --------------------------------------------------------------------------------

struct ShadowFitCase {
  const char* what;
  Window window;
  int16_t shadowModeAfter;
  // Empty when no cell may hold the shade character.
  std::optional<Strips> strips;
};

// The cases sit on both sides of each limit. A window at column 68 ends on 68 + 10 - 1 = 77,
// leaving 78 and 79 for the side strip; at column 69 the strip would need column 80 and is
// refused. On the left the strip starts two columns before the window, so column 3 gives 1 and
// column 2 would give 0. The bottom strip needs the row after the window, which is 25 for a window
// at row 20 and 26 for one at row 21.
const ShadowFitCase kShadowFitCases[] = {
    {"a lower-right shadow beside a window ending on column 77 lies on columns 78-79",
     {.leftColumn = 68, .shadowMode = 2},
     2,
     Strips{3, 6, 78, 7, 70, 10}},
    {"a lower-right shadow beside a window ending on column 78 is dropped",
     {.leftColumn = 69, .shadowMode = 2},
     0,
     std::nullopt},
    {"mode 4 fits like mode 2",
     {.leftColumn = 68, .shadowMode = 4},
     4,
     Strips{3, 6, 78, 7, 70, 10}},
    {"mode 4 is dropped like mode 2", {.leftColumn = 69, .shadowMode = 4}, 0, std::nullopt},
    {"a lower-left shadow of a window at column 3 starts at column 1",
     {.leftColumn = 3, .shadowMode = 1},
     1,
     Strips{3, 6, 1, 7, 1, 10}},
    {"a lower-left shadow of a window at column 2 is dropped",
     {.leftColumn = 2, .shadowMode = 1},
     0,
     std::nullopt},
    {"mode 3 fits like mode 1", {.leftColumn = 3, .shadowMode = 3}, 3, Strips{3, 6, 1, 7, 1, 10}},
    {"mode 3 is dropped like mode 1", {.leftColumn = 2, .shadowMode = 3}, 0, std::nullopt},
    {"a window whose bottom line is row 24 gets its bottom strip on row 25",
     {.topRow = 20, .shadowMode = 2},
     2,
     Strips{21, 24, 20, 25, 12, 10}},
    {"a window whose bottom line is row 25 gets no shadow",
     {.topRow = 21, .shadowMode = 2},
     0,
     std::nullopt},
    {"mode 5 draws no shadow and is set to 0", {.shadowMode = 5}, 0, std::nullopt},
    {"mode -1 draws no shadow and stays -1", {.shadowMode = -1}, -1, std::nullopt},
    {"mode 0 draws no shadow", {.shadowMode = 0}, 0, std::nullopt},
};

TEST(DrawWindowShadow, FitsOnlyWithinRow25AndColumns1To79) {
  for (const ShadowFitCase& c : kShadowFitCases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    EXPECT_EQ(Draw(host, c.window), c.shadowModeAfter);
    // Comparing whole sets catches a stray shaded cell as well as a missing one.
    EXPECT_EQ(ShadedCells(host), c.strips ? StripCells(*c.strips) : CellSet{});
    // The window itself is drawn whether or not its shadow fits.
    EXPECT_EQ(host.Cell(c.window.topRow, c.window.leftColumn).character, 218);
  }
}

struct ShadowColorCase {
  const char* what;
  int16_t shadowMode, leftColumn;
  int16_t besideForeground, besideBackground;  // the colours of the cell the shadow may read
  // The cell is on row 2, the window's top row. Mode 3 reads the column just left of the window,
  // and mode 4 reads leftColumn + width + 1, here 68 + 10 + 1 = 79.
  int16_t besideColumn;
  uint8_t shadowAttribute;
};

// The shadow keeps just the background bits of the cell it reads. Foreground 15 on background 4 is
// 4 * 16 + 15 = 79, and 79 & 0x70 = 64. Foreground 30 is 14 plus blink, so on background 7 the
// cell holds 0xFE and the shadow gets 0x70. Modes 1 and 2 meet the same cells and must still come
// out black.
const ShadowColorCase kShadowColorCases[] = {
    {"mode 3 takes the background left of the top-left corner: 79 gives 64", 3, 3, 15, 4, 2, 64},
    {"mode 4 takes the background right of the side strip, without blink", 4, 68, 30, 7, 79, 0x70},
    {"mode 1 is black whatever lies beside", 1, 3, 15, 4, 2, 0},
    {"mode 2 is black whatever lies beside", 2, 68, 30, 7, 79, 0},
};

TEST(DrawWindowShadow, ModesThreeAndFourShadeWithTheColourBesideTheTopRow) {
  for (const ShadowColorCase& c : kShadowColorCases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    // This run prepares the screen; Draw then starts a second run on the same host, and the
    // colours must still be there for the shadow to read.
    host.Run([&](Console& console) {
      // Green everywhere else, so only the one cell beside the top row can give the colour.
      console.SetColor(10, 2);
      console.ClearScreen();
      console.SetColor(c.besideForeground, c.besideBackground);
      console.LocateCursor(2, c.besideColumn);
      console.PrintText("#", false);
    });
    EXPECT_EQ(Draw(host, {.leftColumn = c.leftColumn, .shadowMode = c.shadowMode}), c.shadowMode);
    const CellSet shaded = ShadedCells(host);
    // Four rows of two side cells plus ten bottom cells make 18. The test has to stop here on a
    // mismatch, because the loop below would pass without checking anything on an empty set.
    ASSERT_EQ(shaded.size(), 18u);
    for (auto [row, column] : shaded) {
      EXPECT_EQ(host.Cell(row, column).attribute, c.shadowAttribute) << row << ", " << column;
    }
  }
}

// --- Windows that draw nothing -----------------------------------------------------------------

struct NothingDrawnCase {
  const char* what;
  Window window;
  int16_t shadowModeAfter;
};

// The shadow mode is judged apart from the window. Left column 0 leaves no room for a lower-left
// shadow, so mode 1 becomes 0, while top row 0 leaves modes 3 and 4 alone because the fit depends
// on the sides and the bottom.
const NothingDrawnCase kNothingDrawnCases[] = {
    {"left column 0", {.leftColumn = 0}, 0},
    {"top row 0", {.topRow = 0}, 0},
    {"right edge on column 81", {.leftColumn = 72}, 0},
    {"bottom line on row 26", {.topRow = 22}, 0},
    {"left column 0 with a lower-left shadow, which is set to 0",
     {.leftColumn = 0, .shadowMode = 1},
     0},
    {"top row 0 with mode 4, whose cell to read lies off the screen",
     {.topRow = 0, .shadowMode = 4},
     4},
    {"top row 0 with mode 3", {.topRow = 0, .leftColumn = 3, .shadowMode = 3}, 3},
    {"a frame one row high", {.height = 1}, 0},
    {"a frame one column wide", {.width = 1}, 0},
    {"a negative width without a frame", {.width = -3, .frameStyle = 0}, 0},
};

TEST(DrawWindowOffTheScreen, DrawsNothingAtAll) {
  for (const NothingDrawnCase& c : kNothingDrawnCases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    const std::vector<pc::TextCell> before = host.Snapshot();
    Window window = c.window;
    // Five characters is the longest title a window 10 columns wide accepts, so a title written in
    // spite of a rejected position would show up in the snapshot.
    window.title = "title";
    EXPECT_EQ(Draw(host, window), c.shadowModeAfter);
    // Snapshots hold attributes too, so blanks written in the window's colour would also count as
    // drawing.
    EXPECT_EQ(host.Snapshot(), before);
  }
}

// --- Frames ----------------------------------------------------------------------------------

struct FrameCase {
  int16_t frameStyle, width;
  // One string for each of rows 2 to 5, running from the window's left edge to its right edge.
  std::array<std::string_view, 4> lines;
};

const FrameCase kFrameCases[] = {
    {1, 4, {"┌──┐", "│  │", "│  │", "└──┘"}},
    {2, 4, {"╔══╗", "║  ║", "║  ║", "╚══╝"}},
    {3, 4, {"╒══╕", "│  │", "│  │", "╘══╛"}},
    {4, 4, {"╓──╖", "║  ║", "║  ║", "╙──╜"}},
    {5, 4, {"█▀▀█", "█  █", "█  █", "█▄▄█"}},
    {0, 4, {"    ", "    ", "    ", "    "}},
    {6, 4, {"    ", "    ", "    ", "    "}},
    {-1, 4, {"    ", "    ", "    ", "    "}},
    // Two columns leave no room for edges: only the corners and the side pieces.
    {1, 2, {"┌┐", "││", "││", "└┘"}},
    {5, 2, {"██", "██", "██", "██"}},
};

TEST(DrawWindowFrame, EachStyleDrawsItsCornersAndEdgesAndNoStyleABlankRectangle) {
  for (const FrameCase& c : kFrameCases) {
    SCOPED_TRACE("style " + std::to_string(c.frameStyle) + ", width " + std::to_string(c.width));
    HeadlessHost host;
    // The green background differs from the window's attribute 0x13, so even a blank that the
    // window writes counts as a changed cell below.
    host.Run([](Console& console) {
      console.SetColor(0, 2);
      console.ClearScreen();
    });
    const std::vector<pc::TextCell> before = host.Snapshot();
    Draw(
        host,
        {.topRow = 2, .leftColumn = 10, .height = 4, .width = c.width, .frameStyle = c.frameStyle});
    for (int row = 2; row <= 5; ++row) {
      EXPECT_EQ(RowSpan(host, row, 10, 9 + c.width), c.lines[row - 2]) << "row " << row;
    }
    size_t changed = 0;
    const std::vector<pc::TextCell> after = host.Snapshot();
    for (size_t cell = 0; cell < after.size(); ++cell) changed += after[cell] != before[cell];
    // Equality with height times width shows that the interior is filled and that nothing outside
    // the rectangle was touched: 16 cells for width 4, 8 for width 2.
    EXPECT_EQ(changed, 4u * c.width);
  }
}

// The expected values follow (background & 7) * 16 + foreground. Background 9 becomes 1, so 7 on 9
// gives 0x17. A foreground above 15 carries into the upper bits: 17 on 1 is 16 + 17 = 33, or 0x21,
// and 31 on 7 is 112 + 31 = 143, or 0x8F.
TEST(DrawWindowFrame, EveryCellTakesTheWindowAttributeWithTheForegroundAddedUnmasked) {
  struct Case {
    int16_t foreground, background;
    uint8_t attribute;
  };
  for (const Case& c : {Case{3, 1, 0x13}, Case{7, 6, 0x67}, Case{7, 9, 0x17}, Case{15, 15, 0x7F},
                        Case{17, 1, 0x21}, Case{31, 7, 0x8F}}) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    HeadlessHost host;
    // The title and its side pieces lie on the top line, so their cells are held to the same
    // attribute as the frame.
    Draw(host, {.topRow = 2,
                .leftColumn = 10,
                .height = 3,
                .width = 10,
                .foreground = c.foreground,
                .background = c.background,
                .title = "ab",
                .titlePosition = 2});
    for (int row = 2; row <= 4; ++row) {
      for (int column = 10; column <= 19; ++column) {
        EXPECT_EQ(host.Cell(row, column).attribute, c.attribute) << row << ", " << column;
      }
    }
  }
}

// The window writes the last cell of the screen, where ordinary console output could scroll; the
// corner still being on row 1 shows that it did not. The colour 0x1E, which is 14 on 1, must
// survive although the window is drawn in 7 on 0.
TEST(DrawWindowFrame, AWholeScreenWindowReachesRow25AndColumn80WithoutScrollingOrMovingTheCursor) {
  HeadlessHost host;
  host.Run([](Console& console) {
    console.SetColor(14, 1);
    console.LocateCursor(12, 40);
    int16_t shadowMode = 0;
    window::DrawWindow(console, 1, 1, 25, 80, 7, 0, 2, shadowMode, "", 0);
  });
  EXPECT_EQ(RowSpan(host, 1, 1, 2), "╔═");
  EXPECT_EQ(RowSpan(host, 24, 79, 80), " ║");
  EXPECT_EQ(RowSpan(host, 25, 79, 80), "═╝");
  EXPECT_EQ(host.pc().display.cursorRow(), 12);
  EXPECT_EQ(host.pc().display.cursorColumn(), 40);
  EXPECT_EQ(host.console().CurrentAttribute(), 0x1E);
}

// --- Titles ----------------------------------------------------------------------------------

struct TitleCase {
  const char* what;
  int16_t leftColumn, frameStyle;
  std::string_view title;
  int16_t titlePosition;
  std::string_view topLine, bottomLine;  // the window is 12 columns wide and 3 rows high
};

// The free columns are halved and a half goes to the even column. With side pieces "abc" takes 7
// of the 12 columns, an offset of 2.5. With blanks it takes 5, so from column 4 it starts at 4 +
// 3.5 = 7.5, which goes to 8. Without a frame the bare title takes 3, and 4 + 4.5 = 8.5 goes to 8
// too. Seven letters with side pieces take 11: 4.5 and 3.5 both go to column 4, which is the left
// corner of one window and one past it in the other.
const TitleCase kTitleCases[] = {
    {"side pieces on the top line; 3 + 2.5 = 5.5 goes to column 6", 3, 1, "abc", 2, "┌──┤ abc ├─┐",
     "└──────────┘"},
    {"side pieces on the top line; 4 + 2.5 = 6.5 goes to column 6 too", 4, 1, "abc", 2,
     "┌─┤ abc ├──┐", "└──────────┘"},
    {"position 0: a blank on each side, on the top line", 4, 1, "abc", 0, "┌─── abc ──┐",
     "└──────────┘"},
    {"position 1: a blank on each side, on the bottom line", 4, 1, "abc", 1, "┌──────────┐",
     "└─── abc ──┘"},
    {"position 3: side pieces on the bottom line", 4, 1, "abc", 3, "┌──────────┐", "└─┤ abc ├──┘"},
    {"a negative position: blanks on the bottom line", 4, 1, "abc", -1, "┌──────────┐",
     "└─── abc ──┘"},
    {"style 5 has half blocks for side pieces", 4, 5, "abc", 2, "█▀▌ abc ▐▀▀█", "█▄▄▄▄▄▄▄▄▄▄█"},
    {"no frame, position 2: the bare title on the top row", 4, 0, "abc", 2, "    abc     ",
     "            "},
    {"no frame, position 0: a blank on each side", 4, 0, "abc", 0, "     abc    ", "            "},
    {"no frame, position 1: on the bottom row", 4, 0, "abc", 1, "            ", "     abc    "},
    {"width - 5 characters with side pieces at an even column cover the left corner", 4, 1,
     "abcdefg", 2, "┤ abcdefg ├┐", "└──────────┘"},
    {"width - 5 characters with side pieces at an odd column cover the right corner", 3, 1,
     "abcdefg", 2, "┌┤ abcdefg ├", "└──────────┘"},
    {"width - 5 characters with blanks", 4, 1, "abcdefg", 0, "┌─ abcdefg ┐", "└──────────┘"},
    {"width - 4 characters are not drawn", 4, 1, "abcdefgh", 2, "┌──────────┐", "└──────────┘"},
    {"an empty title is not drawn", 4, 1, "", 2, "┌──────────┐", "└──────────┘"},
};

TEST(DrawWindowTitle, IsCentredOnItsLineWhenItHasAtMostWidthMinusFiveCharacters) {
  for (const TitleCase& c : kTitleCases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host;
    Draw(host, {.topRow = 2,
                .leftColumn = c.leftColumn,
                .height = 3,
                .width = 12,
                .frameStyle = c.frameStyle,
                .title = c.title,
                .titlePosition = c.titlePosition});
    EXPECT_EQ(RowSpan(host, 2, c.leftColumn, c.leftColumn + 11), c.topLine);
    EXPECT_EQ(RowSpan(host, 4, c.leftColumn, c.leftColumn + 11), c.bottomLine);
    // The title stays within the window.
    EXPECT_EQ(host.Cell(2, c.leftColumn - 1), pc::TextCell{});
    EXPECT_EQ(host.Cell(2, c.leftColumn + 12), pc::TextCell{});
  }
}

// --- WriteDirect -----------------------------------------------------------------------------

TEST(WriteDirect, AnEmptyTextChangesNoCell) {
  HeadlessHost host;
  const std::vector<pc::TextCell> before = host.Snapshot();
  window::WriteDirect(host.pc().display, "", 1, 1, 0x1F);
  EXPECT_EQ(host.Snapshot(), before);
}

// The text starts on the last column of row 1 and goes on at column 1 of row 2. The cursor and the
// colour are set beforehand to show that WriteDirect neither uses nor moves them.
TEST(WriteDirect, RunsOnInRowMajorOrderWithTheLowEightBitsOfTheAttribute) {
  HeadlessHost host;
  host.Run([](Console& console) {
    console.SetColor(14, 1);
    console.LocateCursor(5, 5);
  });
  window::WriteDirect(host.pc().display, "abc", 1, 80, 0x1FF);
  EXPECT_EQ(host.Cell(1, 80), (pc::TextCell{'a', 0xFF}));
  EXPECT_EQ(host.Cell(2, 1), (pc::TextCell{'b', 0xFF}));
  EXPECT_EQ(host.Cell(2, 2), (pc::TextCell{'c', 0xFF}));
  EXPECT_EQ(host.Cell(2, 3), pc::TextCell{});
  EXPECT_EQ(host.pc().display.cursorRow(), 5);
  EXPECT_EQ(host.pc().display.cursorColumn(), 5);
  EXPECT_EQ(host.console().CurrentAttribute(), 0x1E);
}

// The text starts two cells before the end of the screen, so a and b are written while c and d are
// dropped, without wrapping to row 1 or scrolling.
TEST(WriteDirect, CellsBeyondTheLastCellOfTheScreenAreNotWritten) {
  HeadlessHost host;
  window::WriteDirect(host.pc().display, "abcd", 25, 79, 0x1F);
  EXPECT_EQ(RowSpan(host, 25, 79, 80), "ab");
  EXPECT_EQ(host.Cell(1, 1), pc::TextCell{});
  // Default cells stand for an untouched screen, indexed from 0 row by row, so row 25, column 79
  // is at 24 * 80 + 78 = 1998, or 25 * 80 - 2.
  std::vector<pc::TextCell> expected(25 * 80);
  expected[25 * 80 - 2] = {'a', 0x1F};
  expected[25 * 80 - 1] = {'b', 0x1F};
  EXPECT_EQ(host.Snapshot(), expected);
}

}  // namespace
