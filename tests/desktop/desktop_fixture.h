#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "hosts/desktop/desktop_host.h"
#include "hosts/headless/recording_dos.h"

namespace desktop_fixture {

using host::DesktopLoop;

// SDL's window-less video drivers, so the host runs without a display.
class DesktopHostTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* driver : {"dummy", "offscreen"}) {
      setenv("SDL_VIDEODRIVER", driver, 1);
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
      }
    }
    GTEST_SKIP() << "SDL has no offscreen or dummy video driver here: " << SDL_GetError();
  }

  // A step runs at an idle and says whether it is done; one that is not runs again at the next.
  using Step = std::function<bool(DesktopLoop&)>;

  // Runs `program` in the window with `steps` run at its idles, in order; the window is closed
  // at the first idle after the last is done, one that ends the program aside.
  int Run(const std::function<void(console::Console&)>& program, std::vector<Step> steps,
          console::RandomSource* random = nullptr) {
    host::DesktopHostOptions options;
    options.dos = &dos_;
    options.random = random;
    return Run(program, std::move(steps), std::move(options));
  }

  // The same with the host's own options, such as its own DOS services.
  int Run(const std::function<void(console::Console&)>& program, std::vector<Step> steps,
          host::DesktopHostOptions options) {
    size_t next = 0;
    options.loop.onIdle = [&](DesktopLoop& loop) {
      if (next == steps.size()) {
        PushEvent(SDL_QUIT);
      } else if (steps[next](loop) && ++next == steps.size()) {
        PushEvent(SDL_USEREVENT);  // so that the program comes back to idle
      }
    };
    return host::RunInWindow(program, options);
  }

  // Steps that are done at once.
  static Step Once(std::function<void(DesktopLoop&)> action) {
    return [action = std::move(action)](DesktopLoop& loop) {
      action(loop);
      return true;
    };
  }

  static void PushEvent(SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }

  static void PushKey(SDL_Scancode scancode, uint16_t modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
  }

  static void PushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
  }

  static void PushText(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
  }

  host::RecordingDos dos_;
};

inline pc::IndexedFrame TextFrame(const DesktopLoop& loop, const std::vector<pc::TextCell>& cells) {
  pc::IndexedFrame frame;
  loop.renderer().RenderText(cells, {}, frame);
  return frame;
}

}  // namespace desktop_fixture
