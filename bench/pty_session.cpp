/*
 * Runs a program on a pseudo-terminal and plays the terminal's part, sending input and gathering
 * output. The bytes read are appended to one growing buffer, and the waiting methods are loops
 * around ReadSome that look at that buffer, so positions in it stay valid for the session's life.
 * Start comes before any exchange with the program, and Stop or the destructor ends and reaps it.
 */
#include "bench/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <thread>

namespace bench {

namespace {

int PollMilliseconds(Clock::duration timeout) {
  // A negative timeout would make poll wait for ever, so a deadline already past becomes a check
  // without waiting.
  if (timeout <= Clock::duration::zero()) return 0;
  // Rounded up, so a wait never ends before its time.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeout).count());
}

}  // namespace

PtySession::PtySession(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  close(slave);
  // ReadSome reads until nothing is left, and Write may meet a full terminal; on a blocking
  // descriptor either would hang there.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(master_);
}

void PtySession::Start(const std::vector<std::string>& argv, const std::string& directory,
                       const std::vector<std::string>& environment) {
  const std::string slavePath = ptsname(master_);
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> variables;
  for (const std::string& variable : environment) {
    variables.push_back(const_cast<char*>(variable.c_str()));
  }
  variables.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can take one, so this comes before
    // TIOCSCTTY.
    setsid();
    const int slave = open(slavePath.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    // A descriptor of 0 to 2 is itself one of the standard streams and must stay open.
    if (slave > STDERR_FILENO) close(slave);
    if (chdir(directory.c_str()) != 0) _exit(126);
    // No search of PATH takes place, so the first argument has to be a path to the executable.
    execve(arguments[0], arguments.data(), variables.data());
    _exit(127);
  }
}

void PtySession::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else {
      // The terminal's input is full: let the program read while its output keeps flowing.
      ReadSome(std::chrono::milliseconds(5));
    }
  }
}

bool PtySession::ReadSome(Clock::duration timeout) {
  pollfd terminal{master_, POLLIN, 0};
  if (poll(&terminal, 1, PollMilliseconds(timeout)) <= 0) return false;
  if (!(terminal.revents & POLLIN)) {
    // No program holds the terminal (not yet, or no longer): poll would not wait at all.
    std::this_thread::sleep_for(std::min<Clock::duration>(timeout, std::chrono::milliseconds(1)));
    return false;
  }
  std::array<char, 65536> buffer;
  bool came = false;
  // Drains what is waiting, in as many reads as it takes, and then stamps the whole batch with one
  // arrival time.
  while (true) {
    const ssize_t count = read(master_, buffer.data(), buffer.size());
    if (count <= 0) break;
    output_.append(buffer.data(), static_cast<size_t>(count));
    came = true;
  }
  if (came) lastArrival_ = Clock::now();
  return came;
}

bool PtySession::ReadBeyond(size_t size, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  while (output_.size() <= size) {
    // Worked out anew on each round, so that output trickling in cannot stretch the wait past its
    // deadline.
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    ReadSome(left);
  }
  return true;
}

bool PtySession::ReadUntil(std::string_view text, size_t from, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  // Searches the gathered output again rather than the newest piece, so a text split between two
  // reads is still found.
  while (output_.find(text, from) == std::string::npos) {
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    ReadSome(left);
  }
  return true;
}

void PtySession::ReadUntilQuiet(Clock::duration quiet, Clock::duration timeout) {
  const auto until = Clock::now() + timeout;
  // The deadline is tested only between reads, so the wait can overrun it by up to one quiet span.
  // It also ends early when no program holds the terminal, as ReadSome then returns false.
  while (Clock::now() < until && ReadSome(quiet)) {
  }
}

void PtySession::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // 200 rounds of 10 ms give the program about two seconds. Reading on each round keeps it from
  // blocking on a full terminal while it ends.
  for (int waited = 0; waited < 200; ++waited) {
    ReadSome(std::chrono::milliseconds(0));
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  // Marks the child as reaped, so that the destructor does not signal a pid that may belong to
  // another process by then.
  pid_ = -1;
}

}  // namespace bench
