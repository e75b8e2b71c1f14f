#include "hosts/common/pass_pace.h"

#include <algorithm>

namespace host {

namespace {

using std::chrono::microseconds;

// How far the passes may fall behind their pace and still catch up.
constexpr microseconds kLongestLag{250000};

}  // namespace

std::optional<microseconds> PassPeriod(const pc::DisplayMode& mode) {
  if (mode.saverPassesPerSecond <= 0) return std::nullopt;
  return microseconds{1000000 / mode.saverPassesPerSecond};
}

microseconds PassPace::UntilNextPass(microseconds period, Clock::time_point now) {
  // Passes held up by a frame catch up; after a real stall (a stop, a slow display) the pace
  // starts afresh instead of racing.
  if (nextPass_ + kLongestLag < now) nextPass_ = now;
  nextPass_ += period;
  return std::max(microseconds{0}, std::chrono::duration_cast<microseconds>(nextPass_ - now));
}

}  // namespace host
