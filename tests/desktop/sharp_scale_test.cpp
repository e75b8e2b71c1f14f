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

// A changed run of the picture's pixels is drawn again over exactly the window pixels whose taps
// take any of it: none that does is left out, none beyond it drawn.
TEST(AxisTaps, TheWindowPixelsOfAChangedRunAreThoseWhoseTapsTakeIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    const AxisTaps taps(c.from, c.to);
    for (const AxisTaps::Range run :
         {AxisTaps::Range{0, 0}, AxisTaps::Range{1, 1}, AxisTaps::Range{7, 19},
          AxisTaps::Range{c.from - 1, c.from - 1}, AxisTaps::Range{0, c.from - 1}}) {
      SCOPED_TRACE(testing::Message() << "run " << run.first << ".." << run.last);
      const AxisTaps::Range targets = taps.TargetsOf(run);
      for (int target = 0; target < c.to; ++target) {
        bool takes = false;
        for (const AxisTaps::Tap& tap : taps.Of(target)) {
          takes |= tap.source >= run.first && tap.source <= run.last;
        }
        const bool drawn = target >= targets.first && target <= targets.last;
        // Drawn beyond only where a weight rounded to nothing.
        if (takes) {
          EXPECT_TRUE(drawn) << "window pixel " << target << " is left out";
        } else if (drawn) {
          EXPECT_TRUE(target == targets.first || target == targets.last)
              << "window pixel " << target << " is drawn for nothing";
        }
      }
    }
  }
  EXPECT_TRUE(AxisTaps(640, 1440).TargetsOf({5, 4}).Empty());
}

// The blends of the scaling: rounded to the nearest, a colour with itself untouched, and the
// mean of many the same as the mix of two where there are two.
TEST(SharpScale, BlendsAreRoundedMeansOfTheirTapsChannelByChannel) {
  constexpr int kHalf = AxisTaps::kWhole / 2;
  constexpr int kQuarter = AxisTaps::kWhole / 4;
  const uint32_t red = host::Rgb(0xAA, 0, 0);
  const uint32_t cyan = host::Rgb(0, 0xAA, 0xAA);
  const uint32_t white = host::Rgb(0xFF, 0xFF, 0xFF);
  EXPECT_EQ(host::Mix(red, red, 1), red);
  EXPECT_EQ(host::Mix(red, cyan, kHalf), host::Rgb(0x55, 0x55, 0x55));
  EXPECT_EQ(host::Mix(white, 0, kQuarter), host::Rgb(0x40, 0x40, 0x40)) << "63.75 rounds up";
  EXPECT_EQ(host::Mix(white, 0, AxisTaps::kWhole), white);

  const std::vector<uint32_t> colours = {red, cyan, white};
  const auto colourOf = [&](int source) { return colours[static_cast<size_t>(source)]; };
  const std::vector<AxisTaps::Tap> pair = {{0, kQuarter}, {1, AxisTaps::kWhole - kQuarter}};
  EXPECT_EQ(host::Blend(pair, colourOf), host::Mix(red, cyan, kQuarter));
  const std::vector<AxisTaps::Tap> three = {{0, kQuarter}, {1, kHalf}, {2, kQuarter}};
  // (0xAA / 4 + 0xFF / 4, 0xAA / 2 + 0xFF / 4, the same): 106.25 and 148.75.
  EXPECT_EQ(host::Blend(three, colourOf), host::Rgb(106, 149, 149));
  const std::vector<AxisTaps::Tap> one = {{2, AxisTaps::kWhole}};
  EXPECT_EQ(host::Blend(one, colourOf), white);
}

}  // namespace
