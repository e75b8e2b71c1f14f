#include "shell/screen_saver.h"

#include <cmath>
#include <cstdint>

#include "console/graphics.h"
#include "console/round_half_even.h"

namespace shell {

namespace {

constexpr float kEffectChoiceFactor = 2.0f;

constexpr int16_t kCirclesMode = 9;
constexpr float kCirclesXRange = 640.0f;
constexpr float kCirclesYRange = 350.0f;
constexpr float kCirclesRadiusRange = 50.0f;
constexpr float kCirclesColorRange = 15.0f;
constexpr float kPauseIncrements = 100.0f;
constexpr int16_t kCirclesBetweenClears = 1000;

constexpr int16_t kBubblesMode = 12;
constexpr float kBubbleRadiusRange = 30.0f;
constexpr float kSmallestBubbleRadius = 3.0f;
constexpr float kBubblesXRange = 640.0f;
constexpr float kBubbleCentreLine = 430.0f;
constexpr float kBubbleColorRange = 16.0f;
constexpr float kDarkestBubbleColor = 1.0f;
// Printing an empty line from the last text row scrolls every bubble up one row.
constexpr int16_t kScrollRow = 30;
constexpr int16_t kScrollColumn = 1;

constexpr int16_t kTextMode = 0;
constexpr int16_t kInCells = 1;

struct PointerCell {
  int16_t row = 0;
  int16_t column = 0;
  friend bool operator==(PointerCell, PointerCell) = default;
};

PointerCell ReadPointerCell(console::Console& console) {
  PointerCell cell;
  console::GetMouseCell(console, cell.row, cell.column, kInCells);
  return cell;
}

// A whole number from 1 to `range`.
int16_t RandomUpTo(console::Console& console, float range) {
  return static_cast<int16_t>(std::floor(console.RandomUnit() * range)) + 1;
}

// The key is read on every pass, so the key that ends the saver never reaches the menu, even when
// the pointer ended it.
bool ExitTest(console::Console& console, PointerCell startCell, PointerCell currentCell) {
  const bool keyPressed = !console.ReadKey().empty();
  return keyPressed || currentCell != startCell;
}

// The circles' only brake, and no clock in it: a busy count of single-precision additions, which
// volatile keeps the compiler from folding away.
void CountedPause() {
  volatile float pauseCount = 1.0f;
  while (pauseCount <= kPauseIncrements) pauseCount = pauseCount + 1.0f;
}

void RunCircles(console::Console& console) {
  console::SetScreenMode(console, kCirclesMode);
  const PointerCell startCell = ReadPointerCell(console);
  int16_t circleCount = 0;
  while (true) {
    const PointerCell currentCell = ReadPointerCell(console);
    const int16_t x = RandomUpTo(console, kCirclesXRange);
    const int16_t y = RandomUpTo(console, kCirclesYRange);
    const int16_t radius = RandomUpTo(console, kCirclesRadiusRange);
    const int16_t color = RandomUpTo(console, kCirclesColorRange);
    console::DrawCircle(console, x, y, radius, color);
    console::FloodFill(console, x, y, color);
    CountedPause();
    ++circleCount;
    if (circleCount == kCirclesBetweenClears) {
      console.ClearScreen();
      circleCount = 0;
    }
    if (ExitTest(console, startCell, currentCell)) break;
  }
  console::SetScreenMode(console, kTextMode);
}

void RunBubbles(console::Console& console) {
  console::SetScreenMode(console, kBubblesMode);
  const PointerCell startCell = ReadPointerCell(console);
  while (true) {
    const PointerCell currentCell = ReadPointerCell(console);
    const float radius = console.RandomUnit() * kBubbleRadiusRange + kSmallestBubbleRadius;
    const float x = console.RandomUnit() * kBubblesXRange;
    const auto color = static_cast<int16_t>(
        console::RoundHalfEven(console.RandomUnit() * kBubbleColorRange + kDarkestBubbleColor));
    console::DrawCircle(console, x, kBubbleCentreLine, radius, color);
    console.LocateCursor(kScrollRow, kScrollColumn);
    console.PrintText("", true);
    if (ExitTest(console, startCell, currentCell)) break;
  }
  console::SetScreenMode(console, kTextMode);
}

}  // namespace

void ScreenSaver(console::Console& console) {
  const auto effect = static_cast<int16_t>(std::floor(console.RandomUnit() * kEffectChoiceFactor));
  if (effect == 0) {
    RunCircles(console);
  } else {
    RunBubbles(console);
  }
}

}  // namespace shell
