#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/x_server.h"

namespace testing_terminal {

// A display server of its own (Xvfb on a free display number), for real terminal emulators.
class XDisplay {
 public:
  // A screen of 1024 x 768 unless told.
  explicit XDisplay(int width = 1024, int height = 768);
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Why there is no display ("" when it runs): the server is missing or would not start.
  const std::string& failure() const { return failure_; }
  const std::string& name() const { return name_; }  // ":N"

  // Runs `command` (through /bin/sh) with this display, its output as the result.
  std::string Run(const std::string& command) const;

 private:
  std::optional<testing_support::PrivateXServer> server_;
  std::string name_;
  std::string failure_;
};

// A picture of a window, 8 bits a channel.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  int At(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
  }
};

// A terminal emulator's window on `display` (xterm, or kitty) running `command` (through
// /bin/sh) in `directory` with `environment`.
class XTerm {
 public:
  XTerm(const XDisplay& display, const std::vector<std::string>& options,
        const std::string& directory, const std::string& command,
        const std::map<std::string, std::string>& environment,
        const std::string& emulator = "xterm");
  ~XTerm();
  XTerm(const XTerm&) = delete;
  XTerm& operator=(const XTerm&) = delete;

  // Whether its window came up.
  bool shown() const { return !window_.empty(); }
  // Keys typed into the window as a person would (xdotool key names).
  void Type(const std::string& keys) const;
  // Gives the window a new size in pixels, as a person dragging its corner does.
  void ResizeWindow(int width, int height) const;
  std::optional<WindowPicture> Capture() const;
  // The first picture of the window at least `leastWidth` pixels wide that is `ready`, looked at
  // every 100 ms for up to 10 s; nothing when none came.
  std::optional<WindowPicture> WaitForPicture(
      const std::function<bool(const WindowPicture&)>& ready, int leastWidth = 1) const;

 private:
  const XDisplay& display_;
  pid_t pid_ = -1;
  std::string window_;
};

// Whether every program the X tests need is on PATH; the first one missing otherwise.
std::optional<std::string> MissingXProgram();

}  // namespace testing_terminal
