// The black around the screen in a bigger xterm whose own background is white: its terminfo entry
// says it erases in the colour set, so the margins are one erase in black and must show black, on
// the menu and on the saver's picture. Skipped where the display server or xterm cannot run.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/terminal/terminal_fixture.h"
#include "tests/terminal/x_terminal.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;

constexpr int kColumns = 110;
constexpr int kRows = 35;
constexpr int kBlack = 0x000000;
constexpr int kMenuBackground = 0xAA0000;

class ShellInABiggerWhiteXterm : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.failure().empty())
      GTEST_SKIP() << "no X display for xterm: " << display_.failure();
  }

  std::optional<WindowPicture> WaitForPicture(
      const std::function<bool(const WindowPicture&)>& ready) {
    return xterm_->WaitForPicture(ready, kColumns);
  }

  XDisplay display_;
  std::optional<XTerm> xterm_;
};

// The four corners of the terminal, each well inside its corner cell.
bool CornersAre(const WindowPicture& picture, int colour) {
  const int inset = 2;
  return picture.At(inset, inset) == colour && picture.At(picture.width - inset, inset) == colour &&
         picture.At(inset, picture.height - inset) == colour &&
         picture.At(picture.width - inset, picture.height - inset) == colour;
}

TEST_F(ShellInABiggerWhiteXterm, TheMarginsAreBlackOnTheMenuAndTheSaver) {
  const std::vector<std::string> options{
      "-geometry", std::to_string(kColumns) + "x" + std::to_string(kRows) + "+0+0",
      "-b",        "0",
      "-bg",       "white",
      "-fg",       "black",
      "-tn",       "xterm"};
  const std::filesystem::path directory = MakeIssueDirectory();
  xterm_.emplace(display_, options, directory.string(), "env -u TMUX " + ShellQuote(QPL1_BINARY),
                 ShellEnvironment(directory, "xterm"));
  ASSERT_TRUE(xterm_->shown()) << "xterm's window did not come up";
  const std::optional<WindowPicture> menu = WaitForPicture([](const WindowPicture& picture) {
    return picture.At(picture.width / 2, picture.height / 4) == kMenuBackground;
  });
  ASSERT_TRUE(menu) << "no menu in the PC's red";
  EXPECT_TRUE(CornersAre(*menu, kBlack)) << "the margins show xterm's own white";

  xterm_->Type("s");
  const std::optional<WindowPicture> saver = WaitForPicture([](const WindowPicture& picture) {
    return picture.At(picture.width / 2, picture.height / 4) != kMenuBackground;
  });
  ASSERT_TRUE(saver);
  EXPECT_TRUE(CornersAre(*saver, kBlack)) << "the saver's margins show xterm's own white";
  xterm_->Type("Escape");
}

}  // namespace
}  // namespace testing_terminal
