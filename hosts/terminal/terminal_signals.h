#pragma once

#include <termios.h>

#include <string_view>

namespace host {

// The signal side of giving the terminal back. A process owns one controlling terminal, so this is
// the one place with process-wide state: what the handlers must write and restore, kept ready in
// static storage because a handler may only use async-signal-safe calls.
//
// SIGTERM, SIGHUP and SIGINT give the terminal back and end the process with the signal's usual
// status; SIGTSTP gives it back and stops, SIGCONT asks for it to be taken again; SIGSEGV,
// SIGBUS, SIGFPE and SIGABRT give it back before the process dies; SIGWINCH asks for a redraw.
void InstallTerminalSignalHandlers();
void ArmSignalRestore(int fd, const termios& found, std::string_view undoBytes);
void SetSignalRestoreActive(bool active);

// Flags the handlers raise for the host loop; each read clears it.
bool TakeResizeRequest();
bool TakeResumeRequest();

}  // namespace host
