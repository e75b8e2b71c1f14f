#include "hosts/desktop/child_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "hosts/posix/linux_dos_services.h"

namespace host {

namespace {

// Variables set by the terminal the program itself runs in, or by a multiplexer around it.
constexpr std::string_view kOuterTerminalNames[] = {
    // what the terminal is and how large
    "TERM", "COLORTERM", "LINES", "COLUMNS", "COLORFGBG", "WINDOWID",
    // multiplexers
    "TMUX", "TMUX_PANE", "STY",
    // the terminal host's note that its command shares its alternate screen
    "QPL1_ON_ALTERNATE_SCREEN",
    // the emulators' own
    "VTE_VERSION", "TERMINAL_EMULATOR", "XTERM_VERSION", "XTERM_SHELL", "XTERM_LOCALE"};
constexpr std::string_view kOuterTerminalPrefixes[] = {
    // the emulators' own families of variables
    "KITTY_", "TERM_PROGRAM",    "WT_",    "KONSOLE_",    "ALACRITTY_", "WEZTERM_",
    "ITERM_", "GNOME_TERMINAL_", "TILIX_", "TERMINATOR_", "MLTERM"};

bool DescribesOuterTerminal(std::string_view variable) {
  std::string_view name = variable.substr(0, variable.find('='));
  return std::ranges::find(kOuterTerminalNames, name) != std::end(kOuterTerminalNames) ||
         std::ranges::any_of(kOuterTerminalPrefixes,
                             [name](std::string_view prefix) { return name.starts_with(prefix); });
}

// The interpreter's file: a bare name is looked up on our own PATH, as the terminal host's spawn
// does; a name not found is left for exec to refuse.
std::string InterpreterPath(const std::string& interpreter) {
  if (interpreter.find('/') != std::string::npos) return interpreter;
  const char* path = std::getenv("PATH");
  std::string_view directories = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!directories.empty()) {
    size_t colon = directories.find(':');
    std::string directory(directories.substr(0, colon));
    std::string candidate = (directory.empty() ? "." : directory) + "/" + interpreter;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    directories.remove_prefix(colon + 1);
  }
  return interpreter;
}

}  // namespace

ChildCommand MakeChildCommand(std::string_view commandLine, const std::string& companionDirectory) {
  ChildCommand command;
  command.arguments = CommandArguments(commandLine);
  command.program = InterpreterPath(command.arguments.front());
  command.environment = ChildTerminalEnvironment(CommandEnvironment(companionDirectory));
  return command;
}

std::vector<std::string> ChildTerminalEnvironment(std::vector<std::string> parent) {
  std::erase_if(parent, DescribesOuterTerminal);
  parent.push_back("TERM=xterm-256color");
  parent.push_back("COLORTERM=truecolor");
  return parent;
}

}  // namespace host
