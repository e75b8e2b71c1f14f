#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "hosts/terminal/host_loop.h"
#include "pc/dos_services.h"

namespace host {

struct TerminalHostOptions {
  // Put first on the PATH of every command the program runs; empty for none.
  std::string companionDirectory;
  // Where set, the program's commands are this in-process interpreter (made over the console,
  // which may still be under construction): no process is ever started.
  std::function<std::unique_ptr<pc::DosServices>(console::Console&)> builtInDos{};
  // Where set, the session ends at the first idle past them (SessionOverdue out of the program).
  std::optional<SessionBounds> bounds{};
};

// Runs `program` on the controlling terminal: the PC's screen shown in the terminal and the
// terminal's keys fed to its keyboard, the terminal given back as it was found at every end.
// Returns the process's exit status: 0 when the program ended (through EndProgram, an error report
// or by returning), 1 when there is no terminal to run on, 129 when the terminal went away. When
// the person leaves at the size notice the process ends by SIGINT, as an interrupt ends it.
// Why RunOnTerminal would refuse to start here (no terminal, one that cannot move the cursor, a
// companions' directory that cannot go on PATH), for a caller that checks before it changes
// anything; empty when it would run. The terminal is not changed.
std::string WhyTheTerminalCannotRun(const TerminalHostOptions& options = {});

int RunOnTerminal(const std::function<void(console::Console&)>& program,
                  const TerminalHostOptions& options = {});

}  // namespace host
