#include "hosts/common/screen_schedule.h"

#include <gtest/gtest.h>

namespace {

using host::FramePace;
using host::ScreenContent;
using host::ScreenSchedule;
using std::chrono::microseconds;

const ScreenSchedule::Clock::time_point kStart =
    ScreenSchedule::Clock::time_point{} + std::chrono::hours{1};

ScreenContent Picture(uint64_t version) {
  ScreenContent picture;
  picture.mode = 0x12;
  picture.pictureVersion = version;
  return picture;
}

ScreenContent Text(uint8_t attribute) {
  ScreenContent text;
  text.mode = 3;
  text.cells = {pc::TextCell{.character = 'A', .attribute = attribute}};
  return text;
}

// A graphics picture that changes faster than the frame pace is held back, and the held frame
// wakes the host when it falls due; the same picture again is no frame at all.
TEST(ScreenSchedule, AGraphicsFrameBeforeThePaceIsHeldUntilItFallsDue) {
  ScreenSchedule schedule(kStart);
  EXPECT_TRUE(schedule.SwitchTo(true, kStart));
  EXPECT_FALSE(schedule.SwitchTo(true, kStart)) << "no switch while graphics stay";
  ASSERT_EQ(schedule.Consider(Picture(1), kStart), ScreenSchedule::Frame::kDue);
  schedule.Shown(Picture(1), kStart);
  EXPECT_EQ(schedule.NextRedraw(kStart), std::nullopt) << "a still picture wakes nobody";

  const auto soon = kStart + microseconds{1000};
  EXPECT_EQ(schedule.Consider(Picture(2), soon), ScreenSchedule::Frame::kHeld);
  EXPECT_EQ(schedule.NextRedraw(soon), kStart + FramePace::kFrameInterval);
  EXPECT_EQ(schedule.Consider(Picture(1), soon), ScreenSchedule::Frame::kSame)
      << "back to what shows: nothing held any more";
  EXPECT_EQ(schedule.NextRedraw(soon), std::nullopt);
}

// Text that blinks wakes the host at the turn of the PC's blink, and a turn already passed (a
// wait that ended late) is due at once; text that does not blink never wakes it.
TEST(ScreenSchedule, BlinkingTextWakesTheHostAtEachTurn) {
  ScreenSchedule schedule(kStart);
  ScreenContent still = Text(0x07);
  schedule.SetBlink(still, kStart);
  schedule.Shown(still, kStart);
  EXPECT_EQ(schedule.NextRedraw(kStart), std::nullopt);

  ScreenContent blinking = Text(0x87);
  schedule.SetBlink(blinking, kStart);
  schedule.Shown(blinking, kStart);
  const auto turn = kStart + pc::UntilBlinkChange(std::chrono::nanoseconds{0}, false);
  EXPECT_EQ(schedule.NextRedraw(kStart), turn);
  const auto late = turn + microseconds{10};
  EXPECT_EQ(schedule.NextRedraw(late), late) << "the turn missed is drawn at once";

  ScreenContent after = blinking;
  schedule.SetBlink(after, late);
  EXPECT_NE(after.blink, blinking.blink);
  EXPECT_EQ(schedule.Consider(after, late), ScreenSchedule::Frame::kDue);
}

// A DOS prompt's cursor beside blinking text: the cursor comes on half-way through the
// characters' phase and goes off at their turn, both changes drawn in the one frame of that turn.
TEST(ScreenSchedule, TheCursorGoesOffAtTheVeryTurnOfBlinkingText) {
  ScreenSchedule schedule(kStart);
  ScreenContent prompt = Text(0x87);
  prompt.cursor = pc::CellPosition{.row = 1, .column = 2};
  schedule.SetBlink(prompt, kStart);
  EXPECT_EQ(prompt.blink, (pc::BlinkPhase{.charactersShown = true, .cursorShown = false}));
  schedule.Shown(prompt, kStart);

  const auto turn = kStart + pc::UntilBlinkChange(std::chrono::nanoseconds{0}, false);
  const auto cursorOn = schedule.NextRedraw(kStart);
  ASSERT_TRUE(cursorOn);
  EXPECT_EQ(*cursorOn - kStart, (turn - kStart) / 2) << "the cursor comes on half-way";
  ScreenContent lit = prompt;
  schedule.SetBlink(lit, *cursorOn);
  EXPECT_EQ(lit.blink, (pc::BlinkPhase{.charactersShown = true, .cursorShown = true}));
  ASSERT_EQ(schedule.Consider(lit, *cursorOn), ScreenSchedule::Frame::kDue);
  schedule.Shown(lit, *cursorOn);

  EXPECT_EQ(schedule.NextRedraw(*cursorOn), turn) << "the next wake is the characters' turn";
  ScreenContent turned = lit;
  schedule.SetBlink(turned, turn);
  EXPECT_EQ(turned.blink, (pc::BlinkPhase{.charactersShown = false, .cursorShown = false}));
}

}  // namespace

// The cursor after the last column (a text that ended there) shows on the last column of the
// grid the adapter holds, whatever its width: on a wide grid a cursor past column 80 stays put.
TEST(ScreenSchedule, TheCursorIsClampedToTheGridsOwnWidth) {
  struct Case {
    int columns;
    int cursorColumn;
    int shownColumn;
  };
  for (const Case& c : {Case{80, 81, 80}, Case{40, 41, 40}, Case{132, 100, 100},
                        Case{132, 133, 132}, Case{132, 1, 1}}) {
    pc::DisplayAdapter display;
    display.SetTextSize(c.columns, 25);
    display.SetCursorVisible(true);
    display.SetCursor(3, c.cursorColumn);
    ScreenSchedule schedule(kStart);
    const ScreenContent content = schedule.Take(display, true);
    ASSERT_TRUE(content.cursor) << c.columns << " columns";
    EXPECT_EQ(*content.cursor, (pc::CellPosition{.row = 3, .column = c.shownColumn}))
        << c.columns << " columns, the cursor on column " << c.cursorColumn;
  }
}
