#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/common/host_rest.h"
#include "hosts/common/local_time.h"
#include "hosts/common/run_program.h"
#include "hosts/common/screen_schedule.h"
#include "hosts/desktop/child_terminal.h"
#include "hosts/desktop/descriptor_watch.h"
#include "hosts/desktop/sdl_window.h"
#include "pc/display_renderer.h"
#include "pc/frame_updater.h"
#include "pc/host_port.h"
#include "pc/pc.h"

namespace host {

// Thrown out of the program when the person closes the window: the program ends at once, as it
// does when its terminal hangs up.
struct WindowClosed : HostEnd {};

class DesktopLoop;

struct DesktopLoopSettings {
  // Runs each time the host is about to rest with the picture up to date: the program found no
  // key waiting, or a child's terminal has shown what it got. Tests look at the frame here and
  // push the events that come next.
  std::function<void(DesktopLoop&)> onIdle{};
  // How long the last screen stays up once the program has ended, unless a key or the close
  // button comes first.
  std::chrono::milliseconds lastScreenHeld{2000};
};

// The window host's side of the PC: whenever the program finds no key waiting, the window is
// brought up to date, the host rests until an event comes (or the saver's next pass, a blink or
// a held-back frame is due), and what was typed goes into the keyboard buffer.
class DesktopLoop : public pc::HostPort {
 public:
  using Clock = std::chrono::steady_clock;

  DesktopLoop(SdlWindow& window, pc::GlyphSet textFont, pc::Pc& pc,
              DesktopLoopSettings settings = {});

  void Idle(pc::KeyboardBuffer& keyboard) override;
  // The window is always what the person looks at.
  bool ReportsOnScreen() const override { return true; }
  void Pause(std::chrono::milliseconds duration) override;
  void ShowingReport(const std::string& report) override { reportShowing_ = report; }
  double SecondsSinceMidnight() const override { return LocalSecondsSinceMidnight(); }

  // Draws what changed since the last frame; nothing when nothing did. True when a frame was
  // shown.
  bool Present();

  // Runs `child` in the window until it ends: its terminal's cells shown instead of the
  // program's screen from the first thing it draws (a silent command shows nothing), the window's
  // keys sent to it, and the program's screen back afterwards. Keys typed for the program and not
  // yet read are dropped, as the terminal host drops them, and before the `interactive` session
  // the keys that follow its key in a burst (KeyBurst). Throws WindowClosed as Idle does.
  void RunChild(ChildTerminal& child, bool interactive = false);
  bool RunningChild() const { return child_ != nullptr; }
  // Ends the child running, if any, and its session's jobs, without returning to the program: for
  // an end where nothing unwinds.
  void EndChildNow() {
    if (commandRunning_ != nullptr) commandRunning_->End();
  }
  // The error report on the screen, as it is written out; empty while none shows.
  const std::string& reportShowing() const { return reportShowing_; }
  bool ShowingChild() const { return !overlay_.empty(); }
  // The cells of the child's terminal as last shown, and its cursor; empty while none shows.
  const std::vector<pc::TextCell>& childCells() const { return overlay_; }
  std::optional<pc::CellPosition> childCursor() const { return overlayCursor_; }

  // Keeps the last screen up, blinking as it does, for the settings' lastScreenHeld or until a
  // key or the close button.
  void HoldLastScreen();

  const SdlWindow& window() const { return window_; }

  // The last frame shown, unscaled.
  const pc::IndexedFrame& frame() const { return shapesShown_ ? withShapes_ : updater_.frame(); }
  // How many of the frame's pixels the last frame shown drew.
  uint64_t pixelsDrawn() const { return updater_.pixelsDrawn(); }
  const pc::DisplayRenderer& renderer() const { return renderer_; }
  // How many frames were drawn so far: one more for each change shown.
  uint64_t framesShown() const { return framesShown_; }

 private:
  using Shown = ScreenContent;

  Shown WhatToShow(Clock::time_point now) const;
  void SwitchPresentation();
  // The rest's draw: Present, and at the program's poll the settings' onIdle.
  bool DrawAtRest(HostRest::Reason reason);
  void Wait(std::optional<Clock::time_point> until, pc::KeyboardBuffer& keyboard);
  bool WaitForEvents(std::optional<Clock::time_point> deadline, pc::KeyboardBuffer& keyboard);
  void Handle(const SDL_Event& event, pc::KeyboardBuffer& keyboard);
  void HandleKey(const SDL_KeyboardEvent& key, pc::KeyboardBuffer& keyboard);
  void HandleChildKey(const SDL_KeyboardEvent& key);
  void HandleChildText(const char* utf8);
  void PumpChild();
  // Drops the keys waiting in SDL's queue; whether there were any.
  bool DropQueuedKeys();
  void DropKeyBurst(bool keysFollowed);
  // Whether the text SDL makes of the key press just handled stands for it (AltGr's character,
  // which the person meant); otherwise that text, if any, is dropped, the key having come as one.
  bool TypedTextWins(const SDL_Keysym& pressed);
  // Cells to show instead of the program's screen (a child's terminal, 80 x 25) with its cursor.
  // The block elements the window draws itself in the child's cells, one a cell (0 for none), or
  // nothing when there are none.
  void SetOverlay(std::span<const pc::TextCell> cells, std::optional<pc::CellPosition> cursor,
                  std::span<const char32_t> shapes = {});
  void ShowWithShapes(const Shown& next);
  void ClearOverlay();
  // The pointer's state as the window finds it, such as when it shows.
  void TakePointerState();
  // A motion event's position, in the window's coordinates: a move of the pointer, unless it is
  // still where it was on the desktop and only the window changed around it.
  void PointerAt(SDL_Point inWindow, bool moved);
  void PlacePointer();

  SdlWindow& window_;
  pc::DisplayRenderer renderer_;
  pc::Pc& pc_;
  DesktopLoopSettings settings_;
  ScreenSchedule schedule_;
  HostRest rest_;
  pc::FrameUpdater updater_;
  bool repaintNeeded_ = false;
  uint64_t framesShown_ = 0;
  std::vector<pc::TextCell> overlay_;
  std::optional<pc::CellPosition> overlayCursor_;
  std::vector<char32_t> overlayShapes_;
  // The frame with the shapes drawn over it, and the lines it changed.
  pc::IndexedFrame withShapes_;
  pc::PictureDamage shapesChanged_;
  bool shapesShown_ = false;
  // The child running, and the watch that wakes the event wait for it.
  ChildTerminal* child_ = nullptr;
  DescriptorWatch* childWatch_ = nullptr;
  uint32_t childReadyEvent_;
  bool keyPressed_ = false;  // since the last screen began to be held
  std::string reportShowing_;
  // The command running, from the moment RunChild takes it (child_ is set only once the keys
  // that followed the one starting it are dropped).
  ChildTerminal* commandRunning_ = nullptr;
  // Where the pointer was last seen, in the window's coordinates and the desktop's.
  std::optional<SDL_Point> pointerInWindow_;
  std::optional<SDL_Point> pointerOnDesktop_;
};

}  // namespace host
