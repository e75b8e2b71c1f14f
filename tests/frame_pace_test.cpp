/*
 * Checks the timing rules that decide when a host may show a frame and how long it may rest, with
 * made-up times so that nothing waits on a real clock. Shown records when a frame went out and
 * what it cost to make, Due and NextFrame answer from that record, and Restart clears the wait.
 * EarliestDeadline and RestBefore turn optional deadlines into a rest.
 */
#include "hosts/common/frame_pace.h"

#include <gtest/gtest.h>

namespace {

using host::FramePace;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Made-up times on the pace's clock.
FramePace::Clock::time_point At(microseconds sinceStart) {
  // The added hour keeps At(0) distinct from a default time_point.
  return FramePace::Clock::time_point{} + std::chrono::hours{1} + sinceStart;
}

TEST(FramePace, AFrameGoesOutOnceAnIntervalWithAPassesTolerance) {
  FramePace pace;
  EXPECT_TRUE(pace.Due(At(microseconds{0}))) << "the first frame goes at once";
  pace.Shown(At(microseconds{0}));

  struct Case {
    microseconds after;
    bool due;
  };
  // 30 frames a second: 33,333 µs, of which the last 5,000 are the tolerance.
  for (const Case c : {Case{microseconds{1}, false}, Case{microseconds{28332}, false},
                       Case{microseconds{28333}, true}, Case{microseconds{40000}, true}}) {
    SCOPED_TRACE(c.after.count());
    // Asking Due does not move the schedule: the cases all count from the frame shown at 0, and
    // 33,333 - 5,000 = 28,333 is the first time that passes.
    EXPECT_EQ(pace.Due(At(c.after)), c.due);
  }
  EXPECT_EQ(pace.NextFrame(), At(microseconds{33333})) << "a held frame wakes the host then";

  pace.Restart();
  EXPECT_TRUE(pace.Due(At(microseconds{1}))) << "a new picture's first frame goes at once";
}

TEST(FramePace, ADearFrameWidensTheIntervalToTwiceItsMaking) {
  FramePace pace;
  pace.Shown(At(microseconds{0}), milliseconds{30});
  EXPECT_EQ(pace.interval(), milliseconds{60});
  EXPECT_FALSE(pace.Due(At(milliseconds{50})));
  // The tolerance applies to the widened interval as well: 60 - 5 = 55.
  EXPECT_TRUE(pace.Due(At(milliseconds{55})));
  // Twice 2 ms is less than the normal interval, which acts as the lower limit.
  pace.Shown(At(milliseconds{60}), milliseconds{2});
  EXPECT_EQ(pace.interval(), FramePace::kFrameInterval) << "a cheap frame brings the pace back";
}

TEST(FramePace, AHostRestsUntilItsEarliestDeadlineOrInput) {
  const auto now = At(milliseconds{100});
  EXPECT_EQ(host::EarliestDeadline({std::nullopt, std::nullopt}), std::nullopt);
  EXPECT_EQ(host::EarliestDeadline({At(milliseconds{300}), std::nullopt, At(milliseconds{150})}),
            At(milliseconds{150}));

  EXPECT_EQ(host::RestBefore(std::nullopt, now), std::nullopt) << "nothing due: until input";
  EXPECT_EQ(host::RestBefore(At(milliseconds{150}), now), milliseconds{50});
  EXPECT_EQ(host::RestBefore(At(milliseconds{90}), now), microseconds{0}) << "overdue: no rest";
  EXPECT_EQ(host::RestBefore(now + nanoseconds{1}, now), microseconds{1})
      << "rounded up, never waking just before the deadline";
}

}  // namespace
