/*
 * Works out how long is left until a burst counts as over.
 */
#include "hosts/common/key_burst.h"

namespace host {

std::optional<std::chrono::microseconds> KeyBurst::Wait(Clock::time_point now) const {
  const Clock::time_point end = keysCame_ ? lastKey_ + kQuiet : start_ + kFollowing;
  if (now >= end) return std::nullopt;
  // Rounded up, so the wait is not cut short of `end`.
  return std::chrono::ceil<std::chrono::microseconds>(end - now);
}

}  // namespace host
