/*
 * Puts together what a command interpreter is started with as a child: the file to execute, its
 * arguments and its environment. MakeChildCommand looks the file up on this process's own PATH,
 * then copies the environment, has ChildTerminalEnvironment swap the terminal variables and last
 * puts the companion directory on PATH. That directory goes into the child's copy alone, so it
 * plays no part in the lookup.
 */
#include "hosts/window/child_command.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "pc/linux_dos_services.h"

extern char** environ;

namespace host {

namespace {

// Variables set by the terminal the program itself runs in, or by a multiplexer around it.
constexpr std::array<std::string_view, 14> kOuterTerminalNames = {
    "TERM",
    "COLORTERM",
    "LINES",
    "COLUMNS",
    "TMUX",
    "TMUX_PANE",
    "STY",
    "WINDOWID",
    "COLORFGBG",
    "VTE_VERSION",
    "TERMINAL_EMULATOR",
    "XTERM_VERSION",
    "XTERM_SHELL",
    "XTERM_LOCALE",
};
// Matched against the start of a name, so "TERM_PROGRAM" also covers TERM_PROGRAM_VERSION. A bare
// "TERM" here would drop TERMINFO too, which is why it stands in the exact list.
constexpr std::array<std::string_view, 11> kOuterTerminalPrefixes = {
    "KITTY_", "TERM_PROGRAM",    "WT_",    "KONSOLE_",    "ALACRITTY_", "WEZTERM_",
    "ITERM_", "GNOME_TERMINAL_", "TILIX_", "TERMINATOR_", "MLTERM",
};

bool DescribesOuterTerminal(std::string_view variable) {
  std::string_view name = variable.substr(0, variable.find('='));
  return std::find(kOuterTerminalNames.begin(), kOuterTerminalNames.end(), name) !=
             kOuterTerminalNames.end() ||
         std::any_of(kOuterTerminalPrefixes.begin(), kOuterTerminalPrefixes.end(),
                     [name](std::string_view prefix) { return name.starts_with(prefix); });
}

std::vector<std::string> ParentEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  return variables;
}

void PutCompanionsFirstOnPath(std::vector<std::string>& environment,
                              const std::string& companionDirectory) {
  if (companionDirectory.empty()) return;
  for (std::string& variable : environment) {
    if (variable.starts_with("PATH=")) {
      // 5 is the length of "PATH=": with /opt/x, "PATH=/usr/bin" becomes "PATH=/opt/x:/usr/bin".
      // An empty PATH gets no colon, since an empty entry after it would mean the current
      // directory.
      variable.insert(5, companionDirectory + (variable.size() > 5 ? ":" : ""));
      return;
    }
  }
  environment.push_back("PATH=" + companionDirectory + ":/usr/local/bin:/usr/bin:/bin");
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
    // An empty entry stands for the current directory: "/a::/b" tries /a, then ".", then /b.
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
  std::string interpreter = pc::CommandInterpreter();
  command.program = InterpreterPath(interpreter);
  command.arguments.push_back(interpreter);
  // With an empty command line the interpreter gets its name as the only argument and no -c.
  if (!commandLine.empty()) {
    command.arguments.push_back("-c");
    command.arguments.emplace_back(commandLine);
  }
  command.environment = ChildTerminalEnvironment(ParentEnvironment());
  PutCompanionsFirstOnPath(command.environment, companionDirectory);
  return command;
}

std::vector<std::string> ChildTerminalEnvironment(std::vector<std::string> parent) {
  // Erasing comes first: afterwards it would take out the new TERM and COLORTERM as well.
  std::erase_if(parent, DescribesOuterTerminal);
  parent.push_back("TERM=xterm-256color");
  parent.push_back("COLORTERM=truecolor");
  return parent;
}

}  // namespace host
