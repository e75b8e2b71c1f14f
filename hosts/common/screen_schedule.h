#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "hosts/common/frame_pace.h"
#include "hosts/common/pass_pace.h"
#include "pc/display_adapter.h"
#include "pc/display_renderer.h"

namespace host {

// What a host's picture depends on: when none of it changed, nothing is drawn.
struct ScreenContent {
  int mode = -1;
  uint64_t pictureVersion = 0;  // in a graphics mode
  std::vector<pc::TextCell> cells;
  std::optional<pc::CellPosition> cursor;
  // Shapes the host draws itself over the cells, one a cell (0 for none); empty for none at all.
  std::vector<char32_t> shapes;
  pc::BlinkPhase blink;

  bool Blinking() const { return cursor.has_value() || pc::AnyBlinks(cells); }
  friend bool operator==(const ScreenContent&, const ScreenContent&) = default;
};

// When a window-like host (one that owns its whole picture) draws and when it may rest: a frame
// only when what it shows changed, graphics frames held to the frame pace, the saver's passes to
// its pace, and blinks turned on the PC's clock. The host draws and waits; this only decides.
class ScreenSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ScreenSchedule(Clock::time_point start) : start_(start) {}

  // The display as it is: its mode, and the picture's version in graphics or its cells in text,
  // with the VGA's cursor where `withCursor` and the program shows it. No blink phase yet.
  static ScreenContent Take(const pc::DisplayAdapter& display, bool withCursor);
  // Sets the blink phase `content` shows at `now`: the clock changes the picture only where
  // something blinks.
  void SetBlink(ScreenContent& content, Clock::time_point now) const;

  // A switch between a graphics picture and text: true when `graphics` differs from what showed.
  // A new picture's first pass and first frame are due at once.
  bool SwitchTo(bool graphics, Clock::time_point now);
  bool showingGraphics() const { return showingGraphics_; }

  enum class Frame { kSame, kHeld, kDue };
  // Whether `next` goes out at `now`: not when it is what shows, not yet when a graphics frame
  // comes before the frame pace allows (it is held until NextRedraw).
  Frame Consider(const ScreenContent& next, Clock::time_point now);
  // `content` went out at `now`.
  void Shown(ScreenContent content, Clock::time_point now);
  const std::optional<ScreenContent>& shown() const { return shown_; }

  // When the picture next changes by itself: a frame held back falls due, or a blink turns;
  // nothing when neither will.
  std::optional<Clock::time_point> NextRedraw(Clock::time_point now) const;
  // Counts one pass of the saver in `mode` and says when the next is due.
  Clock::time_point NextPass(const pc::DisplayMode& mode, Clock::time_point now);

 private:
  Clock::time_point start_;
  std::optional<ScreenContent> shown_;
  bool frameHeld_ = false;
  bool showingGraphics_ = false;
  FramePace framePace_;
  PassPace passPace_;
};

}  // namespace host
