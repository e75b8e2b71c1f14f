/*
 * Runs a program on a pseudo-terminal and lets a test type to it, read what it writes and learn
 * how it stopped or ended. Start forks a session leader, which forks the program and sends its
 * pid, then its wait statuses, down a pipe. Input and output pass through the master side: Drain
 * gathers output into one growing buffer, and the waiting methods call it in short slices so that
 * the program doesn't block on a full terminal while the test waits. Two free functions replay
 * such output to find the modes it leaves set and the text it puts on the main screen.
 */
#include "tests/terminal/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace testing_terminal {

namespace {

using Clock = std::chrono::steady_clock;

// The last change wins where several numbers share a flag: after 1000 and 1002 are both set,
// resetting either one clears mouseReports. Numbers not listed change nothing.
void SetPrivateMode(TerminalModes& modes, int mode, bool on) {
  switch (mode) {
    case 1:
      modes.applicationCursorKeys = on;
      break;
    case 7:
      modes.autowrap = on;
      break;
    case 25:
      modes.cursorShown = on;
      break;
    case 47:
    case 1047:
    case 1049:
      modes.alternateScreen = on;
      break;
    case 1000:
    case 1002:
    case 1003:
      modes.mouseReports = on;
      break;
    case 1006:
      modes.sgrMouse = on;
      break;
    case 2004:
      modes.bracketedPaste = on;
      break;
    default:
      break;
  }
}

}  // namespace

// Takes the modes so far and returns the new ones, so output can be followed piece by piece,
// provided no sequence is split between pieces: one cut off at the end has no effect.
TerminalModes FollowModes(const std::string& output, TerminalModes modes) {
  for (size_t i = 0; i + 1 < output.size(); ++i) {
    if (output[i] != '\x1b') continue;
    if (output[i + 1] == '=') modes.applicationKeypad = true;
    if (output[i + 1] == '>') modes.applicationKeypad = false;
    if (output[i + 1] != '[' || i + 2 >= output.size() || output[i + 2] != '?') continue;
    size_t j = i + 3;
    // Starts with one zero so the first digit has a number to build on. For "?1000;1006h" the list
    // grows to 1000 and 1006, and the final h turns both on.
    std::vector<int> numbers{0};
    while (j < output.size() &&
           (std::isdigit(static_cast<unsigned char>(output[j])) || output[j] == ';')) {
      if (output[j] == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (output[j] - '0');
      }
      ++j;
    }
    if (j < output.size() && (output[j] == 'h' || output[j] == 'l')) {
      for (int mode : numbers) SetPrivateMode(modes, mode, output[j] == 'h');
    }
  }
  return modes;
}

// Control bytes below 0x20 are dropped along with the sequences, line ends included, so "ab\r\ncd"
// comes out as "abcd".
std::string TextOnMainScreen(const std::string& output) {
  constexpr char kEsc = '\x1b';
  std::string text;
  TerminalModes modes;
  size_t i = 0;
  while (i < output.size()) {
    const char c = output[i];
    if (c != kEsc) {
      if (!modes.alternateScreen && static_cast<unsigned char>(c) >= 0x20) text.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= output.size()) break;
    const char kind = output[i + 1];
    size_t end = i + 2;
    if (kind == '[') {
      while (end < output.size() && !(output[end] >= 0x40 && output[end] <= 0x7E)) ++end;
      // Steps past the final byte. In a sequence cut short this goes one beyond the end, which
      // substr clamps and the outer loop takes as its end.
      ++end;
      modes = FollowModes(output.substr(i, end - i), modes);
    } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
      // A string, up to BEL or ST.
      while (end < output.size() && output[end] != '\a' &&
             !(output[end] == kEsc && end + 1 < output.size() && output[end + 1] == '\\')) {
        ++end;
      }
      // ST is two bytes and BEL one; an unterminated string also adds one, which ends the outer
      // loop.
      end += end < output.size() && output[end] == kEsc ? 2 : 1;
    } else if (std::string_view("()*+-./").find(kind) != std::string_view::npos) {
      ++end;  // a character set designation: one more byte names the set
    }
    i = end;
  }
  return text;
}

// Compares field by field, since padding in the structure could differ between equal settings.
// Line speeds are not compared.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

PtyTerminal::PtyTerminal(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // Taken before any program runs, as the state to compare with Modes() afterwards.
  tcgetattr(slave, &modesAtStart_);
  close(slave);
  // Drain reads until nothing is left and Write has a deadline to keep, so neither may block in
  // the kernel.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

// The kill must come before the wait: the session leader ends only once the program has, so
// waiting first could hang.
PtyTerminal::~PtyTerminal() {
  if (reports_ >= 0) ReadReports();
  // The program's whole group: a command it started may outlive it.
  if (pid_ > 0) kill(-pid_, SIGKILL);
  if (sessionLeader_ > 0) waitpid(sessionLeader_, nullptr, 0);
  if (reports_ >= 0) close(reports_);
  if (master_ >= 0) close(master_);
}

namespace {

// One int is far below the pipe's atomic write size, so the reader never sees part of a report.
void Report(int to, int value) {
  while (write(to, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

// The program's side of the fork: its own group in the terminal's foreground, as a job.
[[noreturn]] void RunProgram(const std::vector<std::string>& argv, const std::string& directory,
                             const std::map<std::string, std::string>& environment) {
  // The session leader makes the same call, so the group exists whichever process runs first.
  setpgid(0, 0);
  // A background process that calls tcsetpgrp is stopped by SIGTTOU unless it ignores or blocks
  // it.
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(STDIN_FILENO, getpid());
  // Ignored signals stay ignored across exec, so without this the program would inherit the
  // leader's deaf ear to SIGHUP.
  for (int restored : {SIGTTOU, SIGINT, SIGPIPE, SIGHUP}) signal(restored, SIG_DFL);
  // A crash case must not leave a core file behind in the scratch directory.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  // Start doesn't notice a failure here or in execv: the pid is reported regardless, and Wait then
  // gives exit status 126 or 127.
  if (chdir(directory.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  // No PATH search is made, and a relative path is resolved in `directory`, because chdir came
  // first.
  execv(arguments[0], arguments.data());
  _exit(127);
}

// The session leader: takes the terminal as its controlling one, starts the program and reports
// its pid and then every change of its state, until it ends.
[[noreturn]] void LeadSession(const std::string& slavePath, int reports,
                              const std::vector<std::string>& argv, const std::string& directory,
                              const std::map<std::string, std::string>& environment) {
  // A session must have no controlling terminal yet for TIOCSCTTY to give it one.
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
    RunProgram(argv, directory, environment);
  }
  if (program > 0) setpgid(program, program);
  // The pid goes first because Start reads the first int as the pid. A failed fork sends -1, which
  // makes Start throw.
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

void PtyTerminal::Start(const std::vector<std::string>& argv, const std::string& directory,
                        const std::map<std::string, std::string>& environment) {
  const char* slaveName = ptsname(master_);
  const std::string slavePath = slaveName ? slaveName : "";
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  sessionLeader_ = fork();
  if (sessionLeader_ < 0) throw std::runtime_error("fork failed");
  if (sessionLeader_ == 0) {
    close(pipeEnds[0]);
    // A copy of the master left open here would keep the terminal alive after Hangup.
    close(master_);
    LeadSession(slavePath, pipeEnds[1], argv, directory, environment);
  }
  // With this end closed, a leader that dies before reporting gives end of file instead of a read
  // that never returns.
  close(pipeEnds[1]);
  reports_ = pipeEnds[0];
  int reported = -1;
  ssize_t got;
  while ((got = read(reports_, &reported, sizeof reported)) < 0 && errno == EINTR) {
  }
  if (got != sizeof reported || reported <= 0)
    throw std::runtime_error("the program did not start");
  pid_ = reported;
  // Only the first read should wait; from here on ReadReports takes what is there and returns.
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

// The deadline counts only when a write makes no progress.
bool PtyTerminal::Write(const std::string& bytes, std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(master_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (Clock::now() >= until) {
      return false;
    } else {
      // The program reads as it goes: give it the chance, and keep its output flowing.
      Drain(std::chrono::milliseconds(5));
    }
  }
  return true;
}

// The kernel sends SIGWINCH to the foreground group when the size changes.
void PtyTerminal::Resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

// Reaches the program alone, not its group, unlike the kill in the destructor.
void PtyTerminal::Signal(int signalNumber) {
  kill(pid_, signalNumber);
}

void PtyTerminal::Hangup() {
  close(master_);
  master_ = -1;
}

// Waits up to the timeout for the first output, then takes all that is ready without waiting for
// more.
void PtyTerminal::Drain(std::chrono::milliseconds timeout) {
  if (master_ < 0) {
    std::this_thread::sleep_for(timeout);
    return;
  }
  pollfd descriptor{master_, POLLIN, 0};
  if (poll(&descriptor, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buffer[65536];
  size_t before = output_.size();
  while (true) {
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) break;
    output_.append(buffer, static_cast<size_t>(count));
  }
  // Once the program and its session are gone the terminal reports a hang-up at once: wait the
  // time out all the same, so a caller polling for output does not spin.
  if (output_.size() == before && (descriptor.revents & POLLHUP)) {
    std::this_thread::sleep_for(timeout);
  }
}

bool PtyTerminal::ReadUntil(const std::string& text, std::chrono::milliseconds timeout) {
  return ReadUntilAfter(0, text, timeout);
}

bool PtyTerminal::ReadUntilAfter(size_t offset, const std::string& text,
                                 std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  auto seen = [&] {
    return output_.size() >= offset && output_.find(text, offset) != std::string::npos;
  };
  while (Clock::now() < until) {
    if (seen()) return true;
    Drain(std::chrono::milliseconds(20));
  }
  // One last look, since the final Drain may have brought the text just as time ran out.
  return seen();
}

void PtyTerminal::ReadFor(std::chrono::milliseconds duration) {
  auto until = Clock::now() + duration;
  while (Clock::now() < until) Drain(std::chrono::milliseconds(10));
}

// The status is kept, so a later call returns it again at once.
std::optional<int> PtyTerminal::Wait(std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  while (true) {
    ReadReports();
    if (endStatus_) {
      Drain(std::chrono::milliseconds(10));
      return endStatus_;
    }
    if (Clock::now() >= until) return std::nullopt;
    Drain(std::chrono::milliseconds(10));
  }
}

// A stop that came before the call counts too, and two stops satisfy two calls.
bool PtyTerminal::Stopped(std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  while (true) {
    ReadReports();
    if (unseenStops_ > 0) {
      --unseenStops_;
      return true;
    }
    if (Clock::now() >= until) return false;
    Drain(std::chrono::milliseconds(10));
  }
}

// Gives 0 when the kernel's file can't be read, as once the process is gone.
size_t PtyTerminal::BytesRead() const {
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  std::string field;
  size_t value = 0;
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return 0;
}

bool PtyTerminal::WaitUntilRead(size_t total, std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  while (BytesRead() < total) {
    if (Clock::now() >= until) return false;
    Drain(std::chrono::milliseconds(2));
  }
  return true;
}

// Asking through the master works even after the program has ended, but not after Hangup, when the
// result is all zeros.
termios PtyTerminal::Modes() const {
  termios modes{};
  tcgetattr(master_, &modes);
  return modes;
}

}  // namespace testing_terminal
