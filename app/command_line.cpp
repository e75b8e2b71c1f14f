/*
 * Turns the arguments into a CommandLine and settles which host runs. ParseCommandLine looks up
 * each flag in a table and stops at the first argument it cannot accept; fields set before that
 * stay set, so callers must test error first. ChooseHost then weighs the parsed host against the
 * surroundings it is given.
 */
#include "app/command_line.h"

namespace app {

namespace {

// A flag without a value. The table's lambdas convert to this plain function pointer because they
// capture nothing.
struct Option {
  std::string_view name;
  void (*apply)(CommandLine&);
};

constexpr Option kOptions[] = {
    {"--terminal", [](CommandLine& line) { line.host = Host::kTerminal; }},
    {"--window", [](CommandLine& line) { line.host = Host::kWindow; }},
    {"--demo", [](CommandLine& line) { line.demo = true; }},
    {"--help", [](CommandLine& line) { line.help = true; }},
    {"-h", [](CommandLine& line) { line.help = true; }},
    {"--version", [](CommandLine& line) { line.version = true; }},
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  CommandLine line;
  std::optional<Host> chosen;
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    if (argument == "--guest") {
      // The one option with a value: the issue's directory.
      if (at + 1 == arguments.size() || arguments[at + 1].empty()) {
        // An empty value is refused too, since an empty guestIssue means that no guest was asked
        // for.
        line.error = "--guest needs the issue's directory";
        return line;
      }
      // Stepping past the value keeps the loop from reading it as an argument, whatever it looks
      // like.
      line.guestIssue = arguments[++at];
      continue;
    }
    const Option* known = nullptr;
    for (const Option& option : kOptions) {
      if (option.name == argument) known = &option;
    }
    if (known == nullptr) {
      line.error = argument.starts_with('-') ? "unknown option " + std::string(argument)
                                             : "unexpected argument " + std::string(argument);
      return line;
    }
    known->apply(line);
    // chosen is the host as the previous flag left it: --terminal --demo --terminal passes, while
    // --terminal --window finds kTerminal replaced by kWindow and fails.
    if (chosen && line.host != chosen) {
      line.error = "--terminal and --window exclude each other";
      return line;
    }
    chosen = line.host;
  }
  // A guest has its own terminal and its own copy of the issue, and nothing else to choose.
  if (!line.guestIssue.empty() && (line.demo || line.host)) {
    // Tested after the loop, so the order of the options does not matter.
    line.error = "--guest takes no --demo, --terminal or --window";
  }
  return line;
}

std::optional<Host> ChooseHost(const CommandLine& commandLine, Surroundings surroundings) {
  // An explicit choice is returned unchecked: kWindow can come back without a display.
  if (commandLine.host) return commandLine.host;
  if (surroundings.terminal) return Host::kTerminal;
  if (surroundings.display) return Host::kWindow;
  return std::nullopt;
}

std::string Usage(std::string_view program) {
  const std::string name(program);
  return "Usage: " + name +
         " [--demo] [--terminal | --window]\n"
         "       " +
         name +
         " --guest ISSUE_DIR\n"
         "Shows the issue in the current directory: in the terminal it is started from, else in a\n"
         "window on the desktop.\n"
         "\n"
         "  --demo      open your working copy of the demo issue instead, made when missing\n"
         "  --terminal  run in the terminal\n"
         "  --window    run in a desktop window\n"
         "  --guest ISSUE_DIR\n"
         "              serve one reader on this terminal (as an SSH forced command): the issue "
         "in\n"
         "              ISSUE_DIR, only read, in a private working copy removed at the end; no\n"
         "              program is started and the prompt names only the copy's files\n"
         "  --help      show this help and exit\n"
         "  --version   show the version and exit\n";
}

}  // namespace app
