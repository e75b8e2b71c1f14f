#include "hosts/desktop/desktop_dos.h"

#include <memory>
#include <system_error>

#include "hosts/posix/command_job.h"

namespace host {

pc::DosError DesktopDos::RunCommandLine(std::string_view line) {
  // The command starts over the screen as the program left it.
  loop_.Present();
  const pc::DosError result = [&] {
    pc::DosError error = pc::DosError::kNone;
    std::unique_ptr<ChildTerminal> child = ChildTerminal::Start(line, settings_, error);
    if (!child) return error;
    try {
      loop_.RunChild(*child, /*interactive=*/line.empty());
    } catch (const std::system_error& failure) {
      // The window could not be woken for the command's output: it is stopped, as one that
      // could not start.
      return CommandStartError(failure.code().value());
    }
    return pc::DosError::kNone;
  }();
  // What a session left running comes to the host as it ends (see PtyChild): whatever of it has
  // ended is reaped, as the terminal host does.
  ReapOrphansOfJobs();
  return result;
}

}  // namespace host
