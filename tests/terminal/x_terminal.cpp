/*
 * Runs a real terminal emulator on a private X display and takes pictures of its window. XDisplay
 * starts the server and runs commands against it; XTerm forks the emulator, finds its window by
 * title, then types, resizes and captures through XDisplay::Run. XTerm holds a reference to its
 * display, which must outlive it. A display that can't start, a window that doesn't appear and a
 * failed picture are reported by failure(), shown() and an empty optional.
 */
#include "tests/terminal/x_terminal.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/terminal/tmux_terminal.h"

namespace testing_terminal {

namespace {

using std::chrono::milliseconds;

constexpr auto kWindowTimeout = std::chrono::seconds(10);

// Appends by count, so the zero bytes in a picture's data are kept.
std::string RunCapturing(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run: " + command);
  char buffer[65536];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
  pclose(pipe);
  return output;
}

void EndProcess(pid_t pid) {
  // The -1 of a terminal that was not forked must not reach kill, where it means every process
  // that may be signalled.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Allows about a second (50 times 20 ms) for a normal end. The waits also reap the child, so no
  // zombie is left.
  for (int tries = 0; tries < 50; ++tries) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

// `command -v` is a shell builtin, so looking a program up doesn't run it.
std::optional<std::string> MissingXProgram() {
  for (const char* program : {"Xvfb", "xterm", "xdotool", "import"}) {
    if (std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) != 0) {
      return program;
    }
  }
  return std::nullopt;
}

// Doesn't throw when the server is unavailable: the reason goes to failure_ and callers have to
// look there.
XDisplay::XDisplay(int width, int height) {
  if (std::optional<std::string> missing = MissingXProgram()) {
    failure_ = *missing + " is not installed (scripts/setup --tests installs it)";
    return;
  }
  try {
    server_.emplace(width, height);
    name_ = server_->display();
  } catch (const testing_support::XServerUnavailable& error) {
    failure_ = error.what();
  }
}

// The assignment covers one simple command, not the later parts of a pipeline. With errors
// discarded, a failure looks like empty output.
std::string XDisplay::Run(const std::string& command) const {
  return RunCapturing("DISPLAY=" + name_ + " " + command + " 2>/dev/null");
}

// Blocks until the window is visible or kWindowTimeout has passed; in the latter case window_
// stays empty.
XTerm::XTerm(const XDisplay& display, const std::vector<std::string>& options,
             const std::string& directory, const std::string& command,
             const std::map<std::string, std::string>& environment, const std::string& emulator)
    : display_(display) {
  // xterm takes its title and command with options of its own; kitty takes the command last.
  const bool kitty = emulator == "kitty";
  // The search below finds the window by this title.
  std::vector<std::string> arguments{emulator, kitty ? "--title" : "-title", "qpl1-test"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::string exports;
  for (const auto& [name, value] : environment) exports += name + "=" + ShellQuote(value) + " ";
  if (!kitty) arguments.push_back("-e");
  // execvp hands this string over as one argument, so a single layer of quoting is enough here.
  arguments.insert(
      arguments.end(),
      {"/bin/sh", "-c", "cd " + ShellQuote(directory) + " && exec env " + exports + command});
  pid_ = fork();
  if (pid_ == 0) {
    // Set in the child, so the test's own environment is unchanged.
    setenv("DISPLAY", display.name().c_str(), 1);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed. _exit leaves alone the exit handlers and unflushed output
    // copied from the parent.
    _exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + kWindowTimeout;
  while (window_.empty() && std::chrono::steady_clock::now() < until) {
    std::istringstream found(display_.Run("xdotool search --onlyvisible --name qpl1-test"));
    // Takes the first id found; no output leaves window_ empty and the loop goes on.
    found >> window_;
    if (window_.empty()) std::this_thread::sleep_for(milliseconds(50));
  }
  // Keys go where the pointer is (there is no window manager to give the focus): over the
  // window, and left there, since the saver ends when the pointer moves.
  if (!window_.empty()) display_.Run("xdotool mousemove --window " + window_ + " 5 5");
}

XTerm::~XTerm() {
  EndProcess(pid_);
}

void XTerm::Type(const std::string& keys) const {
  // Names no window: the keys land under the pointer, where the constructor left it.
  display_.Run("xdotool key " + keys);
}

// Doesn't wait for the emulator to redraw; a caller that widens the window can pass the new width
// to WaitForPicture.
void XTerm::ResizeWindow(int width, int height) const {
  display_.Run("xdotool windowsize " + window_ + " " + std::to_string(width) + " " +
               std::to_string(height));
}

// Reads a binary PPM: a text header, one whitespace byte, then three bytes a pixel.
std::optional<WindowPicture> XTerm::Capture() const {
  const std::string ppm = display_.Run("import -window " + window_ + " -depth 8 ppm:-");
  std::istringstream header(ppm);
  std::string magic;
  WindowPicture picture;
  int maximum = 0;
  header >> magic >> picture.width >> picture.height >> maximum;
  // Empty output stops here too, before tellg is asked of a failed stream.
  if (magic != "P6" || maximum != 255) return std::nullopt;
  // After "P6\n640 480\n255" the position is 14, and the newline puts the pixels at 15, with 640 *
  // 480 * 3 = 921600 bytes to follow.
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  const size_t bytes = static_cast<size_t>(picture.width) * picture.height * 3;
  // A picture cut short is refused, since WindowPicture::At does no bounds check.
  if (ppm.size() < start + bytes) return std::nullopt;
  picture.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start),
                     ppm.begin() + static_cast<std::ptrdiff_t>(start + bytes));
  return picture;
}

std::optional<WindowPicture> XTerm::WaitForPicture(
    const std::function<bool(const WindowPicture&)>& ready, int leastWidth) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    std::optional<WindowPicture> picture = Capture();
    // The width is tested first, so `ready` can rely on at least leastWidth columns.
    if (picture && picture->width >= leastWidth && ready(*picture)) return picture;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

}  // namespace testing_terminal
