/*
 * Runs the main menu on the terminal and passes the host's result back as the exit status. The
 * arguments are checked first; with --demo the process then changes into a working copy of the
 * demo issue before the host starts, so relative paths opened later resolve inside that copy.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "hosts/common/companion_directory.h"
#include "hosts/common/demo_issue.h"
#include "hosts/terminal/terminal_host.h"
#include "shell/main_menu.h"

namespace {

constexpr int kUsageError = 2;

// Moves into the person's working copy of the demo issue; false, with the reason said, when it
// cannot be kept.
bool EnterDemoIssue() {
  const host::DemoIssue issue =
      host::PrepareDemoIssue(host::DemoIssueDirectory(), host::DemoEnvironmentOfProcess());
  if (!issue.error.empty()) {
    std::fprintf(stderr, "qpl1: %s\n", issue.error.c_str());
    return false;
  }
  if (chdir(issue.directory.c_str()) != 0) {
    std::fprintf(stderr, "qpl1: cannot enter '%s': %s\n", issue.directory.c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool demo = false;
  // The first argument other than --demo ends the run before a demo copy is prepared; repeating
  // --demo changes nothing.
  for (int index = 1; index < argc; ++index) {
    if (std::string_view(argv[index]) == "--demo") {
      demo = true;
    } else {
      std::fprintf(stderr, "qpl1: unknown option '%s' (usage: qpl1 [--demo])\n", argv[index]);
      return kUsageError;
    }
  }
  if (demo && !EnterDemoIssue()) return 1;
  return host::RunOnTerminal([](console::Console& console) { shell::RunMainMenu(console); },
                             {.companionDirectory = host::CompanionDirectory()});
}
