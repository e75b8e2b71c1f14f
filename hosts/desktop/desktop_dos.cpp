#include "hosts/desktop/desktop_dos.h"

#include <memory>
#include <system_error>

namespace host {

pc::DosError DesktopDos::RunCommandLine(std::string_view line) {
  // The command starts over the screen as the program left it.
  loop_.Present();
  pc::DosError error = pc::DosError::kNone;
  std::unique_ptr<ChildTerminal> child = ChildTerminal::Start(line, settings_, error);
  if (!child) return error;
  try {
    loop_.RunChild(*child);
  } catch (const std::system_error& failure) {
    // The window could not be woken for the command's output: it is stopped, as one that could
    // not start.
    return CommandStartError(failure.code().value());
  }
  return pc::DosError::kNone;
}

}  // namespace host
