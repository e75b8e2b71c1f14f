#include "hosts/desktop/sharp_scale.h"

#include <algorithm>
#include <cstdint>

namespace host {

AxisTaps::AxisTaps(int from, int to) : from_(from), to_(to) {
  start_.reserve(static_cast<size_t>(to) + 1);
  // In units of 1 / (from x to): a picture pixel is `to` long, a window pixel `from`.
  for (int target = 0; target < to; ++target) {
    start_.push_back(taps_.size());
    const int64_t begin = static_cast<int64_t>(target) * from;
    const int64_t end = begin + from;
    // Weights from the rounded running sum, so that they always add up to kWhole exactly.
    int64_t covered = 0;
    int given = 0;
    for (int64_t source = begin / to; source * to < end; ++source) {
      const int64_t overlap = std::min(end, (source + 1) * to) - std::max(begin, source * to);
      covered += overlap;
      const int upTo = static_cast<int>((covered * kWhole + from / 2) / from);
      if (upTo > given) taps_.push_back({static_cast<int>(source), upTo - given});
      given = upTo;
    }
  }
  start_.push_back(taps_.size());
}

AxisTaps::Range AxisTaps::TargetsOf(Range sources) const {
  const int first = std::max(sources.first, 0);
  const int last = std::min(sources.last, from_ - 1);
  if (first > last || to_ <= 0) return {0, -1};
  // In the units above: target t spans [t x from, (t + 1) x from), source s [s x to, (s + 1) x to).
  const auto firstTarget = static_cast<int>(static_cast<int64_t>(first) * to_ / from_);
  const auto lastTarget = static_cast<int>((static_cast<int64_t>(last + 1) * to_ - 1) / from_);
  return {firstTarget, std::min(lastTarget, to_ - 1)};
}

}  // namespace host
