#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace host {

// The signal side of giving the terminal back. A process owns one controlling terminal, so this is
// the one place with process-wide state: what the handlers must write and restore, kept ready in
// static storage because a handler may only use async-signal-safe calls, and (at the end) what the
// shell ignores while a command runs.
//
// SIGTERM, SIGHUP, SIGINT and every other signal that ends a process give the terminal back and
// end it with the signal's usual status; SIGTSTP gives it back and stops, and once the process
// runs again takes it again and asks for a redraw; SIGSEGV, SIGBUS, SIGFPE, SIGABRT and the other
// crashes give it back before the process dies; SIGWINCH asks for a redraw.
void InstallTerminalSignalHandlers();

// What the handlers write and set, kept ready before the terminal is first changed.
struct SignalRestorePlan {
  int fd = -1;
  termios found{};
  std::string_view undo;  // the terminal's normal modes again, from the program's
  termios taken{};
  // The program's modes again after a stop, from whatever the terminal shows; the mouse reports
  // are added while a picture wants them.
  std::string_view retake;
  std::string_view mouseReportsOn;
};
void ArmSignalRestore(const SignalRestorePlan& plan);
void SetSignalMouseReports(bool on);

// Who has the terminal, which decides what the handlers give back.
enum class TerminalHolder {
  kNobody,   // it is as it was found: nothing to give back
  kProgram,  // taken for the program: every ending, crash and stop gives it back
  kChild,    // handed over to a child: an ending or a crash still gives it back as it was found
             // (the child may have changed anything), a stop leaves it to the child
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

// While a command runs the shell ignores SIGINT and SIGQUIT, as system() does, so a Ctrl+C meant
// for the child does not end the shell; the dispositions before come back when this goes. The child
// itself starts with the usual ones.
class IgnoredInterrupts {
 public:
  IgnoredInterrupts();
  ~IgnoredInterrupts();
  IgnoredInterrupts(const IgnoredInterrupts&) = delete;
  IgnoredInterrupts& operator=(const IgnoredInterrupts&) = delete;

 private:
  struct sigaction savedInterrupt_ {};
  struct sigaction savedQuit_ {};
};

}  // namespace host
