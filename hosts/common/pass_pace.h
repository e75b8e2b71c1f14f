#pragma once

#include <chrono>

namespace host {

// The pace of a mid-1990s PC for a program that polls the keyboard once a pass of its drawing, as
// the screen saver does: a host rests the processor until the next pass is due.
class PassPace {
 public:
  using Clock = std::chrono::steady_clock;

  // The next pass is due at once, such as when a graphics mode has just come up.
  void Restart(Clock::time_point now) { nextPass_ = now; }

  // Counts one pass in `mode` and says how long until the next is due.
  std::chrono::microseconds UntilNextPass(int mode, Clock::time_point now);

 private:
  Clock::time_point nextPass_;
};

// How long one pass took in that mode.
std::chrono::microseconds PassPeriod(int mode);

}  // namespace host
