#include "hosts/terminal/terminal_signals.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "hosts/common/write_fully.h"
#include "hosts/posix/command_job.h"
#include "hosts/posix/terminal_stops_blocked.h"
#include "hosts/terminal/bounded_write.h"

namespace host {

namespace {

// Bytes for the terminal, copied in ahead of the signal that writes them.
struct SignalBytes {
  std::array<char, 512> bytes{};
  size_t length = 0;

  void Set(std::string_view from) {
    length = std::min(from.size(), bytes.size());
    if (length > 0) std::memcpy(bytes.data(), from.data(), length);
  }
};

struct SignalRestore {
  int fd = -1;
  termios found{};
  SignalBytes undo;
  termios taken{};
  SignalBytes retake;
  SignalBytes mouseReportsOn;
  SignalBytes childScreen;
  volatile sig_atomic_t mouseReports = 0;
  volatile sig_atomic_t holder = static_cast<sig_atomic_t>(TerminalHolder::kNobody);
  volatile sig_atomic_t resizeRequested = 0;
  volatile sig_atomic_t resumeRequested = 0;
};

SignalRestore restore;

// Every signal whose default action ends the process, so none of them leaves the terminal broken;
// but not SIGPROF and SIGVTALRM, which a profiler's own handler takes.
constexpr std::array kEndingSignals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};
// A fault in the program itself: the handler runs on its own stack, in case the stack overflowed.
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGSYS, SIGTRAP};

void OnKeyboardStop(int signalNumber, siginfo_t* info, void*);
void Install(int signalNumber, void (*handler)(int, siginfo_t*, void*), int flags);

TerminalHolder Holder() {
  return static_cast<TerminalHolder>(restore.holder);
}

// A terminal nobody reads takes nothing: the handler gives up on it rather than hang there.
void WriteAll(const SignalBytes& out) {
  WriteFully(restore.fd, std::string_view(out.bytes.data(), out.length),
             kTerminalStallMilliseconds);
}

void RestoreTerminal() {
  TerminalStopsBlocked blocked;
  restore.holder = static_cast<sig_atomic_t>(TerminalHolder::kNobody);
  WriteAll(restore.undo);
  tcsetattr(restore.fd, TCSANOW, &restore.found);
}

// Stops the process where it stands, the handler put back once it runs again.
void StopHere() {
  signal(SIGTSTP, SIG_DFL);
  // The signal is blocked while its handler runs: let it through so the process stops here.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  Install(SIGTSTP, OnKeyboardStop, SA_RESTART);
}

// Done here, before the interrupted code goes on, so the rest of an update cut short by the stop
// lands on the program's screen and not on the person's; the redraw that follows replaces it.
void TakeTerminalAgain() {
  restore.holder = static_cast<sig_atomic_t>(TerminalHolder::kProgram);
  tcsetattr(restore.fd, TCSANOW, &restore.taken);
  WriteAll(restore.retake);
  if (restore.mouseReports) WriteAll(restore.mouseReportsOn);
}

// Gives the terminal back, then lets the signal do what it would have done. A command running
// then ends first, so nothing of it goes on using the terminal after the shell.
void EndBySignal(int signalNumber) {
  int savedErrno = errno;
  if (Holder() == TerminalHolder::kChild) {
    EndRunningJob();
    ReclaimJobTerminal();
  }
  if (Holder() != TerminalHolder::kNobody) RestoreTerminal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
  errno = savedErrno;
}

// How long a stop waits for the job's interpreter to be stopped before it stops the job in front.
constexpr int kStopWaitSteps = 100;
constexpr timespec kStopWaitStep{0, 1'000'000};

// The group's first process is this process's child, so its stop can be seen without taking the
// report the job's own wait is for.
void WaitUntilStopped(pid_t leader) {
  for (int step = 0; step < kStopWaitSteps; ++step) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(leader), &info, WSTOPPED | WNOHANG | WNOWAIT) != 0) return;
    if (info.si_pid == leader) return;
    nanosleep(&kStopWaitStep, nullptr);
  }
}

// A stop while a child holds the terminal: the child's group stops too, and so does the group in
// the terminal's foreground when that is another (a program an interactive interpreter runs as a
// job of its own, which would go on reading the keyboard); the person gets the terminal in its
// normal modes. On the way back the foreground goes to the group that held it, with the child's
// modes and a SIGWINCH (so it draws its screen again), before the groups continue.
void StopWithChild() {
  TerminalStopsBlocked blocked;
  termios childModes{};
  const bool modesRead = tcgetattr(restore.fd, &childModes) == 0;
  const pid_t group = RunningJobGroup();
  const pid_t front = tcgetpgrp(restore.fd);
  const bool jobInFront = front > 0 && front != group && front != getpgrp();
  if (group > 0) kill(-group, SIGSTOP);
  // The interpreter stopped first, so it never sees its job stop and takes the terminal for it.
  if (jobInFront) {
    if (group > 0) WaitUntilStopped(group);
    kill(-front, SIGSTOP);
  }
  ReclaimJobTerminal();
  WriteAll(restore.undo);
  tcsetattr(restore.fd, TCSANOW, &restore.found);
  StopHere();
  if (modesRead) tcsetattr(restore.fd, TCSANOW, &childModes);
  WriteAll(restore.childScreen);
  // The job's group may have gone meanwhile: the interpreter then has the terminal again.
  if (!jobInFront || tcsetpgrp(restore.fd, front) != 0) ReturnJobTerminal();
  // The job runs again before the interpreter does, which then finds nothing stopped.
  if (jobInFront) {
    kill(-front, SIGCONT);
    kill(-front, SIGWINCH);
  }
  if (group > 0) {
    kill(-group, SIGCONT);
    kill(-group, SIGWINCH);
  }
}

void OnStop(int) {
  int savedErrno = errno;
  const TerminalHolder holder = Holder();
  if (holder == TerminalHolder::kChild) {
    StopWithChild();
    errno = savedErrno;
    return;
  }
  const bool wasTaken = holder == TerminalHolder::kProgram;
  if (wasTaken) RestoreTerminal();
  StopHere();
  // Running again: the terminal is taken again.
  if (wasTaken) {
    TakeTerminalAgain();
    restore.resumeRequested = 1;
  }
  errno = savedErrno;
}

// The terminal sends its keyboard's Ctrl+C, Ctrl+\ and Ctrl+Z to the group in its foreground when
// the line discipline gets round to the key, and it lets go of the terminal's modes between
// seeing the key and sending the signal: under load that can be after a command's end has made
// the keyboard raw and given the foreground back to this process. A signal from the kernel while
// the terminal would send this process none (its keys raw, or another group in front) was the
// command's, and is dropped; one sent by anyone else is acted on as always.
bool MeantForAnotherGroup(const siginfo_t* info) {
  if (info == nullptr || info->si_code != SI_KERNEL || restore.fd < 0) return false;
  const int savedErrno = errno;
  termios modes{};
  const bool stray = tcgetattr(restore.fd, &modes) == 0 &&
                     (!(modes.c_lflag & ISIG) || tcgetpgrp(restore.fd) != getpgrp());
  errno = savedErrno;
  return stray;
}

void OnKeyboardEnd(int signalNumber, siginfo_t* info, void*) {
  if (!MeantForAnotherGroup(info)) EndBySignal(signalNumber);
}

void OnKeyboardStop(int signalNumber, siginfo_t* info, void*) {
  if (!MeantForAnotherGroup(info)) OnStop(signalNumber);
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

void Install(int signalNumber, void (*handler)(int, siginfo_t*, void*), int flags) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags | SA_SIGINFO;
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

  for (int ending : kEndingSignals) Install(ending, EndBySignal, 0);
  for (int keyboard : {SIGINT, SIGQUIT}) Install(keyboard, OnKeyboardEnd, 0);
  for (int crash : kCrashSignals) {
    Install(crash, EndBySignal, SA_ONSTACK | SA_RESETHAND);
  }
  Install(SIGTSTP, OnKeyboardStop, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  // A terminal that went away shows as a failed write, not as a signal that ends the process
  // before the terminal is given back.
  Install(SIGPIPE, SIG_IGN, 0);
}

void ArmSignalRestore(const SignalRestorePlan& plan) {
  restore.holder = static_cast<sig_atomic_t>(TerminalHolder::kNobody);
  restore.fd = plan.fd;
  restore.found = plan.found;
  restore.undo.Set(plan.undo);
  restore.taken = plan.taken;
  restore.retake.Set(plan.retake);
  restore.mouseReportsOn.Set(plan.mouseReportsOn);
  restore.childScreen.Set(plan.childScreen);
  restore.mouseReports = 0;
}

void SetSignalMouseReports(bool on) {
  restore.mouseReports = on ? 1 : 0;
}

void SetTerminalHolder(TerminalHolder holder) {
  restore.holder = static_cast<sig_atomic_t>(holder);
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

bool RedrawRequested() {
  return restore.resizeRequested || restore.resumeRequested;
}

void EndAsInterrupted() {
  signal(SIGINT, SIG_DFL);
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
  raise(SIGINT);
  _exit(128 + SIGINT);  // only if the signal could not end it
}

}  // namespace host
