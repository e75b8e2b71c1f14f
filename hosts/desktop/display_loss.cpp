#include "hosts/desktop/display_loss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace host {

namespace {

// Xlib's entry points, reached through the copy SDL has loaded rather than linked here: the
// program links no X library of its own.
using IoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorExitHandler = void (*)(Display*, IoErrorExitHandler, void*);
using IoErrorHandler = int (*)(Display*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

void* XlibFunction(const char* name) {
  if (void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
    void* function = dlsym(xlib, name);
    dlclose(xlib);  // SDL holds it loaded
    if (function != nullptr) return function;
  }
  return dlsym(RTLD_DEFAULT, name);
}

// Xlib's process-wide handler takes no data of its own: the one watch that set it.
DisplayLossWatch* processWideWatch = nullptr;

// The first word of a lost connection. From here on the dead connection is written to again (by
// SDL's other threads, by Xlib as it flushes) and so may a standard error nobody reads any more:
// no broken pipe may end the process before the session has been ended.
void SayLost() {
  signal(SIGPIPE, SIG_IGN);
  std::fprintf(stderr, "%s: the connection to the display was lost\n",
               program_invocation_short_name);
}

}  // namespace

DisplayLossWatch::DisplayLossWatch(SDL_Window* window, std::function<void()> onLoss)
    : onLoss_(std::move(onLoss)) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  auto setHandler = reinterpret_cast<SetIoErrorHandler>(XlibFunction("XSetIOErrorHandler"));
  if (setHandler == nullptr) return;
  display_ = info.info.x11.display;
  processWideWatch = this;
  if (auto setExit =
          reinterpret_cast<SetIoErrorExitHandler>(XlibFunction("XSetIOErrorExitHandler"))) {
    // Xlib 1.8 calls the display's exit handler once the I/O error handler returns; its default
    // one exits by itself, so it is replaced by one that only says what happened.
    perDisplay_ = true;
    setExit(
        static_cast<Display*>(display_),
        [](Display*, void* watch) { static_cast<DisplayLossWatch*>(watch)->Lost(); }, this);
    previousHandler_ = reinterpret_cast<void*>(setHandler([](Display*) -> int {
      SayLost();
      return 0;
    }));
    return;
  }
  // Before Xlib 1.8 the I/O error handler is the last word before its exit.
  previousHandler_ = reinterpret_cast<void*>(setHandler([](Display*) -> int {
    SayLost();
    if (processWideWatch != nullptr) processWideWatch->Lost();
    return 0;
  }));
}

DisplayLossWatch::~DisplayLossWatch() {
  if (display_ == nullptr) return;
  if (perDisplay_) {
    if (auto setExit =
            reinterpret_cast<SetIoErrorExitHandler>(XlibFunction("XSetIOErrorExitHandler"))) {
      setExit(static_cast<Display*>(display_), nullptr, nullptr);
    }
  }
  if (processWideWatch == this) {
    if (auto set = reinterpret_cast<SetIoErrorHandler>(XlibFunction("XSetIOErrorHandler"))) {
      set(reinterpret_cast<IoErrorHandler>(previousHandler_));
    }
    processWideWatch = nullptr;
  }
}

void DisplayLossWatch::Lost() {
  signal(SIGPIPE, SIG_IGN);  // said already, unless Xlib ends without its I/O error handler
  if (onLoss_) onLoss_();
  std::fflush(nullptr);
  // Nothing of the window can be unwound any more: its library calls would only fail again.
  _exit(kExitStatus);
}

}  // namespace host
