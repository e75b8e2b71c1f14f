#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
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

// Moves into the person's working copy of the demo issue; false, with the reason said, when it
// cannot be kept.
bool EnterDemoIssue(const char* name) {
  const host::DemoIssue issue =
      host::PrepareDemoIssue(host::DemoIssueDirectory(), host::DemoEnvironmentOfProcess());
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
// terminal never loads the window's libraries; this process becomes it, under its own name.
int OpenWindow(const char* name) {
  std::string companionDirectory = host::CompanionDirectory();
  if (companionDirectory.empty()) {
    std::fprintf(stderr, "%s: cannot open the window: no libexec/qpl1 beside this executable\n",
                 name);
    return 1;
  }
  const std::string windowHost = companionDirectory + "/window/qpl1-window";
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

  if (line.demo && !EnterDemoIssue(name)) return 1;
  const std::optional<app::Host> host =
      app::ChooseHost(line, {.terminal = HasControllingTerminal(), .display = HasDisplay()});
  if (!host) {
    std::fprintf(stderr, "%s: no terminal to run in and no display to open a window on\n", name);
    return 1;
  }
  if (*host == app::Host::kWindow) return OpenWindow(name);
  return host::RunOnTerminal(Program, {.companionDirectory = host::CompanionDirectory()});
}
