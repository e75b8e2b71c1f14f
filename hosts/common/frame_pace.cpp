/*
 * Sets the gap between frames from what the last one cost, and turns a host's optional deadlines
 * into the time it may rest.
 */
#include "hosts/common/frame_pace.h"

#include <algorithm>

namespace host {

using std::chrono::microseconds;

void FramePace::Shown(Clock::time_point now, microseconds making) {
  lastFrame_ = now;
  // Making a frame in 40 ms sets an interval of 80 ms; one made in 10 ms keeps kFrameInterval.
  interval_ = std::max(kFrameInterval, 2 * making);
}

std::optional<FramePace::Clock::time_point> EarliestDeadline(
    std::initializer_list<std::optional<FramePace::Clock::time_point>> deadlines) {
  std::optional<FramePace::Clock::time_point> earliest;
  for (const std::optional<FramePace::Clock::time_point>& deadline : deadlines) {
    // Unset deadlines are skipped, so the result is unset only when all are.
    if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
  }
  return earliest;
}

std::optional<microseconds> RestBefore(std::optional<FramePace::Clock::time_point> deadline,
                                       FramePace::Clock::time_point now) {
  if (!deadline) return std::nullopt;
  // Rounded up, so that a rest never ends just before what it waits for.
  return std::max(microseconds{0}, std::chrono::ceil<microseconds>(*deadline - now));
}

}  // namespace host
