#include "hosts/browser/browser_loop.h"

#include <algorithm>
#include <utility>

#include "hosts/browser/changed_lines.h"

namespace host {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A graphics mode without a pace of its own polls this often.
constexpr microseconds kUnpacedPass{1000000 / 20};

}  // namespace

BrowserLoop::BrowserLoop(Page& page, pc::GlyphSet textFont, pc::Pc& pc)
    : page_(page),
      renderer_(std::move(textFont)),
      updater_(renderer_),
      pc_(pc),
      start_(Clock::now()) {}

BrowserLoop::Shown BrowserLoop::WhatToShow(Clock::time_point now) const {
  Shown next;
  next.mode = pc_.display.mode();
  if (pc_.display.graphics()) {
    next.pictureVersion = pc_.display.pictureVersion();
  } else {
    const std::span<const pc::TextCell> cells = pc_.display.Cells();
    next.cells.assign(cells.begin(), cells.end());
    // The VGA's blinking cursor where a DOS prompt shows it; the program's own screens hide it.
    if (pc_.display.cursorVisible()) {
      next.cursor =
          pc::CellPosition{.row = pc_.display.cursorRow(),
                           .column = std::min(pc_.display.cursorColumn(), pc::kTextColumns)};
    }
  }
  // The clock changes the picture only where something blinks.
  const pc::BlinkPhase phase = pc::BlinkPhaseAt(now - start_);
  next.blink.charactersShown = !pc::AnyBlinks(next.cells) || phase.charactersShown;
  next.blink.cursorShown = !next.cursor || phase.cursorShown;
  return next;
}

// When the picture next changes by itself: a frame held back falls due, or a blink turns.
std::optional<BrowserLoop::Clock::time_point> BrowserLoop::NextRedraw() const {
  if (frameHeld_) return framePace_.NextFrame();
  if (!what_ || !(what_->cursor || pc::AnyBlinks(what_->cells))) return std::nullopt;
  const auto now = Clock::now();
  const pc::BlinkPhase phase = pc::BlinkPhaseAt(now - start_);
  const bool charactersDue =
      phase.charactersShown != what_->blink.charactersShown && pc::AnyBlinks(what_->cells);
  const bool cursorDue = phase.cursorShown != what_->blink.cursorShown && what_->cursor;
  if (charactersDue || cursorDue) return now;
  return now + pc::UntilBlinkChange(now - start_, what_->cursor.has_value());
}

void BrowserLoop::SwitchPresentation() {
  const bool graphics = pc_.display.graphics();
  if (graphics == showingGraphics_) return;
  showingGraphics_ = graphics;
  page_.SetPointerOwned(graphics);
  pace_.Restart(Clock::now());
  framePace_.Restart();
}

bool BrowserLoop::Present() {
  SwitchPresentation();
  if (const bool entry = pc_.display.cursorVisible() && !showingGraphics_; entry != textEntry_) {
    textEntry_ = entry;
    page_.SetTextEntry(entry);
  }
  const auto now = Clock::now();
  Shown next = WhatToShow(now);
  if (what_ && next == *what_) {
    frameHeld_ = false;
    return false;
  }
  if (showingGraphics_ && !framePace_.Due(now)) {
    frameHeld_ = true;
    return false;
  }
  updater_.Update(pc_.display, {.blink = next.blink, .cursor = next.cursor});
  const std::vector<LineBand> bands = ChangedBands(updater_.changed());
  for (const LineBand& band : bands) page_.ShowLines(updater_.frame(), band.first, band.count);
  if (!bands.empty()) ++framesShown_;
  what_ = std::move(next);
  framePace_.Shown(now);
  frameHeld_ = false;
  return !bands.empty();
}

void BrowserLoop::Idle(pc::KeyboardBuffer& keyboard) {
  const bool screenChanged = Present();
  if (showingGraphics_) {
    // The saver polls once a pass: resting here until the pass is due paces it.
    const auto now = Clock::now();
    const auto period = PassPeriod(pc_.display.modeFacts()).value_or(kUnpacedPass);
    const auto until = now + pace_.UntilNextPass(period, now);
    do {
      Wait(until);
    } while (keyboard.Empty() && Clock::now() < until);
    return;
  }
  // A program that polls the keyboard and then draws (the quit dialog's highlight) has more to
  // show after a changed screen: it rests only once a poll finds nothing new.
  if (screenChanged) return;
  Wait(std::nullopt);
}

void BrowserLoop::HoldLastScreen() {
  for (;;) Wait(std::nullopt);
}

void BrowserLoop::Pause(milliseconds duration) {
  const auto until = Clock::now() + duration;
  Present();
  while (Clock::now() < until) Wait(until);
}

void BrowserLoop::Wait(std::optional<Clock::time_point> until) {
  for (;;) {
    // Keys may have come while the page waited for something else (a save).
    if (!pc_.keyboard.Empty()) return;
    const uint64_t eventsBefore = eventsTaken_;
    RestUntil(EarliestDeadline({until, NextRedraw()}));
    if (eventsTaken_ != eventsBefore) return;
    Present();
    if (until && Clock::now() >= *until) return;
  }
}

void BrowserLoop::RestUntil(std::optional<Clock::time_point> deadline) {
  const std::optional<microseconds> rest = RestBefore(deadline, Clock::now());
  if (!rest) {
    page_.Rest(std::nullopt);
    return;
  }
  // Rounded up, so that the rest never ends just before what it waits for.
  page_.Rest(std::chrono::ceil<milliseconds>(*rest));
}

bool BrowserLoop::KeyDown(const BrowserKey& key) {
  const std::optional<pc::BiosKey> bios = KeyFromBrowser(key);
  if (!bios) return false;
  pc_.keyboard.Push(*bios);
  ++eventsTaken_;
  return true;
}

void BrowserLoop::Text(std::string_view utf8) {
  for (pc::BiosKey key : KeysFromBrowserText(utf8)) pc_.keyboard.Push(key);
  ++eventsTaken_;
}

// The pointer goes to the pixel of the picture under it, in pixels of the mode.
void BrowserLoop::PointerAt(double x, double y) {
  if (!showingGraphics_) return;
  const int width = pc_.display.pixelWidth();
  const int height = pc_.display.pixelHeight();
  const auto column = static_cast<int>(std::clamp(x, 0.0, 1.0) * width);
  const auto line = static_cast<int>(std::clamp(y, 0.0, 1.0) * height);
  pc_.mouse.MoveTo(static_cast<int16_t>(std::clamp(column, 0, width - 1)),
                   static_cast<int16_t>(std::clamp(line, 0, height - 1)));
  ++eventsTaken_;
}

}  // namespace host
