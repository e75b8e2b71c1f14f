#pragma once

#include <SDL.h>

#include <functional>

namespace host {

// Xlib ends the process where it stands when its connection to the X server is lost (the server
// killed, the connection dropped): nothing unwinds, so no destructor ends a command's session and
// a job that ignores the hang-up would outlive the window. While a watch lives, `onLoss` runs at
// that moment instead, and the process then ends with status 129, as a hang-up ends it. A window
// on another video driver (Wayland, or none) needs no watch and gets none.
class DisplayLossWatch {
 public:
  DisplayLossWatch(SDL_Window* window, std::function<void()> onLoss);
  ~DisplayLossWatch();
  DisplayLossWatch(const DisplayLossWatch&) = delete;
  DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

  // The status the process ends with once the display is lost.
  static constexpr int kExitStatus = 129;

 private:
  [[noreturn]] void Lost();

  std::function<void()> onLoss_;
  void* display_ = nullptr;
  bool perDisplay_ = false;  // Xlib 1.8's exit handler, else the process-wide I/O error handler
  void* previousHandler_ = nullptr;
};

}  // namespace host
