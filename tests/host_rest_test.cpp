#include "hosts/common/host_rest.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

using host::HostRest;
using host::ScreenSchedule;
using std::chrono::milliseconds;
using Clock = HostRest::Clock;

const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours{1};

// A host on a made-up clock: its draw says what the script says (switching to graphics as the
// hosts do), and its wait records what it was asked and lets time pass, ending early where the
// script has it bring a key or some other event.
struct FakeHost {
  struct Waited {
    HostRest::Wait wait;
    Clock::time_point at;
  };
  // What a wait brings: nothing (it lasts to its deadline), a key, or another event.
  enum class Brings { kNothing, kKey, kEvent };

  Clock::time_point now = kStart;
  ScreenSchedule schedule{kStart};
  pc::KeyboardBuffer keyboard;
  bool graphics = false;
  bool changes = false;
  std::vector<HostRest::Reason> draws;
  std::vector<Waited> waits;
  std::deque<Brings> script;
  HostRest rest{schedule, Hooks()};

  HostRest::Hooks Hooks() {
    return {.draw =
                [this](HostRest::Reason reason) {
                  schedule.SwitchTo(graphics, now);
                  draws.push_back(reason);
                  return changes;
                },
            .wait =
                [this](const HostRest::Wait& wait) {
                  waits.push_back({wait, now});
                  const Brings brings = script.empty() ? Brings::kNothing : script.front();
                  if (!script.empty()) script.pop_front();
                  if (wait.lookOnly) return;
                  if (brings == Brings::kNothing) {
                    // Without a deadline a wait ends only on input: the script must bring some.
                    EXPECT_TRUE(wait.until.has_value()) << "a rest until input that never ends";
                    if (wait.until) now = std::max(now, *wait.until);
                    return;
                  }
                  now += milliseconds{3};
                  if (brings == Brings::kKey) keyboard.Push(pc::BiosKey{.character = 'a'});
                },
            .now = [this] { return now; }};
  }
};

const pc::DisplayMode& Mode(int number) {
  return *pc::FindDisplayMode(number);
}

// After a poll that drew something new, the program gets one more look before the host rests;
// the next poll with nothing new rests until input, with no deadline and no early return.
TEST(HostRest, ATextScreenThatChangedGetsOneMorePollThenRestsUntilInput) {
  FakeHost host;
  host.changes = true;
  host.rest.Idle(host.keyboard, Mode(pc::kTextMode));
  ASSERT_EQ(host.waits.size(), 1u);
  EXPECT_TRUE(host.waits[0].wait.lookOnly);
  EXPECT_EQ(host.now, kStart) << "the look rests not at all";

  host.changes = false;
  host.script = {FakeHost::Brings::kKey};
  host.rest.Idle(host.keyboard, Mode(pc::kTextMode));
  ASSERT_EQ(host.waits.size(), 2u);
  EXPECT_FALSE(host.waits[1].wait.lookOnly);
  EXPECT_EQ(host.waits[1].wait.until, std::nullopt);
  EXPECT_EQ(host.waits[1].wait.reason, HostRest::Reason::kPoll);
  EXPECT_EQ(host.draws, (std::vector{HostRest::Reason::kPoll, HostRest::Reason::kPoll}));
}

// The saver polls once a pass: each idle rests to the next pass on the mode's pace (60 or 20 a
// second), a mode without a pace of its own at 20 a second; a pointer move or any event that is
// no key rests on to the same pass, and a key ends the rest at once.
TEST(HostRest, AGraphicsPictureRestsToTheSaversNextPass) {
  pc::DisplayMode unpaced = Mode(pc::kVgaGraphicsMode);
  unpaced.saverPassesPerSecond = 0;
  struct Case {
    const char* name;
    pc::DisplayMode mode;
    Clock::duration period;
  };
  for (const Case& c : {Case{"EGA", Mode(pc::kEgaGraphicsMode), std::chrono::microseconds{16666}},
                        Case{"VGA", Mode(pc::kVgaGraphicsMode), std::chrono::microseconds{50000}},
                        Case{"unpaced", unpaced, std::chrono::microseconds{50000}}}) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.graphics = true;
    host.changes = true;  // a new picture every pass still rests to the pass
    for (int pass = 1; pass <= 3; ++pass) {
      host.rest.Idle(host.keyboard, c.mode);
      EXPECT_EQ(host.now, kStart + pass * c.period) << pass;
    }
    for (const FakeHost::Waited& waited : host.waits) {
      EXPECT_FALSE(waited.wait.lookOnly);
      EXPECT_EQ(waited.wait.until, waited.at + c.period);
    }

    host.script = {FakeHost::Brings::kEvent, FakeHost::Brings::kEvent};
    const auto before = host.waits.size();
    host.rest.Idle(host.keyboard, c.mode);
    EXPECT_EQ(host.waits.size(), before + 3) << "two events, then the rest to the pass";
    EXPECT_EQ(host.now, kStart + 4 * c.period);
    for (size_t i = before; i < host.waits.size(); ++i) {
      EXPECT_EQ(host.waits[i].wait.until, kStart + 4 * c.period) << "the same pass";
    }

    host.script = {FakeHost::Brings::kKey};
    host.rest.Idle(host.keyboard, c.mode);
    EXPECT_FALSE(host.keyboard.Empty());
    EXPECT_LT(host.now, kStart + 5 * c.period) << "a key ends the rest before the pass";
  }
}

// A pause draws once and lasts its whole length: keys and events that come meanwhile stay for
// the program and do not end it, and it never looks without resting.
TEST(HostRest, APauseRestsItsWholeLengthWhateverComes) {
  FakeHost host;
  host.changes = true;
  host.script = {FakeHost::Brings::kKey, FakeHost::Brings::kEvent, FakeHost::Brings::kKey};
  host.rest.Pause(milliseconds{500});
  EXPECT_EQ(host.now, kStart + milliseconds{500});
  EXPECT_EQ(host.draws, std::vector{HostRest::Reason::kPause});
  ASSERT_EQ(host.waits.size(), 4u);
  for (const FakeHost::Waited& waited : host.waits) {
    EXPECT_EQ(waited.wait.reason, HostRest::Reason::kPause);
    EXPECT_FALSE(waited.wait.lookOnly);
    EXPECT_EQ(waited.wait.until, kStart + milliseconds{500});
  }
  EXPECT_EQ(host.keyboard.Size(), 2u);
}

}  // namespace
