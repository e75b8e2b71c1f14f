// The screen saver in a real terminal: a moving picture instead of the menu, ended by a key or by
// the mouse pointer leaving its cell, and the menu back with the bar on the first article.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;

constexpr char kMouseReportsOn[] = "\x1b[?1003h";
constexpr char kMouseReportsOff[] = "\x1b[?1003l";

TEST(SaverInTerminal, ShowsAMovingPictureUntilAKeyBringsBackTheMenuOnArticleOne) {
  const std::filesystem::path directory = MakeIssueDirectory();
  TmuxTerminal terminal(80, 25);
  terminal.Start(ShellQuote(QPL1_BINARY), directory.string(),
                 ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
  terminal.SendKeys("Down");
  terminal.SendKeys("s");
  ASSERT_TRUE(terminal.WaitFor(
      [&] { return terminal.CaptureText().find(menu::kHeading) == std::string::npos; }));
  const std::string first = terminal.CaptureText();
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.CaptureText() != first; }))
      << "the picture does not change";
  terminal.SendKeys("q");
  ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
  // The bar (grey on black) is on the first entry, whichever was selected before.
  EXPECT_TRUE(terminal.WaitFor([&] { return BarOn(terminal.Capture(), 1); }));
  EXPECT_FALSE(terminal.PaneDead());
}

TEST(SaverInTerminal, AMouseMoveOutOfItsCellEndsItAndNoKeyIsNeeded) {
  const std::filesystem::path directory = MakeIssueDirectory();
  PtyTerminal pty;
  pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(pty.ReadUntil(menu::kHeading)) << pty.output();
  pty.Write("s");
  ASSERT_TRUE(pty.ReadUntil(kMouseReportsOn)) << "no screen saver";
  const size_t beforeMove = pty.OutputSize();
  // The pointer starts at the picture's corner; a motion report from the middle of the terminal
  // puts it cells away.
  pty.Write("\x1b[<35;40;12M");
  ASSERT_TRUE(pty.ReadUntilAfter(beforeMove, kMouseReportsOff));
  EXPECT_TRUE(pty.ReadUntilAfter(beforeMove, menu::kHeading));
}

}  // namespace
}  // namespace testing_terminal
