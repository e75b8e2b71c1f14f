// The screen saver's pictures as terminals get them: symbols in the PC's colours in tmux, and
// kitty's one image, edited where the picture changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/menu_text.h"
#include "tests/support/pty_terminal.h"
#include "tests/terminal/image_readers.h"
#include "tests/terminal/terminal_fixture.h"
#include "tests/terminal/tmux_terminal.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;
using testing_support::PtyTerminal;
namespace menu = testing_support::menu;

constexpr char32_t kFullBlock = U'\u2588';
// The saver picks its effect at random; starting it this often sees both but once in thousands.
constexpr int kMostSaverStarts = 12;
// Filled discs make a good part of the painted cells solid, outlines next to none (as the
// benchmarks tell the effects apart).
constexpr double kLeastSolidShareOfCircles = 0.15;

bool IsPcColour(int rgb) {
  return std::find(kPcColourRgb.begin(), kPcColourRgb.end(), rgb) != kPcColourRgb.end();
}

// What one capture of the saver shows.
struct PictureSeen {
  std::set<int> colours;         // every colour a cell shows, black included
  std::set<int> foreignColours;  // colours that are none of the PC's
  long solidCells = 0;           // painted in one colour other than black
  long symbolCells = 0;          // painted with a block element
  bool Circles() const {
    const long painted = solidCells + symbolCells;
    return painted > 0 && static_cast<double>(solidCells) / painted >= kLeastSolidShareOfCircles;
  }
  size_t ColoursBesideBlack() const { return colours.size() - colours.count(0); }
};

PictureSeen Look(const Screen& screen) {
  PictureSeen seen;
  for (const auto& row : screen) {
    for (const ScreenCell& cell : row) {
      std::vector<int> shown{cell.background};
      if (cell.character != U' ') shown.push_back(cell.foreground);
      for (int colour : shown) {
        seen.colours.insert(colour);
        if (!IsPcColour(colour)) seen.foreignColours.insert(colour);
      }
      if (cell.character == kFullBlock || (cell.character == U' ' && cell.background > 0)) {
        ++seen.solidCells;
      } else if (cell.character != U' ') {
        ++seen.symbolCells;
      }
    }
  }
  return seen;
}

class SaverPictureInTmux : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(SaverPictureInTmux, BothEffectsShowAtLeastThreePcColoursAndNoOther) {
  const auto [columns, rows] = GetParam();
  const std::filesystem::path directory = MakeIssueDirectory();
  TmuxTerminal terminal(columns, rows);
  terminal.Start(ShellQuote(QPL1_BINARY), directory.string(),
                 ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(terminal.WaitForText(std::string(menu::kHeading))) << terminal.CaptureText();
  bool circlesSeen = false;
  bool bubblesSeen = false;
  for (int start = 0; start < kMostSaverStarts && !(circlesSeen && bubblesSeen); ++start) {
    terminal.SendKeys("s");
    ASSERT_TRUE(terminal.WaitFor([&] {
      return terminal.CaptureText().find(menu::kHeading) == std::string::npos;
    })) << "no screen saver";
    PictureSeen seen;
    // A few seconds in, the picture holds many circles.
    terminal.WaitFor(
        [&] {
          seen = Look(terminal.Capture());
          return seen.ColoursBesideBlack() >= 3 && seen.solidCells + seen.symbolCells > 50;
        },
        std::chrono::seconds(5));
    const char* effect = seen.Circles() ? "circles" : "bubbles";
    EXPECT_GE(seen.ColoursBesideBlack(), 3u) << effect << "\n" << terminal.CaptureText();
    EXPECT_TRUE(seen.foreignColours.empty())
        << effect << ": a colour not of the PC, 0x" << std::hex << *seen.foreignColours.begin();
    (seen.Circles() ? circlesSeen : bubblesSeen) = true;
    terminal.SendKeys("q");
    ASSERT_TRUE(terminal.WaitForText(std::string(menu::kHeading))) << terminal.CaptureText();
  }
  EXPECT_TRUE(circlesSeen) << "the circles never ran";
  EXPECT_TRUE(bubblesSeen) << "the bubbles never ran";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SaverPictureInTmux,
                         testing::Values(std::pair{80, 25}, std::pair{120, 40}, std::pair{200, 60}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

// kitty as it stands for itself: TERM names it, and the terminal tells its size in pixels. The
// picture is one image, placed once; after that only edits of the rectangles that changed and
// moves within it, all under its one id, and it goes when the saver ends.
TEST(SaverPictureInKitty, OneImageIsPlacedOnceAndThenOnlyEditedWhereThePictureChanged) {
  const std::filesystem::path directory = MakeIssueDirectory();
  PtyTerminal pty(80, 25);
  pty.Resize(80, 25, 9, 20);
  pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-kitty"));
  ASSERT_TRUE(pty.ReadUntil(menu::kHeading)) << pty.output();
  const size_t saverStart = pty.OutputSize();
  pty.Write("s");
  pty.ReadFor(milliseconds(1500));
  pty.Write("q");
  ASSERT_TRUE(pty.ReadUntilAfter(saverStart, menu::kHeading));
  const std::string_view saver = std::string_view(pty.output()).substr(saverStart);
  const std::vector<KittyCommand> commands = KittyCommands(saver);
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front().Value("a"), "T") << commands.front().keys;
  EXPECT_EQ(commands.back().Value("a"), "d") << "the picture stays over the menu";
  EXPECT_EQ(commands.back().Value("d"), "I") << "its data would stay";
  KittyScreen screen;
  screen.Apply(saver);
  size_t edits = 0;
  for (size_t at = 0; at < commands.size(); ++at) {
    const KittyCommand& command = commands[at];
    EXPECT_EQ(command.Value("i"), "3615") << command.keys;
    EXPECT_TRUE(command.Value("q") == "2") << "kitty would answer on the input: " << command.keys;
    const std::string action = command.Value("a");
    if (at == 0 || at + 1 == commands.size()) continue;
    EXPECT_TRUE(action == "f" || action == "c") << "neither an edit nor a move: " << command.keys;
    if (action != "f") continue;
    ++edits;
    EXPECT_EQ(command.Value("r"), "1") << command.keys;
    EXPECT_EQ(command.Value("X"), "1") << "blended, not replaced: " << command.keys;
    EXPECT_EQ(command.Value("f"), "100") << "not a PNG: " << command.keys;
  }
  EXPECT_FALSE(screen.outOfBounds) << "an edit beyond the image";
  EXPECT_GE(edits, 10u) << "edits in 1.5 s";
}

}  // namespace
}  // namespace testing_terminal
