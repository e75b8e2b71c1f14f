#include "hosts/desktop/descriptor_watch.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class DescriptorWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    type_ = SDL_RegisterEvents(1);
    ASSERT_EQ(pipe(ends_), 0);
  }
  void TearDown() override {
    close(ends_[0]);
    close(ends_[1]);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  // Whether an event of the watch comes within `milliseconds`.
  bool EventWithin(const host::DescriptorWatch& watch, int milliseconds) {
    SDL_Event event;
    const uint32_t until = SDL_GetTicks() + static_cast<uint32_t>(milliseconds);
    while (!SDL_TICKS_PASSED(SDL_GetTicks(), until)) {
      if (SDL_WaitEventTimeout(&event, 10) == 1 && watch.IsMine(event)) return true;
    }
    return false;
  }

  uint32_t type_ = 0;
  int ends_[2] = {-1, -1};
};

TEST_F(DescriptorWatchTest, AReadableDescriptorGivesOneEventARound) {
  host::DescriptorWatch watch(ends_[0], type_);
  EXPECT_FALSE(EventWithin(watch, 50)) << "nothing to read yet";
  ASSERT_EQ(write(ends_[1], "x", 1), 1);
  EXPECT_TRUE(EventWithin(watch, 2000));
  // Still readable, since nobody read it: quiet until the event is handled.
  EXPECT_FALSE(EventWithin(watch, 100));
  watch.Rearm();
  EXPECT_TRUE(EventWithin(watch, 2000));
}

TEST_F(DescriptorWatchTest, AnEventLeftInTheQueueGoesWithTheWatch) {
  {
    host::DescriptorWatch watch(ends_[0], type_);
    ASSERT_EQ(write(ends_[1], "x", 1), 1);
    // Give the thread time to push its event, then end the watch without taking it.
    SDL_Delay(200);
  }
  SDL_PumpEvents();
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type_, type_), 0);
}

}  // namespace
