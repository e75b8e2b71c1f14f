#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace host {

// The signal side of giving the terminal back. A process owns one controlling terminal, so this is
// the one place with process-wide state: what the handlers must write and restore, kept ready in
// static storage because a handler may only use async-signal-safe calls. The command running at
// the time, if any, is command_job.h's.
//
// SIGTERM, SIGHUP, SIGINT and every other signal that ends a process give the terminal back and
// end it with the signal's usual status, a running command's group ended first; SIGTSTP gives it
// back and stops, and once the process runs again takes it again and asks for a redraw; SIGSEGV,
// SIGBUS, SIGFPE, SIGABRT and the other crashes give it back before the process dies; SIGWINCH asks
// for a redraw. A stop while a command runs stops the command's group with it and gives the
// terminal back in its normal modes; once continued, the command gets its modes and the terminal
// again.
void InstallTerminalSignalHandlers();

// What the handlers write and set, kept ready before the terminal is first changed.
struct SignalRestorePlan {
  int fd = -1;  // the terminal, non-blocking: a handler's write must not wait on nobody reading
  termios found{};
  std::string_view undo;  // the terminal's normal modes again, from the program's
  termios taken{};
  // The program's modes again after a stop, from whatever the terminal shows; the mouse reports
  // are added while a picture wants them.
  std::string_view retake;
  std::string_view mouseReportsOn;
  // The child's screen again after a stop gave the terminal back under it.
  std::string_view childScreen;
};
void ArmSignalRestore(const SignalRestorePlan& plan);
void SetSignalMouseReports(bool on);

// Who has the terminal, which decides what the handlers give back.
enum class TerminalHolder {
  kNobody,   // it is as it was found: nothing to give back
  kProgram,  // taken for the program: every ending, crash and stop gives it back
  kChild,    // handed over to a child: an ending or a crash ends the child and gives the terminal
             // back as it was found (the child may have changed anything); a stop stops the child
             // and gives it back too
};
void SetTerminalHolder(TerminalHolder holder);

// Flags the handlers raise for the host loop; each read clears it.
bool TakeResizeRequest();
bool TakeResumeRequest();
// Whether either is raised, without clearing it.
bool RedrawRequested();

// Ends the process as an interrupt from the keyboard does (by SIGINT, so the shell that started it
// sees the usual status), once the terminal has been given back.
[[noreturn]] void EndAsInterrupted();

}  // namespace host
