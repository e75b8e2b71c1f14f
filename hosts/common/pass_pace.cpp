#include "hosts/common/pass_pace.h"

#include <algorithm>

#include "pc/display_adapter.h"

namespace host {

namespace {

using std::chrono::microseconds;

// How far the passes may fall behind their pace and still catch up.
constexpr microseconds kLongestLag{250000};

}  // namespace

// A pass of the circles effect (640 x 350) took about a sixtieth of a second, one of the bubbles
// effect (640 x 480) about a twentieth.
microseconds PassPeriod(int mode) {
  return mode == pc::kEgaGraphicsMode ? microseconds{1000000 / 60} : microseconds{1000000 / 20};
}

microseconds PassPace::UntilNextPass(int mode, Clock::time_point now) {
  // Passes held up by a frame catch up; after a real stall (a stop, a slow display) the pace
  // starts afresh instead of racing.
  if (nextPass_ + kLongestLag < now) nextPass_ = now;
  nextPass_ += PassPeriod(mode);
  return std::max(microseconds{0}, std::chrono::duration_cast<microseconds>(nextPass_ - now));
}

}  // namespace host
