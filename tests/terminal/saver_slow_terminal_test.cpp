// The saver on a terminal that stops reading for a while: a frame the terminal cannot take yet
// is skipped, never a pass, so the saver keeps its pace and the picture catches up afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/menu_text.h"
#include "tests/support/pty_terminal.h"
#include "tests/terminal/terminal_fixture.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;
using testing_support::PtyTerminal;
namespace menu = testing_support::menu;

// How often the process has gone to sleep of its own accord: once a pass, as each pass rests
// until the next is due, and once in all when a write blocks it.
std::optional<long> VoluntarySwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  }
  return std::nullopt;
}

TEST(SaverOnAStalledTerminal, KeepsMakingPassesAndEndsOnAKeyOnceTheTerminalReadsAgain) {
  const std::filesystem::path directory = MakeIssueDirectory();
  // A big terminal, so the frames fill what the terminal holds unread within a second.
  PtyTerminal pty(300, 90);
  pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-256color"));
  ASSERT_TRUE(pty.ReadUntil(menu::kHeading)) << pty.output();
  pty.ReadUntilQuiet(milliseconds(50), std::chrono::seconds(2));
  pty.Write("s");
  pty.ReadFor(milliseconds(300));
  // Nothing read from here on: after a second the terminal holds all it can.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::optional<long> before = VoluntarySwitches(pty.pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const std::optional<long> after = VoluntarySwitches(pty.pid());
  ASSERT_TRUE(before && after);
  // 60 circles or 20 bubble passes a second; a saver held up by its writes makes none.
  EXPECT_GE(*after - *before, 10) << "passes in a second of a terminal that reads nothing";

  const size_t beforeKey = pty.OutputSize();
  pty.Write("q");
  EXPECT_TRUE(pty.ReadUntilAfter(beforeKey, menu::kHeading, std::chrono::seconds(10)))
      << "the saver did not end";
}

}  // namespace
}  // namespace testing_terminal
