#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>

namespace host {

// The pace of a host's picture, the same in every host: brought up to date at most once a frame
// interval, and between frames the host rests until input or its next deadline. Plain clock
// arithmetic, so a host of any platform (and a test with made-up times) uses it as it is.
class FramePace {
 public:
  using Clock = std::chrono::steady_clock;

  // Frames go out at most this often, and only when the picture changed: the saver draws faster
  // than anyone needs to see.
  static constexpr std::chrono::microseconds kFrameInterval{1000000 / 30};
  // Passes come on the saver's pace, not the frame clock's: a frame due within this much goes
  // with the pass at hand rather than one pass late.
  static constexpr std::chrono::microseconds kFrameTolerance{5000};

  // Whether a frame may go out at `now`.
  bool Due(Clock::time_point now) const { return now - lastFrame_ >= interval_ - kFrameTolerance; }
  // When a frame held back at a pass falls due. Waking for it only once the whole interval is
  // over keeps the frames within the pace; the tolerance is for a pass that comes a little early.
  Clock::time_point NextFrame() const { return lastFrame_ + interval_; }

  // A frame went out at `now`; making it took `making`. A dear frame (a big terminal) widens the
  // interval so that making frames never takes more than half the time and passes keep their
  // pace.
  void Shown(Clock::time_point now,
             std::chrono::microseconds making = std::chrono::microseconds{0});
  // A new picture: its first frame goes out at once.
  void Restart() { lastFrame_ = {}; }

  std::chrono::microseconds interval() const { return interval_; }

 private:
  Clock::time_point lastFrame_{};
  std::chrono::microseconds interval_ = kFrameInterval;
};

// The earliest of a host's deadlines (input aside), or none when nothing is due.
std::optional<FramePace::Clock::time_point> EarliestDeadline(
    std::initializer_list<std::optional<FramePace::Clock::time_point>> deadlines);

// How long a host may rest at `now` before `deadline`: never less than nothing, and without a
// deadline, until input comes.
std::optional<std::chrono::microseconds> RestBefore(
    std::optional<FramePace::Clock::time_point> deadline, FramePace::Clock::time_point now);

}  // namespace host
