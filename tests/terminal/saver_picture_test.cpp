// The screen saver's pictures as terminals get them: symbols in the PC's colours in tmux, and
// kitty's compressed images, never a moment without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/menu_text.h"
#include "tests/support/pty_terminal.h"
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
                         testing::Values(std::pair{80, 25}, std::pair{200, 60}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

// One command of kitty's graphics protocol as the program sent it.
struct KittyCommand {
  std::string keys;  // the control data before ';'
  size_t payloadBytes = 0;
  bool Has(std::string_view key) const {
    return ("," + keys + ",").find("," + std::string(key) + ",") != std::string::npos;
  }
  std::string Value(std::string_view name) const {
    const std::string padded = "," + keys + ",";
    const size_t at = padded.find("," + std::string(name) + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + name.size() + 2;
    return padded.substr(start, padded.find(',', start) - start);
  }
};

std::vector<KittyCommand> KittyCommands(std::string_view output) {
  std::vector<KittyCommand> commands;
  for (size_t at = output.find("\x1b_G"); at != std::string_view::npos;
       at = output.find("\x1b_G", at + 1)) {
    const size_t end = output.find("\x1b\\", at);
    if (end == std::string_view::npos) break;
    const std::string_view body = output.substr(at + 3, end - at - 3);
    const size_t semicolon = body.find(';');
    KittyCommand command;
    command.keys = std::string(body.substr(0, semicolon));
    if (semicolon != std::string_view::npos) command.payloadBytes = body.size() - semicolon - 1;
    commands.push_back(command);
  }
  return commands;
}

// kitty as it stands for itself: TERM names it, and the terminal tells its size in pixels.
TEST(SaverPictureInKitty, ImagesGoCompressedAndTheOneShownIsDeletedOnlyAfterItsSuccessor) {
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
  const std::vector<KittyCommand> commands =
      KittyCommands(std::string_view(pty.output()).substr(saverStart));

  std::string shown;       // the id on the terminal
  bool shownGone = false;  // it was deleted: right only as the saver ends
  int images = 0;
  size_t imageBytes = 0;
  bool inImage = false;
  for (const KittyCommand& command : commands) {
    if (command.Value("a") == "T") {
      EXPECT_FALSE(shownGone) << "a moment without a picture: the one shown was deleted first";
      ++images;
      EXPECT_EQ(command.Value("f"), "100") << "not a PNG: " << command.keys;
      EXPECT_TRUE(command.Has("q=2")) << command.keys;
      EXPECT_NE(command.Value("i"), shown) << "a new picture under the id on show";
      shown = command.Value("i");
      inImage = true;
      imageBytes = 0;
    } else if (command.Value("a") == "d") {
      EXPECT_EQ(command.Value("d"), "I") << "its data would stay";
      if (command.Value("i") == shown) shownGone = true;
    }
    if (inImage) {
      imageBytes += command.payloadBytes;
      if (command.Value("m") == "0") {
        inImage = false;
        // 666 x 500 pixels of 16 colours: uncompressed RGB would be about 1.3 MB in base64.
        EXPECT_LT(imageBytes, 200000u) << "an image of " << imageBytes << " bytes";
      }
    }
  }
  EXPECT_TRUE(shownGone) << "the picture stays over the menu";
  EXPECT_GE(images, 10) << "frames in 1.5 s";
}

}  // namespace
}  // namespace testing_terminal
