#pragma once

#include <chrono>
#include <optional>

#include "pc/display_adapter.h"

namespace host {

// How long one pass of the screen saver took in `mode` on a mid-1990s PC, or nothing for a mode
// in which nothing is paced.
std::optional<std::chrono::microseconds> PassPeriod(const pc::DisplayMode& mode);

// The pace of a program that polls the keyboard once a pass of its drawing, as the screen saver
// does: a host rests the processor until the next pass is due.
class PassPace {
 public:
  using Clock = std::chrono::steady_clock;

  // The next pass is due at once, such as when a graphics mode has just come up.
  void Restart(Clock::time_point now) { nextPass_ = now; }

  // Counts one pass of `period` and says how long until the next is due.
  std::chrono::microseconds UntilNextPass(std::chrono::microseconds period, Clock::time_point now);

 private:
  Clock::time_point nextPass_;
};

}  // namespace host
