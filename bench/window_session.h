#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/x_server.h"

namespace bench {

// A picture of a window as the X server holds it, 0xRRGGBB a pixel, top line first.
struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// `qpl1 --window` on an X server of its own (Xvfb), in a scratch directory with a command
// interpreter that does nothing. Keys reach it as the keyboard's own (XTest), and every picture
// it puts into its window is seen the moment the server takes it (the Damage extension), so a
// key's way to the window is timed without asking the program anything.
class WindowSession {
 public:
  using Clock = std::chrono::steady_clock;

  // On a display of `displayWidth` x `displayHeight`: the window opens at the largest of its
  // opening sizes that fits (1080 x 810 on the default 1280 x 1024).
  explicit WindowSession(std::string qpl1, int displayWidth = 1280, int displayHeight = 1024);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Starts the program; how long until its window first showed the whole menu.
  Clock::duration Start();

  // Presses and lets go of a key (an X keysym); when the press was sent.
  Clock::time_point Press(KeySym key);
  // When the server took the next picture the window showed; nothing within `timeout`.
  std::optional<Clock::time_point> AwaitFrame(Clock::duration timeout);
  // How many pictures the window showed over `span`.
  int CountFrames(Clock::duration span);
  // Waits until the window shows the menu; when it first did.
  Clock::time_point AwaitMenu();
  // When the window was taken off the screen; nothing within `timeout`.
  std::optional<Clock::time_point> AwaitUnmap(Clock::duration timeout);
  // When the program ended (seen the moment it does, not polled for); nothing within `timeout`.
  std::optional<Clock::time_point> AwaitExit(Clock::duration timeout);

  WindowPicture Capture();
  pid_t pid() const { return pid_; }
  // The scratch directory the program runs in.
  const std::filesystem::path& directory() const { return directory_; }

 private:
  bool ShowsMenu();
  // The next event within `deadline`.
  bool NextEvent(XEvent& event, Clock::time_point deadline);
  void AwaitWindow(Clock::time_point deadline);

  testing_support::PrivateXServer server_;
  std::string qpl1_;
  std::filesystem::path directory_;
  Display* display_ = nullptr;
  int damageEventBase_ = 0;
  Window window_ = 0;
  Damage damage_ = 0;
  pid_t pid_ = -1;
};

}  // namespace bench
