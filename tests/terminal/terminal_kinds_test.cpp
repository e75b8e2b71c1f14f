// The shell in the kinds of terminal a person starts it in: fewer colours, keys with modifiers
// the PC has no code for, terminals that cannot show it at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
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

// The times the process has been switched out since it started: every wake-up from a wait adds
// one.
long ContextSwitches(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  long switches = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:") ||
        line.starts_with("nonvoluntary_ctxt_switches:")) {
      switches += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return switches;
}

// Nothing on the menu waits on the clock: the shell sleeps until a key or a signal comes.
TEST(IdleShell, TheMenuDoesNotWakeWithoutInput) {
  const std::filesystem::path directory = MakeIssueDirectory();
  PtyTerminal pty;
  pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(pty.ReadUntil(std::string(kMenuHeading))) << pty.output();
  pty.ReadFor(milliseconds(200));
  const long before = ContextSwitches(pty.pid());
  pty.ReadFor(milliseconds(1000));
  EXPECT_LE(ContextSwitches(pty.pid()) - before, 1);
  // It still answers at once.
  const size_t offset = pty.OutputSize();
  pty.Write("x");
  EXPECT_TRUE(pty.ReadUntilAfter(offset, std::string(kQuitQuestion)));
}

// A terminal without cursor addressing gets one line on standard error and nothing else: no
// sequence written, its modes as they were, the issue directory untouched.
void ExpectRefusedUntouched(const std::filesystem::path& directory,
                            const std::map<std::string, std::string>& environment) {
  PtyTerminal pty;
  pty.Start({QPL1_BINARY}, directory.string(), environment);
  const std::optional<int> status = pty.Wait();
  ASSERT_TRUE(status && WIFEXITED(*status)) << pty.output();
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  pty.ReadFor(milliseconds(50));
  const std::string& output = pty.output();
  EXPECT_TRUE(output.starts_with("qpl1: ")) << output;
  EXPECT_NE(output.find("TERM=" + environment.at("TERM")), std::string::npos) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  EXPECT_TRUE(SameModes(pty.Modes(), pty.modesAtStart()));
  EXPECT_TRUE(std::filesystem::exists(directory / "browse.com"));
  EXPECT_EQ(ReadFile(directory / "commands.log"), "") << "a command ran";
}

TEST(ShellOnATerminalThatCannotMoveTheCursor, TermDumbIsRefusedInOneLine) {
  const std::filesystem::path directory = MakeIssueDirectory();
  ExpectRefusedUntouched(directory, ShellEnvironment(directory, "dumb"));
}

// An entry of this system's terminfo that has colours but no `cup`, as printing terminals have.
TEST(ShellOnATerminalThatCannotMoveTheCursor, ATerminfoEntryWithoutCupIsRefusedInOneLine) {
  const std::filesystem::path directory = MakeIssueDirectory();
  const std::filesystem::path terminfo = directory / "terminfo";
  WriteFile(directory / "nocup.src",
            "nocup|colours but no cursor addressing,\n"
            "\tam, colors#8, pairs#64, cols#80, lines#24,\n"
            "\tbel=^G, cr=\\r, lf=\\n, setaf=\\E[3%p1%dm,\n");
  const std::string compile = "tic -x -o " + ShellQuote(terminfo.string()) + " " +
                              ShellQuote((directory / "nocup.src").string()) + " 2>/dev/null";
  if (std::system(compile.c_str()) != 0) GTEST_SKIP() << "tic could not compile a terminfo entry";
  std::map<std::string, std::string> environment = ShellEnvironment(directory, "nocup");
  environment["TERMINFO"] = terminfo.string();
  ExpectRefusedUntouched(directory, environment);
}

size_t Occurrences(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

constexpr std::string_view kQueries = "\x1b[?u\x1b[16t\x1b[c";
constexpr std::string_view kKittyPush = "\x1b[>1u";
constexpr std::string_view kKittyPop = "\x1b[<u";
constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;1m";
constexpr std::string_view kModifyOtherKeysOff = "\x1b[>4m";
constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";

// The shell on a pseudo-terminal that answers the start-up queries as a given terminal would.
class ShellAskingTheTerminal : public ::testing::Test {
 protected:
  void SetUp() override { directory = MakeIssueDirectory(); }

  void StartAnswering(const std::string& answers) {
    pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-kitty"));
    ASSERT_TRUE(pty.ReadUntil(std::string(kQueries))) << pty.output();
    if (!answers.empty()) pty.Write(answers);
    ASSERT_TRUE(pty.ReadUntil(std::string(kMenuHeading))) << pty.output();
  }

  bool WaitForCommand(const std::string& text) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (ReadFile(directory / "commands.log").find(text) != std::string::npos) return true;
      pty.ReadFor(milliseconds(20));
    }
    return false;
  }

  void Quit() {
    const size_t offset = pty.OutputSize();
    pty.Write("x");
    ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kQuitQuestion)));
    pty.Write("\r");
    const std::optional<int> status = pty.Wait();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    pty.ReadFor(milliseconds(50));
  }

  std::filesystem::path directory;
  PtyTerminal pty;
};

TEST_F(ShellAskingTheTerminal, KittysFlagIsPushedAndPoppedAtEveryStopChildAndEnd) {
  StartAnswering("\x1b[?0u\x1b[?62;22c");
  ASSERT_NE(pty.output().find(kKittyPush), std::string::npos);

  // A stop pops the flag before leaving the alternate screen; going on pushes it again.
  size_t offset = pty.OutputSize();
  pty.Signal(SIGTSTP);
  ASSERT_TRUE(pty.Stopped());
  pty.ReadFor(milliseconds(50));
  std::string stop = pty.output().substr(offset);
  ASSERT_NE(stop.find(kKittyPop), std::string::npos);
  EXPECT_LT(stop.find(kKittyPop), stop.find(kLeaveAlternateScreen));
  pty.Signal(SIGCONT);
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kKittyPush)));

  // The interactive session gets the terminal with the flag popped, so Ctrl+C is byte 3 again.
  offset = pty.OutputSize();
  pty.Write("r");
  ASSERT_TRUE(WaitForCommand("(interactive)"));
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kKittyPush)));
  const std::string handOver = pty.output().substr(offset);
  EXPECT_LT(handOver.find(kKittyPop), handOver.find(kKittyPush));

  Quit();
  const std::string& output = pty.output();
  EXPECT_EQ(Occurrences(output, kKittyPop), Occurrences(output, kKittyPush));
  EXPECT_LT(output.rfind(kKittyPush), output.rfind(kKittyPop));
  EXPECT_EQ(output.find("\x1b[>4"), std::string::npos) << "modifyOtherKeys sent to kitty";
}

// A terminal that answers only the device attributes, and one that answers nothing at all.
class ShellAskingAnotherTerminal : public ShellAskingTheTerminal,
                                   public ::testing::WithParamInterface<std::string> {};

TEST_P(ShellAskingAnotherTerminal, GetsModifyOtherKeysAndNoKittyFlags) {
  StartAnswering(GetParam());
  Quit();
  const std::string& output = pty.output();
  ASSERT_NE(output.find(kModifyOtherKeysOn), std::string::npos);
  EXPECT_LT(output.rfind(kModifyOtherKeysOn), output.rfind(kModifyOtherKeysOff));
  EXPECT_EQ(output.find(kKittyPush), std::string::npos);
  EXPECT_EQ(output.find(kKittyPop), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Answers, ShellAskingAnotherTerminal, ::testing::Values("\x1b[?62;22c", ""),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param.empty() ? "Nothing" : "DeviceAttributesOnly";
                         });

// In a bigger terminal the screen stands in the middle, black around it as around a PC's picture,
// whatever the terminal's own background; the quit dialog keeps the same margins.
TEST(ShellInABiggerTerminal, TheMenuAndTheDialogStandInTheMiddleOnBlack) {
  constexpr int kColumns = 100;
  constexpr int kRows = 30;
  constexpr Shown kMiddle{.marginTop = 2, .marginLeft = 10};
  const std::filesystem::path directory = MakeIssueDirectory();
  TmuxTerminal terminal(kColumns, kRows);
  terminal.Start(ShellQuote(QPL1_BINARY), directory.string(),
                 ShellEnvironment(directory, "tmux-256color"));
  ASSERT_TRUE(terminal.WaitForText(std::string(kMenuHeading))) << terminal.CaptureText();
  auto marginsBlack = [&](std::string& wrong) {
    const Screen screen = terminal.Capture();
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const bool inside = row >= kMiddle.marginTop && row < kMiddle.marginTop + 25 &&
                            column >= kMiddle.marginLeft && column < kMiddle.marginLeft + 80;
        if (inside) continue;
        const ScreenCell cell = screen.at(row).at(column);
        if (cell.character != U' ' || cell.background != 0) {
          wrong = "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                  " background " + std::to_string(cell.background);
          return false;
        }
      }
    }
    return true;
  };
  const std::vector<pc::TextCell> menu = FirstMenuScreen();
  std::string mismatches;
  EXPECT_TRUE(terminal.WaitFor([&] {
    mismatches = CellMismatches(terminal.Capture(), menu, kMiddle);
    return mismatches.empty();
  })) << mismatches;
  std::string wrong;
  EXPECT_TRUE(marginsBlack(wrong)) << wrong;

  terminal.SendKeys("x");
  ASSERT_TRUE(terminal.WaitForText(std::string(kQuitQuestion))) << terminal.CaptureText();
  // The question's "A" on screen row 11, column 26.
  EXPECT_EQ(terminal.Capture().at(kMiddle.marginTop + 10).at(kMiddle.marginLeft + 25).character,
            U'A')
      << terminal.CaptureText();
  EXPECT_TRUE(marginsBlack(wrong)) << wrong;
}

// A terminal on a slow line: its answer comes after the start's wait, a byte at a time, each byte
// long after the last. Its Esc is the start of the answer, not the Esc key; once the answer is in,
// Esc is the key again at once.
TEST(ShellOnASlowLine, AnAnswerComingAByteAtATimeOpensNoQuitDialog) {
  constexpr std::string_view kLastQuestions = "\x1b]4;130;?\x1b\\\x1b[c";
  const struct {
    const char* what;
    std::string_view withinTheWait;  // sent at once, before the wait ends
    std::string_view afterIt;        // a byte every 80 ms once it has ended
  } cases[] = {
      {"all of it late", "", "\x1b[?62;22c"},
      // Its rest typed would be the key r, which starts the command interpreter.
      {"cut by the wait's end", "\x1bP1$", "r0m\x1b\\\x1b[?62c"},
      {"a colour answer late", "", "\x1bP0+r\x1b\\\x1b[?62c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path directory = MakeIssueDirectory();
    std::map<std::string, std::string> environment = ShellEnvironment(directory, "xterm");
    environment.erase("COLORTERM");
    PtyTerminal pty;
    pty.Start({"/usr/bin/env", "-u", "COLORTERM", "-u", "TMUX", QPL1_BINARY}, directory.string(),
              environment);
    ASSERT_TRUE(pty.ReadUntil(std::string(kLastQuestions))) << pty.output();
    if (!c.withinTheWait.empty()) pty.Write(c.withinTheWait);
    pty.ReadFor(milliseconds(400));
    for (char byte : c.afterIt) {
      pty.Write(std::string(1, byte));
      pty.ReadFor(milliseconds(80));
    }
    ASSERT_TRUE(pty.ReadUntil(std::string(kMenuHeading))) << pty.output();
    pty.ReadFor(milliseconds(200));
    EXPECT_EQ(pty.output().find(kQuitQuestion), std::string::npos) << "the answer's Esc was a key";
    EXPECT_EQ(ReadFile(directory / "commands.log").find("(interactive)"), std::string::npos)
        << "the answer's rest was typed";
    const size_t offset = pty.OutputSize();
    pty.Write("\x1b");
    EXPECT_TRUE(pty.ReadUntilAfter(offset, std::string(kQuitQuestion), milliseconds(1000)))
        << "Esc is not the key again";
    pty.Write("\r");
    EXPECT_TRUE(pty.Wait());
  }
}

// A terminal whose answer starts past the start's late-answer window, or runs past it, or trickles
// in for seconds: whatever follows the answer's opening is the answer's until it ends, however
// late. Typed, its `rgb` would start the command interpreter.
TEST(ShellOnASlowLine, ALateOrSplitAnswerIsNeverTyped) {
  constexpr std::string_view kLastQuestions = "\x1b]4;130;?\x1b\\\x1b[c";
  constexpr std::string_view kOpening = "\x1b]4;130;";
  constexpr std::string_view kRest = "rgb:afaf/5f5f/0000\x1b\\\x1b[?62c";
  const struct {
    const char* what;
    std::string_view withinTheWait;  // sent at once, before the start's wait ends
    milliseconds firstAt;            // after the questions
    std::string first;
    milliseconds restAfter;  // after the first part
    std::string rest;
    milliseconds betweenBytes;  // the rest a byte at a time, or at once for 0
  } cases[] = {
      {"starting 2.5 s after the questions, in two parts", "", milliseconds(2500),
       std::string(kOpening), milliseconds(300), std::string(kRest), milliseconds(0)},
      {"starting within the wait, ending 2 s later", kOpening, milliseconds(2300), "",
       milliseconds(0), std::string(kRest), milliseconds(0)},
      {"a byte every 150 ms", "", milliseconds(400), "", milliseconds(0),
       std::string(kOpening) + std::string(kRest), milliseconds(150)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path directory = MakeIssueDirectory();
    std::map<std::string, std::string> environment = ShellEnvironment(directory, "xterm");
    environment.erase("COLORTERM");
    PtyTerminal pty;
    pty.Start({"/usr/bin/env", "-u", "COLORTERM", "-u", "TMUX", QPL1_BINARY}, directory.string(),
              environment);
    ASSERT_TRUE(pty.ReadUntil(std::string(kLastQuestions))) << pty.output();
    const auto asked = PtyTerminal::Clock::now();
    if (!c.withinTheWait.empty()) pty.Write(c.withinTheWait);
    pty.ReadFor(c.firstAt -
                std::chrono::duration_cast<milliseconds>(PtyTerminal::Clock::now() - asked));
    if (!c.first.empty()) pty.Write(c.first);
    pty.ReadFor(c.restAfter);
    if (c.betweenBytes == milliseconds(0)) {
      pty.Write(c.rest);
    } else {
      for (char byte : c.rest) {
        pty.Write(std::string(1, byte));
        pty.ReadFor(c.betweenBytes);
      }
    }
    ASSERT_TRUE(pty.ReadUntil(std::string(kMenuHeading))) << pty.output();
    pty.ReadFor(milliseconds(300));
    EXPECT_EQ(pty.output().find(kQuitQuestion), std::string::npos) << "the answer's Esc was a key";
    const std::string commands = ReadFile(directory / "commands.log");
    EXPECT_EQ(commands.find("(interactive)"), std::string::npos) << "the answer's rest was typed";
    EXPECT_EQ(commands.find("browse"), std::string::npos) << "the answer's rest was typed";
    const size_t offset = pty.OutputSize();
    pty.Write("\x1b");
    EXPECT_TRUE(pty.ReadUntilAfter(offset, std::string(kQuitQuestion), milliseconds(1000)))
        << "Esc is not the key again";
    pty.Write("\r");
    const std::optional<int> status = pty.Wait();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
}

}  // namespace
}  // namespace testing_terminal
