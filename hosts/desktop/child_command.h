#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// What a child terminal runs: the command interpreter's path and its arguments, and the
// environment it gets.
struct ChildCommand {
  std::string program;
  std::vector<std::string> arguments;  // arguments[0] is the program's name
  std::vector<std::string> environment;
};

// The command line as the terminal host runs it (the interpreter from COMSPEC, else SHELL, else
// /bin/sh, as `interpreter -c LINE`, or alone for an empty line), with the companions' directory
// first on PATH; empty for none.
ChildCommand MakeChildCommand(std::string_view commandLine, const std::string& companionDirectory);

// `parent` as a fresh terminal of our own sees it: the outer terminal's variables gone (they
// describe a terminal the child is not on), TERM=xterm-256color and COLORTERM=truecolor, and no
// LINES or COLUMNS, so the child asks the pseudo-terminal for its size.
std::vector<std::string> ChildTerminalEnvironment(std::vector<std::string> parent);

}  // namespace host
