#include "hosts/terminal/terminal_signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace host {

namespace {

struct SignalRestore {
  int fd = -1;
  termios found{};
  std::array<char, 512> undo{};
  size_t undoLength = 0;
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t resizeRequested = 0;
  volatile sig_atomic_t resumeRequested = 0;
};

SignalRestore restore;

void RestoreTerminal() {
  if (!restore.active) return;
  restore.active = 0;
  size_t done = 0;
  while (done < restore.undoLength) {
    ssize_t written = write(restore.fd, restore.undo.data() + done, restore.undoLength - done);
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
  tcsetattr(restore.fd, TCSANOW, &restore.found);
}

// Gives the terminal back, then lets the signal do what it would have done.
void EndBySignal(int signalNumber) {
  int savedErrno = errno;
  RestoreTerminal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  errno = savedErrno;
}

void OnStop(int) {
  int savedErrno = errno;
  bool wasActive = restore.active;
  RestoreTerminal();
  signal(SIGTSTP, SIG_DFL);
  // The signal is blocked while its handler runs: let it through so the process stops here.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Running again: the handler comes back and the host takes the terminal again.
  signal(SIGTSTP, OnStop);
  if (wasActive) restore.resumeRequested = 1;
  errno = savedErrno;
}

void OnContinue(int) {
  restore.resizeRequested = 1;
}

void OnResize(int) {
  restore.resizeRequested = 1;
}

void Install(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void InstallTerminalSignalHandlers() {
  // A crash from a stack overflow still needs stack to give the terminal back on.
  static std::array<char, 64 * 1024> alternateStack;
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  sigaltstack(&stack, nullptr);

  for (int ending : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) Install(ending, EndBySignal, 0);
  for (int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}) {
    Install(crash, EndBySignal, SA_ONSTACK | SA_RESETHAND);
  }
  Install(SIGTSTP, OnStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  // A terminal that went away shows as a failed write, not as a signal that ends the process
  // before the terminal is given back.
  Install(SIGPIPE, SIG_IGN, 0);
}

void ArmSignalRestore(int fd, const termios& found, std::string_view undoBytes) {
  restore.active = 0;
  restore.fd = fd;
  restore.found = found;
  restore.undoLength = std::min(undoBytes.size(), restore.undo.size());
  std::memcpy(restore.undo.data(), undoBytes.data(), restore.undoLength);
}

void SetSignalRestoreActive(bool active) {
  restore.active = active ? 1 : 0;
}

bool TakeResizeRequest() {
  if (!restore.resizeRequested) return false;
  restore.resizeRequested = 0;
  return true;
}

bool TakeResumeRequest() {
  if (!restore.resumeRequested) return false;
  restore.resumeRequested = 0;
  return true;
}

}  // namespace host
