// The screen saver in kitty itself, under a display server of its own: its one image, edited
// where the picture changed and moved within itself where it scrolled, shows the PC's colours
// and nothing else, never a moment without a picture, and the bubbles rise. Skipped where the
// display server or kitty cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "tests/terminal/terminal_fixture.h"
#include "tests/terminal/x_terminal.h"

namespace testing_terminal {
namespace {

using std::chrono::milliseconds;

// The menu's background: the saver shows black where the menu shows it.
constexpr int kMenuBackground = 0xAA0000;
constexpr int kMostSaverStarts = 12;
// Filled discs make most painted pixels' neighbours their colour; outlines hardly any.
constexpr double kLeastSolidShareOfCircles = 0.5;
// Looked at this often for this long each time the saver runs: long enough for a bubble to rise
// from the bottom to the top (about 29 passes of a twentieth of a second).
constexpr auto kLookEvery = milliseconds(150);
constexpr int kLooks = 20;

bool IsPcColour(int rgb) {
  return std::find(kPcColourRgb.begin(), kPcColourRgb.end(), rgb) != kPcColourRgb.end();
}

// What one capture of kitty's window shows.
struct KittySeen {
  std::set<int> foreignColours;
  long painted = 0;       // pixels other than black
  long solid = 0;         // painted, with the right and lower neighbours in their colour
  long paintedOnTop = 0;  // painted, in the top third
  bool menu = false;
};

KittySeen Look(const WindowPicture& picture) {
  KittySeen seen;
  // A point of the menu's red screen, clear of kitty's border.
  seen.menu = picture.At(20, 20) == kMenuBackground;
  for (int y = 0; y + 1 < picture.height; ++y) {
    for (int x = 0; x + 1 < picture.width; ++x) {
      const int colour = picture.At(x, y);
      if (!IsPcColour(colour)) seen.foreignColours.insert(colour);
      if (colour == 0) continue;
      ++seen.painted;
      if (y < picture.height / 3) ++seen.paintedOnTop;
      if (picture.At(x + 1, y) == colour && picture.At(x, y + 1) == colour) ++seen.solid;
    }
  }
  return seen;
}

class SaverInKitty : public testing::Test {
 protected:
  void SetUp() override {
    if (!display_.failure().empty())
      GTEST_SKIP() << "no X display for kitty: " << display_.failure();
    if (std::system("command -v kitty >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "kitty is not installed (scripts/setup --tests installs it)";
    }
  }

  std::optional<KittySeen> Capture() {
    const std::optional<WindowPicture> picture = kitty_->Capture();
    if (!picture || picture->width < 100) return std::nullopt;
    return Look(*picture);
  }

  bool WaitFor(const std::function<bool(const KittySeen&)>& ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      if (const std::optional<KittySeen> seen = Capture(); seen && ready(*seen)) return true;
      std::this_thread::sleep_for(milliseconds(100));
    }
    return false;
  }

  XDisplay display_;
  std::optional<XTerm> kitty_;
};

TEST_F(SaverInKitty, BothEffectsShowOnlyPcColoursNeverABlankMomentAndTheBubblesRise) {
  const std::filesystem::path directory = MakeIssueDirectory();
  kitty_.emplace(display_,
                 std::vector<std::string>{
                     "--config", "NONE", "-o", "font_size=10", "-o", "remember_window_size=no",
                     "-o", "initial_window_width=80c", "-o", "initial_window_height=25c"},
                 directory.string(), ShellQuote(QPL1_BINARY),
                 ShellEnvironment(directory, "xterm-kitty"), "kitty");
  ASSERT_TRUE(kitty_->shown()) << "kitty's window did not come up";
  ASSERT_TRUE(WaitFor([](const KittySeen& seen) { return seen.menu; })) << "no menu in kitty";
  bool circlesSeen = false;
  bool bubblesSeen = false;
  for (int start = 0; start < kMostSaverStarts && !(circlesSeen && bubblesSeen); ++start) {
    kitty_->Type("s");
    ASSERT_TRUE(WaitFor([](const KittySeen& seen) { return !seen.menu && seen.painted > 0; }))
        << "no saver picture";
    long leastPainted = -1;
    KittySeen last;
    for (int look = 0; look < kLooks; ++look) {
      std::this_thread::sleep_for(kLookEvery);
      const std::optional<KittySeen> seen = Capture();
      ASSERT_TRUE(seen) << "no capture";
      EXPECT_TRUE(seen->foreignColours.empty())
          << "a colour not of the PC, 0x" << std::hex << *seen->foreignColours.begin();
      leastPainted = leastPainted < 0 ? seen->painted : std::min(leastPainted, seen->painted);
      last = *seen;
    }
    // The circles are wiped only every 1000 of them, long after these looks.
    EXPECT_GT(leastPainted, 0) << "a moment without a picture";
    const bool circles = last.painted > 0 && static_cast<double>(last.solid) / last.painted >=
                                                 kLeastSolidShareOfCircles;
    if (!circles) {
      // Drawn along a line near the bottom, the bubbles reach the top only by kitty's moves.
      EXPECT_GT(last.paintedOnTop, 100) << "the bubbles did not rise";
    }
    (circles ? circlesSeen : bubblesSeen) = true;
    kitty_->Type("q");
    ASSERT_TRUE(WaitFor([](const KittySeen& seen) { return seen.menu; })) << "no menu after";
  }
  EXPECT_TRUE(circlesSeen) << "the circles never ran";
  EXPECT_TRUE(bubblesSeen) << "the bubbles never ran";
}

}  // namespace
}  // namespace testing_terminal
