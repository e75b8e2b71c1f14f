/*
 * Matches "NAME=value" entries against a short table of terminals to choose how pictures are sent;
 * the overload without arguments copies the process's environment and hands it to the other.
 */
#include "hosts/terminal/graphics_terminal.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

extern char** environ;

namespace host {

namespace {

struct KnownTerminal {
  std::string_view variable;
  std::string_view value;  // empty: the variable being set is enough
  GraphicsProtocol protocol;
  bool drawsSextants;
};

// Terminals that name themselves in the environment, first match wins.
constexpr std::array<KnownTerminal, 3> kKnownTerminals = {{
    {"TERM", "xterm-kitty", GraphicsProtocol::kKitty, true},
    {"TERM_PROGRAM", "iTerm.app", GraphicsProtocol::kIterm2, false},
    {"LC_TERMINAL", "iTerm2", GraphicsProtocol::kIterm2, false},
}};

// The view returned points into the caller's strings, so it must not outlive them.
std::optional<std::string_view> Value(const std::vector<std::string>& environment,
                                      std::string_view name) {
  for (std::string_view entry : environment) {
    // The '=' test keeps TERM from matching "TERM_PROGRAM=iTerm.app"; the size test before it
    // keeps the index in range.
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

}  // namespace

GraphicsEnvironment ReadGraphicsEnvironment(const std::vector<std::string>& environment) {
  // Tested before the table, so a terminal's name seen inside tmux has no effect; even an empty
  // "TMUX=" counts. The defaults also leave sixelsIfAnswered false, unlike the last return.
  if (Value(environment, "TMUX")) return {};
  for (const KnownTerminal& known : kKnownTerminals) {
    const std::optional<std::string_view> value = Value(environment, known.variable);
    if (value && (known.value.empty() || *value == known.value)) {
      return {known.protocol, false, known.drawsSextants};
    }
  }
  return {GraphicsProtocol::kSymbols, true, false};
}

GraphicsEnvironment ReadGraphicsEnvironment() {
  std::vector<std::string> environment;
  // The list ends at a null pointer, and environ itself may be null.
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    environment.emplace_back(*variable);
  }
  return ReadGraphicsEnvironment(environment);
}

}  // namespace host
