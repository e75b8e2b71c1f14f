// The saver on a terminal that stops reading for a while: a frame the terminal cannot take yet
// is skipped, never a pass, so the saver keeps its pace and the picture catches up afterwards.
#include <gtest/gtest.h>

#include <signal.h>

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

// Ended by a signal while a kitty frame is still going out to a terminal that stopped reading:
// the image's sequence cut short is closed before the terminal is given back, so the terminal
// does not take the give-back for more of the image.
TEST(SaverOnAStalledTerminal, AnEndBySignalClosesTheImageCutShortBeforeGivingTheTerminalBack) {
  const std::filesystem::path directory = MakeIssueDirectory();
  PtyTerminal pty(200, 60);
  pty.Resize(200, 60, 9, 20);
  pty.Start({QPL1_BINARY}, directory.string(), ShellEnvironment(directory, "xterm-kitty"));
  ASSERT_TRUE(pty.ReadUntil(menu::kHeading)) << pty.output();
  pty.ReadUntilQuiet(milliseconds(50), std::chrono::seconds(2));
  const size_t saverStart = pty.OutputSize();
  pty.Write("s");
  pty.ReadFor(milliseconds(300));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  pty.Signal(SIGTERM);
  ASSERT_TRUE(pty.Wait(std::chrono::seconds(10))) << "the shell did not end";
  const std::string_view saver = std::string_view(pty.output()).substr(saverStart);
  const size_t giveBack = saver.rfind("\x1b[?1049l");
  ASSERT_NE(giveBack, std::string_view::npos) << "the terminal was not given back";
  const size_t lastImage = saver.rfind("\x1b_G", giveBack);
  ASSERT_NE(lastImage, std::string_view::npos) << "no image";
  EXPECT_NE(saver.substr(lastImage, giveBack - lastImage).find("\x1b\\"), std::string_view::npos)
      << "the give-back came inside an image's sequence";
}

}  // namespace
}  // namespace testing_terminal
