// The shell in the kinds of terminal a person starts it in: fewer colours, keys with modifiers
// the PC has no code for, terminals that cannot show it at all.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kMenuHeading = menu::kHeading;
constexpr std::string_view kQuitQuestion = menu::kQuitQuestion;
// tmux's capture marks a colour sent as a palette entry this way.
constexpr int kPaletteEntry = 0x1000000;

class ShellInTmux : public ::testing::Test {
 protected:
  void SetUp() override { directory = MakeIssueDirectory(); }

  // The shell with TERM=xterm-256color and no COLORTERM, whatever the test runs under.
  void StartShell() {
    std::map<std::string, std::string> environment = ShellEnvironment(directory, "xterm-256color");
    environment.erase("COLORTERM");
    terminal.Start("env -u COLORTERM " + ShellQuote(QPL1_BINARY), directory.string(), environment);
    ASSERT_TRUE(terminal.WaitForText(std::string(kMenuHeading))) << terminal.CaptureText();
  }

  void OpenQuitDialog() {
    terminal.SendKeys("x");
    ASSERT_TRUE(terminal.WaitForText(std::string(kQuitQuestion))) << terminal.CaptureText();
  }

  std::filesystem::path directory;
  TmuxTerminal terminal{80, 25};
};

TEST_F(ShellInTmux, With256ColoursTheQuitDialogIsBrownAsAPaletteEntry) {
  StartShell();
  OpenQuitDialog();
  // The "A" of the question: light grey on brown, the cube's (175, 95, 0) and the grey ramp's 168.
  const ScreenCell cell = terminal.Capture().at(10).at(25);
  EXPECT_EQ(cell.character, U'A') << terminal.CaptureText();
  EXPECT_EQ(cell.background, kPaletteEntry + 130) << terminal.Tmux("capture-pane -t test -e -p");
  EXPECT_EQ(cell.foreground, kPaletteEntry + 248);
}

// Alt+Enter is NUL and 28 on the PC, which the dialog ignores: it neither quits nor renames.
TEST_F(ShellInTmux, AltEnterInTheQuitDialogRenamesNothing) {
  StartShell();
  OpenQuitDialog();
  terminal.SendKeys("M-Enter");
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_FALSE(terminal.PaneDead());
  EXPECT_NE(terminal.CaptureText().find(kQuitQuestion), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(directory / "browse.com"));
  EXPECT_FALSE(std::filesystem::exists(directory / "reader.vol"));
  // The dialog still takes its keys.
  terminal.SendKeys("Escape");
  EXPECT_TRUE(terminal.WaitFor(
      [&] { return terminal.CaptureText().find(kQuitQuestion) == std::string::npos; }));
  EXPECT_TRUE(std::filesystem::exists(directory / "browse.com"));
}

// A terminal without cursor addressing gets one line on standard error and nothing else: no
// sequence written, its modes as they were.
TEST(ShellOnADumbTerminal, SaysSoInOneLineWithStatus1AndLeavesTheTerminalUntouched) {
  const std::filesystem::path directory = MakeIssueDirectory();
  PtyTerminal pty;
  std::map<std::string, std::string> environment = ShellEnvironment(directory, "dumb");
  pty.Start({QPL1_BINARY}, directory.string(), environment);
  const std::optional<int> status = pty.Wait();
  ASSERT_TRUE(status && WIFEXITED(*status)) << pty.output();
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  pty.ReadFor(milliseconds(50));
  const std::string& output = pty.output();
  EXPECT_TRUE(output.starts_with("qpl1: ")) << output;
  EXPECT_NE(output.find("TERM=dumb"), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  EXPECT_TRUE(SameModes(pty.Modes(), pty.modesAtStart()));
  EXPECT_TRUE(std::filesystem::exists(directory / "browse.com"));
}

}  // namespace
}  // namespace testing_terminal
