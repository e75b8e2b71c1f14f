#include "hosts/desktop/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "hosts/common/write_fully.h"
#include "hosts/posix/command_job.h"
#include "hosts/posix/command_jobs_end.h"
#include "hosts/posix/linux_dos_services.h"

namespace host {

namespace {

// Moves a descriptor above the standard three, so putting the terminal on 0-2 in the child
// cannot close it, and closes it on exec; -1 stays -1.
int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) {
    if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
  }
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

void CloseIfOpen(int fd) {
  if (fd >= 0) close(fd);
}

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// A pseudo-terminal pair of `size`, both ends above the standard streams and closed on exec.
bool OpenTerminal(PtyChild::Size size, int& master, int& slave) {
  struct winsize windowSize {};
  windowSize.ws_row = static_cast<unsigned short>(size.rows);
  windowSize.ws_col = static_cast<unsigned short>(size.columns);
  if (openpty(&master, &slave, nullptr, nullptr, &windowSize) != 0) return false;
  master = AboveStandardStreams(master);
  slave = AboveStandardStreams(slave);
  if (master < 0 || slave < 0) {
    int error = errno;
    CloseIfOpen(master);
    CloseIfOpen(slave);
    errno = error;
    return false;
  }
  // The terminal speaks UTF-8, so the line editor's erase takes a whole character back.
  struct termios modes {};
  if (tcgetattr(slave, &modes) == 0) {
    modes.c_iflag |= IUTF8;
    tcsetattr(slave, TCSANOW, &modes);
  }
  return true;
}

// The child between fork and exec: only async-signal-safe calls, since the host may have threads.
// Any failure goes back to the parent as an errno through `errorPipe`.
[[noreturn]] void BecomeChild(int slave, int errorPipe, const char* program, char* const* arguments,
                              char* const* environment, const char* workingDirectory) {
  auto fail = [errorPipe] { ReportStartFailure(errorPipe, errno); };
  // A fresh terminal session: every signal at its default and none blocked, whatever the host
  // handles or ignores.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int number = 1; number < NSIG; ++number) sigaction(number, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0) fail();
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (dup2(slave, stream) < 0) fail();
  }
  if (*workingDirectory && chdir(workingDirectory) < 0) fail();
  execve(program, arguments, environment);
  fail();
  _exit(127);
}

}  // namespace

std::unique_ptr<PtyChild> PtyChild::Start(const ChildCommand& command,
                                          const std::string& workingDirectory, Size size,
                                          pc::DosError& error) {
  error = pc::DosError::kNone;
  std::vector<char*> arguments = Pointers(command.arguments);
  std::vector<char*> environment = Pointers(command.environment);

  int master = -1, slave = -1;
  if (!OpenTerminal(size, master, slave)) {
    error = CommandStartError(errno);
    return nullptr;
  }
  int errorPipe[2] = {-1, -1};
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    error = CommandStartError(errno);
    CloseIfOpen(master);
    CloseIfOpen(slave);
    return nullptr;
  }
  errorPipe[0] = AboveStandardStreams(errorPipe[0]);
  errorPipe[1] = AboveStandardStreams(errorPipe[1]);
  if (errorPipe[0] < 0 || errorPipe[1] < 0) {
    error = CommandStartError(errno);
    for (int fd : {master, slave, errorPipe[0], errorPipe[1]}) CloseIfOpen(fd);
    return nullptr;
  }

  // What the session leaves when a parent of it ends stays ours, to be found at its end.
  AdoptOrphansOfCommands();
  // No signal handler of the host may run in the child before it sets its own dispositions.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  pid_t pid = fork();
  if (pid == 0) {
    BecomeChild(slave, errorPipe[1], command.program.c_str(), arguments.data(), environment.data(),
                workingDirectory.c_str());
  }
  int forkError = errno;
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  close(slave);
  close(errorPipe[1]);
  if (pid < 0) {
    error = CommandStartError(forkError);
    close(errorPipe[0]);
    close(master);
    return nullptr;
  }

  int childError = ReadStartFailure(errorPipe[0]);
  close(errorPipe[0]);
  if (childError != 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(master);
    error = CommandStartError(childError);
    return nullptr;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<PtyChild>(new PtyChild(master, pid));
}

PtyChild::PtyChild(int master, pid_t pid) : master_(master), pid_(pid) {
  exitWatch_ = AboveStandardStreams(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  ready_ = epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = master_;
  epoll_ctl(ready_, EPOLL_CTL_ADD, master_, &event);
  watchingOutput_ = true;
  if (exitWatch_ >= 0) {
    event.data.fd = exitWatch_;
    epoll_ctl(ready_, EPOLL_CTL_ADD, exitWatch_, &event);
  }
}

PtyChild::~PtyChild() {
  EndChild();
  CloseIfOpen(master_);
  CloseIfOpen(exitWatch_);
  CloseIfOpen(ready_);
}

PtyChild::ReadResult PtyChild::Read(std::string& output, size_t limit) {
  FlushInput();
  if (hungUp_) return {.drained = true};
  char buffer[4096];
  size_t taken = 0;
  while (taken < limit) {
    ssize_t got = read(master_, buffer, std::min(sizeof buffer, limit - taken));
    if (got > 0) {
      output.append(buffer, static_cast<size_t>(got));
      taken += static_cast<size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN) {
      return {.drained = true};
    } else {
      // EIO: no process holds the terminal any more. It stays hung up, so it is no longer
      // watched, or the host would wake for it again and again; the pidfd tells of the end.
      hungUp_ = true;
      pendingInput_.clear();
      if (exitWatch_ >= 0 && watchingOutput_) {
        epoll_ctl(ready_, EPOLL_CTL_DEL, master_, nullptr);
        watchingOutput_ = false;
      }
      return {.drained = true};
    }
  }
  return {.drained = false};
}

void PtyChild::Write(std::string_view bytes) {
  if (hungUp_) return;
  pendingInput_.append(bytes);
  FlushInput();
}

void PtyChild::FlushInput() {
  bool hadPending = !pendingInput_.empty();
  const Written done = WriteWhatFits(master_, pendingInput_);
  pendingInput_.erase(0, done.taken);
  if (done.failed) pendingInput_.clear();  // the terminal is gone, and its reader with it
  if (hadPending || !pendingInput_.empty()) WatchOutput(!pendingInput_.empty());
}

void PtyChild::WatchOutput(bool pendingInput) {
  if (!watchingOutput_) return;
  epoll_event event{};
  event.events = pendingInput ? EPOLLIN | EPOLLOUT : EPOLLIN;
  event.data.fd = master_;
  epoll_ctl(ready_, EPOLL_CTL_MOD, master_, &event);
}

bool PtyChild::Reap() {
  if (reaped_) return true;
  int status = 0;
  pid_t got;
  while ((got = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  // ECHILD: the host lets the system reap its children, so this one is gone too.
  if (got == pid_ || (got < 0 && errno == ECHILD)) {
    reaped_ = true;
    if (exitWatch_ >= 0) epoll_ctl(ready_, EPOLL_CTL_DEL, exitWatch_, nullptr);
  }
  return reaped_;
}

void PtyChild::EndChild() {
  // A child that ended by itself is let go with whatever it left running on purpose.
  if (Reap()) return;
  // The session is this terminal's alone: its jobs in groups of their own (in the background, or
  // in the foreground and deaf to a hang-up) end with it.
  const JobsToEnd session{.group = pid_, .session = pid_, .everyGroupOfSession = true};
  HangUpJobs(session);
  // Closing our side hangs up the whole terminal: whatever reads it sees the end.
  close(master_);
  master_ = -1;
  FinishJobs(session);
  if (!Reap()) {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
}

}  // namespace host
