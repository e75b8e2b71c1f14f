// The shell in a real terminal emulator: what a person sees and what the terminal is left with.
#include <gtest/gtest.h>
#include <signal.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

class MenuInTerminal : public ::testing::Test {
 protected:
  void SetUp() override { directory = MakeIssueDirectory(); }

  void StartShell(const std::string& wrapper = "") {
    std::string command = wrapper.empty() ? ShellQuote(QPL1_BINARY) : wrapper;
    terminal.Start(command, directory.string(), ShellEnvironment(directory, "tmux-256color"));
    ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
  }

  std::string Commands() const { return ReadFile(directory / "commands.log"); }

  bool BarOn(int article) const { return testing_terminal::BarOn(terminal.Capture(), article); }

  std::filesystem::path directory;
  TmuxTerminal terminal{80, 25};
};

TEST_F(MenuInTerminal, ShowsTheMenuCellForCellInItsColours) {
  StartShell();
  EXPECT_EQ(CellMismatches(terminal.Capture(), FirstMenuScreen()), "");
  EXPECT_EQ(Commands(), "-c renread\n");
}

TEST_F(MenuInTerminal, DownAndUpMoveTheBar) {
  StartShell();
  EXPECT_TRUE(BarOn(1));
  terminal.SendKeys("Down");
  EXPECT_TRUE(terminal.WaitFor([&] { return BarOn(2); }));
  terminal.SendKeys("Down");
  EXPECT_TRUE(terminal.WaitFor([&] { return BarOn(3); }));
  terminal.SendKeys("Up");
  EXPECT_TRUE(terminal.WaitFor([&] { return BarOn(2); }));
}

TEST_F(MenuInTerminal, RunsArticleHelpAndInterpreterAndComesBackOnArticleOne) {
  StartShell();
  terminal.SendKeys("Down");
  ASSERT_TRUE(terminal.WaitFor([&] { return BarOn(2); }));
  terminal.SendKeys("Enter");
  ASSERT_TRUE(
      terminal.WaitFor([&] { return Commands().find("browse art2.dat") != std::string::npos; }));
  EXPECT_TRUE(terminal.WaitFor([&] { return BarOn(1); }));
  terminal.SendKeys("h");
  ASSERT_TRUE(terminal.WaitFor([&] { return Commands().find("manual.doc") != std::string::npos; }));
  terminal.SendKeys("r");
  ASSERT_TRUE(
      terminal.WaitFor([&] { return Commands().find("(interactive)") != std::string::npos; }));
  EXPECT_TRUE(terminal.WaitForText(menu::kHeading));
  EXPECT_TRUE(terminal.WaitFor([&] { return BarOn(1); }));
  EXPECT_EQ(Commands(), "-c renread\n-c browse art2.dat\n-c browse manual.doc\n(interactive)\n");
}

// The interpreter writes in the terminal's own colours, so its screen is cleared in them: on a
// light terminal its lines would otherwise stand in strips over the PC's black.
TEST_F(MenuInTerminal, TheInterpreterSessionStartsOnAScreenInTheTerminalsOwnColours) {
  WriteFile(directory / "comspec",
            "#!/bin/sh\n[ $# -eq 0 ] || exit 0\necho SESSION-READY\nsleep 2\n", true);
  StartShell();
  terminal.SendKeys("r");
  ASSERT_TRUE(terminal.WaitForText("SESSION-READY")) << terminal.CaptureText();
  const Screen screen = terminal.Capture();
  int colouredCells = 0;
  for (const auto& row : screen) {
    for (const ScreenCell& cell : row) {
      if (cell.foreground != -1 || cell.background != -1) ++colouredCells;
    }
  }
  EXPECT_EQ(colouredCells, 0) << terminal.CaptureText();
  EXPECT_TRUE(terminal.WaitForText(menu::kHeading));
}

// What a child leaves set is undone after it and at the end: neither the menu nor the person's
// shell afterwards is drawn in its scroll region, origin or insert mode, or line-drawing letters.
TEST_F(MenuInTerminal, ModesAChildLeftAreUndoneAfterItAndAtTheEnd) {
  WriteFile(directory / "comspec",
            "#!/bin/sh\n[ $# -eq 0 ] || exit 0\n"
            "printf '\\033[5;10r\\033[?6h\\033[4h\\033(0\\033)0\\016\\033[3 q'\n"
            ": > session.ran\n",
            true);
  StartShell("sh -c " + ShellQuote(ShellQuote(QPL1_BINARY) + "; echo status=$?; sleep 10"));
  terminal.SendKeys("r");
  ASSERT_TRUE(terminal.WaitFor([&] { return std::filesystem::exists(directory / "session.ran"); }));
  EXPECT_TRUE(terminal.WaitFor([&] {
    return CellMismatches(terminal.Capture(), FirstMenuScreen()).empty();
  })) << CellMismatches(terminal.Capture(), FirstMenuScreen());
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("status=0")) << terminal.CaptureText();
  EXPECT_EQ(terminal.Tmux("display-message -p -t test "
                          "'#{scroll_region_upper} #{scroll_region_lower} #{origin_flag} "
                          "#{insert_flag}'"),
            "0 24 0 0\n");
  EXPECT_NE(terminal.CaptureText().find("status=0"), std::string::npos) << terminal.CaptureText();
}

TEST_F(MenuInTerminal, ConfirmedQuitRenamesLeavesTheBannerAndRestoresTheTerminal) {
  StartShell("sh -c " + ShellQuote("stty -g > modes.before; " + ShellQuote(QPL1_BINARY) +
                                   "; echo status=$?; stty -g > modes.after; sleep 10"));
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  terminal.SendKeys("Enter");
  // The shell that started the program goes on, as a person's prompt would.
  ASSERT_TRUE(terminal.WaitForText("status=")) << terminal.CaptureText();
  std::string text = terminal.CaptureText();
  EXPECT_NE(text.find(menu::kFarewellBanner), std::string::npos) << text;
  EXPECT_NE(text.find("status=0"), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(directory / "reader.vol"));
  EXPECT_FALSE(std::filesystem::exists(directory / "browse.com"));
  EXPECT_EQ(ReadFile(directory / "modes.before"), ReadFile(directory / "modes.after"));
  // The banner blinks in yellow on the main screen.
  Screen screen = terminal.Capture();
  EXPECT_TRUE(screen.at(0).at(0).blink) << terminal.Tmux("capture-pane -t test -e -p -N");
  EXPECT_EQ(screen.at(0).at(0).foreground, kPcColourRgb[14]);
}

// Stopped from outside and continued by a job-control shell that wrote meanwhile, as a person's
// shell does with its job report and `fg`: the farewell at the end goes below those lines, never
// over them.
TEST_F(MenuInTerminal, FarewellAfterAStopComesBelowWhatTheShellWroteMeanwhile) {
  StartShell("sh -c " + ShellQuote("set -m; echo before-start; " + ShellQuote(QPL1_BINARY) +
                                   "; echo written-while-stopped; : > stopped.mark; fg >/dev/null; "
                                   "echo status=$?; sleep 10"));
  // The program is the first process below the pane's that runs its binary.
  const auto programUnder = [](int pid, auto& self) -> int {
    const std::string id = std::to_string(pid);
    std::istringstream children(ReadFile("/proc/" + id + "/task/" + id + "/children"));
    for (int child; children >> child;) {
      std::error_code error;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error) ==
          std::filesystem::path(QPL1_BINARY))
        return child;
      if (const int below = self(child, self)) return below;
    }
    return 0;
  };
  const int programPid = programUnder(terminal.PanePid(), programUnder);
  ASSERT_GT(programPid, 0) << terminal.CaptureText();
  ASSERT_EQ(kill(programPid, SIGTSTP), 0);
  ASSERT_TRUE(terminal.WaitFor([&] { return std::filesystem::exists(directory / "stopped.mark"); }))
      << terminal.CaptureText();
  // Continued by the shell's fg: the menu comes back drawn in full.
  ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("status=0")) << terminal.CaptureText();
  const std::string text = terminal.CaptureText();
  const auto written = text.find("written-while-stopped\n");
  const auto banner = text.find(menu::kFarewellBanner);
  ASSERT_NE(written, std::string::npos) << text;
  ASSERT_NE(banner, std::string::npos) << text;
  EXPECT_LT(written, banner) << text;
  EXPECT_LT(banner, text.find("status=0")) << text;
  EXPECT_NE(text.find("before-start\n"), std::string::npos) << text;
}

// A pager's end in the session leaves the alternate screen, so the rest of the session is written
// on the person's main screen, where the farewell then stands: its row holds the banner alone, and
// nothing of the session stays below it.
TEST_F(MenuInTerminal, FarewellRowHoldsTheBannerAloneAfterASessionWroteOnTheMainScreen) {
  WriteFile(directory / "comspec",
            "#!/bin/sh\n[ $# -eq 0 ] || exit 0\n"
            "printf '\\033[?1049h\\033[?1049l'\n"
            "echo 'session-line-left-on-the-main-screen'\necho 'a-second-session-line'\n"
            ": > session.ran\n",
            true);
  StartShell("sh -c " + ShellQuote(ShellQuote(QPL1_BINARY) + "; echo status=$?; sleep 10"));
  terminal.SendKeys("r");
  ASSERT_TRUE(terminal.WaitFor([&] { return std::filesystem::exists(directory / "session.ran"); }));
  ASSERT_TRUE(terminal.WaitForText(menu::kHeading));
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText("status=0")) << terminal.CaptureText();
  const std::string text = terminal.CaptureText();
  EXPECT_EQ(text.find("session-line"), std::string::npos) << text;
  EXPECT_EQ(text.find("a-second-session-line"), std::string::npos) << text;
  const auto banner = text.find(menu::kFarewellBanner);
  ASSERT_NE(banner, std::string::npos) << text;
  const auto rowEnd = text.find('\n', banner);
  const std::string afterBanner = text.substr(banner + menu::kFarewellBanner.size(),
                                              rowEnd - banner - menu::kFarewellBanner.size());
  EXPECT_EQ(afterBanner.find_first_not_of(' '), std::string::npos) << text;
}

// The highlight follows the box in the dialog's first pass, which finds no key: it must show
// before the next key comes, not only after it.
TEST_F(MenuInTerminal, QuitDialogShowsYesHighlightedBeforeAnyKeyThenNoAfterRight) {
  StartShell();
  constexpr int kChoiceRow = 13;
  constexpr int kYesColumn = 34;
  constexpr int kNoColumn = 43;
  const auto highlighted = [&](int bright, int plain) {
    const Screen screen = terminal.Capture();
    if (screen.size() < kChoiceRow || screen[kChoiceRow - 1].size() < kNoColumn) return false;
    const std::vector<ScreenCell>& row = screen[kChoiceRow - 1];
    return row[bright - 1].foreground == kPcColourRgb[15] &&
           row[plain - 1].foreground == kPcColourRgb[7];
  };
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  EXPECT_TRUE(terminal.WaitFor([&] { return highlighted(kYesColumn, kNoColumn); }))
      << terminal.Tmux("capture-pane -t test -e -p");
  terminal.SendKeys("Right");
  EXPECT_TRUE(terminal.WaitFor([&] { return highlighted(kNoColumn, kYesColumn); }));
}

TEST_F(MenuInTerminal, DeclinedQuitComesBackToTheMenu) {
  StartShell();
  terminal.SendKeys("Escape");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  terminal.SendKeys("Right");
  terminal.SendKeys("Enter");
  EXPECT_TRUE(terminal.WaitFor(
      [&] { return terminal.CaptureText().find(menu::kQuitQuestion) == std::string::npos; }));
  EXPECT_TRUE(terminal.WaitForText(menu::kHeading));
  EXPECT_FALSE(terminal.PaneDead());
  EXPECT_TRUE(std::filesystem::exists(directory / "browse.com"));
}

// Ctrl+J (LF) is code 10 and Alt+Esc (ESC ESC) code 01 00, as on the PC: the quit dialog takes
// neither, so neither confirms the quit, and Alt+Esc after Right leaves <N> highlighted.
TEST_F(MenuInTerminal, CtrlJAndAltEscAreNoKeysOfTheQuitDialog) {
  StartShell();
  const struct {
    const char* what;
    std::vector<std::string> keys;  // tmux's names, after the dialog opened
  } cases[] = {
      {"Ctrl+J", {"C-j"}},
      {"Right, Alt+Esc, then Enter on <N>", {"Right", "M-Escape", "Enter"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    terminal.SendKeys("x");
    ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
    // Apart, as a person presses them, so that each is read on its own.
    for (const std::string& key : c.keys) {
      terminal.SendKeys(key);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(terminal.PaneDead()) << "the quit was confirmed";
    EXPECT_TRUE(std::filesystem::exists(directory / "browse.com")) << "the settings were renamed";
    // Whatever still shows, Esc leaves it for the menu.
    if (terminal.CaptureText().find(menu::kQuitQuestion) != std::string::npos) {
      terminal.SendKeys("Escape");
    }
    ASSERT_TRUE(terminal.WaitFor(
        [&] { return terminal.CaptureText().find(menu::kQuitQuestion) == std::string::npos; }));
  }
}

TEST_F(MenuInTerminal, FileNotFoundReportWaitsForAKeyAndStaysOnTheMainScreen) {
  std::filesystem::remove(directory / "browse.com");
  StartShell("sh -c " + ShellQuote("stty -g > modes.before; " + ShellQuote(QPL1_BINARY) +
                                   "; echo status=$?; stty -g > modes.after; sleep 10"));
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  terminal.SendKeys("Enter");
  ASSERT_TRUE(terminal.WaitForText(menu::kHitAnyKey));
  EXPECT_NE(terminal.CaptureText().find(std::string(menu::kFileNotFound) + "     at address "),
            std::string::npos);
  // The report stands below the dialog's choice line.
  EXPECT_NE(terminal.RowText(15).find(menu::kFileNotFound), std::string::npos)
      << terminal.CaptureText();
  EXPECT_FALSE(terminal.PaneDead());
  // Keys typed before the report's short pause ends are not taken as the answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(terminal.PaneDead());
  terminal.SendKeys("q");
  ASSERT_TRUE(terminal.WaitForText("status=")) << terminal.CaptureText();
  std::string text = terminal.CaptureText();
  EXPECT_NE(text.find(menu::kFileNotFound), std::string::npos) << text;
  EXPECT_NE(text.find("status=0"), std::string::npos) << text;
  EXPECT_EQ(ReadFile(directory / "modes.before"), ReadFile(directory / "modes.after"));
}

// A directory that holds no issue ends as the PC's program did ("File not found", status 0); once
// the terminal is given back, one line names what was missing and where the demo is. A whole
// issue gets no such line.
TEST_F(MenuInTerminal, WithOutputRedirectedTheReportGoesThereTooWithoutAKeyWait) {
  std::filesystem::remove(directory / "browse.com");
  StartShell("sh -c " +
             ShellQuote(ShellQuote(QPL1_BINARY) + " > report.txt; echo status=$?; sleep 10"));
  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
  terminal.SendKeys("Enter");
  // No key is pressed: the program ends on its own.
  ASSERT_TRUE(terminal.WaitForText("status=0")) << terminal.CaptureText();
  EXPECT_EQ(terminal.CaptureText().find(menu::kHitAnyKey), std::string::npos);
  const std::string report = ReadFile(directory / "report.txt");
  EXPECT_NE(report.find(std::string(menu::kFileNotFound) + "     at address "), std::string::npos)
      << report;
  EXPECT_EQ(report.find(menu::kHitAnyKey), std::string::npos) << report;
}

TEST(ShellInADirectoryWithoutAnIssue, EndsAsThePcDidThenNamesWhatIsMissing) {
  for (const bool wholeIssue : {false, true}) {
    SCOPED_TRACE(wholeIssue ? "a whole issue" : "no issue");
    const std::filesystem::path directory = MakeIssueDirectory();
    std::filesystem::remove(directory / "browse.com");
    if (wholeIssue) {
      for (const char* name : {"art1.dat", "art2.dat", "art3.dat", "art4.dat", "art5.dat",
                               "manual.doc", "browse.com"}) {
        WriteFile(directory / name, "text\n");
      }
    }
    TmuxTerminal terminal{80, 25};
    terminal.Start(
        "sh -c " + ShellQuote(ShellQuote(QPL1_BINARY) + " 2> err.txt; echo status=$?; sleep 10"),
        directory.string(), ShellEnvironment(directory, "tmux-256color"));
    ASSERT_TRUE(terminal.WaitForText(menu::kHeading)) << terminal.CaptureText();
    terminal.SendKeys("x");
    ASSERT_TRUE(terminal.WaitForText(menu::kQuitQuestion));
    terminal.SendKeys("Enter");
    if (!wholeIssue) {
      ASSERT_TRUE(terminal.WaitForText(menu::kHitAnyKey)) << terminal.CaptureText();
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      terminal.SendKeys("q");
    }
    ASSERT_TRUE(terminal.WaitForText("status=0")) << terminal.CaptureText();
    const std::string error = ReadFile(directory / "err.txt");
    if (wholeIssue) {
      EXPECT_EQ(error, "");
      continue;
    }
    EXPECT_EQ(error, "qpl1: " + directory.string() +
                         " holds no issue (art1.dat, art2.dat, art3.dat, art4.dat, art5.dat, "
                         "manual.doc and reader.vol are missing); `qpl1 --demo` opens the demo "
                         "issue\n");
  }
}

// The tmux fixture keeps the pane of a program that ends before the fixture's next command, as the
// tests of a program that refuses to start need.
TEST(TmuxFixture, KeepsThePaneOfAProgramThatEndsAtOnce) {
  const std::filesystem::path directory = MakeScratchDirectory();
  for (int attempt = 0; attempt < 5; ++attempt) {
    TmuxTerminal terminal{80, 25};
    terminal.Start("sh -c 'exit 3'", directory.string());
    // Asked of tmux itself: a pane that dies at once may never have its "Pane is dead" line
    // drawn, and tmux 3.3a now and then never learns its status (0 then): the pane stays all the
    // same, which is what the tests of a program that ends at once need.
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.PaneDead(); })) << terminal.CaptureText();
    const int status = terminal.ExitStatus();
    EXPECT_TRUE(status == 3 || status == 0) << status;
  }
}

// setsid leaves the program without a controlling terminal, and with no display either it has
// nowhere to show the PC. Its input may still be a terminal (as after su -c), and then the one
// line says why that terminal is not one it can run in.
TEST(ShellWithoutTerminal, SaysSoInOneLineAndEndsWithStatus1) {
  constexpr std::string_view kHint = "its input is a terminal, but not its controlling one";
  for (const bool inputIsTerminal : {false, true}) {
    SCOPED_TRACE(inputIsTerminal ? "input from a terminal" : "input from /dev/null");
    const std::filesystem::path directory = MakeScratchDirectory();
    const std::string start = "env -u DISPLAY -u WAYLAND_DISPLAY setsid -w " +
                              ShellQuote(QPL1_BINARY) + " > out.txt 2> err.txt";
    // Its status written by the shell that ran it: tmux now and then loses the status of a pane
    // whose program ends at once.
    int exitStatus = -1;
    if (inputIsTerminal) {
      TmuxTerminal terminal{80, 25};
      terminal.Start("sh -c " + ShellQuote(start + "; echo $? > status.txt"), directory.string());
      ASSERT_TRUE(terminal.WaitFor([&] { return terminal.PaneDead(); })) << terminal.CaptureText();
      exitStatus = std::stoi("0" + ReadFile(directory / "status.txt"));
    } else {
      const int status = std::system(
          ("cd " + ShellQuote(directory.string()) + " && " + start + " < /dev/null").c_str());
      ASSERT_TRUE(WIFEXITED(status));
      exitStatus = WEXITSTATUS(status);
    }
    EXPECT_EQ(exitStatus, 1);
    const std::string error = ReadFile(directory / "err.txt");
    EXPECT_TRUE(error.starts_with("qpl1: no terminal")) << error;
    EXPECT_EQ(error.find(kHint) != std::string::npos, inputIsTerminal) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(ReadFile(directory / "out.txt"), "");
  }
}

}  // namespace
}  // namespace testing_terminal
