#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/browser/browser_keys.h"
#include "hosts/browser/page.h"
#include "hosts/common/host_rest.h"
#include "hosts/common/local_time.h"
#include "hosts/common/screen_schedule.h"
#include "pc/display_renderer.h"
#include "pc/frame_updater.h"
#include "pc/host_port.h"
#include "pc/pc.h"

namespace host {

// The browser host's side of the PC: whenever the program finds no key waiting, the canvas gets
// the lines that changed, and the page is given back to the browser until a key, a pointer move or
// a deadline (a blink, the saver's next pass, a frame held back) comes. Nothing runs in between.
// The page's events come in through KeyDown, Text and PointerAt while the loop rests.
class BrowserLoop : public pc::HostPort, public PageInput {
 public:
  using Clock = std::chrono::steady_clock;

  BrowserLoop(Page& page, pc::GlyphSet textFont, pc::Pc& pc);

  void Idle(pc::KeyboardBuffer& keyboard) override;
  // The canvas is always what the person looks at.
  bool ReportsOnScreen() const override { return true; }
  void Pause(std::chrono::milliseconds duration) override;
  double SecondsSinceMidnight() const override { return LocalSecondsSinceMidnight(); }

  // A key the program takes goes into the keyboard buffer; the pointer moves the mouse driver's
  // always, and ends a rest only over a graphics mode's picture.
  bool KeyDown(const BrowserKey& key) override;
  void Text(std::string_view utf8) override;
  void PointerAt(double x, double y) override;

  // Keeps the last screen up once the program has ended, blinking as the PC's did, for as long
  // as the page stays open.
  [[noreturn]] void HoldLastScreen();

  // Sends what changed since the last frame; nothing when nothing did. True when lines went out.
  bool Present();

  const pc::IndexedFrame& frame() const { return updater_.frame(); }
  const pc::DisplayRenderer& renderer() const { return renderer_; }
  uint64_t framesShown() const { return framesShown_; }

 private:
  // Rests until something comes or `until` passes (with none, until something comes), drawing
  // what falls due meanwhile. It always rests first, whatever keys wait in the PC's buffer (keys
  // typed during a save): only the program's poll takes them, and HostRest looks at them there.
  void Wait(std::optional<Clock::time_point> until);
  void RestUntil(std::optional<Clock::time_point> deadline);
  // Tells the page the screen's characters when they changed, and what a screen reader should
  // say of the change.
  void ShowText();

  Page& page_;
  pc::DisplayRenderer renderer_;
  pc::FrameUpdater updater_;
  pc::Pc& pc_;
  ScreenSchedule schedule_;
  HostRest rest_;
  bool textEntry_ = false;
  std::string textShown_;
  std::vector<pc::TextCell> cellsShown_;  // none over a graphics picture
  bool graphicsShown_ = false;
  bool promptOpened_ = false;  // to be said with the next news
  std::string news_;
  uint64_t eventsAtNews_ = 0;
  uint64_t framesShown_ = 0;
  uint64_t eventsTaken_ = 0;  // keys, text and pointer moves since the program started
};

}  // namespace host
