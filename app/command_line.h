#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Which host shows the PC.
enum class Host { kTerminal, kWindow };

struct CommandLine {
  // Chosen on the command line; otherwise the place the program was started from decides.
  std::optional<Host> host;
  // Open the person's working copy of the demo issue instead of the current directory.
  bool demo = false;
  // Serve one reader as a guest (`--guest ISSUE_DIR`): the issue in that directory, which is only
  // read, in a working copy of the reader's own; empty otherwise.
  std::string guestIssue{};
  bool help = false;
  bool version = false;
  // What was wrong with the arguments, for the person to read; empty when they were fine.
  std::string error;
};

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// Where the program was started from.
struct Surroundings {
  bool terminal = false;  // a controlling terminal to run on
  bool display = false;   // a desktop to open a window on
};

// The host chosen, else the terminal when started from one, else the window when there is a
// display; nothing when there is neither.
std::optional<Host> ChooseHost(const CommandLine& commandLine, Surroundings surroundings);

// The --help text for a program of that name.
std::string Usage(std::string_view program);

}  // namespace app
