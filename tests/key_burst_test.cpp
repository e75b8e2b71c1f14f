/*
 * Checks how long a command holds back for keys that follow its own, on simulated time. StartAfter
 * moves the clock to the next key or to the end of the current wait, whichever is earlier, and
 * stops once Wait returns nothing.
 */
#include "hosts/common/key_burst.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using host::KeyBurst;
using std::chrono::microseconds;
using std::chrono::milliseconds;

KeyBurst::Clock::time_point At(int ms) {
  return KeyBurst::Clock::time_point{} + std::chrono::hours{1} + milliseconds{ms};
}

// When the command starts, in ms after its key, for keys that follow it at these times (a host
// asks again whenever its wait ends or a key comes).
int StartAfter(const std::vector<int>& keys) {
  KeyBurst burst(At(0));
  int now = 0;
  size_t next = 0;
  for (;;) {
    const std::optional<microseconds> wait = burst.Wait(At(now));
    if (!wait) return now;
    // Rounding up makes a remaining fraction of a millisecond still move the clock; rounded down
    // to 0, the loop would stand still.
    const int waitEnd = now + static_cast<int>(std::chrono::ceil<milliseconds>(*wait).count());
    if (next < keys.size() && keys[next] < waitEnd) {
      now = keys[next++];
      burst.KeyCame(At(now));
    } else {
      now = waitEnd;
    }
  }
}

TEST(KeyBurst, ALoneKeyStartsSoonAndABurstIsDroppedUntilItsQuiet) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int start;
  };
  std::vector<int> everyForty;
  // The last key falls at 2960, so 100 ms of quiet ends at 3060.
  for (int at = 40; at < 3000; at += 40) everyForty.push_back(at);
  const Case cases[] = {
      {"no key follows: the command starts after the short wait", {}, 50},
      {"a key after the short wait is the command's, not the burst's", {60}, 50},
      {"one key follows: 100 ms of quiet after it", {49}, 149},
      {"keys 1 to 40 ms apart: 100 ms after the last", {1, 41, 42, 82}, 182},
      {"keys for 3 s: still 100 ms after the last", everyForty, 3060},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StartAfter(c.keys), c.start);
  }
}

}  // namespace
