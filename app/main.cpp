#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/guest.h"
#include "hosts/common/companion_directory.h"
#include "hosts/common/demo_issue.h"
#include "hosts/terminal/terminal_host.h"
#include "shell/main_menu.h"

namespace {

// The program was started from a terminal when it has one to run on.
bool HasControllingTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool HasDisplay() {
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Where the person's working copy of the demo issue lies; empty, with the reason said, when it
// cannot be used. Nothing is touched yet.
std::filesystem::path LocateDemoIssue(const char* name, const std::filesystem::path& demo) {
  const host::DemoIssue located = host::LocateWorkingCopy(demo, host::DemoEnvironmentOfProcess());
  if (!located.error.empty()) std::fprintf(stderr, "%s: %s\n", name, located.error.c_str());
  return located.directory;
}

// Makes or brings up to date the working copy and moves into it; false, with the reason said,
// when it cannot be kept.
bool EnterDemoIssue(const char* name, const std::filesystem::path& demo,
                    const std::filesystem::path& workingCopy) {
  const host::DemoIssue issue = host::KeepWorkingCopy(demo, workingCopy);
  if (!issue.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", name, issue.error.c_str());
    return false;
  }
  if (chdir(issue.directory.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter '%s': %s\n", name, issue.directory.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

// The window host is an executable of its own beside the companions, so that a start in a
// terminal never loads the window's libraries. Its path, or why it cannot be run (said), empty.
std::string WindowHost(const char* name) {
  const std::string companionDirectory = host::CompanionDirectory();
  if (companionDirectory.empty()) {
    std::fprintf(stderr, "%s: cannot open the window: no libexec/qpl1 beside this executable\n",
                 name);
    return "";
  }
  std::string windowHost = companionDirectory + "/window/qpl1-window";
  if (access(windowHost.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "%s: cannot open the window: %s: %s\n", name, windowHost.c_str(),
                 std::strerror(errno));
    return "";
  }
  return windowHost;
}

// This process becomes the window host, under its own name.
int OpenWindow(const char* name, const std::string& windowHost) {
  std::string companionDirectory = host::CompanionDirectory();
  char* arguments[] = {const_cast<char*>(name), companionDirectory.data(), nullptr};
  execv(windowHost.c_str(), arguments);
  std::fprintf(stderr, "%s: cannot open the window: %s: %s\n", name, windowHost.c_str(),
               std::strerror(errno));
  return 1;
}

void Program(console::Console& console) {
  shell::RunMainMenu(console);
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = program_invocation_short_name;
  const app::CommandLine line =
      app::ParseCommandLine(std::vector<std::string_view>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::fprintf(stderr, "%s: %s\n%s", name, line.error.c_str(), app::Usage(name).c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(app::Usage(name).c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("%s %s\n", name, QPL1_VERSION);
    return 0;
  }
  if (!line.guestIssue.empty()) return app::RunGuest(name, line.guestIssue);

  // Whatever would refuse to run is found before the demo's working copy is touched.
  const std::filesystem::path demo = line.demo ? host::DemoIssueDirectory() : "";
  const std::filesystem::path workingCopy = line.demo ? LocateDemoIssue(name, demo) : "";
  if (line.demo && workingCopy.empty()) return 1;
  const std::optional<app::Host> host =
      app::ChooseHost(line, {.terminal = HasControllingTerminal(), .display = HasDisplay()});
  if (!host) {
    // `su -c` and `setsid` start a program in a session of its own, away from the terminal its
    // input still comes from: the reader sees a terminal and needs to hear why it is not one.
    const char* why = isatty(STDIN_FILENO) != 0
                          ? " (its input is a terminal, but not its controlling one, as after su -c"
                            " or setsid: use su --pty or a login shell)"
                          : "";
    std::fprintf(stderr, "%s: no terminal to run in and no display to open a window on%s\n", name,
                 why);
    return 1;
  }
  const host::TerminalHostOptions options{.companionDirectory = host::CompanionDirectory()};
  const std::string windowHost = *host == app::Host::kWindow ? WindowHost(name) : "";
  if (*host == app::Host::kWindow && windowHost.empty()) return 1;
  if (line.demo && *host == app::Host::kTerminal) {
    if (const std::string refusal = host::WhyTheTerminalCannotRun(options); !refusal.empty()) {
      std::fprintf(stderr, "%s: %s\n", name, refusal.c_str());
      return 1;
    }
  }
  if (line.demo && !EnterDemoIssue(name, demo, workingCopy)) return 1;
  if (*host == app::Host::kWindow) return OpenWindow(name, windowHost);
  return host::RunOnTerminal(Program, options);
}
