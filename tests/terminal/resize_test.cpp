// The shell while its terminal is resized: a burst of sizes down to 20 x 5 and back, in the menu
// and in the screen saver, ends with the right screen and no crash, and keys typed while the
// terminal is too small for the menu are not acted on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

struct Size {
  int columns;
  int rows;
};

void PrintTo(Size size, std::ostream* out) {
  *out << size.columns << " x " << size.rows;
}

// Sizes a person's dragging goes through, from well below the menu's 78 x 17 to above 80 x 25.
constexpr Size kBurst[] = {{60, 20},  {20, 5}, {100, 30}, {79, 25}, {40, 12}, {80, 24},
                           {120, 40}, {21, 6}, {81, 26},  {20, 5},  {80, 25}, {30, 8}};

// The notice as a person reads it, whatever lines the terminal's width breaks it into: what the
// menu needs without its blank edges, and the way out.
std::string SizeNotice(Size size) {
  return "qpl1 needs a terminal of at least 78 x 17; this one is " + std::to_string(size.columns) +
         " x " + std::to_string(size.rows) + ". Ctrl+C or q leaves.";
}

// The menu stands on rows 5-21 and columns 2-79, with blank rows and columns around it.
bool Fits(Size size) {
  return size.columns >= 78 && size.rows >= 17;
}

// What of the menu a terminal it fits shows: the rows left out come from the bottom and the top
// in turn, bottom first, the columns from the right and the left; in a bigger terminal all of it,
// in the middle.
Shown MenuShownAt(Size size) {
  const int rowsOut = std::max(0, 25 - size.rows);
  const int columnsOut = std::max(0, 80 - size.columns);
  return {.firstRow = 1 + rowsOut / 2,
          .lastRow = 25 - (rowsOut + 1) / 2,
          .firstColumn = 1 + columnsOut / 2,
          .lastColumn = 80 - (columnsOut + 1) / 2,
          .marginTop = std::max(0, size.rows - 25) / 2,
          .marginLeft = std::max(0, size.columns - 80) / 2};
}

class ShellResized : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override { directory = MakeIssueDirectory(); }

  void StartShell() {
    terminal.Start(ShellQuote(QPL1_BINARY), directory.string(),
                   ShellEnvironment(directory, "tmux-256color"));
    ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
  }

  // The burst, ending on `last`.
  void ResizeInABurstTo(Size last) {
    for (Size size : kBurst) terminal.Resize(size.columns, size.rows);
    terminal.Resize(last.columns, last.rows);
  }

  // The menu drawn whole but for blank edges, in the middle of a bigger terminal, or the notice of
  // the size when it does not fit.
  void ExpectRightScreenFor(Size size) {
    if (Fits(size)) {
      std::string mismatches;
      EXPECT_TRUE(terminal.WaitFor([&] {
        mismatches = CellMismatches(terminal.Capture(), menu, MenuShownAt(size));
        return mismatches.empty();
      })) << mismatches
          << "\n"
          << terminal.CaptureText();
    } else {
      EXPECT_TRUE(terminal.WaitFor([&] {
        return Words(terminal.CaptureText()).find(SizeNotice(size)) != std::string::npos;
      })) << terminal.CaptureText();
    }
    EXPECT_FALSE(terminal.PaneDead());
  }

  const std::vector<pc::TextCell> menu = FirstMenuScreen();
  std::filesystem::path directory;
  TmuxTerminal terminal{80, 25};
};

TEST_P(ShellResized, InTheMenuEndsWithTheRightScreen) {
  StartShell();
  ResizeInABurstTo(GetParam());
  ExpectRightScreenFor(GetParam());
  // And once it is back to 80 x 25, the menu in full.
  terminal.Resize(80, 25);
  ExpectRightScreenFor({80, 25});
}

TEST_P(ShellResized, InTheScreenSaverKeepsItRunningAndEndsWithTheRightScreen) {
  StartShell();
  terminal.SendKeys("s");
  ASSERT_TRUE(terminal.WaitFor([&] {
    return terminal.CaptureText().find(menu::kHeading) == std::string::npos;
  })) << "the screen saver did not start";
  ResizeInABurstTo(GetParam());
  // The picture fits any size: the saver goes on until a key, then the menu or the notice.
  EXPECT_FALSE(terminal.PaneDead());
  EXPECT_EQ(terminal.CaptureText().find(menu::kHeading), std::string::npos);
  terminal.SendKeys("q");
  ExpectRightScreenFor(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Bursts, ShellResized,
                         ::testing::Values(Size{80, 25}, Size{100, 30}, Size{20, 5}, Size{79, 25},
                                           Size{80, 24}, Size{60, 20}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return "To" + std::to_string(info.param.columns) + "x" +
                                  std::to_string(info.param.rows);
                         });

// On a pseudo-terminal, where the test knows when the shell has read what was typed.
TEST(ShellTooSmall, DoesNotActOnKeysTypedMeanwhile) {
  const std::filesystem::path directory = MakeIssueDirectory();
  PtyTerminal pty;
  pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(pty.ReadUntil(menu::kHeading));

  // Each of these keys would show on its own: the quit dialog, an interactive session, an article.
  const std::string keys = "xr\r\x1b[Bh";
  const size_t readBefore = pty.BytesRead();
  size_t offset = pty.OutputSize();
  pty.Resize(20, 5);
  pty.Write(keys);  // at once, before the shell may have seen the new size
  ASSERT_TRUE(pty.ReadUntilAfter(offset, "20 x 5."));
  pty.Write(keys);  // once the notice shows
  ASSERT_TRUE(pty.WaitUntilRead(readBefore + 2 * keys.size()));
  offset = pty.OutputSize();
  pty.Resize(80, 25);
  auto commands = [&] { return ReadFile(directory / "commands.log"); };
  ASSERT_TRUE(pty.ReadUntilAfter(offset, menu::kHeading))
      << "no menu after the resize; commands run: " << commands();

  // A key now is acted on, and it is the first since the start-up command.
  pty.Write("h");
  for (int attempt = 0; attempt < 250 && commands().find("manual.doc") == std::string::npos;
       ++attempt) {
    pty.ReadFor(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(commands(), "-c renread\n-c browse manual.doc\n");
  EXPECT_EQ(pty.output().find(menu::kQuitQuestion), std::string::npos);
}

}  // namespace
}  // namespace testing_terminal
