// The shell in terminals smaller than its 80 x 25 screen: the sizes people start it in show the
// menu, the quit dialog and an error report whole, and a terminal too small for them shows a
// notice with its way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/terminal/terminal_fixture.h"
#include "tests/terminal/terminal_modes.h"

namespace testing_terminal {
namespace {

// The quit dialog over the menu, as the program draws it: Yes highlighted by the dialog's first
// pass, which finds no key.
std::vector<pc::TextCell> QuitDialogScreen() {
  host::HeadlessHost headless;
  std::vector<pc::TextCell> screen;
  headless.Char('x').EmptyPoll().Then([&] { screen = headless.Snapshot(); });
  headless.Run([](console::Console& console) { shell::RunMainMenu(console); });
  return screen;
}

// The capture with the rows and columns the terminal left out put back as blanks, so it lines up
// with the 80 x 25 screen.
Screen AsOnTheScreen(Screen captured, Shown shown) {
  for (std::vector<ScreenCell>& row : captured) {
    row.insert(row.begin(), static_cast<size_t>(shown.firstColumn - 1), ScreenCell{});
  }
  captured.insert(captured.begin(), static_cast<size_t>(shown.firstRow - 1),
                  std::vector<ScreenCell>(pc::kTextColumns));
  return captured;
}

struct SmallSize {
  const char* name;
  int columns;
  int rows;
  Shown shown;
  // The report is printed from column 1, beside the menu's shadow in column 79: it needs 79.
  bool reportFits;
};

void PrintTo(const SmallSize& size, std::ostream* out) {
  *out << size.columns << " x " << size.rows;
}

// The shell's command line, with the terminal's modes kept before and after and its status shown.
std::string Wrapped(const std::string& tail = "") {
  return "sh -c " + ShellQuote("stty -g > modes.before; " + ShellQuote(QPL1_BINARY) +
                               "; echo status=$?; stty -g > modes.after; " + tail + "sleep 10");
}

class ShellInASmallTerminal : public ::testing::TestWithParam<SmallSize> {
 protected:
  void SetUp() override { directory = MakeIssueDirectory(); }

  void StartShell() {
    terminal.Start(Wrapped(), directory.string(), ShellEnvironment(directory, "tmux-256color"));
    ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
  }

  std::string MismatchesWith(const std::vector<pc::TextCell>& expected) const {
    std::string mismatches;
    terminal.WaitFor([&] {
      mismatches = CellMismatches(terminal.Capture(), expected, GetParam().shown);
      return mismatches.empty();
    });
    return mismatches;
  }

  bool BarOn(int article) const {
    return testing_terminal::BarOn(AsOnTheScreen(terminal.Capture(), GetParam().shown), article);
  }

  std::filesystem::path directory;
  TmuxTerminal terminal{GetParam().columns, GetParam().rows};
};

TEST_P(ShellInASmallTerminal, ShowsTheMenuAndTheQuitDialogWholeFromStartToConfirmedQuit) {
  StartShell();
  EXPECT_EQ(MismatchesWith(FirstMenuScreen()), "") << terminal.CaptureText();
  terminal.SendKeys("Down");
  EXPECT_TRUE(terminal.WaitFor([&] { return BarOn(2); })) << terminal.CaptureText();
  terminal.SendKeys("Up");
  EXPECT_TRUE(terminal.WaitFor([&] { return BarOn(1); })) << terminal.CaptureText();

  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  EXPECT_EQ(MismatchesWith(QuitDialogScreen()), "") << terminal.CaptureText();
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("status=")) << terminal.CaptureText();
  EXPECT_NE(terminal.CaptureText().find("status=0"), std::string::npos);
  EXPECT_NE(terminal.CaptureText().find(menu::kFarewellBanner), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(directory / "reader.vol"));
  EXPECT_EQ(ReadFile(directory / "modes.before"), ReadFile(directory / "modes.after"));
}

TEST_P(ShellInASmallTerminal, ShowsAnErrorReportWholeWhereItFits) {
  std::filesystem::remove(directory / "browse.com");
  StartShell();
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  terminal.SendKeys("Enter");
  if (!GetParam().reportFits) {
    ASSERT_TRUE(terminal.WaitFor([&] {
      return Words(terminal.CaptureText()).find("at least 79 x 17; this one is") !=
             std::string::npos;
    })) << terminal.CaptureText();
    // Leaving at the notice still prints the report that stood behind it.
    terminal.SendKeys("q");
    ASSERT_TRUE(terminal.WaitForText("status=")) << terminal.CaptureText();
    const std::string text = terminal.CaptureText();
    EXPECT_NE(text.find(std::string(menu::kFileNotFound) + "     at address "), std::string::npos)
        << text;
    EXPECT_NE(text.find("status=130"), std::string::npos) << text;
    return;
  }
  ASSERT_TRUE(terminal.WaitForText(menu::kHitAnyKey)) << terminal.CaptureText();
  // The report's line to its last digit.
  const std::string text = terminal.CaptureText();
  const size_t report = text.find(std::string(menu::kFileNotFound) + "     at address ");
  ASSERT_NE(report, std::string::npos) << text;
  const std::string address = text.substr(report + menu::kFileNotFound.size() + 16, 9);
  EXPECT_EQ(address.size(), 9u);
  EXPECT_EQ(address[4], ':') << text;
  // Past the report's short pause, when a key answers it.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  terminal.SendKeys("q");
  ASSERT_TRUE(terminal.WaitForText("status=0")) << terminal.CaptureText();
}

INSTANTIATE_TEST_SUITE_P(
    CommonSizes, ShellInASmallTerminal,
    ::testing::Values(SmallSize{"Emulators80x24", 80, 24, {1, 24, 1, 80}, true},
                      SmallSize{"TmuxStatusLine80x23", 80, 23, {2, 24, 1, 80}, true},
                      SmallSize{"Narrow78x25", 78, 25, {1, 25, 2, 79}, false}),
    [](const ::testing::TestParamInfo<SmallSize>& info) { return std::string(info.param.name); });

// At 60 x 20 the menu does not fit: the notice names the way out, which ends the shell as an
// interrupt does and leaves the directory as it is for the next start.
TEST(ShellInATooSmallTerminal, TheNoticesWayOutGivesTheTerminalBackAndTheNextStartWorks) {
  struct Case {
    const char* key;
  };
  for (const Case c : {Case{"C-c"}, Case{"q"}}) {
    SCOPED_TRACE(c.key);
    const std::filesystem::path directory = MakeIssueDirectory();
    TmuxTerminal terminal{60, 20};
    // The second start waits for a line, so the first one's status can be read.
    terminal.Start(Wrapped("read line; " + ShellQuote(QPL1_BINARY) + "; "), directory.string(),
                   ShellEnvironment(directory, "tmux-256color"));
    const std::string notice =
        "qpl1 needs a terminal of at least 78 x 17; this one is 60 x 20. Ctrl+C or q leaves.";
    ASSERT_TRUE(terminal.WaitFor([&] {
      return Words(terminal.CaptureText()).find(notice) != std::string::npos;
    })) << terminal.CaptureText();
    terminal.SendKeys(c.key);
    ASSERT_TRUE(terminal.WaitForText("status=")) << terminal.CaptureText();
    EXPECT_NE(terminal.CaptureText().find("status=130"), std::string::npos)
        << terminal.CaptureText();
    EXPECT_EQ(ReadFile(directory / "modes.before"), ReadFile(directory / "modes.after"));
    EXPECT_TRUE(std::filesystem::exists(directory / "browse.com"));

    // The second start shows the notice again, and the menu once the terminal is big enough.
    terminal.SendKeys("Enter");
    ASSERT_TRUE(terminal.WaitFor([&] {
      return Words(terminal.CaptureText()).find(notice) != std::string::npos;
    })) << terminal.CaptureText();
    terminal.Resize(80, 25);
    EXPECT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
    EXPECT_EQ(ReadFile(directory / "commands.log"), "-c renread\n-c renread\n");
  }
}

// The way out ends the shell as an interrupt from the keyboard does, by SIGINT, so whatever started
// it (a shell's loop, a script) stops as it would for Ctrl+C; the terminal is as it was found.
TEST(ShellInATooSmallTerminal, CtrlCAtTheNoticeEndsItBySigint) {
  const std::filesystem::path directory = MakeIssueDirectory();
  PtyTerminal pty(60, 20);
  pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(pty.ReadUntil("leaves.")) << pty.output();
  pty.Write("\x03");
  const std::optional<int> status = pty.Wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGINT) << *status;
  pty.ReadFor(std::chrono::milliseconds(50));
  // The main screen again, after the notice.
  EXPECT_NE(pty.output().find("\x1b[?1049l", pty.output().find("leaves.")), std::string::npos);
  EXPECT_TRUE(SameModes(pty.Modes(), pty.modesAtStart()));
  EXPECT_TRUE(std::filesystem::exists(directory / "browse.com"));
}

}  // namespace
}  // namespace testing_terminal
