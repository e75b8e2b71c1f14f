#include "hosts/posix/command_job.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "hosts/posix/command_jobs_end.h"
#include "hosts/posix/terminal_stops_blocked.h"

namespace host {

namespace {

// The job running now, for the signal handlers: which group to end or stop, and whose the
// terminal's foreground is to be again. Kept in static storage because a handler may only read it.
struct RunningJob {
  volatile sig_atomic_t group = 0;
  volatile sig_atomic_t terminalFd = -1;
  volatile sig_atomic_t shellGroup = 0;
};

RunningJob running;

// The signals the shell ignores or catches that the child gets back at their usual action (the
// caught ones are reset by the exec anyway).
constexpr std::array kDefaultInChild = {SIGINT,  SIGQUIT, SIGPIPE, SIGTSTP,
                                        SIGTTOU, SIGTTIN, SIGHUP,  SIGTERM};

// In the child between fork and exec: only async-signal-safe calls. Every signal is blocked on
// the way in, so neither the shell's handlers nor a stop for touching the terminal can run here.
[[noreturn]] void StartChild(const JobCommand& command, char* const* arguments,
                             char* const* environment, int errorPipe) {
  setpgid(0, 0);
  const JobTerminal& terminal = command.terminal;
  if (terminal.fd >= 0) {
    tcsetpgrp(terminal.fd, getpid());
    tcsetattr(terminal.fd, TCSADRAIN, &terminal.childModes);
  }
  int error = 0;
  if (!command.workingDirectory.empty() && chdir(command.workingDirectory.c_str()) != 0) {
    error = errno;
  }
  if (error == 0) {
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    for (int signalNumber : kDefaultInChild) sigaction(signalNumber, &usual, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvpe(arguments[0], arguments, environment);
    error = errno;
  }
  ReportStartFailure(errorPipe, error);
}

void SetForeground(int fd, pid_t group) {
  if (fd < 0 || group <= 0) return;
  TerminalStopsBlocked blocked;
  tcsetpgrp(fd, group);
}

// The job's group stopped (Ctrl+Z, or a stop signal to it): the shell stops with it, and once
// continued gives the group the terminal again and continues it.
void StopWithJob(pid_t group) {
  ReclaimJobTerminal();
  raise(SIGTSTP);
  ReturnJobTerminal();
  kill(-group, SIGCONT);
}

}  // namespace

int RunCommandJob(const JobCommand& command) {
  std::vector<std::string> argumentStore = command.arguments;
  std::vector<std::string> environmentStore = command.environment;
  std::vector<char*> arguments;
  for (std::string& argument : argumentStore) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  std::vector<char*> environment;
  for (std::string& variable : environmentStore) environment.push_back(variable.data());
  environment.push_back(nullptr);
  if (arguments.size() < 2) return EINVAL;

  // What the job leaves behind when its parent ends comes to the shell rather than to init, so it
  // is the shell that sees it end (some inits never reap).
  AdoptOrphansOfCommands();
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return errno;
  const int fd = command.terminal.fd;
  const pid_t shellGroup = fd >= 0 ? tcgetpgrp(fd) : getpgrp();

  sigset_t all;
  sigset_t saved;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &saved);
  const pid_t child = fork();
  if (child == 0) StartChild(command, arguments.data(), environment.data(), errorPipe[1]);
  const int forkError = errno;
  if (child > 0) {
    // Also here, so the group exists for the handlers whichever of the two runs first.
    setpgid(child, child);
    running.terminalFd = fd;
    running.shellGroup = shellGroup;
    running.group = child;
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  close(errorPipe[1]);
  if (child < 0) {
    close(errorPipe[0]);
    return forkError;
  }
  const int startError = ReadStartFailure(errorPipe[0]);
  close(errorPipe[0]);

  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(child, &status, WUNTRACED);
    if (ended < 0 && errno == EINTR) continue;
    if (ended == child && WIFSTOPPED(status)) {
      StopWithJob(child);
      continue;
    }
    break;
  }
  // What the first process left of its group (a program its interpreter started, which it did
  // not wait for or which outlived it) would go on using the terminal under the shell. The jobs
  // an interactive session left in groups of their own were left there on purpose.
  if (JobsLeft({.group = child})) EndJobs({.group = child});

  if (fd >= 0) {
    TerminalStopsBlocked blocked;
    tcsetattr(fd, TCSANOW, &command.terminal.shellModes);
    tcsetpgrp(fd, shellGroup);
  }
  running.group = 0;
  running.terminalFd = -1;
  // Members of the group that ended as it was ended.
  while (waitpid(-child, nullptr, WNOHANG) > 0) {
  }
  return startError;
}

void ReapOrphansOfJobs() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

pid_t RunningJobGroup() {
  return running.group;
}

void ReclaimJobTerminal() {
  if (running.group <= 0) return;
  SetForeground(running.terminalFd, running.shellGroup);
}

void ReturnJobTerminal() {
  if (running.group <= 0) return;
  SetForeground(running.terminalFd, running.group);
}

void EndRunningJob() {
  const pid_t group = running.group;
  if (group <= 0) return;
  // The shell is their subreaper: every job the command's interpreter made is in this session,
  // in a group that only the shell's descendants are in.
  EndJobs({.group = group, .session = getsid(0), .everyGroupOfSession = true});
}

void ReportStartFailure(int errorPipe, int error) {
  while (write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

int ReadStartFailure(int errorPipe) {
  int error = 0;
  ssize_t got;
  do {
    got = read(errorPipe, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace host
