// The screen saver in xterm under a display server of its own: drawn with the block elements its
// font has (never a missing glyph's box) in the PC's colours, and in sixels when xterm is started
// as a VT340. Skipped where the display server or xterm cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "tests/terminal/terminal_fixture.h"
#include "tests/terminal/x_terminal.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;

constexpr int kColumns = 80;
constexpr int kRows = 25;
// The menu's background: the saver shows black where the menu shows it.
constexpr int kMenuBackground = 0xAA0000;
constexpr int kMostSaverStarts = 12;
constexpr double kLeastSolidShareOfCircles = 0.15;

// Sixel colours are percentages: a PC colour comes back within one step of each channel.
bool IsPcColour(int rgb, int leeway) {
  return std::any_of(kPcColourRgb.begin(), kPcColourRgb.end(), [&](int pc) {
    for (int shift : {16, 8, 0}) {
      if (std::abs((rgb >> shift & 0xFF) - (pc >> shift & 0xFF)) > leeway) return false;
    }
    return true;
  });
}

// What a picture of the terminal's window shows, cell by cell.
struct WindowSeen {
  std::set<int> colours;
  std::set<int> foreignColours;
  int paintedCells = 0;      // holding some colour other than black
  int solidCells = 0;        // all one colour other than black
  int beyondQuadrants = 0;   // painted cells that four uniform quadrants cannot draw
  int paintedInTopRows = 0;  // painted cells in the top five rows
  bool Circles() const {
    return paintedCells > 0 &&
           static_cast<double>(solidCells) / paintedCells >= kLeastSolidShareOfCircles;
  }
  size_t ColoursBesideBlack() const { return colours.size() - colours.count(0); }
};

bool Uniform(const WindowPicture& picture, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (picture.At(x, y) != picture.At(left, top)) return false;
    }
  }
  return true;
}

// Whether the cell is what a block element draws: four quadrants of one colour each. An odd
// number of pixels may be split either way by the font.
bool DrawnWithQuadrants(const WindowPicture& picture, int left, int top, int width, int height) {
  for (int middleX : {left + width / 2, left + (width + 1) / 2}) {
    for (int middleY : {top + height / 2, top + (height + 1) / 2}) {
      if (Uniform(picture, left, top, middleX, middleY) &&
          Uniform(picture, middleX, top, left + width, middleY) &&
          Uniform(picture, left, middleY, middleX, top + height) &&
          Uniform(picture, middleX, middleY, left + width, top + height)) {
        return true;
      }
    }
  }
  return false;
}

WindowSeen Look(const WindowPicture& picture, int leeway = 0, int columns = kColumns,
                int rows = kRows) {
  WindowSeen seen;
  const int cellWidth = picture.width / columns;
  const int cellHeight = picture.height / rows;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int left = column * cellWidth;
      const int top = row * cellHeight;
      std::set<int> inCell;
      for (int y = top; y < top + cellHeight; ++y) {
        for (int x = left; x < left + cellWidth; ++x) inCell.insert(picture.At(x, y));
      }
      for (int colour : inCell) {
        seen.colours.insert(colour);
        if (!IsPcColour(colour, leeway)) seen.foreignColours.insert(colour);
      }
      if (inCell == std::set<int>{0}) continue;
      ++seen.paintedCells;
      if (row < 5) ++seen.paintedInTopRows;
      if (inCell.size() == 1) ++seen.solidCells;
      if (!DrawnWithQuadrants(picture, left, top, cellWidth, cellHeight)) ++seen.beyondQuadrants;
    }
  }
  return seen;
}

class SaverInXterm : public testing::Test {
 protected:
  void SetUp() override {
    if (!display_.failure().empty()) {
      GTEST_SKIP() << "no X display for xterm: " << display_.failure();
    }
  }

  // Starts the shell in an 80 x 25 xterm with `options`; false (with a failure) if its menu does
  // not show.
  bool StartShell(const std::vector<std::string>& options) {
    std::vector<std::string> all{"-geometry", "80x25+0+0", "-b", "0", "-tn", "xterm-256color"};
    all.insert(all.end(), options.begin(), options.end());
    const std::filesystem::path directory = MakeIssueDirectory();
    xterm_.emplace(display_, all, directory.string(), ShellQuote(QPL1_BINARY),
                   ShellEnvironment(directory, "xterm-256color"));
    if (!xterm_->shown()) {
      ADD_FAILURE() << "xterm's window did not come up";
      return false;
    }
    if (!WaitForPicture(
            [](const WindowPicture& picture) { return picture.At(1, 1) == kMenuBackground; })) {
      ADD_FAILURE() << "no menu in xterm";
      return false;
    }
    return true;
  }

  // Starts the saver and returns what it shows once a few circles are up.
  std::optional<WindowSeen> SaverPicture(int leeway = 0) {
    xterm_->Type("s");
    std::optional<WindowSeen> seen;
    WaitForPicture([&](const WindowPicture& picture) {
      if (picture.At(1, 1) == kMenuBackground) return false;
      seen = Look(picture, leeway);
      return seen->ColoursBesideBlack() >= 3 && seen->paintedCells > 30;
    });
    return seen;
  }

  bool EndSaver() {
    xterm_->Type("q");
    return WaitForPicture(
        [](const WindowPicture& picture) { return picture.At(1, 1) == kMenuBackground; });
  }

  bool WaitForPicture(const std::function<bool(const WindowPicture&)>& ready) {
    return xterm_->WaitForPicture(ready, kColumns).has_value();
  }

  XDisplay display_;
  std::optional<XTerm> xterm_;
};

TEST_F(SaverInXterm, BothEffectsAreBlockElementsInPcColoursWithNoMissingGlyphs) {
  // Debian's xterm draws with the X server's "fixed" font, the Unicode form of which comes with
  // the standard X fonts.
  if (display_.Run("xlsfonts -fn '-misc-fixed-medium-r-semicondensed--13-*-iso10646-1'").empty()) {
    GTEST_SKIP() << "no Unicode \"fixed\" font for xterm (xfonts-base: scripts/setup --tests "
                    "installs it)";
  }
  ASSERT_TRUE(StartShell({}));
  bool circlesSeen = false;
  bool bubblesSeen = false;
  for (int start = 0; start < kMostSaverStarts && !(circlesSeen && bubblesSeen); ++start) {
    const std::optional<WindowSeen> seen = SaverPicture();
    ASSERT_TRUE(seen) << "no saver picture";
    const char* effect = seen->Circles() ? "circles" : "bubbles";
    EXPECT_GE(seen->ColoursBesideBlack(), 3u) << effect;
    EXPECT_TRUE(seen->foreignColours.empty())
        << effect << ": a colour not of the PC, 0x" << std::hex << *seen->foreignColours.begin();
    EXPECT_EQ(seen->beyondQuadrants, 0) << effect << ": cells not drawn by block elements";
    (seen->Circles() ? circlesSeen : bubblesSeen) = true;
    ASSERT_TRUE(EndSaver());
  }
  EXPECT_TRUE(circlesSeen) << "the circles never ran";
  EXPECT_TRUE(bubblesSeen) << "the bubbles never ran";
}

// xterm started as a VT340 says it draws sixels when asked: the picture comes in pixels, finer
// than any character draws it, still in the PC's colours, for both effects (a sixel image for each
// changed region, or one round them all), and the bubbles rise to the top.
TEST_F(SaverInXterm, AsAVt340GetsSixels) {
  ASSERT_TRUE(StartShell({"-ti", "vt340"}));
  bool circlesSeen = false;
  bool bubblesSeen = false;
  for (int start = 0; start < kMostSaverStarts && !(circlesSeen && bubblesSeen); ++start) {
    const std::optional<WindowSeen> seen = SaverPicture(1);
    ASSERT_TRUE(seen) << "no saver picture";
    const char* effect = seen->Circles() ? "circles" : "bubbles";
    EXPECT_GE(seen->ColoursBesideBlack(), 3u) << effect;
    EXPECT_TRUE(seen->foreignColours.empty())
        << effect << ": a colour not of the PC, 0x" << std::hex << *seen->foreignColours.begin();
    EXPECT_GT(seen->beyondQuadrants, seen->paintedCells / 4) << effect << ": drawn with characters";
    if (!seen->Circles()) {
      // Drawn along a line near the bottom, the bubbles reach the top rows as the picture scrolls.
      bool risen = false;
      WaitForPicture([&](const WindowPicture& picture) {
        risen = Look(picture, 1).paintedInTopRows > 0;
        return risen;
      });
      EXPECT_TRUE(risen) << "the bubbles did not rise";
    }
    (seen->Circles() ? circlesSeen : bubblesSeen) = true;
    ASSERT_TRUE(EndSaver());
  }
  EXPECT_TRUE(circlesSeen) << "the circles never ran";
  EXPECT_TRUE(bubblesSeen) << "the bubbles never ran";
}

// In a big xterm (200 x 60 cells of 9 x 15 pixels: the picture would be 1179 x 885, more than
// the 1000 x 1000 it draws sixels up to, and it drops a bigger image whole), the picture stays
// within what it draws: the bubbles rise, and after the window is resized the circles come back
// at once, drawn whole again.
TEST(SaverInABigXterm, AsAVt340StaysWithinWhatItDraws) {
  constexpr int kBigColumns = 200;
  constexpr int kBigRows = 60;
  XDisplay display(2000, 1200);
  if (!display.failure().empty()) GTEST_SKIP() << "no X display for xterm: " << display.failure();
  const std::filesystem::path directory = MakeIssueDirectory();
  XTerm xterm(display,
              {"-geometry", "200x60+0+0", "-fn", "9x15", "-b", "0", "-tn", "xterm-256color", "-ti",
               "vt340"},
              directory.string(), ShellQuote(QPL1_BINARY),
              ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(xterm.shown()) << "xterm's window did not come up";
  int columns = kBigColumns;
  int rows = kBigRows;
  auto waitFor = [&](const std::function<bool(const WindowPicture&)>& ready,
                     std::chrono::milliseconds within = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
      const std::optional<WindowPicture> picture = xterm.Capture();
      if (picture && picture->width >= columns * 2 && ready(*picture)) return true;
      std::this_thread::sleep_for(milliseconds(100));
    }
    return false;
  };
  // The menu stands in the middle of the big terminal, black around it: its red corner.
  auto menuShows = [&](const WindowPicture& picture) {
    const int cellWidth = picture.width / columns, cellHeight = picture.height / rows;
    return picture.At((columns - kColumns) / 2 * cellWidth + 1,
                      (rows - kRows) / 2 * cellHeight + 1) == kMenuBackground;
  };
  ASSERT_TRUE(waitFor(menuShows)) << "no menu in xterm";
  bool circlesSeen = false;
  bool bubblesSeen = false;
  for (int start = 0; start < kMostSaverStarts && !(circlesSeen && bubblesSeen); ++start) {
    xterm.Type("s");
    std::optional<WindowSeen> seen;
    ASSERT_TRUE(waitFor([&](const WindowPicture& picture) {
      seen = Look(picture, 1, columns, rows);
      return seen->ColoursBesideBlack() >= 3 && seen->paintedCells > 30;
    })) << "no saver picture";
    EXPECT_GT(seen->beyondQuadrants, seen->paintedCells / 4) << "drawn with characters";
    if (seen->Circles() && !circlesSeen) {
      circlesSeen = true;
      // Many circles up, then 10 columns and 2 rows fewer: the whole picture is drawn again.
      waitFor([&](const WindowPicture& picture) {
        return Look(picture, 1, columns, rows).paintedCells > columns * rows / 3;
      });
      columns = 190;
      rows = 58;
      xterm.ResizeWindow(columns * 9, rows * 15);
      EXPECT_TRUE(waitFor(
          [&](const WindowPicture& picture) {
            return picture.width == columns * 9 &&
                   Look(picture, 1, columns, rows).paintedCells > columns * rows / 3;
          },
          milliseconds(800)))
          << "the circles did not come back after the resize";
    } else if (!seen->Circles() && !bubblesSeen) {
      bubblesSeen = true;
      bool risen = false;
      waitFor([&](const WindowPicture& picture) {
        risen = Look(picture, 1, columns, rows).paintedInTopRows > 0;
        return risen;
      });
      EXPECT_TRUE(risen) << "the bubbles did not rise";
    }
    xterm.Type("q");
    ASSERT_TRUE(waitFor(menuShows)) << "the saver did not end";
  }
  EXPECT_TRUE(circlesSeen) << "the circles never ran";
  EXPECT_TRUE(bubblesSeen) << "the bubbles never ran";
}

}  // namespace
}  // namespace testing_terminal
