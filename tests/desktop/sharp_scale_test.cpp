#include "hosts/desktop/sharp_scale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::AxisTaps;

struct Case {
  int from;
  int to;
};

// The text mode's 720 x 400 and the graphics modes' 640 x 350 and 480 lines at window sizes a
// desktop gives: whole factors, 1080 x 810, the full screens, and windows below the PC's size.
constexpr Case kCases[] = {{720, 1440}, {400, 1080}, {720, 1080}, {400, 810}, {350, 810},
                           {480, 1080}, {640, 1920}, {400, 333},  {720, 640}, {480, 333}};

// Every pixel of the picture takes the same share of the window, whether it is enlarged or
// reduced: none is dropped, none is drawn a line larger than its neighbours.
TEST(AxisTaps, EveryPixelOfThePictureTakesTheSameShareOfTheWindow) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    const AxisTaps taps(c.from, c.to);
    std::vector<long> share(static_cast<size_t>(c.from));
    for (int target = 0; target < c.to; ++target) {
      long sum = 0;
      int previous = -1;
      for (const AxisTaps::Tap& tap : taps.Of(target)) {
        ASSERT_TRUE(previous < 0 || tap.source == previous + 1) << "window pixel " << target;
        ASSERT_GE(tap.source, 0);
        ASSERT_LT(tap.source, c.from);
        previous = tap.source;
        sum += tap.weight;
        share[static_cast<size_t>(tap.source)] += tap.weight;
      }
      ASSERT_EQ(sum, AxisTaps::kWhole) << "window pixel " << target;
      // Enlarged, a window pixel blends at most the two picture pixels at an edge.
      if (c.to >= c.from) {
        ASSERT_LE(taps.Of(target).size(), 2u) << "window pixel " << target;
      }
    }
    const double even = static_cast<double>(c.to) * AxisTaps::kWhole / c.from;
    for (int source = 0; source < c.from; ++source) {
      EXPECT_NEAR(static_cast<double>(share[static_cast<size_t>(source)]), even, 2.0)
          << "picture pixel " << source;
    }
  }
}

// From twice the size up, the window pixel at a block's middle is that pixel's exact colour.
TEST(AxisTaps, ABlocksMiddleIsThePixelAloneFromTwiceTheSizeUp) {
  for (const Case& c : kCases) {
    if (c.to < 2 * c.from) continue;
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    const AxisTaps taps(c.from, c.to);
    for (int source = 0; source < c.from; ++source) {
      const int middle = static_cast<int>((2L * source + 1) * c.to / (2L * c.from));
      ASSERT_EQ(taps.Of(middle).size(), 1u) << "picture pixel " << source;
      EXPECT_EQ(taps.Of(middle)[0].source, source);
    }
  }
}

}  // namespace
