/*
 * Checks how an 80 x 25 text screen is cut to a smaller terminal or centred in a bigger one. Each
 * test builds a grid of cells, mostly blank with a few marks, or takes one from the headless host
 * running the real menu. It passes the grid with its size to FitView, NeededSize or HidesContent.
 * KeptOf turns the resulting view into 1-based inclusive ranges, so the expected values read like
 * screen positions, and an empty optional means that the terminal is too small.
 */
#include "hosts/terminal/screen_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "shell/main_menu.h"

namespace host {
namespace {

using pc::TextCell;

constexpr TextCell kBackground{' ', 0x17};

// An 80 x 25 screen of one blank cell, with `text` written from row `row`, column `column`
// (1-based) in white on red.
struct Mark {
  int row;
  int column;
  std::string text;
};

// Marks are written in order, so a later one overwrites an earlier one in the same cell. Positions
// are not checked: a mark must end by the grid's last cell, and text passing column 80 runs on
// into the next row.
std::vector<TextCell> ScreenWith(std::vector<Mark> marks, TextCell background = kBackground) {
  std::vector<TextCell> cells(pc::kTextColumns * pc::kTextRows, background);
  for (const Mark& mark : marks) {
    for (size_t at = 0; at < mark.text.size(); ++at) {
      // Cells lie row by row, so {25, 80} lands at 24 * 80 + 79 = 1999, the last of the 2000.
      cells[(mark.row - 1) * pc::kTextColumns + mark.column - 1 + static_cast<int>(at)] = {
          static_cast<uint8_t>(mark.text[at]), 0x4F};
    }
  }
  return cells;
}

// The kept rows and columns, 1-based and inclusive as a person counts them on the screen.
struct Kept {
  int firstRow, lastRow, firstColumn, lastColumn;
  friend bool operator==(const Kept&, const Kept&) = default;
};

// The view counts from 0 and holds lengths: top 1 with 23 rows becomes rows 2-24. No view stays an
// empty optional, so one comparison covers both outcomes.
std::optional<Kept> KeptOf(const std::optional<ScreenView>& view) {
  if (!view) return std::nullopt;
  return Kept{view->top + 1, view->top + view->rows, view->left + 1, view->left + view->columns};
}

// Lets GoogleTest print the ranges in a failed comparison instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Kept& kept) {
  return out << "rows " << kept.firstRow << "-" << kept.lastRow << ", columns " << kept.firstColumn
             << "-" << kept.lastColumn;
}

// Columns come first here, while a Mark gives its row first.
constexpr ViewSize kScreen{80, 25};

TEST(ScreenViewCut, DropsBlankRowsBottomFirstAndBlankColumnsRightFirst) {
  // Content in rows 3-22, columns 3-77, with its corners marked.
  const std::vector<TextCell> boxed =
      ScreenWith({{3, 3, "x"}, {3, 77, "x"}, {22, 3, "x"}, {22, 77, "x"}});
  struct Case {
    const char* what;
    std::vector<TextCell> screen;
    ViewSize terminal;
    std::optional<Kept> kept;
  };
  // Cuts alternate between the two ends while both have blank lines. For 80 x 20, rows 25, 1, 24,
  // 2 and 23 go, leaving 3-22; row 19 would need a marked row to go. When one end is held by
  // content, the other gives up all the lines: with row 25 marked, 80 x 23 drops rows 1 and 2.
  const Case cases[] = {
      {"a terminal the screen fits shows it whole", boxed, {80, 25}, Kept{1, 25, 1, 80}},
      {"a bigger one too", boxed, {120, 40}, Kept{1, 25, 1, 80}},
      {"80 x 24 drops row 25", boxed, {80, 24}, Kept{1, 24, 1, 80}},
      {"80 x 23 drops rows 25 and 1", boxed, {80, 23}, Kept{2, 24, 1, 80}},
      {"80 x 20 drops as many from each end", boxed, {80, 20}, Kept{3, 22, 1, 80}},
      {"79 columns drop column 80", boxed, {79, 25}, Kept{1, 25, 1, 79}},
      {"78 columns drop columns 80 and 1", boxed, {78, 25}, Kept{1, 25, 2, 79}},
      {"rows and columns together", boxed, {75, 20}, Kept{3, 22, 3, 77}},
      {"one row short of the content does not fit", boxed, {80, 19}, std::nullopt},
      {"one column short neither", boxed, {74, 25}, std::nullopt},
      {"a full bottom row leaves the top ones to drop",
       ScreenWith({{5, 1, "x"}, {25, 80, "x"}}),
       {80, 23},
       Kept{3, 25, 1, 80}},
      {"a full top row leaves the bottom ones",
       ScreenWith({{1, 1, "x"}, {21, 1, "x"}}),
       {80, 22},
       Kept{1, 22, 1, 80}},
      {"a column is blank over the rows kept, whatever a dropped row holds there",
       [] {
         std::vector<TextCell> screen = ScreenWith({{12, 40, "x"}});
         // Row 25 is blank in another colour, so column 80 is uniform only over rows 1-24. The
         // case passes only if rows are dropped before columns are judged.
         std::fill(screen.end() - 80, screen.end(), TextCell{' ', 0x70});
         return screen;
       }(),
       {79, 24},
       Kept{1, 24, 1, 79}},
      {"a blank screen fits any terminal, cut from all sides",
       ScreenWith({}),
       {20, 5},
       Kept{11, 15, 31, 50}},
      {"content at both ends does not fit a row less",
       ScreenWith({{1, 1, "x"}, {25, 1, "x"}}),
       {80, 24},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeptOf(FitView(c.screen, kScreen, c.terminal)), c.kept);
  }
}

// A bigger terminal shows the screen in its middle, an odd cell to spare below and to the right; a
// smaller one from its top-left corner, whatever the cut.
TEST(ScreenViewPlace, TheViewStandsInTheMiddleOfTheTerminal) {
  const std::vector<TextCell> boxed =
      ScreenWith({{3, 3, "x"}, {3, 77, "x"}, {22, 3, "x"}, {22, 77, "x"}});
  // The offsets are half the spare cells, rounded down: 100 x 30 leaves 20 columns and 5 rows,
  // giving left 10 and top 2. Each direction stands alone: 75 x 40 cuts columns, so left is 0, yet
  // its 15 spare rows give top 7.
  const struct {
    ViewSize terminal;
    int top;
    int left;
  } cases[] = {
      {{80, 25}, 0, 0}, {{100, 30}, 2, 10}, {{81, 26}, 0, 0},
      {{83, 28}, 1, 1}, {{80, 24}, 0, 0},   {{75, 40}, 7, 0},
  };
  for (const auto& c : cases) {
    const std::optional<ScreenView> view = FitView(boxed, kScreen, c.terminal);
    // Stops the test before an empty view is dereferenced.
    ASSERT_TRUE(view) << c.terminal.columns << " x " << c.terminal.rows;
    EXPECT_EQ(view->terminalTop, c.top) << c.terminal.columns << " x " << c.terminal.rows;
    EXPECT_EQ(view->terminalLeft, c.left) << c.terminal.columns << " x " << c.terminal.rows;
  }
}

TEST(ScreenViewCut, ABlankRowIsOneBlankCellAllAlong) {
  // The mark in row 1 keeps that row from being dropped, so a 24-row terminal fits only if row 25
  // counts as blank.
  auto withRow25 = [](std::vector<std::pair<int, TextCell>> cells) {
    std::vector<TextCell> screen = ScreenWith({{1, 1, "x"}});
    for (auto [column, cell] : cells) screen[24 * pc::kTextColumns + column - 1] = cell;
    return screen;
  };
  struct Case {
    const char* what;
    std::vector<TextCell> screen;
    bool dropped;
  };
  // Code and colour must both be the same along the row: a whole row of code 0 or 255 can go, but
  // a single code 0 among spaces keeps it, even in the same colour.
  const Case cases[] = {
      {"spaces in another colour than the rest", withRow25({}), true},
      {"a row of code 0",
       [&] {
         std::vector<TextCell> screen = ScreenWith({{1, 1, "x"}});
         std::fill(screen.end() - 80, screen.end(), TextCell{0, 0x07});
         return screen;
       }(),
       true},
      {"a row of code 255",
       [&] {
         std::vector<TextCell> screen = ScreenWith({{1, 1, "x"}});
         std::fill(screen.end() - 80, screen.end(), TextCell{255, 0x70});
         return screen;
       }(),
       true},
      {"one space in another colour", withRow25({{40, {' ', 0x70}}}), false},
      {"one other blank-looking code", withRow25({{40, {0, 0x17}}}), false},
      {"a character", withRow25({{80, {'.', 0x17}}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitView(c.screen, kScreen, {80, 24}).has_value(), c.dropped);
  }
}

TEST(ScreenViewCut, AGridOfAnotherSizeIsCutTheSameWay) {
  const ViewSize grid{40, 5};
  std::vector<TextCell> cells(40 * 5, kBackground);
  // Row 2, column 11. For 30 x 3, rows 5 and 1 go, then five columns from each side, leaving 6-35.
  cells[1 * 40 + 10] = {'x', 0x4F};
  EXPECT_EQ(KeptOf(FitView(cells, grid, {40, 5})), (Kept{1, 5, 1, 40}));
  EXPECT_EQ(KeptOf(FitView(cells, grid, {30, 3})), (Kept{2, 4, 6, 35}));
  EXPECT_EQ(NeededSize(cells, grid), (ViewSize{1, 1}));
}

// The menu's first screen, or the quit dialog over it, as the shell draws them.
std::vector<TextCell> ShellScreen(bool quitDialog) {
  HeadlessHost headless;
  std::vector<TextCell> screen;
  if (quitDialog) headless.Char('x');
  // The key and the snapshot are queued before Run starts the menu, so the snapshot shows the
  // dialog only when the key precedes it.
  headless.Then([&] { screen = headless.Snapshot(); });
  headless.Run([](console::Console& console) { shell::RunMainMenu(console); });
  return screen;
}

// The shell's own screens fit the terminals people start it in: 80 x 24 (the emulators' default),
// 80 x 23 (tmux with its status line) and 78 columns.
TEST(ScreenViewCut, TheMenuAndTheQuitDialogFitTheCommonSmallTerminals) {
  for (bool dialog : {false, true}) {
    SCOPED_TRACE(dialog ? "the quit dialog" : "the menu");
    const std::vector<TextCell> screen = ShellScreen(dialog);
    EXPECT_EQ(KeptOf(FitView(screen, kScreen, {80, 24})), (Kept{1, 24, 1, 80}));
    EXPECT_EQ(KeptOf(FitView(screen, kScreen, {80, 23})), (Kept{2, 24, 1, 80}));
    EXPECT_EQ(KeptOf(FitView(screen, kScreen, {78, 25})), (Kept{1, 25, 2, 79}));
    EXPECT_EQ(NeededSize(screen, kScreen), (ViewSize{78, 17}));
    // The 20 rows would be enough for the 17 needed; the 60 columns are not.
    EXPECT_FALSE(FitView(screen, kScreen, {60, 20}));
  }
}

TEST(ScreenViewCut, NeededSizeIsWhatIsLeftWithEveryBlankEdgeDropped) {
  EXPECT_EQ(NeededSize(ScreenWith({{3, 3, "x"}, {22, 77, "x"}}), kScreen), (ViewSize{75, 20}));
  EXPECT_EQ(NeededSize(ScreenWith({{1, 1, "x"}, {25, 80, "x"}}), kScreen), (ViewSize{80, 25}));
  // With no content every line is a blank edge, so nothing is left in either direction.
  EXPECT_EQ(NeededSize(ScreenWith({}), kScreen), (ViewSize{0, 0}));
}

TEST(ScreenViewCut, AViewHidesContentOnlyWhenALeftOutLineHoldsSomething) {
  std::vector<TextCell> screen = ScreenWith({{3, 3, "x"}, {22, 77, "x"}});
  // The content needs 75 x 20, so a view surely exists to dereference. It is kept while the screen
  // changes below, as HidesContent judges the new cells against the old cut.
  const ScreenView view = *FitView(screen, kScreen, {78, 23});  // rows 2-24, columns 2-79
  EXPECT_FALSE(HidesContent(screen, view));
  screen[12 * 80 + 40] = {'y', 0x4F};  // inside the view
  EXPECT_FALSE(HidesContent(screen, view));
  std::fill(screen.begin(), screen.begin() + 80, TextCell{' ', 0x70});  // row 1 blank in grey
  EXPECT_FALSE(HidesContent(screen, view));
  screen[0] = {'z', 0x70};  // row 1 holds something
  EXPECT_TRUE(HidesContent(screen, view));
  // Makes row 1 uniform again, so that only column 80 can cause the next result.
  screen[0] = {' ', 0x70};
  screen[10 * 80 + 79] = {'z', 0x4F};  // column 80, within the kept rows
  EXPECT_TRUE(HidesContent(screen, view));
}

}  // namespace
}  // namespace host
