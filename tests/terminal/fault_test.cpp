// The shell on a pseudo-terminal under faults: every way it can end, a stop and a resume, a child
// that leaves the terminal in a mess, and a flood of typed-ahead keys. Whatever happens, the
// terminal is given back as it was found and no key is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;

constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";
constexpr std::string_view kMouseReportsOn = "\x1b[?1003h";

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kEnter = "\r";

// Well inside the 50 ms in which an Esc byte waits for the rest of its sequence, and a stall well
// beyond it.
constexpr milliseconds kEscapeTimeLeeway{30};
constexpr milliseconds kStall{200};

// Gone within a second: a program that notices its end late, or spins, misses this.
constexpr milliseconds kPromptEnd{1000};

// What the bytes a program wrote leave switched on that a terminal did not have at the start.
std::string ModesLeftOn(const TerminalModes& modes) {
  std::string left;
  if (modes.alternateScreen) left += "alternate screen; ";
  if (!modes.cursorShown) left += "cursor hidden; ";
  if (modes.mouseReports) left += "mouse reports; ";
  if (modes.sgrMouse) left += "SGR mouse coordinates; ";
  if (modes.applicationKeypad) left += "application keypad; ";
  if (modes.applicationCursorKeys) left += "application cursor keys; ";
  if (modes.bracketedPaste) left += "bracketed paste; ";
  if (!modes.autowrap) left += "autowrap off; ";
  return left;
}

std::string DescribeStatus(std::optional<int> status) {
  if (!status) return "still running";
  if (WIFEXITED(*status)) return "exited with " + std::to_string(WEXITSTATUS(*status));
  if (WIFSIGNALED(*status)) return std::string("killed by ") + strsignal(WTERMSIG(*status));
  return "status " + std::to_string(*status);
}

bool ExitedWith(std::optional<int> status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

bool EndedBySignal(std::optional<int> status, int signalNumber) {
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signalNumber;
}

std::string Repeated(std::string_view bytes, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += bytes;
  return repeated;
}

std::string BracketedPaste(std::string_view text) {
  return "\x1b[200~" + std::string(text) + "\x1b[201~";
}

class ShellUnderFaults : public ::testing::Test {
 protected:
  void SetUp() override { directory = MakeIssueDirectory(); }

  void StartShell() {
    pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-256color"));
    ASSERT_TRUE(pty.ReadUntil(menu::kHeading)) << pty.output();
  }

  void StartScreenSaver() {
    pty.Write("s");
    ASSERT_TRUE(pty.ReadUntil(kMouseReportsOn)) << "no screen saver";
  }

  void ReachErrorReport() {
    std::filesystem::remove(directory / "browse.com");
    pty.Write("x");
    ASSERT_TRUE(pty.ReadUntil(menu::kQuitQuestion));
    pty.Write(kEnter);
    ASSERT_TRUE(pty.ReadUntil(menu::kHitAnyKey));
  }

  void Quit() {
    const size_t offset = pty.OutputSize();
    pty.Write("x");
    ASSERT_TRUE(pty.ReadUntilAfter(offset, menu::kQuitQuestion));
    pty.Write(kEnter);
    const std::optional<int> status = pty.Wait();
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
  }

  // The terminal as the program found it: the pty's modes, and nothing that the program (or any
  // child of it) switched on still on once everything it wrote has arrived.
  void ExpectGivenBack() const {
    EXPECT_TRUE(SameModes(pty.Modes(), pty.modesAtStart())) << "the pty's modes were not restored";
    EXPECT_EQ(ModesLeftOn(FollowModes(pty.output())), "");
  }

  // What was written on the main screen after the program last left the alternate one.
  std::string MainScreenEpilogue() const {
    const size_t left = pty.output().rfind(kLeaveAlternateScreen);
    return left == std::string::npos ? "" : pty.output().substr(left);
  }

  std::string Commands() const { return ReadFile(directory / "commands.log"); }

  // Waits, reading the terminal, until the interpreter has logged a command containing `text`.
  bool WaitForCommand(const std::string& text) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (Commands().find(text) != std::string::npos) return true;
      pty.ReadFor(milliseconds(20));
    }
    return false;
  }

  std::filesystem::path directory;
  PtyTerminal pty;
};

TEST_F(ShellUnderFaults, ConfirmedQuitGivesTheTerminalBackWithTheBanner) {
  StartShell();
  Quit();
  ExpectGivenBack();
  EXPECT_NE(MainScreenEpilogue().find(menu::kFarewellBanner), std::string::npos);
}

TEST_F(ShellUnderFaults, ErrorReportGivesTheTerminalBackAfterItsKey) {
  StartShell();
  ReachErrorReport();
  // Keys typed during the short pause before the key wait are not the answer: keep typing until
  // one is taken.
  std::optional<int> status;
  for (int attempt = 0; attempt < 50 && !status; ++attempt) {
    pty.Write("q");
    status = pty.Wait(milliseconds(100));
  }
  EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
  ExpectGivenBack();
  EXPECT_NE(MainScreenEpilogue().find(menu::kFileNotFound), std::string::npos);
}

// A signal from outside, and where the shell stands when it comes.
enum class Scene { kMenu, kScreenSaver, kErrorReport, kCommand };

struct EndingSignal {
  int signalNumber;
  Scene scene;
};

std::string SceneName(Scene scene) {
  switch (scene) {
    case Scene::kMenu:
      return "Menu";
    case Scene::kScreenSaver:
      return "ScreenSaver";
    case Scene::kErrorReport:
      return "ErrorReport";
    case Scene::kCommand:
      return "Command";
  }
  return "";
}

void PrintTo(Scene scene, std::ostream* out) {
  *out << SceneName(scene);
}

void PrintTo(const EndingSignal& ending, std::ostream* out) {
  *out << sigabbrev_np(ending.signalNumber) << " in " << SceneName(ending.scene);
}

// The shell brought to a scene before the fault: each waits for the terminal in its own way.
class ShellInScenes : public ShellUnderFaults {
 protected:
  void SetUp() override {
    ShellUnderFaults::SetUp();
    // An article's command reads the terminal, raw and reporting the mouse, until it is ended or
    // the terminal goes away. It logs its call only once it has put the terminal in that state,
    // so a test that waits for the log line then finds the terminal already broken.
    const std::string logCall = "echo \"$*\" >> '" + (directory / "commands.log").string() + "'";
    WriteFile(directory / "comspec",
              "#!/bin/sh\ncase \"$*\" in *browse*) stty raw -echo; printf '\\033[?1003h'; " +
                  logCall + "; exec cat >/dev/null;; esac\n" + logCall + "\n",
              true);
  }

  void Reach(Scene scene) {
    if (scene == Scene::kScreenSaver) StartScreenSaver();
    if (scene == Scene::kErrorReport) ReachErrorReport();
    if (scene == Scene::kCommand) {
      pty.Write(kEnter);
      ASSERT_TRUE(WaitForCommand("browse art1.dat"));
    }
  }
};

// The ending signals and the crashes: each gives the terminal back, then ends the process as the
// signal would have.
constexpr EndingSignal kEndingSignals[] = {
    // Endings from outside, while the menu waits for a key.
    {SIGTERM, Scene::kMenu},
    {SIGHUP, Scene::kMenu},
    {SIGINT, Scene::kMenu},
    {SIGQUIT, Scene::kMenu},
    {SIGUSR1, Scene::kMenu},
    {SIGALRM, Scene::kMenu},
    {SIGXCPU, Scene::kMenu},
    // Crashes.
    {SIGSEGV, Scene::kMenu},
    {SIGBUS, Scene::kMenu},
    {SIGFPE, Scene::kMenu},
    {SIGABRT, Scene::kMenu},
    {SIGSYS, Scene::kMenu},
    // Elsewhere: with a picture and mouse reports on, at the report's key wait, and while a
    // command that left the terminal raw and reporting the mouse runs.
    {SIGTERM, Scene::kScreenSaver},
    {SIGSEGV, Scene::kScreenSaver},
    {SIGTERM, Scene::kErrorReport},
    {SIGTERM, Scene::kCommand},
    {SIGHUP, Scene::kCommand},
};

class ShellEndedBySignal : public ShellInScenes,
                           public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(ShellEndedBySignal, GivesTheTerminalBackAndEndsByTheSignal) {
  const EndingSignal ending = GetParam();
  StartShell();
  Reach(ending.scene);
  pty.Signal(ending.signalNumber);
  const std::optional<int> status = pty.Wait();
  EXPECT_TRUE(EndedBySignal(status, ending.signalNumber)) << DescribeStatus(status);
  ExpectGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Signals, ShellEndedBySignal, ::testing::ValuesIn(kEndingSignals),
                         [](const ::testing::TestParamInfo<EndingSignal>& info) {
                           return std::string(sigabbrev_np(info.param.signalNumber)) + "In" +
                                  SceneName(info.param.scene);
                         });

class ShellOnClosedTerminal : public ShellInScenes, public ::testing::WithParamInterface<Scene> {};

// The terminal closed under the shell (its window closed): the shell ends at once, with the status
// of a terminal that went away, wherever it was waiting.
TEST_P(ShellOnClosedTerminal, EndsAtOnce) {
  StartShell();
  Reach(GetParam());
  pty.Hangup();
  const std::optional<int> status = pty.Wait(kPromptEnd);
  EXPECT_TRUE(ExitedWith(status, 129)) << DescribeStatus(status);
}

INSTANTIATE_TEST_SUITE_P(Hangup, ShellOnClosedTerminal,
                         ::testing::Values(Scene::kMenu, Scene::kScreenSaver, Scene::kErrorReport,
                                           Scene::kCommand),
                         [](const ::testing::TestParamInfo<Scene>& info) {
                           return SceneName(info.param);
                         });

// A terminal nobody reads (a frozen remote login) fills up. Every end still comes, giving up on
// what it cannot write, with the terminal's own modes back: a confirmed quit, and an ending
// signal in the menu or while a command runs.
struct UnreadEnding {
  int signalNumber;  // 0: a confirmed quit
  Scene scene;
};

class ShellEndingOnAnUnreadTerminal : public ShellInScenes,
                                      public ::testing::WithParamInterface<UnreadEnding> {};

TEST_P(ShellEndingOnAnUnreadTerminal, StillEnds) {
  const UnreadEnding ending = GetParam();
  StartShell();
  Reach(ending.scene);
  // Everything the scene drew is out, so the program waits for a key, not for room.
  pty.ReadUntilQuiet(milliseconds(100), std::chrono::seconds(2));
  ASSERT_TRUE(pty.FillOutput());
  if (ending.signalNumber == 0) {
    // In one write, so the dialog's key comes with it and the dialog is never drawn.
    pty.Write("x" + std::string(kEnter));
  } else {
    pty.Signal(ending.signalNumber);
  }
  // The writes given up on after a second without room, a command's grace besides.
  const std::optional<int> status = pty.WaitWithoutReading(std::chrono::seconds(5));
  if (ending.signalNumber == 0) {
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
  } else {
    EXPECT_TRUE(EndedBySignal(status, ending.signalNumber)) << DescribeStatus(status);
  }
  EXPECT_TRUE(SameModes(pty.Modes(), pty.modesAtStart())) << "the pty's modes were not restored";
}

INSTANTIATE_TEST_SUITE_P(Endings, ShellEndingOnAnUnreadTerminal,
                         ::testing::Values(UnreadEnding{0, Scene::kMenu},
                                           UnreadEnding{SIGTERM, Scene::kMenu},
                                           UnreadEnding{SIGHUP, Scene::kCommand}),
                         [](const ::testing::TestParamInfo<UnreadEnding>& info) {
                           return (info.param.signalNumber == 0
                                       ? std::string("Quit")
                                       : std::string(sigabbrev_np(info.param.signalNumber))) +
                                  "In" + SceneName(info.param.scene);
                         });

TEST_F(ShellUnderFaults, StopGivesTheTerminalBackAndContinueTakesItAgainAndRedraws) {
  StartShell();
  pty.Signal(SIGTSTP);
  ASSERT_TRUE(pty.Stopped());
  ExpectGivenBack();

  const size_t resumedAt = pty.OutputSize();
  pty.Signal(SIGCONT);
  ASSERT_TRUE(pty.ReadUntilAfter(resumedAt, menu::kHeading))
      << "the menu was not drawn again after the resume";
  EXPECT_FALSE(pty.Modes().c_lflag & ICANON) << "the keyboard is not raw again";
  const TerminalModes resumed = FollowModes(pty.output());
  EXPECT_TRUE(resumed.alternateScreen);
  EXPECT_FALSE(resumed.cursorShown);
  EXPECT_EQ(TextOnMainScreen(pty.output()), "");

  // Keys work again: a bar move sends the entry it lands on.
  const size_t movedAt = pty.OutputSize();
  pty.Write(kDown);
  EXPECT_TRUE(pty.ReadUntilAfter(movedAt, menu::kSecondArticle));
  Quit();
  ExpectGivenBack();
}

TEST_F(ShellUnderFaults, StopDuringTheScreenSaverTurnsMouseReportsOffUntilTheResume) {
  StartShell();
  StartScreenSaver();
  pty.Signal(SIGTSTP);
  ASSERT_TRUE(pty.Stopped());
  ExpectGivenBack();

  const size_t resumedAt = pty.OutputSize();
  pty.Signal(SIGCONT);
  ASSERT_TRUE(pty.ReadUntilAfter(resumedAt, kMouseReportsOn))
      << "the picture's mouse reports were not asked for again";
  EXPECT_TRUE(FollowModes(pty.output()).alternateScreen);
  // Nothing of a picture cut short by the stop spills onto the person's screen meanwhile.
  EXPECT_EQ(TextOnMainScreen(pty.output()), "");
  // The key that ends the saver, then the quit.
  const size_t endedAt = pty.OutputSize();
  pty.Write("q");
  ASSERT_TRUE(pty.ReadUntilAfter(endedAt, menu::kHeading));
  Quit();
  ExpectGivenBack();
}

// A child that leaves the terminal raw, on the alternate screen and reporting the mouse: the shell
// takes the terminal back as it wants it, and the terminal is still given back as found.
TEST_F(ShellUnderFaults, TakesTheTerminalBackFromAChildThatLeftItInAMess) {
  WriteFile(directory / "comspec",
            "#!/bin/sh\necho \"$*\" >> '" + (directory / "commands.log").string() +
                "'\nstty raw -echo; printf '\\033[?1049h\\033[?1003h\\033[?1006h'\n",
            true);
  StartShell();  // the start-up command already ran through the messy interpreter
  ASSERT_EQ(Commands(), "-c renread\n");
  TerminalModes modes = FollowModes(pty.output());
  EXPECT_FALSE(modes.mouseReports);
  EXPECT_FALSE(modes.sgrMouse);
  EXPECT_FALSE(modes.cursorShown);

  size_t offset = pty.OutputSize();
  pty.Write(kDown);
  EXPECT_TRUE(pty.ReadUntilAfter(offset, menu::kSecondArticle)) << "Down did not move the bar";

  offset = pty.OutputSize();
  pty.Write(kEnter);
  ASSERT_TRUE(pty.ReadUntilAfter(offset, menu::kHeading))
      << "the menu was not drawn in full after the article";
  EXPECT_EQ(Commands(), "-c renread\n-c browse art2.dat\n");
  modes = FollowModes(pty.output());
  EXPECT_FALSE(modes.mouseReports);
  EXPECT_TRUE(modes.alternateScreen);

  Quit();
  ExpectGivenBack();
}

// A key whose bytes were read in two parts with the shell stalled in between (a busy machine, a
// debugger): the bytes that came meanwhile complete it, even though the Esc time has long passed.
TEST_F(ShellUnderFaults, CompletesAKeyCutShortByAStallWithTheBytesThatCameMeanwhile) {
  StartShell();
  const auto written = std::chrono::steady_clock::now();
  const size_t readBefore = pty.BytesRead();
  pty.Write(kDown.substr(0, 2));
  ASSERT_TRUE(pty.WaitUntilRead(readBefore + 2));
  pty.Signal(SIGSTOP);
  if (std::chrono::steady_clock::now() - written > kEscapeTimeLeeway) {
    pty.Signal(SIGCONT);
    GTEST_SKIP() << "the shell could not be stopped within the Esc time";
  }
  ASSERT_TRUE(pty.Stopped());
  pty.Write(kDown.substr(2));
  std::this_thread::sleep_for(kStall);
  const size_t resumedAt = pty.OutputSize();
  pty.Signal(SIGCONT);
  ASSERT_TRUE(pty.ReadUntilAfter(resumedAt, menu::kHeading));
  // The article the bar stands on, and the menu back after it.
  const size_t chosenAt = pty.OutputSize();
  pty.Write(kEnter);
  ASSERT_TRUE(pty.ReadUntilAfter(chosenAt, menu::kHeading));
  EXPECT_EQ(Commands(), "-c renread\n-c browse art2.dat\n");
  Quit();
  ExpectGivenBack();
}

// Three thousand keys in one go, arriving over many reads, then a paste: acted on in order, none
// lost. The bar never reaches the first or last entry on the way, so any lost or doubled arrow
// shifts where it ends, and the Enter at the end opens the article it ended on.
TEST_F(ShellUnderFaults, ActsOnAFloodOfTypedAheadKeysInOrder) {
  StartShell();
  std::string keys = Repeated(kDown, 2);                          // on article 3
  keys += Repeated(std::string(kUp) + std::string(kDown), 1500);  // 2, 3, ... 2, 3
  keys += BracketedPaste("HPPH");  // as Up, Down, Down, Up: 2, 3, 4, 3
  keys += kDown;                   // 4
  keys += kEnter;
  const size_t offset = pty.OutputSize();
  ASSERT_TRUE(pty.Write(keys));
  // The article's command, then the menu drawn in full again.
  ASSERT_TRUE(pty.ReadUntilAfter(offset, menu::kHeading));
  EXPECT_EQ(Commands(), "-c renread\n-c browse art4.dat\n");
  Quit();
  ExpectGivenBack();
}

}  // namespace
}  // namespace testing_terminal
