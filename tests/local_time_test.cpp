#include "hosts/common/local_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "tests/screen_fixture.h"

namespace {

// Five hours behind UTC, with no summer time: a zone where local and universal midnight differ.
TEST(LocalTime, SecondsSinceMidnightFollowTheLocalZone) {
  double seconds = 0;
  double expected = 0;
  {
    screen_fixture::ScopedEnvironment zone("TZ", "QPL+5");
    tzset();
    const double universal =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    expected = std::fmod(universal - 5 * 3600.0, 86400.0);
    seconds = host::LocalSecondsSinceMidnight();
  }
  tzset();
  EXPECT_GE(seconds, 0.0);
  EXPECT_LT(seconds, 86400.0);
  // Around midnight the two readings may fall on either side of it.
  const double apart = std::abs(seconds - expected);
  EXPECT_LT(std::min(apart, 86400.0 - apart), 1.0) << seconds << " against " << expected;
}

}  // namespace
