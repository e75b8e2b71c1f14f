// The reader in a real terminal emulator: its page takes the terminal's size, follows a resize,
// and below 40 x 5 gives way to the size notice and its way out.
#include <gtest/gtest.h>

#include <string>

#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

const std::string kBrowse = std::string(QPL1_COMPANIONS) + "/browse";

// A scratch directory with the reader's settings and a 60-line article.
std::filesystem::path MakeArticleDirectory() {
  std::filesystem::path directory = MakeScratchDirectory();
  WriteFile(directory / "browse.com",
            "title = Test Issue\ntext = 14 on 1\ntitle-line = 15 on 3\nstatus-line = 0 on 7\n");
  std::string article = "Numbered\n";
  for (int row = 1; row <= 60; ++row) article += "row " + std::to_string(row) + "\n";
  WriteFile(directory / "art1.dat", article);
  return directory;
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class ReaderInTerminal : public ::testing::Test {
 protected:
  void Start(TmuxTerminal& terminal) {
    terminal.Start(
        "sh -c " + ShellQuote(ShellQuote(kBrowse) + " art1.dat; echo status=$?; sleep 10"),
        directory.string(), ShellEnvironment(directory, "tmux-256color"));
  }

  // The page at `columns` x `rows`: the title line, as many rows of text as fit, the status line.
  void ExpectPage(const TmuxTerminal& terminal, int columns, int rows) {
    const std::string position = "Line 1-" + std::to_string(rows - 2) + " of 60";
    ASSERT_TRUE(terminal.WaitFor([&] {
      return Trimmed(terminal.RowText(rows)).ends_with(position);
    })) << terminal.CaptureText();
    const Screen screen = terminal.Capture();
    EXPECT_TRUE(terminal.RowText(1).starts_with(" Test Issue ")) << terminal.RowText(1);
    EXPECT_TRUE(terminal.RowText(1).ends_with(" Numbered ")) << terminal.RowText(1);
    EXPECT_EQ(screen.at(0).at(columns - 1).background, kPcColourRgb[3]);  // the title line's
    EXPECT_EQ(Trimmed(terminal.RowText(2)), "row 1");
    EXPECT_EQ(Trimmed(terminal.RowText(rows - 1)), "row " + std::to_string(rows - 2));
    EXPECT_EQ(screen.at(rows - 1).at(columns - 1).background, kPcColourRgb[7]);
  }

  const std::filesystem::path directory = MakeArticleDirectory();
};

TEST_F(ReaderInTerminal, ThePageFillsTheTerminalWithItsTitleTextAndStatusLines) {
  struct Case {
    int columns, rows;
  };
  for (const Case c : {Case{80, 24}, Case{100, 40}}) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    TmuxTerminal terminal{c.columns, c.rows};
    Start(terminal);
    ExpectPage(terminal, c.columns, c.rows);
    terminal.SendKeys("Escape");
    EXPECT_TRUE(terminal.WaitForText("status=0")) << terminal.CaptureText();
  }
}

TEST_F(ReaderInTerminal, FollowsAResizeAndBelowFortyByFiveShowsTheNoticeWithItsWayOut) {
  TmuxTerminal terminal{80, 25};
  Start(terminal);
  ExpectPage(terminal, 80, 25);
  terminal.Resize(50, 10);
  ExpectPage(terminal, 50, 10);
  terminal.Resize(30, 4);
  const std::string notice =
      "browse needs a terminal of at least 40 x 5; this one is 30 x 4. Ctrl+C or q leaves.";
  EXPECT_TRUE(terminal.WaitFor([&] {
    return Words(terminal.CaptureText()).find(notice) != std::string::npos;
  })) << terminal.CaptureText();
  terminal.Resize(40, 5);
  ExpectPage(terminal, 40, 5);
  terminal.Resize(39, 5);
  EXPECT_TRUE(terminal.WaitForText("this one is")) << terminal.CaptureText();
  terminal.SendKeys("C-c");
  EXPECT_TRUE(terminal.WaitForText("status=130")) << terminal.CaptureText();
}

}  // namespace
}  // namespace testing_terminal
