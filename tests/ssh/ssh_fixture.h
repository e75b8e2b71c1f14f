#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/xterm_colors.h"
#include "tests/support/ssh_server.h"
#include "tests/terminal/terminal_fixture.h"

namespace testing_ssh {

namespace fs = std::filesystem;
using testing_support::SshServer;
using testing_support::SshServerUnavailable;
using testing_terminal::ReadFile;
using testing_terminal::TmuxTerminal;
using testing_terminal::WriteFile;
namespace menu = testing_support::menu;

// Every file of a tree (links as their targets, not followed) with its bytes and mode: two
// snapshots compare equal only when nothing in it changed.
inline std::map<std::string, std::string> TreeSnapshot(const fs::path& root) {
  std::map<std::string, std::string> snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    const auto status = fs::symlink_status(entry.path());
    std::string& record = snapshot[name];
    record = std::to_string(static_cast<int>(status.permissions())) + " ";
    if (fs::is_symlink(status)) {
      record += "link " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      record += ReadFile(entry.path());
    } else {
      record += "directory";
    }
  }
  return snapshot;
}

// Whether `ready` holds within `timeout`, polled.
inline bool Eventually(const std::function<bool()>& ready,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The directories a process stands in or holds open, by /proc: where the guest keeps its
// working copy.
inline std::vector<fs::path> DirectoriesHeldBy(pid_t pid) {
  std::vector<fs::path> held;
  const fs::path process = "/proc/" + std::to_string(pid);
  std::error_code error;
  if (const fs::path cwd = fs::read_symlink(process / "cwd", error); !error) held.push_back(cwd);
  for (const auto& entry : fs::directory_iterator(process / "fd", error)) {
    std::error_code linkError;
    const fs::path target = fs::read_symlink(entry.path(), linkError);
    if (!linkError && target.is_absolute() && fs::is_directory(target, linkError)) {
      held.push_back(target);
    }
  }
  return held;
}

// A shell command line's output (standard output and error, its input empty) and exit status.
inline std::pair<std::string, int> RunShell(const std::string& command) {
  FILE* pipe = popen((command + " </dev/null 2>&1").c_str(), "r");
  std::string output;
  char buffer[512];
  for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, count);
  }
  const int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The PC colour a captured cell's colour stands for: a palette entry's, or the nearest to a
// direct colour (-1 for the terminal's default).
inline int PcColourOf(int captured) {
  constexpr int kPaletteEntry = 0x1000000;
  if (captured < 0) return -1;
  if (captured >= kPaletteEntry) return host::xterm::PcColorOfEntry(captured - kPaletteEntry);
  return host::xterm::NearestPcColor({static_cast<uint8_t>(captured >> 16),
                                      static_cast<uint8_t>(captured >> 8),
                                      static_cast<uint8_t>(captured)});
}

// How a tmux capture differs from the menu's first screen, cell for cell, in characters and in
// the PC colours the terminal was given (at whatever depth it takes): "" when alike.
inline std::string MenuMismatches(const testing_terminal::Screen& screen) {
  const std::vector<pc::TextCell> expected = testing_terminal::FirstMenuScreen();
  std::string mismatches;
  int count = 0;
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int column = 0; column < pc::kTextColumns; ++column) {
      const pc::TextCell& want = expected[row * pc::kTextColumns + column];
      const bool inCapture =
          row < static_cast<int>(screen.size()) && column < static_cast<int>(screen[row].size());
      const testing_terminal::ScreenCell got =
          inCapture ? screen[row][column] : testing_terminal::ScreenCell{};
      if (got.character == pc::Cp437ToUnicode(want.character) &&
          PcColourOf(got.foreground) == (want.attribute & 15) &&
          PcColourOf(got.background) == (want.attribute >> 4 & 7)) {
        continue;
      }
      if (count++ < 5) {
        mismatches +=
            "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) + "; ";
      }
    }
  }
  return mismatches;
}

}  // namespace testing_ssh
