/*
 * Decides when a frame is drawn by comparing snapshots of the display. A snapshot from Take gets
 * its blink phase from SetBlink, goes through Consider and, once drawn, is handed to Shown; the
 * one kept there is what Consider and NextRedraw compare with. A frame the pace holds back is
 * remembered in frameHeld_, so NextRedraw can give its time.
 */
#include "hosts/common/screen_schedule.h"

#include <algorithm>
#include <span>
#include <utility>

namespace host {

namespace {

// A graphics mode without a pace of its own polls this often.
constexpr std::chrono::microseconds kUnpacedPass{1000000 / 20};

}  // namespace

ScreenContent ScreenSchedule::Take(const pc::DisplayAdapter& display, bool withCursor) {
  ScreenContent content;
  content.mode = display.mode();
  if (display.graphics()) {
    content.pictureVersion = display.pictureVersion();
    return content;
  }
  const std::span<const pc::TextCell> cells = display.Cells();
  content.cells.assign(cells.begin(), cells.end());
  if (withCursor && display.cursorVisible()) {
    // The cursor can stand past the last column after output there: column 81 of 80 is shown at
    // 80.
    content.cursor =
        pc::CellPosition{.row = display.cursorRow(),
                         .column = std::min(display.cursorColumn(), display.textColumns())};
  }
  return content;
}

void ScreenSchedule::SetBlink(ScreenContent& content, Clock::time_point now) const {
  const pc::BlinkPhase phase = pc::BlinkPhaseAt(now - start_);
  // Where nothing blinks the phase is fixed at shown, so a turn of the clock leaves the content
  // equal to what was drawn and Consider answers kSame.
  content.blink.charactersShown = !pc::AnyBlinks(content.cells) || phase.charactersShown;
  content.blink.cursorShown = !content.cursor || phase.cursorShown;
}

bool ScreenSchedule::SwitchTo(bool graphics, Clock::time_point now) {
  if (graphics == showingGraphics_) return false;
  showingGraphics_ = graphics;
  passPace_.Restart(now);
  framePace_.Restart();
  return true;
}

ScreenSchedule::Frame ScreenSchedule::Consider(const ScreenContent& next, Clock::time_point now) {
  if (shown_ && next == *shown_) {
    // The picture is back to what shows, so a frame held earlier is no longer owed.
    frameHeld_ = false;
    return Frame::kSame;
  }
  // Only graphics wait for the frame pace; changed text is due at once.
  if (showingGraphics_ && !framePace_.Due(now)) {
    frameHeld_ = true;
    return Frame::kHeld;
  }
  return Frame::kDue;
}

void ScreenSchedule::Shown(ScreenContent content, Clock::time_point now) {
  shown_ = std::move(content);
  framePace_.Shown(now);
  frameHeld_ = false;
}

std::optional<ScreenSchedule::Clock::time_point> ScreenSchedule::NextRedraw(
    Clock::time_point now) const {
  if (frameHeld_) return framePace_.NextFrame();
  if (!shown_ || !shown_->Blinking()) return std::nullopt;
  // A turn that came since the frame was drawn (a wait may end a little early, the frame just
  // before a turn) is due at once, not after the next one.
  const pc::BlinkPhase phase = pc::BlinkPhaseAt(now - start_);
  const bool charactersDue =
      phase.charactersShown != shown_->blink.charactersShown && pc::AnyBlinks(shown_->cells);
  const bool cursorDue = phase.cursorShown != shown_->blink.cursorShown && shown_->cursor;
  if (charactersDue || cursorDue) return now;
  return now + pc::UntilBlinkChange(now - start_, shown_->cursor.has_value());
}

ScreenSchedule::Clock::time_point ScreenSchedule::NextPass(const pc::DisplayMode& mode,
                                                           Clock::time_point now) {
  // A mode without a period of its own gets 50 ms, 1000000 / 20 microseconds.
  const auto period = PassPeriod(mode).value_or(kUnpacedPass);
  return now + passPace_.UntilNextPass(period, now);
}

}  // namespace host
