#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ssh_server.h"
#include "tests/terminal/terminal_fixture.h"

namespace testing_ssh {

namespace fs = std::filesystem;
using testing_support::SshServer;
using testing_support::SshServerOptions;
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

}  // namespace testing_ssh
