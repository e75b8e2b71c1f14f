#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

using Clock = PtyTerminal::Clock;

int PollMilliseconds(Clock::duration timeout) {
  if (timeout <= Clock::duration::zero()) return 0;
  // Rounded up, so a wait never ends before its time.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeout).count());
}

void Report(int to, int value) {
  while (write(to, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

// The program's side of the fork: its own group in the terminal's foreground, as a job.
[[noreturn]] void RunProgram(const std::vector<std::string>& argv, const std::string& directory,
                             const std::map<std::string, std::string>& environment,
                             BaseEnvironment base) {
  setpgid(0, 0);
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(STDIN_FILENO, getpid());
  for (int restored : {SIGTTOU, SIGINT, SIGPIPE, SIGHUP}) signal(restored, SIG_DFL);
  // A crash case must not leave a core file behind in the scratch directory.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (chdir(directory.c_str()) != 0) _exit(126);
  if (base == BaseEnvironment::kEmpty) clearenv();
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  execv(arguments[0], arguments.data());
  _exit(127);
}

// The session leader: takes the terminal as its controlling one, starts the program and reports
// its pid and then every change of its state, until it ends.
[[noreturn]] void LeadSession(const std::string& slavePath, int reports,
                              const std::vector<std::string>& argv, const std::string& directory,
                              const std::map<std::string, std::string>& environment,
                              BaseEnvironment base) {
  setsid();
  int slave = open(slavePath.c_str(), O_RDWR);
  if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) {
    Report(reports, -1);
    _exit(126);
  }
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  if (slave > 2) close(slave);
  signal(SIGHUP, SIG_IGN);
  pid_t program = fork();
  if (program == 0) {
    close(reports);
    RunProgram(argv, directory, environment, base);
  }
  if (program > 0) setpgid(program, program);
  Report(reports, program);
  while (program > 0) {
    int status = 0;
    pid_t changed = waitpid(program, &status, WUNTRACED | WCONTINUED);
    if (changed < 0) {
      if (errno == EINTR) continue;
      break;
    }
    Report(reports, status);
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
  }
  _exit(0);
}

}  // namespace

PtyTerminal::PtyTerminal(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  tcgetattr(slave, &modesAtStart_);
  close(slave);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyTerminal::~PtyTerminal() {
  if (reports_ >= 0) ReadReports();
  // The program's whole group: a command it started may outlive it.
  if (pid_ > 0) kill(-pid_, SIGKILL);
  if (sessionLeader_ > 0) waitpid(sessionLeader_, nullptr, 0);
  if (reports_ >= 0) close(reports_);
  if (master_ >= 0) close(master_);
}

void PtyTerminal::Start(const std::vector<std::string>& argv, const std::string& directory,
                        const std::map<std::string, std::string>& environment,
                        BaseEnvironment base) {
  const char* slaveName = ptsname(master_);
  const std::string slavePath = slaveName ? slaveName : "";
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  sessionLeader_ = fork();
  if (sessionLeader_ < 0) throw std::runtime_error("fork failed");
  if (sessionLeader_ == 0) {
    close(pipeEnds[0]);
    close(master_);
    LeadSession(slavePath, pipeEnds[1], argv, directory, environment, base);
  }
  close(pipeEnds[1]);
  reports_ = pipeEnds[0];
  int reported = -1;
  ssize_t got;
  while ((got = read(reports_, &reported, sizeof reported)) < 0 && errno == EINTR) {
  }
  if (got != sizeof reported || reported <= 0) {
    throw std::runtime_error("the program did not start");
  }
  pid_ = reported;
  fcntl(reports_, F_SETFL, fcntl(reports_, F_GETFL) | O_NONBLOCK);
}

void PtyTerminal::ReadReports() {
  int status = 0;
  while (read(reports_, &status, sizeof status) == sizeof status) {
    if (WIFSTOPPED(status)) {
      ++unseenStops_;
    } else if (WIFEXITED(status) || WIFSIGNALED(status)) {
      endStatus_ = status;
    }
  }
}

bool PtyTerminal::Write(std::string_view bytes, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  while (!bytes.empty()) {
    const ssize_t written = master_ < 0 ? -1 : write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (Clock::now() >= until) {
      return false;
    } else {
      // The terminal's input is full: let the program read while its output keeps flowing.
      ReadSome(std::chrono::milliseconds(5));
    }
  }
  return true;
}

void PtyTerminal::Resize(int columns, int rows, int cellWidthPixels, int cellHeightPixels) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_xpixel = static_cast<unsigned short>(columns * cellWidthPixels);
  size.ws_ypixel = static_cast<unsigned short>(rows * cellHeightPixels);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::Signal(int signalNumber) {
  kill(pid_, signalNumber);
}

void PtyTerminal::Hangup() {
  close(master_);
  master_ = -1;
}

bool PtyTerminal::ReadWaiting() {
  if (master_ < 0) return false;
  // A read, unlike a poll, first waits for bytes the program wrote that are still on their way
  // through the terminal, so what it wrote before a stop or its end is all there.
  std::array<char, 65536> buffer;
  bool came = false;
  while (true) {
    const ssize_t count = read(master_, buffer.data(), buffer.size());
    if (count <= 0) break;
    output_.append(buffer.data(), static_cast<size_t>(count));
    came = true;
  }
  if (came) lastArrival_ = Clock::now();
  return came;
}

bool PtyTerminal::ReadSome(Clock::duration timeout) {
  if (master_ < 0) {
    std::this_thread::sleep_for(timeout);
    return false;
  }
  pollfd terminal{master_, POLLIN, 0};
  if (poll(&terminal, 1, PollMilliseconds(timeout)) <= 0) return false;
  if ((terminal.revents & POLLIN) && ReadWaiting()) return true;
  // No program holds the terminal (not yet, or no longer), so poll does not wait at all: a short
  // rest keeps a caller's loop from spinning without making a starting program's output late.
  std::this_thread::sleep_for(std::min<Clock::duration>(timeout, std::chrono::milliseconds(1)));
  return false;
}

bool PtyTerminal::ReadUntil(std::string_view text, Clock::duration timeout) {
  return ReadUntilAfter(0, text, timeout);
}

bool PtyTerminal::ReadUntilAfter(size_t offset, std::string_view text, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  while (output_.size() < offset || output_.find(text, offset) == std::string::npos) {
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    ReadSome(left);
  }
  return true;
}

bool PtyTerminal::ReadBeyond(size_t size, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  while (output_.size() <= size) {
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    ReadSome(left);
  }
  return true;
}

void PtyTerminal::ReadUntilQuiet(Clock::duration quiet, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  while (Clock::now() < until && ReadSome(quiet)) {
  }
}

void PtyTerminal::ReadFor(Clock::duration duration) {
  const auto until = Clock::now() + duration;
  for (auto now = Clock::now(); now < until; now = Clock::now()) ReadSome(until - now);
}

std::optional<int> PtyTerminal::Wait(Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  while (true) {
    ReadReports();
    if (endStatus_) {
      ReadWaiting();
      return endStatus_;
    }
    if (Clock::now() >= until) return std::nullopt;
    ReadSome(std::chrono::milliseconds(10));
  }
}

bool PtyTerminal::FillOutput() {
  const char* slaveName = master_ < 0 ? nullptr : ptsname(master_);
  if (!slaveName) return false;
  // Written at the program's side of the terminal, where its own output goes.
  const int slave = open(slaveName, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return false;
  std::array<char, 4096> filler;
  filler.fill('.');
  // A write finds no room once the terminal cannot hold a piece of its size, while a smaller
  // one may still go: down to single bytes, until nothing goes for a while (room comes back as
  // the terminal moves what it holds on to the reading side's buffer).
  size_t filled = 0;
  for (int quiet = 0; quiet < 5;) {
    bool took = false;
    for (size_t piece = filler.size(); piece > 0; piece /= 4) {
      for (ssize_t written; (written = write(slave, filler.data(), piece)) > 0;) {
        filled += static_cast<size_t>(written);
        took = true;
      }
    }
    quiet = took ? 0 : quiet + 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  close(slave);
  return filled > 0;
}

std::optional<int> PtyTerminal::WaitWithoutReading(Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  while (true) {
    ReadReports();
    if (endStatus_ || Clock::now() >= until) return endStatus_;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool PtyTerminal::Stopped(Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  while (true) {
    ReadReports();
    if (unseenStops_ > 0) {
      --unseenStops_;
      ReadWaiting();
      return true;
    }
    if (Clock::now() >= until) return false;
    ReadSome(std::chrono::milliseconds(10));
  }
}

size_t PtyTerminal::BytesRead() const {
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  std::string field;
  size_t value = 0;
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return 0;
}

bool PtyTerminal::WaitUntilRead(size_t total, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  while (BytesRead() < total) {
    if (Clock::now() >= until) return false;
    ReadSome(std::chrono::milliseconds(2));
  }
  return true;
}

termios PtyTerminal::Modes() const {
  termios modes{};
  tcgetattr(master_, &modes);
  return modes;
}

}  // namespace testing_support
