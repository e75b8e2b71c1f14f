#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "hosts/common/local_time.h"
#include "hosts/common/pass_pace.h"
#include "hosts/window/sdl_window.h"
#include "pc/display_renderer.h"
#include "pc/host_port.h"
#include "pc/pc.h"

namespace host {

// Thrown out of the program when the person closes the window: the program ends at once, as it
// does when its terminal hangs up.
struct WindowClosed {};

class WindowLoop;

struct WindowLoopSettings {
  // Runs each time the program finds no key waiting, once the picture is up to date and before
  // the host rests: tests look at the frame here and push the events that come next.
  std::function<void(WindowLoop&)> onIdle{};
};

// The window host's side of the PC: whenever the program finds no key waiting, the window is
// brought up to date, the host rests until an event comes (or the saver's next pass, a blink or
// a held-back frame is due), and what was typed goes into the keyboard buffer.
class WindowLoop : public pc::HostPort {
 public:
  using Clock = std::chrono::steady_clock;

  WindowLoop(SdlWindow& window, pc::GlyphSet textFont, pc::Pc& pc,
             WindowLoopSettings settings = {});

  void Idle(pc::KeyboardBuffer& keyboard) override;
  // The window is always what the person looks at.
  bool ReportsOnScreen() const override { return true; }
  void Pause(std::chrono::milliseconds duration) override;
  double SecondsSinceMidnight() const override { return LocalSecondsSinceMidnight(); }

  // Draws what changed since the last frame; nothing when nothing did.
  void Present();

  // Cells to show instead of the program's screen (a child's terminal, 80 x 25) with its cursor,
  // until ClearOverlay. The cells are copied.
  void SetOverlay(std::span<const pc::TextCell> cells, std::optional<pc::CellPosition> cursor);
  void ClearOverlay();

  // The last frame shown, unscaled.
  const pc::IndexedFrame& frame() const { return frame_; }
  const pc::DisplayRenderer& renderer() const { return renderer_; }
  // How many frames were drawn so far: one more for each change shown.
  uint64_t framesShown() const { return framesShown_; }

 private:
  // What the picture depends on: when none of it changed, nothing is drawn.
  struct Shown {
    int mode = -1;
    uint64_t pictureVersion = 0;
    std::vector<pc::TextCell> cells;
    std::optional<pc::CellPosition> cursor;
    pc::BlinkPhase blink;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  Shown WhatToShow(Clock::time_point now) const;
  bool Blinking() const;
  std::optional<Clock::time_point> NextRedraw() const;
  void SwitchPresentation();
  void Wait(std::optional<Clock::time_point> until, pc::KeyboardBuffer& keyboard);
  bool WaitForEvents(std::optional<Clock::time_point> deadline, pc::KeyboardBuffer& keyboard);
  void Handle(const SDL_Event& event, pc::KeyboardBuffer& keyboard);
  void HandleKey(const SDL_KeyboardEvent& key, pc::KeyboardBuffer& keyboard);
  void MovePointer(int windowX, int windowY);

  SdlWindow& window_;
  pc::DisplayRenderer renderer_;
  pc::Pc& pc_;
  WindowLoopSettings settings_;
  Clock::time_point start_;
  pc::IndexedFrame frame_;
  std::optional<Shown> shown_;
  bool repaintNeeded_ = false;
  bool frameHeld_ = false;
  Clock::time_point lastFrame_;
  bool showingGraphics_ = false;
  uint64_t framesShown_ = 0;
  PassPace pace_;
  std::vector<pc::TextCell> overlay_;
  std::optional<pc::CellPosition> overlayCursor_;
};

}  // namespace host
