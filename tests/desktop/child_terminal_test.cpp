/*
 * Runs real shell commands on a `ChildTerminal` and checks the text screen they leave, the keys
 * and environment they receive, and what remains of their processes afterwards. A typical test
 * starts a line, pumps until an expected row shows or the child has ended, and only then reads
 * cells and cursor, counting rows and columns from 0. The tests about letting go take process ids
 * from the screen, destroy the terminal and look the ids up in /proc, which ties them to Linux.
 */
#include "hosts/desktop/child_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/screen_fixture.h"

namespace {

using host::ChildTerminal;
using host::ChildTerminalSettings;
using host::keys::NamedKey;
using pc::attribute::Make;
using screen_fixture::ScopedEnvironment;
using screen_fixture::TempDirectory;
using namespace std::chrono_literals;

// Every test runs its line through /bin/sh, whatever the user's own shell is.
class ChildTerminalTest : public testing::Test {
 protected:
  // A failed start is recorded here but does not stop the test, so callers check the pointer with
  // ASSERT_TRUE before using it.
  std::unique_ptr<ChildTerminal> Start(std::string_view line, ChildTerminalSettings settings = {}) {
    pc::DosError error = pc::DosError::kNone;
    auto terminal = ChildTerminal::Start(line, settings, error);
    EXPECT_EQ(error, pc::DosError::kNone);
    return terminal;
  }

  // Pumps as the host would, waiting on the descriptor, until `done` or a generous deadline.
  static bool PumpUntil(ChildTerminal& terminal, const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      // The time left is worked out anew each round, so a child that keeps writing cannot stretch
      // the deadline. Less than a millisecond left rounds down to 0 and counts as expired.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd ready{.fd = terminal.ReadyDescriptor(), .events = POLLIN, .revents = 0};
      // The result is not needed: after a time-out or an interrupted wait the loop pumps once
      // more, and `done` decides.
      poll(&ready, 1, static_cast<int>(left.count()));
      terminal.Pump();
    }
    return true;
  }

  static bool PumpUntilEnded(ChildTerminal& terminal) {
    return PumpUntil(terminal, [&] { return terminal.Ended(); });
  }

  static std::string Row(const ChildTerminal& terminal, int row) {
    std::string text;
    for (int column = 0; column < pc::kTextColumns; ++column) {
      text.push_back(static_cast<char>(terminal.Cell(row, column).character));
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
    // empty string. For "two" and 77 blanks it gives 2, and three characters are kept.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Set before a test's body runs, so a test can put its own COMSPEC over it, as the one for
  // failing starts does.
  ScopedEnvironment comspec_{"COMSPEC", "/bin/sh"};
};

// A process is gone when it has no entry or only a zombie's, whoever its parent is now.
bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The command name stands in parentheses and may itself hold spaces or a ')', so the search is
  // for the last one. In "42 (a) b) Z 1" the state letter is two places after it.
  size_t afterName = line.rfind(')');
  return afterName != std::string::npos && line.substr(afterName + 2, 1) == "Z";
}

// The processes of `session` still running (not zombies), as /proc tells them.
std::vector<pid_t> LiveProcessesOfSession(pid_t session) {
  std::vector<pid_t> live;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    // A process may end between the listing of /proc and this read; it is then no longer live.
    if (!std::getline(stat, line)) continue;
    const size_t afterName = line.rfind(')');
    if (afterName == std::string::npos) continue;
    std::istringstream fields(line.substr(afterName + 2));
    char state = 'Z';
    pid_t parent = 0, group = 0, sessionOfIt = 0;
    // The fields after the name are state, parent, group and session: "S 10 57 42" is a sleeping
    // process of group 57 in session 42. Matching on the session finds jobs that moved to groups
    // of their own.
    if (fields >> state >> parent >> group >> sessionOfIt && sessionOfIt == session &&
        state != 'Z' && state != 'X') {
      live.push_back(std::stoi(name));
    }
  }
  return live;
}

// For processes that are not the test's own children: it cannot wait for them with waitpid, so it
// looks every 10 ms for up to 5 s.
bool GoneSoon(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!ProcessGone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    usleep(10'000);
  }
  return true;
}

TEST_F(ChildTerminalTest, ColouredOutputShowsInThePcsAttributes) {
  auto terminal = Start(
      "printf '\\033[33mbrown\\033[0m \\033[1;31mred\\033[0m \\033[44mblue\\033[0m "
      "\\342\\225\\220\\n'");
  ASSERT_TRUE(terminal);
  ASSERT_TRUE(PumpUntilEnded(*terminal));
  EXPECT_EQ(Row(*terminal, 0), "brown red blue \xCD");
  struct Expected {
    int column;
    uint8_t attribute;
  };
  // ANSI counts red as 1 and blue as 4, the PC the other way round. So 33 (red and green) becomes
  // 6, 1;31 becomes 4 plus 8 for bold, 12, and background 44 becomes 1. Columns 5 and 15 check
  // that each reset returns to 7 on 0.
  for (Expected e :
       {Expected{0, Make(6, 0)}, Expected{4, Make(6, 0)}, Expected{5, Make(7, 0)},
        Expected{6, Make(12, 0)}, Expected{10, Make(7, 1)}, Expected{15, Make(7, 0)}}) {
    EXPECT_EQ(terminal->Cell(0, e.column).attribute, e.attribute) << "column " << e.column;
  }
  // The terminal's own line ending took the cursor to the start of the next row.
  EXPECT_EQ(terminal->Cursor().row, 1);
  EXPECT_EQ(terminal->Cursor().column, 0);
}

TEST_F(ChildTerminalTest, CursorStandsAfterTheOutput) {
  // The sleep keeps the child running, so the cursor is seen during its life and not after its
  // end.
  auto terminal = Start("printf 'one\\ntwo'; sleep 100");
  ASSERT_TRUE(terminal);
  ASSERT_TRUE(PumpUntil(*terminal, [&] { return Row(*terminal, 1) == "two"; }));
  EXPECT_EQ(terminal->Cursor().row, 1);
  EXPECT_EQ(terminal->Cursor().column, 3);
  EXPECT_TRUE(terminal->Cursor().visible);
}

TEST_F(ChildTerminalTest, TypedKeysReachTheChild) {
  auto terminal = Start("read line; echo \"got:$line\"");
  ASSERT_TRUE(terminal);
  // Looping over the literal itself also visits its terminating zero, which the check below leaves
  // out.
  for (char32_t character : U"hi\u00e9") {
    if (character) terminal->TypeCharacter(character);
  }
  // Takes back the é, which is two bytes in UTF-8: if only one went, a stray byte would stay in
  // the line the child reads.
  terminal->PressKey(NamedKey::kBackspace);
  terminal->TypeCharacter(U'!');
  terminal->PressKey(NamedKey::kEnter);
  ASSERT_TRUE(PumpUntilEnded(*terminal));
  EXPECT_EQ(Row(*terminal, 0), "hi!");  // the terminal's echo, after the erase
  EXPECT_EQ(Row(*terminal, 1), "got:hi!");
}

TEST_F(ChildTerminalTest, EmptyLineIsAnInteractiveSessionWithJobControl) {
  ScopedEnvironment prompt("PS1", "$ ");
  auto terminal = Start("");
  ASSERT_TRUE(terminal);
  // A view made from the literal stops before the terminating zero, so no check for it is needed
  // here. All three lines are typed without waiting for a prompt; the terminal holds them until
  // the shell reads.
  for (char32_t character : std::u32string_view(U"sleep 100 &\rjobs\rkill %1; exit\r")) {
    if (character == U'\r') {
      terminal->PressKey(NamedKey::kEnter);
    } else {
      terminal->TypeCharacter(character);
    }
  }
  ASSERT_TRUE(PumpUntilEnded(*terminal));
  std::string screen;
  for (int row = 0; row < pc::kTextRows; ++row) screen += Row(*terminal, row) + "\n";
  EXPECT_NE(screen.find("Running"), std::string::npos) << screen;
  // A shell prints this when it cannot take control of its terminal.
  EXPECT_EQ(screen.find("job control turned off"), std::string::npos) << screen;
}

TEST_F(ChildTerminalTest, ChildLeadsASessionOnItsOwnTerminal) {
  ScopedEnvironment tmux("TMUX", "/tmp/tmux-0/default,1,0");
  ScopedEnvironment term("TERM", "screen");
  ScopedEnvironment kitty("KITTY_WINDOW_ID", "4");
  ScopedEnvironment lines("LINES", "50");
  // `${TMUX-none}` gives "none" only if the variable is unset, not if it is merely empty. Fields
  // 5, 6 and 8 of the stat line are the process group, the session and the terminal's foreground
  // group; all three must equal the shell's own id.
  auto terminal = Start(
      "echo \"$TERM $COLORTERM ${TMUX-none} ${KITTY_WINDOW_ID-none} ${LINES-none}\"; stty size;"
      "set -- $(cut -d' ' -f5,6,8 /proc/$$/stat); [ $1 = $$ ] && [ $2 = $$ ] && [ $3 = $$ ] &&"
      " echo leader");
  ASSERT_TRUE(terminal);
  ASSERT_TRUE(PumpUntilEnded(*terminal));
  EXPECT_EQ(Row(*terminal, 0), "xterm-256color truecolor none none none");
  EXPECT_EQ(Row(*terminal, 1), "25 80");
  EXPECT_EQ(Row(*terminal, 2), "leader");  // its own session and the terminal's foreground group
}

TEST_F(ChildTerminalTest, RunsInTheDirectoryWithTheCompanionsFirstOnPath) {
  TempDirectory directory;
  directory.Write("companions/hello", "#!/bin/sh\necho companion here\n", true);
  // "hello" has no slash and is not in the working directory itself, so the shell can find it only
  // through PATH.
  auto terminal = Start("pwd; hello", {.workingDirectory = directory.path().string(),
                                       .companionDirectory = directory / "companions"});
  ASSERT_TRUE(terminal);
  ASSERT_TRUE(PumpUntilEnded(*terminal));
  EXPECT_EQ(Row(*terminal, 0), directory.path().string());
  EXPECT_EQ(Row(*terminal, 1), "companion here");
}

TEST_F(ChildTerminalTest, ACommandThatCannotStartIsAnError) {
  struct Case {
    const char* interpreter;
    std::string workingDirectory;
  };
  // The first case fails on the interpreter, the second on the directory. Both must come back from
  // Start as an error with no terminal, not as a child that ends at once.
  for (const Case& c : {Case{"/nonexistent/interpreter", ""}, Case{"/bin/sh", "/nonexistent"}}) {
    ScopedEnvironment comspec("COMSPEC", c.interpreter);
    pc::DosError error = pc::DosError::kNone;
    auto terminal = ChildTerminal::Start(
        "true", {.workingDirectory = c.workingDirectory, .companionDirectory = ""}, error);
    EXPECT_FALSE(terminal) << c.interpreter;
    EXPECT_EQ(error, pc::DosError::kIllegalFunctionCall) << c.interpreter;
  }
}

TEST_F(ChildTerminalTest, EndIsSeenWithAllTheOutputOnScreen) {
  // More than one pump takes, and a background job that keeps the terminal open after the end.
  auto terminal = Start("sleep 100 & seq 1 20000; printf last");
  ASSERT_TRUE(terminal);
  ASSERT_TRUE(PumpUntilEnded(*terminal));
  // "last" has no line ending, so it stays on the bottom row, 24, with the final number just above
  // it.
  EXPECT_EQ(Row(*terminal, 23), "20000");
  EXPECT_EQ(Row(*terminal, 24), "last");
  EXPECT_FALSE(terminal->Pump());
}

TEST_F(ChildTerminalTest, IdleChildWakesNobody) {
  // One that writes and waits, and one that closes the terminal but keeps running: each wakes the
  // host a few times at most (its output, the hang-up), never again and again.
  for (const char* line :
       {"echo ready; sleep 100", "echo ready; exec >/dev/null 2>&1 </dev/null; sleep 100"}) {
    auto terminal = Start(line);
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(PumpUntil(*terminal, [&] { return Row(*terminal, 0) == "ready"; }));
    int wakeUps = 0;
    auto end = std::chrono::steady_clock::now() + 300ms;
    for (auto now = std::chrono::steady_clock::now(); now < end;
         now = std::chrono::steady_clock::now()) {
      pollfd ready{.fd = terminal->ReadyDescriptor(), .events = POLLIN, .revents = 0};
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
      // The extra millisecond makes up for rounding down: with 0.4 ms left, a time-out of 0 would
      // make the loop spin until the end.
      if (poll(&ready, 1, static_cast<int>(left.count()) + 1) > 0) ++wakeUps;
      terminal->Pump();
      // Ten is already well past the limit of 3, so a descriptor that stays ready fails the test
      // without a busy loop for the rest of the time.
      if (wakeUps > 10) break;
    }
    EXPECT_LE(wakeUps, 3) << line;
    EXPECT_FALSE(terminal->Ended()) << line;
  }
}

TEST_F(ChildTerminalTest, LettingGoEndsTheChildAndItsJobs) {
  struct Case {
    const char* line;
    const char* why;
  };
  // An ignored signal stays ignored in the programs a shell starts, so in the second case the
  // sleep is deaf to the hang-up too.
  const Case cases[] = {
      {"sleep 100 & echo $$ $!; wait", "a hang-up ends it"},
      {"trap '' HUP; sleep 100 & echo $$ $!; wait", "it ignores the hang-up, so it is killed"},
  };
  for (const Case& c : cases) {
    auto terminal = Start(c.line);
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(PumpUntil(*terminal, [&] { return !Row(*terminal, 0).empty(); }));
    pid_t shell = 0, job = 0;
    ASSERT_EQ(sscanf(Row(*terminal, 0).c_str(), "%d %d", &shell, &job), 2) << c.why;
    terminal.reset();
    // -1 means the shell is no longer a child of this process. A zombie would give its id here,
    // yet pass the ProcessGone check below, so this check comes first.
    EXPECT_EQ(waitpid(shell, nullptr, WNOHANG), -1) << c.why << ": reaped, no zombie left";
    EXPECT_TRUE(ProcessGone(shell)) << c.why;
    // The job was the shell's child, not the test's, so its end may show a little later.
    EXPECT_TRUE(GoneSoon(job)) << c.why;
  }
}

// A job in a group of its own that takes the hang-up writes a file: the kill after the grace
// alone would leave none.
TEST_F(ChildTerminalTest, LettingGoHangsUpAJobInAGroupOfItsOwnBeforeAnyKill) {
  TempDirectory directory;
  // The handler is set before "ready" is printed, and `$|` turns off buffering, so once the row
  // shows the hang-up cannot come too early.
  auto terminal = Start(
      "perl -e 'setpgrp; $SIG{HUP} = sub { open(F, \">hung-up\"); close(F); exit }; $| = 1;"
      " print \"ready\\n\"; sleep 100' & wait",
      {.workingDirectory = directory.path().string(), .companionDirectory = ""});
  ASSERT_TRUE(terminal);
  ASSERT_TRUE(PumpUntil(*terminal, [&] { return Row(*terminal, 0) == "ready"; }));
  terminal.reset();
  // Looked at once, without waiting: the job must have had its time to act before reset()
  // returned.
  EXPECT_TRUE(std::filesystem::exists(directory / "hung-up")) << "the job got its hang-up";
}

// A job deaf to the hang-up forks every 4 ms, each child making a group of its own: a single
// round of the kill misses the groups made while it runs.
TEST_F(ChildTerminalTest, LettingGoKillsAProcessThatKeepsMakingGroupsAndAllItMade) {
  auto terminal = Start(
      "echo $$; perl -e 'setpgrp; $SIG{HUP} = \"IGNORE\"; while (1) {"
      " if (!fork) { setpgrp; sleep 1000; exit } select(undef, undef, undef, 0.004) }' & wait");
  ASSERT_TRUE(terminal);
  ASSERT_TRUE(PumpUntil(*terminal, [&] { return !Row(*terminal, 0).empty(); }));
  // The shell leads its session, so the id it prints is the session's id as well.
  const pid_t session = std::stoi(Row(*terminal, 0));
  // Time for some dozens of forks, at 4 ms each, before the terminal goes.
  usleep(200'000);
  terminal.reset();
  std::vector<pid_t> left = LiveProcessesOfSession(session);
  for (int wait = 0; !left.empty() && wait < 100; ++wait) {
    usleep(10'000);  // the last of the killed may take a moment to go
    left = LiveProcessesOfSession(session);
  }
  EXPECT_EQ(left.size(), 0u) << "processes of the session survived the kill";
  // Clears up after a failed run, once the result is recorded. It goes round again because the
  // forking process can add another child between the listing and the kill.
  for (int round = 0; round < 100 && !LiveProcessesOfSession(session).empty(); ++round) {
    for (pid_t process : LiveProcessesOfSession(session)) kill(process, SIGKILL);
    usleep(10'000);
  }
}

}  // namespace
