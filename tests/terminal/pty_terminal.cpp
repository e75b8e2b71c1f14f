#include "tests/terminal/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace testing_terminal {

namespace {

using Clock = std::chrono::steady_clock;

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

TerminalModes FollowModes(const std::string& output, TerminalModes modes) {
  for (size_t i = 0; i + 1 < output.size(); ++i) {
    if (output[i] != '\x1b') continue;
    if (output[i + 1] == '=') modes.applicationKeypad = true;
    if (output[i + 1] == '>') modes.applicationKeypad = false;
    if (output[i + 1] != '[' || i + 2 >= output.size() || output[i + 2] != '?') continue;
    size_t j = i + 3;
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
  tcgetattr(slave, &modesAtStart_);
  close(slave);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyTerminal::Start(const std::vector<std::string>& argv, const std::string& directory,
                        const std::map<std::string, std::string>& environment) {
  const char* slaveName = ptsname(master_);
  std::string slavePath = slaveName ? slaveName : "";
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setsid();
    int slave = open(slavePath.c_str(), O_RDWR);
    if (slave < 0) _exit(126);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    if (chdir(directory.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
      arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    execv(arguments[0], arguments.data());
    _exit(127);
  }
}

void PtyTerminal::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(master_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else {
      // The program reads as it goes: give it the chance, and keep its output flowing.
      Drain(std::chrono::milliseconds(5));
    }
  }
}

void PtyTerminal::Resize(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::Signal(int signalNumber) {
  kill(pid_, signalNumber);
}

void PtyTerminal::Hangup() {
  close(master_);
  master_ = -1;
}

void PtyTerminal::Drain(std::chrono::milliseconds timeout) {
  if (master_ < 0) {
    std::this_thread::sleep_for(timeout);
    return;
  }
  pollfd descriptor{master_, POLLIN, 0};
  if (poll(&descriptor, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buffer[65536];
  while (true) {
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) break;
    output_.append(buffer, static_cast<size_t>(count));
  }
}

bool PtyTerminal::ReadUntil(const std::string& text, std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  size_t searchFrom = 0;
  while (Clock::now() < until) {
    if (output_.find(text, searchFrom) != std::string::npos) return true;
    Drain(std::chrono::milliseconds(20));
  }
  return output_.find(text, searchFrom) != std::string::npos;
}

void PtyTerminal::ReadFor(std::chrono::milliseconds duration) {
  auto until = Clock::now() + duration;
  while (Clock::now() < until) Drain(std::chrono::milliseconds(10));
}

std::optional<int> PtyTerminal::Wait(std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  while (Clock::now() < until) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      Drain(std::chrono::milliseconds(10));
      return status;
    }
    Drain(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

bool PtyTerminal::Stopped(std::chrono::milliseconds timeout) {
  auto until = Clock::now() + timeout;
  while (Clock::now() < until) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status)) return true;
    Drain(std::chrono::milliseconds(10));
  }
  return false;
}

termios PtyTerminal::Modes() const {
  termios modes{};
  tcgetattr(master_, &modes);
  return modes;
}

}  // namespace testing_terminal
