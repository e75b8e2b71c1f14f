/*
 * Runs shell::ScreenSaver on a headless PC with scripted random values and a scripted keyboard,
 * and checks the pixels, the count of values drawn and the state left behind. The first random
 * value picks the effect; each pass then takes four values for a circle or three for a bubble. A
 * pass draws first and polls the keyboard afterwards, which is when the script moves on: a Then
 * step sees the finished picture, EmptyPoll lets another pass begin, and Char supplies a key. So
 * idleCalls counts the passes that found no key waiting.
 */
#include "shell/screen_saver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace {

using host::HeadlessHost;
using host::HeadlessSettings;
using host::RunOutcome;

// The largest single-precision value below 1, for the top end of each random range.
constexpr float kJustBelowOne = 0.99999994f;
constexpr float kCircles = 0.25f;  // any first value below 0.5
constexpr float kBubbles = 0.5f;

// The random value whose product with `factor`, plus `offset`, is exactly `target` in single
// precision, as the saver computes it.
float UnitGiving(float target, float factor, float offset = 0.0f) {
  // The division is rounded, so the product can miss the target by a last bit, as with 29.5 / 30
  // for a target of 32.5. The loop then moves to the neighbouring float on the side that is
  // needed; 2 and -1 only give the direction.
  float unit = (target - offset) / factor;
  for (int step = 0; step < 64; ++step) {
    const float made = unit * factor + offset;
    if (made == target) return unit;
    unit = std::nextafter(unit, made < target ? 2.0f : -1.0f);
  }
  ADD_FAILURE() << "no single-precision value gives " << target;
  return unit;
}

HeadlessSettings WithRandomValues(std::vector<float> values) {
  HeadlessSettings settings;
  settings.randomValues = std::move(values);
  return settings;
}

// A Then step runs only when the saver next polls an empty keyboard, so a saver that ends early
// would skip its checks unseen: each check counts itself, for the test to assert that it ran.
struct Checks {
  int ran = 0;
  std::function<void()> operator()(std::function<void()> check) {
    // The returned step keeps a pointer to this object, so the Checks must outlive the run. The
    // count goes up after the check returns, even when an ASSERT inside it has cut it short.
    return [this, check = std::move(check)] {
      check();
      ++ran;
    };
  }
};

RunOutcome RunSaver(HeadlessHost& host) {
  return host.Run([](console::Console& console) { shell::ScreenSaver(console); });
}

// Both corners are included, so a full 640 x 350 screen is 0, 0, 639, 349.
int CountPixels(const HeadlessHost& host, uint8_t color, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) count += host.Pixel(x, y) == color;
  }
  return count;
}

bool ScreenIsBlack(const HeadlessHost& host) {
  for (uint8_t pixel : host.display().Pixels()) {
    if (pixel != 0) return false;
  }
  return true;
}

// Topmost and bottommost lines holding pixels of `color`.
std::pair<int, int> VerticalExtent(const HeadlessHost& host, uint8_t color) {
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < host.display().pixelHeight(); ++y) {
    if (CountPixels(host, color, 0, y, 639, y) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  return {top, bottom};
}

void ExpectBackOnABlankTextScreen(HeadlessHost& host) {
  const pc::Pc& pc = host.pc();
  EXPECT_EQ(pc.display.mode(), 0);
  EXPECT_EQ(host.console().CurrentAttribute(), 0x07);
  // ASSERT stops at the first wrong cell instead of reporting each one; it leaves only this
  // helper, not the calling test.
  for (const pc::TextCell& cell : pc.display.Cells()) ASSERT_EQ(cell, pc::TextCell{});
  EXPECT_TRUE(pc.keyboard.Empty());
}

TEST(ScreenSaver, TheFirstRandomValueChoosesTheEffect) {
  struct Case {
    float value;
    int mode;
  };
  // 0.49999997 is the last single-precision value below 0.5, so the two middle cases pin the
  // boundary: 0.5 itself already belongs to mode 12.
  for (const Case& c :
       {Case{0.0f, 9}, Case{0.49999997f, 9}, Case{0.5f, 12}, Case{kJustBelowOne, 12}}) {
    SCOPED_TRACE(c.value);
    HeadlessHost host(WithRandomValues({c.value}));
    int modeSeen = -1;
    // The mode has to be read while the saver runs, because it is back at 0 once the saver
    // returns.
    host.Then([&] { modeSeen = host.display().mode(); }).Char('q');
    EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
    EXPECT_EQ(modeSeen, c.mode);
    ExpectBackOnABlankTextScreen(host);
  }
}

TEST(ScreenSaverCircles, RandomValuesOfZeroFillTheSmallestCircleAtTheCorner) {
  HeadlessHost host(WithRandomValues({0.0f}));
  Checks checks;
  host.Then(checks([&] {
        // Radius 1 round (1, 1) in colour 1: four outline pixels and the filled centre.
        EXPECT_EQ(CountPixels(host, 1, 0, 0, 639, 349), 5);
        for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}) {
          EXPECT_EQ(host.Pixel(x, y), 1) << x << ", " << y;
        }
      }))
      .Char(' ');
  EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
  EXPECT_EQ(checks.ran, 1);
}

TEST(ScreenSaverCircles, RandomValuesJustBelowOneLeaveAClippedEmptyOutlineAtTheFarCorner) {
  HeadlessHost host(
      WithRandomValues({0.0f, kJustBelowOne, kJustBelowOne, kJustBelowOne, kJustBelowOne}));
  Checks checks;
  host.Then(checks([&] {
        // Radius 50 round (640, 350) in colour 15, beyond both edges, so the fill paints nothing.
        EXPECT_EQ(host.Pixel(639, 350 - 37), 15);
        EXPECT_EQ(host.Pixel(590, 349), 15);
        EXPECT_EQ(host.Pixel(639, 349), 0);
        EXPECT_EQ(host.Pixel(625, 340), 0);
        EXPECT_EQ(CountPixels(host, 0, 0, 0, 589, 349), 590 * 350);
      }))
      .Char(' ');
  EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
  EXPECT_EQ(checks.ran, 1);
}

// With every random value 0.25 each pass draws the same disc: radius 13 round (161, 88), colour 4.
constexpr int kDiscX = 161;
constexpr int kDiscY = 88;
constexpr uint8_t kDiscColor = 4;

TEST(ScreenSaverCircles, The1000thCircleIsWipedAfterItsPauseAndThe1001stStartsOnBlack) {
  HeadlessHost host(WithRandomValues({0.25f}));
  // After 998 empty polls the first check runs in pass 999, with the disc still there. The second
  // runs in pass 1000, after the wipe, and the third in pass 1001.
  host.EmptyPolls(998)
      .Then([&] { EXPECT_EQ(host.Pixel(kDiscX, kDiscY), kDiscColor); })
      .EmptyPoll()
      .Then([&] {
        // The 1000th circle's four values were drawn; its disc is gone with the rest.
        EXPECT_EQ(host.scriptedRandom()->drawn(), 1u + 4 * 1000);
        EXPECT_TRUE(ScreenIsBlack(host));
      })
      .EmptyPoll()
      .Then([&] {
        EXPECT_EQ(host.Pixel(kDiscX, kDiscY), kDiscColor);
        // Colours 0 and 4 together cover the whole screen, so nothing else was drawn after the
        // wipe.
        EXPECT_EQ(CountPixels(host, 0, 0, 0, 639, 349) + CountPixels(host, 4, 0, 0, 639, 349),
                  640 * 350);
      })
      .Char(' ');
  EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
  EXPECT_EQ(host.idleCalls(), 1001u);
}

TEST(ScreenSaverCircles, EachCallCountsItsCirclesFromZero) {
  HeadlessHost host(WithRandomValues({0.25f}));
  // The second check also falls on a 500th circle. If the count carried over from the first call,
  // that would be circle 1000 and the disc would be wiped before the check.
  host.EmptyPolls(499)
      .Char(' ')  // the first call ends after 500 circles
      .EmptyPolls(499)
      .Then([&] { EXPECT_EQ(host.Pixel(kDiscX, kDiscY), kDiscColor); })
      .Char(' ');
  EXPECT_EQ(host.Run([](console::Console& console) {
                  shell::ScreenSaver(console);
                  shell::ScreenSaver(console);
                })
                .kind,
            RunOutcome::Kind::kReturned);
  EXPECT_EQ(host.idleCalls(), 1000u);
}

TEST(ScreenSaverBubbles, ColourAndCentreAreRoundedHalfToEven) {
  struct Case {
    float xValue, colorValue;  // RandomUnit x 640, RandomUnit x 16 + 1
    int centreX;
    uint8_t color;
  };
  // Halves go to the even neighbour: 320.5 gives 320 but 321.5 gives 322, and colour 2.5 gives 2
  // but 3.5 gives 4. Colour 16.5 rounds to 16, past the last of the 16 colours, and shows as 15.
  for (const Case& c : {Case{0.5f, 1.5f, 0, 2}, Case{639.5f, 16.5f, 640, 15},
                        Case{320.5f, 2.5f, 320, 2}, Case{321.5f, 3.5f, 322, 4}}) {
    SCOPED_TRACE(testing::Message() << c.xValue << ", " << c.colorValue);
    // A bubble takes its radius first, then its column, then its colour.
    HeadlessHost host(WithRandomValues(
        {kBubbles, 0.0f, UnitGiving(c.xValue, 640.0f), UnitGiving(c.colorValue, 16.0f, 1.0f)}));
    Checks checks;
    host.Then(checks([&] {
          // Radius 3 round (centreX, 430), lifted by one scroll to 414.
          const int side = c.centreX + 3 <= 639 ? c.centreX + 3 : c.centreX - 3;
          const int beyond = side > c.centreX ? side + 1 : side - 1;
          EXPECT_EQ(host.Pixel(side, 414), c.color);
          EXPECT_EQ(host.Pixel(beyond, 414), 0);
          EXPECT_EQ(VerticalExtent(host, c.color), std::make_pair(411, 417));
        }))
        .Char(' ');
    EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
    EXPECT_EQ(checks.ran, 1);
  }
}

TEST(ScreenSaverBubbles, TheRadiusIsRoundedHalfToEvenAndTheBiggestTouchesTheScrollRegionsEnd) {
  struct Case {
    float unit;
    int radius;
  };
  // 32.5 goes to the even 32, while the top of the range, just under 33, gives 33.
  for (const Case& c :
       {Case{0.0f, 3}, Case{UnitGiving(32.5f, 30.0f, 3.0f), 32}, Case{kJustBelowOne, 33}}) {
    SCOPED_TRACE(c.radius);
    HeadlessHost host(WithRandomValues({kBubbles, c.unit, 0.5f, 0.5f}));
    Checks checks;
    host.Then(checks([&] {
          // Drawn round line 430 and lifted by one text row.
          EXPECT_EQ(VerticalExtent(host, 9), std::make_pair(414 - c.radius, 414 + c.radius));
          EXPECT_EQ(CountPixels(host, 0, 0, 448, 639, 479), 640 * 32);
        }))
        .Char(' ');
    EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
    EXPECT_EQ(checks.ran, 1);
  }
}

TEST(ScreenSaverBubbles, EveryPassLiftsTheBubblesOneTextRowAndRow30StaysBlack) {
  // Every value 0.5: each pass draws radius 18 round (320, 430) in colour 9.
  HeadlessHost host(WithRandomValues({0.5f}));
  std::vector<std::pair<int, int>> extents;
  for (int pass = 1; pass <= 32; ++pass) {
    // These steps run after the loop has ended, so they append to extents rather than use pass as
    // an index.
    host.Then([&] {
          extents.push_back(VerticalExtent(host, 9));
          EXPECT_EQ(CountPixels(host, 0, 0, 464, 639, 479), 640 * 16);
        })
        .EmptyPoll();
  }
  host.Char(' ');
  EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
  ASSERT_EQ(extents.size(), 32u);
  for (int pass = 1; pass <= 32; ++pass) {
    // The first bubble's top rises 16 lines a pass; each new one enters at the same place.
    EXPECT_EQ(extents[pass - 1], std::make_pair(std::max(0, 430 - 18 - 16 * pass), 430 + 18 - 16))
        << "pass " << pass;
  }
}

TEST(ScreenSaverExit, AKeyEndsTheSaverAfterTheWholePassAndIsConsumed) {
  struct Case {
    float choice;
    pc::BiosKey key;
    size_t valuesPerPass;
  };
  for (const Case& c : {Case{kCircles, pc::BiosKey::Char('a'), 4},
                        Case{kCircles, pc::BiosKey::Extended(pc::scan::kUp), 4},
                        Case{kBubbles, pc::BiosKey::Char(27), 3}}) {
    SCOPED_TRACE(c.choice);
    HeadlessHost host(WithRandomValues({c.choice}));
    host.pc().keyboard.Push(c.key);  // waiting before the first pass
    EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
    // The key was there from the start, yet one whole pass is drawn: 1 + 4 values for circles, 1 +
    // 3 for bubbles.
    EXPECT_EQ(host.scriptedRandom()->drawn(), 1 + c.valuesPerPass);
    EXPECT_EQ(host.idleCalls(), 0u);
    ExpectBackOnABlankTextScreen(host);
  }
}

TEST(ScreenSaverExit, OnlyAPointerInAnotherCellAtTheStartOfAPassEndsTheSaver) {
  for (float choice : {kCircles, kBubbles}) {
    SCOPED_TRACE(choice);
    HeadlessHost host(WithRandomValues({choice}));
    // The rows fit y / 8 + 1 rounded half to even: 4 gives 1.5 and 12 gives 2.5, both row 2, while
    // 13 gives 2.625, row 3.
    host.MoveMouse(0, 12);  // row 2, column 1
    host.EmptyPoll()
        .Then([&] { host.MoveMouse(3, 4); })  // still row 2, column 1
        .EmptyPoll()
        .Then([&] { host.MoveMouse(0, 13); })  // row 3, but back before the next read
        .Then([&] { host.MoveMouse(0, 12); })
        .EmptyPoll()
        .Then([&] { host.MoveMouse(0, 13); })
        .EmptyPoll()
        .EmptyPoll()  // the end of the first pass that reads row 3
        .Char('k');
    EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
    // Pass 4 began with the pointer in row 2, so the move made at its end counts only from pass 5.
    // A sixth idle call would mean that the key had ended the saver instead.
    EXPECT_EQ(host.idleCalls(), 5u);
    ExpectBackOnABlankTextScreen(host);
  }
}

TEST(ScreenSaverExit, WithoutAMouseDriverOnlyAKeyEndsTheSaver) {
  HeadlessSettings settings = WithRandomValues({kCircles});
  settings.mouseInstalled = false;
  HeadlessHost host(settings);
  host.MoveMouse(300, 200);
  host.EmptyPoll().Then([&] { host.MoveMouse(0, 0); }).EmptyPolls(3).Char('k');
  EXPECT_EQ(RunSaver(host).kind, RunOutcome::Kind::kReturned);
  // Four empty polls and the one at which the key arrives: neither pointer position cut the run
  // short.
  EXPECT_EQ(host.idleCalls(), 5u);
}

TEST(ScreenSaver, ADisplayThatCannotShowTheChosenModeEndsTheProgram) {
  struct Case {
    pc::DisplayClass display;
    float choice;
    bool fails;
  };
  // The EGA display manages mode 9 but not mode 12, and the colour text display not even mode 9. A
  // refused mode ends the whole program with a report, so the saver never returns to its caller.
  for (const Case& c :
       {Case{pc::DisplayClass::kEga, kCircles, false}, Case{pc::DisplayClass::kEga, kBubbles, true},
        Case{pc::DisplayClass::kColorText, kCircles, true}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.display) << " " << c.choice);
    HeadlessSettings settings = WithRandomValues({c.choice});
    settings.displayClass = c.display;
    HeadlessHost host(settings);
    host.Char(' ');
    RunOutcome outcome = RunSaver(host);
    if (c.fails) {
      EXPECT_EQ(outcome.kind, RunOutcome::Kind::kProgramEnded);
      EXPECT_NE(outcome.report.find("Illegal function call"), std::string::npos) << outcome.report;
    } else {
      EXPECT_EQ(outcome.kind, RunOutcome::Kind::kReturned);
    }
  }
}

}  // namespace
