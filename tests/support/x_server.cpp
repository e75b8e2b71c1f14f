#include "tests/support/x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace testing_support {

namespace {

constexpr std::chrono::seconds kStartTimeout{10};
constexpr std::chrono::seconds kStopTimeout{5};
// Xvfb writes the number of the display it took to this descriptor once it accepts clients.
constexpr int kDisplayDescriptor = 3;

[[noreturn]] void ExecXvfb(int displayPipe, int width, int height, const std::string& display,
                           pid_t caller) {
  if (displayPipe != kDisplayDescriptor) {
    dup2(displayPipe, kDisplayDescriptor);
  } else {
    fcntl(kDisplayDescriptor, F_SETFD, 0);
  }
  const int devNull = open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
  }
  // Its own process group, so a signal meant for the caller's group leaves it alone; and it ends
  // with the caller, even one that never gets to stop it (a crash, an exit from a library).
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != caller) _exit(127);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string descriptor = std::to_string(kDisplayDescriptor);
  // With a display named, Xvfb takes that one (or fails) and still says when it is ready.
  std::vector<const char*> arguments = {"Xvfb"};
  if (!display.empty()) arguments.push_back(display.c_str());
  for (const char* argument : {"-displayfd", descriptor.c_str(), "-screen", "0", screen.c_str(),
                               "-nolisten", "tcp", "-noreset"}) {
    arguments.push_back(argument);
  }
  arguments.push_back(nullptr);
  execvp("Xvfb", const_cast<char* const*>(arguments.data()));
  _exit(127);
}

// The display number Xvfb wrote, or empty when it ended or said nothing in time.
std::string ReadDisplayNumber(int fd) {
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  for (;;) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (rest.count() <= 0) return {};
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(rest.count())) <= 0) continue;
    char byte = 0;
    const ssize_t got = read(fd, &byte, 1);
    if (got <= 0) return {};
    if (byte == '\n') return number;
    number += byte;
  }
}

}  // namespace

PrivateXServer::PrivateXServer(int width, int height, std::string display) {
  // Missing, it is the set-up's to install; there but failing, the machine's own affair.
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) {
    throw XServerUnavailable("Xvfb is not installed (xvfb: scripts/setup --tests installs it)");
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw XServerUnavailable("no pipe for Xvfb");
  const pid_t caller = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    close(fds[0]);
    close(fds[1]);
    throw XServerUnavailable("cannot start Xvfb");
  }
  if (pid_ == 0) ExecXvfb(fds[1], width, height, display, caller);
  close(fds[1]);
  const std::string number = ReadDisplayNumber(fds[0]);
  close(fds[0]);
  if (number.empty()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    throw XServerUnavailable(display.empty()
                                 ? "Xvfb did not start"
                                 : "Xvfb did not start on display " + display + " (taken?)");
  }
  display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  while (waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      return;
    }
    usleep(10000);
  }
}

}  // namespace testing_support
