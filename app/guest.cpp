#include "app/guest.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "companions/reader/reader.h"
#include "hosts/common/built_in_dos.h"
#include "hosts/posix/guest_copy.h"
#include "hosts/posix/rename_without_replacing.h"
#include "hosts/terminal/terminal_host.h"
#include "pc/display_adapter.h"
#include "shell/confirm_quit.h"
#include "shell/main_menu.h"

namespace app {

namespace {

// The variables a guest keeps: the terminal's name and the locale. What a client may send beside
// them (SSH_*, LC_TERMINAL, COLORTERM, TMUX, ...) and what the account has (PATH, HOME, SHELL,
// COMSPEC) play no part.
constexpr std::array<std::string_view, 15> kKeptVariables = {
    "TERM",        "LANG",       "LC_ALL",      "LC_CTYPE",   "LC_COLLATE",        "LC_MESSAGES",
    "LC_MONETARY", "LC_NUMERIC", "LC_TIME",     "LC_ADDRESS", "LC_IDENTIFICATION", "LC_MEASUREMENT",
    "LC_NAME",     "LC_PAPER",   "LC_TELEPHONE"};

void KeepOnlyTerminalAndLocale() {
  std::vector<std::pair<std::string, std::string>> kept;
  for (std::string_view variable : kKeptVariables) {
    const std::string name(variable);
    if (const char* value = std::getenv(name.c_str())) kept.emplace_back(name, value);
  }
  clearenv();
  for (const auto& [variable, value] : kept) setenv(variable.c_str(), value.c_str(), 1);
}

// The menu, and the farewell when the session's time is up wherever the reader stands (the
// reader, the prompt, the saver: each is left as a program is left).
void GuestProgram(console::Console& console) {
  try {
    shell::RunMainMenu(console);
  } catch (const host::SessionOverdue&) {
    if (console.display().mode() != pc::kTextMode) console.display().SetMode(pc::kTextMode);
    shell::Farewell(console);
  }
}

int Serve(const std::string& copy, host::SessionBounds bounds) {
  if (chdir(copy.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter the working copy: %s\n", program_invocation_short_name,
                 std::strerror(errno));
    return 1;
  }
  const host::TerminalHostOptions options{
      .companionDirectory = "",
      .noteAtEnd = "",
      .builtInDos = [](console::Console& console) -> std::unique_ptr<pc::DosServices> {
        return std::make_unique<host::BuiltInDos>(
            console,
            host::BuiltInDosOptions{
                .programs = {{.name = "browse",
                              .run = [](console::Console& on,
                                        std::string_view args) { reader::RunReader(on, args); }}},
                .rename = host::RenameWithoutReplacing,
                .saveWorkingCopy = {},
                .version = "qpl1 " QPL1_VERSION});
      },
      .bounds = bounds};
  return host::RunOnTerminal(GuestProgram, options);
}

}  // namespace

int RunGuest(const char* name, const std::string& issue, host::SessionBounds bounds) {
  // The one variable read beside them: where this user's private files go.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtimeDirectory = runtime != nullptr ? runtime : "";
  KeepOnlyTerminalAndLocale();
  if (const std::string refusal = host::WhyTheTerminalCannotRun(); !refusal.empty()) {
    std::fprintf(stderr, "%s: %s\n", name, refusal.c_str());
    return 1;
  }
  const host::GuestCopy copy = host::MakeGuestCopy(issue, runtimeDirectory);
  if (!copy.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", name, copy.error.c_str());
    return 1;
  }
  // A minute past the session's own bound, a session that did not end is ended.
  const auto longest =
      std::chrono::duration_cast<std::chrono::seconds>(bounds.inAll) + std::chrono::minutes(1);
  return host::ServeKeepingCopy(copy.directory, static_cast<int>(longest.count()),
                                [&] { return Serve(copy.directory, bounds); });
}

}  // namespace app
