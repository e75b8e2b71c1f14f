// The shell on a pseudo-terminal while it runs commands, tried as a hostile environment would: a
// paste that holds a command key, a nested start, a resize or a stop while a child runs, Ctrl+C
// around each command, signals that end the shell with a child still there, and a report with
// standard output redirected. Whatever happens, the person runs only what they typed, no process
// is left behind, and the terminal ends as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
constexpr std::string_view kEnter = "\r";
constexpr std::string_view kSessionPrompt = "SESSION> ";

std::string DescribeStatus(std::optional<int> status) {
  if (!status) return "still running";
  if (WIFEXITED(*status)) return "exited with " + std::to_string(WEXITSTATUS(*status));
  if (WIFSIGNALED(*status)) return std::string("killed by ") + strsignal(WTERMSIG(*status));
  return "status " + std::to_string(*status);
}

bool ExitedWith(std::optional<int> status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

std::string Repeated(std::string_view bytes, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += bytes;
  return repeated;
}

// The fields of /proc/PID/stat after the program's name: state, parent, group, session, terminal,
// the terminal's foreground group...; none once the process is gone.
std::vector<std::string> ProcessFields(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return {};
  std::istringstream stream(line.substr(nameEnd + 2));
  std::vector<std::string> fields;
  for (std::string field; stream >> field;) fields.push_back(field);
  return fields;
}

std::string ProcessState(pid_t pid) {
  const std::vector<std::string> fields = ProcessFields(pid);
  return fields.empty() ? "" : fields[0];
}

pid_t TerminalForegroundOf(pid_t pid) {
  const std::vector<std::string> fields = ProcessFields(pid);
  return fields.size() > 5 ? std::stoi(fields[5]) : -1;
}

// The processes of a group that still run (a zombie waiting for its parent runs nothing).
std::vector<pid_t> LiveMembers(pid_t group) {
  std::vector<pid_t> members;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0) continue;
    const std::vector<std::string> fields = ProcessFields(pid);
    if (fields.size() > 2 && std::stoi(fields[2]) == group && fields[0] != "Z") {
      members.push_back(pid);
    }
  }
  return members;
}

class ShellRunningCommands : public ::testing::Test {
 protected:
  void SetUp() override { directory = MakeIssueDirectory(); }

  void StartShell(std::map<std::string, std::string> extra = {}) {
    std::map<std::string, std::string> environment = ShellEnvironment(directory, "xterm-256color");
    for (auto& [name, value] : extra) environment[name] = value;
    pty.Start({QPL1_BINARY}, directory.string(), environment);
    ASSERT_TRUE(pty.ReadUntil(std::string(kMenuHeading))) << pty.output();
  }

  // The command interpreter: `body` is the script's text after it logged how it was called.
  void UseInterpreter(const std::string& body) {
    WriteFile(directory / "comspec",
              "#!/bin/sh\necho \"$# ${QPL1_ON_ALTERNATE_SCREEN:-unmarked} $*\" >> '" +
                  (directory / "commands.log").string() + "'\n" + body,
              true);
  }

  std::string Commands() const { return ReadFile(directory / "commands.log"); }

  bool WaitForFile(const std::string& name) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (!ReadFile(directory / name).empty()) return true;
      pty.ReadFor(milliseconds(20));
    }
    return false;
  }

  pid_t PidIn(const std::string& name) const {
    return std::atoi(ReadFile(directory / name).c_str());
  }

  void Quit() {
    const size_t offset = pty.OutputSize();
    pty.Write("x");
    ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kQuitQuestion)));
    pty.Write(std::string(kEnter));
    const std::optional<int> status = pty.Wait();
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
  }

  void ExpectGivenBack() const {
    EXPECT_TRUE(SameModes(pty.Modes(), pty.modesAtStart())) << "the pty's modes were not restored";
    const TerminalModes modes = FollowModes(pty.output());
    EXPECT_FALSE(modes.alternateScreen);
    EXPECT_TRUE(modes.cursorShown);
    EXPECT_FALSE(modes.mouseReports);
    EXPECT_FALSE(modes.bracketedPaste);
  }

  std::filesystem::path directory;
  PtyTerminal pty;
};

// A paste that holds `r` opens the interactive session; what the host had not read of the paste
// yet would go to the interpreter, whose line ends would run it. Without bracketing the shell
// cannot tell a paste from typing, but what came before the session is still not the session's.
class PasteIntoTheMenu : public ShellRunningCommands, public ::testing::WithParamInterface<bool> {};

TEST_P(PasteIntoTheMenu, HoldingTheSessionKeyRunsNothingInTheSession) {
  const bool bracketed = GetParam();
  UseInterpreter("exec /bin/sh \"$@\"\n");
  StartShell({{"PS1", std::string(kSessionPrompt)}});
  std::string paste =
      "aaaa r " + Repeated("z", 6000) + "\rtouch PASTE_RAN\r" + Repeated("y", 3000) + " x\r";
  if (bracketed) paste = "\x1b[200~" + paste + "\x1b[201~";
  const size_t offset = pty.OutputSize();
  for (size_t piece = 0; piece < paste.size(); piece += 1024) {
    ASSERT_TRUE(pty.Write(paste.substr(piece, 1024)));
    // A terminal hands a paste over as fast as it is read; a moment between the pieces lets the
    // session start with some of the paste still to come.
    std::this_thread::sleep_for(milliseconds(2));
  }
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kSessionPrompt))) << "no session";
  pty.ReadFor(milliseconds(300));
  const size_t ended = pty.OutputSize();
  pty.Write("exit\r");
  ASSERT_TRUE(pty.ReadUntilAfter(ended, std::string(kMenuHeading)));
  EXPECT_FALSE(std::filesystem::exists(directory / "PASTE_RAN"));
  // Nor did the pasted keys read before the session act on the menu once it came back: its `x`
  // and Enter would have quit.
  Quit();
  ExpectGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Pastes, PasteIntoTheMenu, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Bracketed" : "Plain";
                         });

// A bracketed paste that holds Enter over an article: the rest of it is text for the menu, never
// input for the article's command (which reads the terminal for a moment here), nor keys for the
// menu once it is back (its `x` and Enter would quit).
TEST_F(ShellRunningCommands, ABracketedPasteHoldingEnterOverAnArticleGivesTheCommandNoneOfIt) {
  UseInterpreter("case \"$*\" in *browse*) stty -icanon min 0 time 5; cat > '" +
                 (directory / "article.input").string() + "';; esac\n");
  StartShell();
  const std::string paste = "\x1b[200~aaaa\r" + Repeated("z", 6000) + "\rtouch PASTE_RAN\r" +
                            Repeated("y", 3000) + " x\r\x1b[201~";
  const size_t offset = pty.OutputSize();
  for (size_t piece = 0; piece < paste.size(); piece += 1024) {
    ASSERT_TRUE(pty.Write(paste.substr(piece, 1024)));
    std::this_thread::sleep_for(milliseconds(2));
  }
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kMenuHeading))) << "the menu did not return";
  ASSERT_TRUE(WaitForFile("commands.log"));
  EXPECT_NE(Commands().find("browse art1.dat"), std::string::npos) << Commands();
  EXPECT_EQ(ReadFile(directory / "article.input"), "") << "the command read the paste";
  pty.ReadFor(milliseconds(300));
  Quit();
  ExpectGivenBack();
}

// A tool typing into the menu, a key every few milliseconds: `r`, then what would be a command
// line once the session's prompt is there. The keys on the heels of `r` are a burst, dropped
// until it ends.
class BurstIntoTheMenu : public ShellRunningCommands, public ::testing::WithParamInterface<int> {};

TEST_P(BurstIntoTheMenu, StartingTheSessionTypesNothingIntoIt) {
  const milliseconds between{GetParam()};
  UseInterpreter("exec /bin/sh \"$@\"\n");
  StartShell({{"PS1", std::string(kSessionPrompt)}});
  const size_t offset = pty.OutputSize();
  for (const char key : "r" + std::string(60, ' ') + "touch BURST_RAN\r") {
    ASSERT_TRUE(pty.Write(std::string(1, key)));
    std::this_thread::sleep_for(between);
  }
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kSessionPrompt))) << "no session";
  pty.ReadFor(milliseconds(300));
  const size_t ended = pty.OutputSize();
  pty.Write("exit\r");
  ASSERT_TRUE(pty.ReadUntilAfter(ended, std::string(kMenuHeading)));
  EXPECT_FALSE(std::filesystem::exists(directory / "BURST_RAN"));
  Quit();
}

INSTANTIATE_TEST_SUITE_P(KeysApart, BurstIntoTheMenu, ::testing::Values(1, 10, 25),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "ms";
                         });

// A burst that goes on past any fixed wait (300 keys 10 ms apart, over 3 s): nothing starts while
// it lasts, and none of it becomes a command line once the session does.
TEST_F(ShellRunningCommands, ALongBurstStartsNothingUntilItsQuietAndRunsNothing) {
  UseInterpreter("exec /bin/sh \"$@\"\n");
  StartShell({{"PS1", std::string(kSessionPrompt)}});
  pty.ReadFor(milliseconds(200));
  const std::string before = Commands();  // the start's own
  const size_t offset = pty.OutputSize();
  for (const char key : "r" + Repeated("touch BURST_RAN\r", 19)) {
    ASSERT_TRUE(pty.Write(std::string(1, key)));
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(Commands(), before) << "the session started while the burst went on";
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kSessionPrompt))) << "no session";
  pty.ReadFor(milliseconds(300));
  const size_t ended = pty.OutputSize();
  pty.Write("exit\r");
  ASSERT_TRUE(pty.ReadUntilAfter(ended, std::string(kMenuHeading)));
  EXPECT_FALSE(std::filesystem::exists(directory / "BURST_RAN"));
  Quit();
}

// Started from a shell's command line, a program finds the alternate screen taken by its parent
// and leaves it alone, even after running a command of its own; the interactive session is no
// such command line, so what it starts finds the terminal as the person does.
TEST_F(ShellRunningCommands, ANestedStartEndsOnTheScreenItStartedOn) {
  StartShell({{"QPL1_ON_ALTERNATE_SCREEN", "1"}});
  Quit();
  EXPECT_EQ(pty.output().find("\x1b[?1049"), std::string::npos)
      << "a nested start switched screens";
}

TEST_F(ShellRunningCommands, OnlyCommandLinesAreMarkedAsNested) {
  UseInterpreter("");
  StartShell({{"QPL1_ON_ALTERNATE_SCREEN", "1"}});
  const size_t offset = pty.OutputSize();
  pty.Write("r");
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kMenuHeading)));
  Quit();
  EXPECT_EQ(Commands(), "2 1 -c renread\n0 unmarked \n");
}

// An interactive interpreter with job control holds the terminal's foreground for its own group,
// so the resize's signal reaches it alone.
TEST_F(ShellRunningCommands, AResizeDuringTheSessionIsSeenAfterIt) {
  UseInterpreter("[ $# -eq 0 ] && exec /bin/sh -im\n");
  StartShell({{"PS1", std::string(kSessionPrompt)}});
  const size_t started = pty.OutputSize();
  pty.Write("r");
  ASSERT_TRUE(pty.ReadUntilAfter(started, std::string(kSessionPrompt))) << "no session";
  pty.Resize(50, 10);
  pty.ReadFor(milliseconds(100));
  const size_t offset = pty.OutputSize();
  pty.Write("exit\r");
  ASSERT_TRUE(pty.ReadUntilAfter(offset, "50 x 10")) << "the new size was not noticed";
  EXPECT_EQ(pty.output().find(kMenuHeading, offset), std::string::npos)
      << "the menu was drawn into a terminal too small for it";
  pty.Resize(80, 25);
  const size_t resized = pty.OutputSize();
  ASSERT_TRUE(pty.ReadUntilAfter(resized, std::string(kMenuHeading)));
  Quit();
}

// A background job of the session in a group of its own outlives the session and comes to the
// shell, which reaps it once it has ended instead of keeping it as a zombie until the end.
TEST_F(ShellRunningCommands, WhatASessionLeftRunningIsReapedOnceItEnds) {
  // The session waits until the job is in a group of its own, out of the hang-up at its end.
  UseInterpreter("[ $# -eq 0 ] && { setsid sleep 0.3 & echo $! > '" + (directory / "job").string() +
                 "'; sleep 0.1; }\nexit 0\n");
  StartShell();
  size_t offset = pty.OutputSize();
  pty.Write("r");
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kMenuHeading)));
  // The job has ended, and waits for the shell to reap it at its next command.
  ASSERT_TRUE(WaitForFile("job"));
  const pid_t job = PidIn("job");
  for (int attempt = 0; attempt < 500 && ProcessState(job) != "Z"; ++attempt) {
    pty.ReadFor(milliseconds(20));
  }
  ASSERT_EQ(ProcessState(job), "Z") << "the job did not end";
  offset = pty.OutputSize();
  pty.Write("r");
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kMenuHeading)));
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::vector<std::string> fields = ProcessFields(std::stoi(name));
    if (fields.size() > 1 && fields[0] == "Z" && fields[1] == std::to_string(pty.pid())) {
      ++zombies;
    }
  }
  EXPECT_EQ(zombies, 0);
  Quit();
}

// Ctrl+C and Ctrl+\ from the keyboard while commands come and go reach only the commands. The
// article's command starts at once (the interactive session first reads a burst of keys away in
// the program's own modes), so the keys keep coming while the terminal changes hands.
class InterruptKeys : public ShellRunningCommands,
                      public ::testing::WithParamInterface<std::string_view> {};

TEST_P(InterruptKeys, AroundCommandsLeaveTheShellRunning) {
  const std::string_view key = GetParam();
  UseInterpreter("");
  StartShell();
  constexpr int kRounds = 50;
  for (int round = 1; round <= kRounds; ++round) {
    pty.Write(std::string(kEnter));
    for (int press = 0; press < 20; ++press) {
      pty.Write(std::string(key));
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const std::optional<int> status = pty.Wait(milliseconds(1));
    ASSERT_FALSE(status) << "after " << round << " rounds: " << DescribeStatus(status);
  }
  pty.ReadFor(milliseconds(200));
  Quit();
  ExpectGivenBack();
  EXPECT_TRUE(std::filesystem::exists(directory / "reader.vol"));
}

INSTANTIATE_TEST_SUITE_P(Keys, InterruptKeys, ::testing::Values("\x03", "\x1c"),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           return info.param == "\x03" ? "CtrlC" : "CtrlBackslash";
                         });

// How the shell's end, or its interpreter's, comes while an article's command runs: the
// interpreter has started a program of its own that reads the terminal. The shell runs under a
// parent that stays, as a person's login shell does (the pseudo-terminal's own session leader
// ends with its program, and its terminal's hang-up would end everything on it).
struct ChildEnding {
  int signalNumber;
  bool toTheInterpreter;  // else to the shell
  bool hangupIgnored;     // the command ignores SIGHUP, so only the kill after it ends it
};

constexpr ChildEnding kChildEndings[] = {
    {SIGTERM, false, false}, {SIGHUP, false, false}, {SIGINT, false, false},
    {SIGQUIT, false, false}, {SIGTERM, false, true}, {SIGKILL, true, false},
};

class ChildEnded : public ShellRunningCommands, public ::testing::WithParamInterface<ChildEnding> {
 protected:
  // The living processes of `group` other than the shell's parent.
  std::vector<pid_t> LeftOf(pid_t group) const {
    std::vector<pid_t> left = LiveMembers(group);
    std::erase(left, pty.pid());
    return left;
  }
};

TEST_P(ChildEnded, NothingOfTheCommandOutlivesIt) {
  const ChildEnding& ending = GetParam();
  UseInterpreter("case \"$*\" in *browse*) " +
                 std::string(ending.hangupIgnored ? "trap '' HUP; " : "") + "echo $$ > '" +
                 (directory / "interpreter").string() + "'; cat >/dev/null;; esac\n");
  pty.Start({"/bin/sh", "-c", "\"$0\"; echo \"SHELL ENDED $?\"; exec sleep 60", QPL1_BINARY},
            directory.string(), ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(pty.ReadUntil(std::string(kMenuHeading))) << pty.output();
  const std::vector<std::string> children = [&] {
    std::ifstream list("/proc/" + std::to_string(pty.pid()) + "/task/" + std::to_string(pty.pid()) +
                       "/children");
    std::vector<std::string> pids;
    for (std::string pid; list >> pid;) pids.push_back(pid);
    return pids;
  }();
  ASSERT_EQ(children.size(), 1u);
  const pid_t shell = std::stoi(children[0]);

  pty.Write(std::string(kEnter));
  ASSERT_TRUE(WaitForFile("interpreter"));
  const pid_t interpreter = PidIn("interpreter");
  const pid_t group = getpgid(interpreter);
  ASSERT_GT(group, 0);
  ASSERT_EQ(LeftOf(group).size(), group == getpgid(shell) ? 3u : 2u)
      << "not the interpreter and its program";
  const size_t offset = pty.OutputSize();
  if (ending.toTheInterpreter) {
    kill(interpreter, ending.signalNumber);
    ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kMenuHeading)));
    EXPECT_EQ(LeftOf(group), std::vector<pid_t>{}) << "the menu came back over them";
    const size_t quitting = pty.OutputSize();
    pty.Write("x");
    ASSERT_TRUE(pty.ReadUntilAfter(quitting, std::string(kQuitQuestion)));
    pty.Write(std::string(kEnter));
    EXPECT_TRUE(pty.ReadUntilAfter(quitting, "SHELL ENDED 0"));
  } else {
    kill(shell, ending.signalNumber);
    EXPECT_TRUE(
        pty.ReadUntilAfter(offset, "SHELL ENDED " + std::to_string(128 + ending.signalNumber)));
    EXPECT_EQ(LeftOf(group), std::vector<pid_t>{});
  }
  ExpectGivenBack();
  pty.Signal(SIGKILL);
  for (pid_t left : LeftOf(group)) kill(left, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Endings, ChildEnded, ::testing::ValuesIn(kChildEndings),
                         [](const ::testing::TestParamInfo<ChildEnding>& info) {
                           return std::string(sigabbrev_np(info.param.signalNumber)) +
                                  (info.param.toTheInterpreter ? "ToTheInterpreter"
                                                               : "ToTheShell") +
                                  (info.param.hangupIgnored ? "WithTheHangupIgnored" : "");
                         });

// The shell ended from outside during the interactive session, whose interpreter put each job in a
// group of its own: every one of them is hung up (a background job that takes the hang-up writes
// a file), and one deaf to it in the foreground is killed. Nothing of the person's own session
// (the parent that stands for their login shell) is touched.
class ShellEndedDuringTheSession : public ShellRunningCommands,
                                   public ::testing::WithParamInterface<int> {};

TEST_P(ShellEndedDuringTheSession, EndsEveryJobItsInterpreterMade) {
  const int signalNumber = GetParam();
  UseInterpreter("[ $# -eq 0 ] && exec /bin/sh -im\n");
  std::map<std::string, std::string> environment = ShellEnvironment(directory, "xterm-256color");
  environment["PS1"] = kSessionPrompt;
  pty.Start({"/bin/sh", "-c", "\"$0\"; echo \"SHELL ENDED $?\"; exec sleep 60", QPL1_BINARY},
            directory.string(), environment);
  ASSERT_TRUE(pty.ReadUntil(std::string(kMenuHeading))) << pty.output();
  const pid_t shell = [&] {
    std::ifstream list("/proc/" + std::to_string(pty.pid()) + "/task/" + std::to_string(pty.pid()) +
                       "/children");
    pid_t pid = 0;
    list >> pid;
    return pid;
  }();
  ASSERT_GT(shell, 0);
  size_t offset = pty.OutputSize();
  pty.Write("r");
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kSessionPrompt))) << "no session";
  pty.Write(
      "sh -c 'trap \"echo > background-hung-up; exit\" HUP; echo $$ > background;"
      " while :; do sleep 1; done' &\r");
  offset = pty.OutputSize();
  pty.Write(
      "perl -e '$SIG{HUP} = \"IGNORE\"; open(F, \">foreground\"); print F $$; close(F);"
      " sleep 1000'\r");
  ASSERT_TRUE(WaitForFile("background"));
  ASSERT_TRUE(WaitForFile("foreground"));
  const pid_t background = PidIn("background");
  const pid_t foreground = PidIn("foreground");
  ASSERT_NE(getpgid(foreground), getpgid(background));
  ASSERT_NE(getpgid(foreground), getpgid(shell)) << "the job runs in a group of its own";

  offset = pty.OutputSize();
  kill(shell, signalNumber);
  EXPECT_TRUE(pty.ReadUntilAfter(offset, "SHELL ENDED " + std::to_string(128 + signalNumber)));
  EXPECT_TRUE(std::filesystem::exists(directory / "background-hung-up"))
      << "the background job got no hang-up";
  // What was killed may stay a zombie a moment, until the system reaps it.
  const auto goneSoon = [](pid_t pid) {
    for (int attempt = 0; attempt < 200; ++attempt) {
      const std::string state = ProcessState(pid);
      if (state.empty() || state == "Z") return true;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  };
  EXPECT_TRUE(goneSoon(foreground)) << "the job deaf to the hang-up is still running";
  EXPECT_TRUE(goneSoon(background));
  const std::string parentState = ProcessState(pty.pid());
  EXPECT_TRUE(!parentState.empty() && parentState != "Z") << "the person's own shell goes on";
  ExpectGivenBack();
  pty.Signal(SIGKILL);
  for (pid_t left : {foreground, background}) kill(left, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Signals, ShellEndedDuringTheSession, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// A stop while a companion runs: of the shell alone while the companion runs raw, or typed at
// the companion (Ctrl+Z), which stops its job. The person gets the terminal in its normal modes,
// and `fg` gives the companion its own modes and the terminal again.
class StopWhileACompanionRuns : public ShellRunningCommands,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(StopWhileACompanionRuns, GivesTheTerminalBackAndFgReturnsIt) {
  const bool typed = GetParam();
  UseInterpreter("case \"$*\" in *browse*) " +
                 std::string(typed ? "" : "stty raw -echo; printf '\\033[?1003h'; ") +
                 "echo $$ > '" + (directory / "companion").string() +
                 "'; exec cat >/dev/null;; esac\n");
  StartShell();
  pty.Write(std::string(kEnter));
  ASSERT_TRUE(WaitForFile("companion"));
  const pid_t companion = PidIn("companion");
  const termios companionModes = pty.Modes();
  ASSERT_EQ(SameModes(companionModes, pty.modesAtStart()), typed);

  if (typed) {
    pty.Write("\x1a");
  } else {
    pty.Signal(SIGTSTP);
  }
  ASSERT_TRUE(pty.Stopped());
  ExpectGivenBack();
  // The stop reaches the companion once it is next scheduled.
  for (int attempt = 0; attempt < 50 && ProcessState(companion) != "T"; ++attempt) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(ProcessState(companion), "T") << "the companion went on under the person's prompt";

  pty.Signal(SIGCONT);
  // Its modes, its screen, and the terminal's foreground come back, and it runs again.
  const auto companionBack = [&] {
    return SameModes(pty.Modes(), companionModes) && FollowModes(pty.output()).alternateScreen &&
           ProcessState(companion) != "T" && TerminalForegroundOf(companion) == getpgid(companion);
  };
  for (int attempt = 0; attempt < 250 && !companionBack(); ++attempt) {
    pty.ReadFor(milliseconds(20));
  }
  EXPECT_TRUE(SameModes(pty.Modes(), companionModes)) << "the companion's modes did not come back";
  EXPECT_TRUE(FollowModes(pty.output()).alternateScreen);
  EXPECT_NE(ProcessState(companion), "T");
  EXPECT_EQ(TerminalForegroundOf(companion), getpgid(companion));

  const size_t offset = pty.OutputSize();
  kill(companion, SIGTERM);
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kMenuHeading)));
  Quit();
  ExpectGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Stops, StopWhileACompanionRuns, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "TypedAtTheCompanion" : "OfTheShellAlone";
                         });

// A stop from outside while the session's interpreter runs a program as a job of its own, in the
// terminal's foreground: that job stops too (it would go on reading the keyboard under the
// person's prompt), and `fg` gives the terminal back to it, not to the interpreter.
TEST_F(ShellRunningCommands, AStopDuringTheSessionStopsItsJobInFrontAndFgReturnsTheTerminalToIt) {
  UseInterpreter("[ $# -eq 0 ] && { echo $$ > '" + (directory / "interpreter").string() +
                 "'; exec /bin/sh -im; }\n");
  StartShell({{"PS1", std::string(kSessionPrompt)}});
  size_t offset = pty.OutputSize();
  pty.Write("r");
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kSessionPrompt))) << "no session";
  pty.Write("sh -c 'echo $$ > job; exec cat'\r");
  ASSERT_TRUE(WaitForFile("job"));
  const pid_t interpreter = PidIn("interpreter");
  const pid_t job = PidIn("job");
  const auto inFront = [&] { return TerminalForegroundOf(job) == getpgid(job); };
  for (int attempt = 0; attempt < 250 && !inFront(); ++attempt) pty.ReadFor(milliseconds(20));
  ASSERT_TRUE(inFront()) << "the job never held the terminal";
  ASSERT_NE(getpgid(job), getpgid(interpreter));

  pty.Signal(SIGTSTP);
  ASSERT_TRUE(pty.Stopped());
  EXPECT_TRUE(SameModes(pty.Modes(), pty.modesAtStart())) << "the pty's modes were not restored";
  const auto stopped = [&] { return ProcessState(job) == "T" && ProcessState(interpreter) == "T"; };
  for (int attempt = 0; attempt < 50 && !stopped(); ++attempt) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(ProcessState(job), "T") << "the job went on reading the keyboard";
  EXPECT_EQ(ProcessState(interpreter), "T");

  offset = pty.OutputSize();
  pty.Signal(SIGCONT);
  const auto running = [&] {
    return inFront() && ProcessState(job) != "T" && ProcessState(interpreter) != "T";
  };
  for (int attempt = 0; attempt < 250 && !running(); ++attempt) pty.ReadFor(milliseconds(20));
  EXPECT_TRUE(inFront()) << "the terminal went to group " << TerminalForegroundOf(job)
                         << ", not to the job's " << getpgid(job);
  EXPECT_NE(ProcessState(job), "T");
  // The interpreter never saw its job stop, so it did not take the terminal from it.
  pty.ReadFor(milliseconds(200));
  EXPECT_EQ(pty.output().find("Stopped", offset), std::string::npos) << pty.output().substr(offset);

  // The job reads the keyboard again: its end of file ends it, and the session's exit the session.
  pty.Write("\x04");
  for (int attempt = 0; attempt < 250 && !ProcessState(job).empty(); ++attempt) {
    pty.ReadFor(milliseconds(20));
  }
  EXPECT_EQ(ProcessState(job), "") << "the job did not read its end of file";
  offset = pty.OutputSize();
  pty.Write("exit\r");
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kMenuHeading)));
  Quit();
  ExpectGivenBack();
}

// The report stays on the person's terminal once it is given back, once, whether standard output
// is that terminal or goes to a file (which gets it too, without the key wait).
class ReportAtTheEnd : public ShellRunningCommands, public ::testing::WithParamInterface<bool> {};

size_t Occurrences(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_P(ReportAtTheEnd, ReachesTheTerminalOnce) {
  const bool redirected = GetParam();
  std::filesystem::remove(directory / "browse.com");
  const std::filesystem::path log = directory / "log";
  const std::string binary = std::string("'") + QPL1_BINARY + "'";
  pty.Start({"/bin/sh", "-c", "exec " + binary + (redirected ? " > '" + log.string() + "'" : "")},
            directory.string(), ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(pty.ReadUntil(std::string(kMenuHeading))) << pty.output();
  pty.Write("x");
  ASSERT_TRUE(pty.ReadUntil(std::string(kQuitQuestion)));
  pty.Write(std::string(kEnter));
  if (!redirected) {
    ASSERT_TRUE(pty.ReadUntil(std::string(menu::kHitAnyKey)));
    pty.ReadFor(milliseconds(500));
    pty.Write(" ");
  }
  const std::optional<int> status = pty.Wait();
  EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
  EXPECT_EQ(Occurrences(TextOnMainScreen(pty.output()), menu::kFileNotFound), 1u) << pty.output();
  if (redirected) {
    EXPECT_EQ(Occurrences(ReadFile(log), menu::kFileNotFound), 1u);
  }
  ExpectGivenBack();
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, ReportAtTheEnd, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Redirected" : "TheTerminal";
                         });

// The shell and its companions copied where another user can reach them, with a fresh issue
// directory beside them: a checkout under a private folder (root's home, a `mktemp -d`) is out
// of that user's reach. Empty when the system's temporary folder is no better.
std::filesystem::path CopyWithinReachOf(const std::string& user) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "qpl1-other-user-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const std::filesystem::path root = pattern;
  std::filesystem::permissions(
      root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                std::filesystem::perms::others_exec);
  std::filesystem::create_directories(root / "bin");
  std::filesystem::create_directories(root / "libexec/qpl1");
  std::filesystem::create_directories(root / "issue");
  std::filesystem::copy_file(QPL1_BINARY, root / "bin/qpl1");
  for (const char* companion : {"browse", "renread"}) {
    std::filesystem::copy_file(std::filesystem::path(QPL1_COMPANIONS) / companion,
                               root / "libexec/qpl1" / companion);
  }
  const std::string probe = "/usr/bin/setpriv --reuid=" + user + " --regid=" + user +
                            " --clear-groups test -x '" + (root / "bin/qpl1").string() + "'";
  if (std::system(probe.c_str()) != 0) {
    std::filesystem::remove_all(root);
    return {};
  }
  return root;
}

// An issue directory that cannot be written: nothing can make the reader ready or put it to rest,
// and the person is told so by the reader and, once the terminal is theirs, by the shell. Run as
// a user the directory's modes bind (root's writes would pass them).
TEST_F(ShellRunningCommands, AnUnwritableIssueDirectoryIsNamedAsTheReason) {
  constexpr const char* kOtherUser = "65534";
  std::string program = QPL1_BINARY;
  std::filesystem::path reachable;
  if (geteuid() == 0) {
    reachable = CopyWithinReachOf(kOtherUser);
    if (reachable.empty()) {
      GTEST_SKIP() << "user " << kOtherUser << " can reach neither the build tree nor "
                   << std::filesystem::temp_directory_path();
    }
    program = (reachable / "bin/qpl1").string();
    directory = reachable / "issue";
    WriteFile(directory / "browse.com", "reader settings\n");
  }
  std::filesystem::rename(directory / "browse.com", directory / "reader.vol");
  WriteFile(directory / "art1.dat", "The article\ntext\n");
  std::filesystem::permissions(
      directory, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                     std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  std::vector<std::string> command = {program};
  if (geteuid() == 0) {
    command.insert(command.begin(), {"/usr/bin/setpriv", std::string("--reuid=") + kOtherUser,
                                     std::string("--regid=") + kOtherUser, "--clear-groups"});
  }
  std::map<std::string, std::string> environment = ShellEnvironment(directory, "xterm-256color");
  environment["COMSPEC"] = "/bin/sh";
  pty.Start(command, directory.string(), environment);
  ASSERT_TRUE(pty.ReadUntil(std::string(kMenuHeading))) << pty.output();
  ASSERT_NE(access((directory / "browse.com").c_str(), F_OK), 0) << "the directory was written";

  size_t offset = pty.OutputSize();
  pty.Write(std::string(kEnter));
  EXPECT_TRUE(pty.ReadUntilAfter(offset, "so they cannot be made ready here"))
      << "the reader gave other advice";
  EXPECT_EQ(pty.output().find("run renread", offset), std::string::npos);
  offset = pty.OutputSize();
  pty.Write(" ");
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kMenuHeading)));
  pty.Write("x");
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(kQuitQuestion)));
  pty.Write(std::string(kEnter));
  ASSERT_TRUE(pty.ReadUntilAfter(offset, std::string(menu::kHitAnyKey)));
  // Keys that come before the wait has begun are not its answer.
  pty.ReadFor(milliseconds(500));
  pty.Write(" ");
  const std::optional<int> status = pty.Wait();
  EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
  EXPECT_NE(TextOnMainScreen(pty.output())
                .find("the issue directory " + directory.string() + " cannot be written"),
            std::string::npos)
      << pty.output();
  EXPECT_TRUE(std::filesystem::exists(directory / "reader.vol"));
  ExpectGivenBack();
  if (!reachable.empty() && !HasFailure()) std::filesystem::remove_all(reachable);
}

// PATH parts its entries at ':', so a companions' directory whose path holds one would be looked
// for in pieces: the shell refuses to start rather than open nothing.
TEST_F(ShellRunningCommands, ACompanionDirectoryThatCannotGoOnPathIsRefusedAtStart) {
  const std::filesystem::path installed = directory / "odd:place";
  std::filesystem::create_directories(installed / "bin");
  std::filesystem::create_directories(installed / "libexec" / "qpl1");
  std::filesystem::copy_file(QPL1_BINARY, installed / "bin" / "qpl1");
  for (const char* companion : {"browse", "renread"}) {
    std::filesystem::copy_file(std::filesystem::path(QPL1_COMPANIONS) / companion,
                               installed / "libexec" / "qpl1" / companion);
  }
  pty.Start({(installed / "bin" / "qpl1").string()}, directory.string(),
            ShellEnvironment(directory, "xterm-256color"));
  const std::optional<int> status = pty.Wait();
  EXPECT_TRUE(ExitedWith(status, 1)) << DescribeStatus(status);
  EXPECT_NE(pty.output().find((installed / "libexec" / "qpl1").string() + " cannot go on PATH"),
            std::string::npos)
      << pty.output();
  EXPECT_EQ(pty.output().find("\x1b[?1049h"), std::string::npos) << "the terminal was taken";
  EXPECT_EQ(Commands(), "") << "a command ran";
  EXPECT_TRUE(std::filesystem::exists(directory / "browse.com"));
}

}  // namespace
}  // namespace testing_terminal
