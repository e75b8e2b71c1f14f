/*
 * Checks the arguments of mode changes, circles and flood fills before handing them to the display
 * adapter, and turns the mouse position into pixels or cells. Drawing needs a graphics mode, and
 * nothing is painted until each check has passed. A failed check goes to Console::Fail, which
 * never returns, so later code can rely on it; `where` is handed down so that the report carries
 * the service's caller, not a helper.
 */
#include "console/graphics.h"

#include <algorithm>
#include <cstdint>

#include "console/circle_outline.h"
#include "console/flood_fill.h"
#include "console/round_half_even.h"

namespace console {

namespace {

constexpr int16_t kHighestColor = 15;
constexpr float kPointerCellSize = 8.0f;

// A coordinate or radius made whole; one beyond 16 bits (or no number at all) is a bad argument.
int WholeCoordinate(Console& console, float value, Console::Where where) {
  const float whole = RoundHalfEven(value);
  // Written as a negated range test because NaN fails every comparison and so is caught too. The
  // test follows rounding: 32767.5 becomes 32768 and fails, while -32768.5 becomes -32768 and
  // passes.
  if (!(whole >= INT16_MIN && whole <= INT16_MAX)) {
    console.Fail(pc::DosError::kIllegalFunctionCall, where);
  }
  return static_cast<int>(whole);
}

uint8_t DrawnColor(Console& console, int16_t color, Console::Where where) {
  if (color < 0) console.Fail(pc::DosError::kIllegalFunctionCall, where);
  // Clamped before narrowing, or 256 would wrap to colour 0.
  return static_cast<uint8_t>(std::min(color, kHighestColor));
}

void RequireGraphics(Console& console, Console::Where where) {
  if (!console.display().graphics()) console.Fail(pc::DosError::kIllegalFunctionCall, where);
}

}  // namespace

void SetScreenMode(Console& console, int16_t mode, Console::Where where) {
  pc::DisplayAdapter& display = console.display();
  if (!pc::CanShow(display.displayClass(), mode)) {
    console.Fail(pc::DosError::kIllegalFunctionCall, where);
  }
  display.SetMode(mode);
  const pc::DisplayMode& facts = display.modeFacts();
  console.SetColor(facts.foreground, facts.background, where);
}

void DrawCircle(Console& console, float x, float y, float radius, int16_t color,
                Console::Where where) {
  RequireGraphics(console, where);
  // Tested before rounding, since -0.3 would round to 0 and pass.
  if (!(radius >= 0.0f)) console.Fail(pc::DosError::kIllegalFunctionCall, where);
  const int centreX = WholeCoordinate(console, x, where);
  const int centreY = WholeCoordinate(console, y, where);
  const int wholeRadius = WholeCoordinate(console, radius, where);
  const uint8_t drawn = DrawnColor(console, color, where);
  pc::DisplayAdapter& display = console.display();
  DrawCircleOutline(display, centreX, centreY, wholeRadius, display.modeFacts().pixelAspect, drawn);
}

void FloodFill(Console& console, int16_t x, int16_t y, int16_t fillColor,
               std::optional<int16_t> borderColor, Console::Where where) {
  RequireGraphics(console, where);
  const uint8_t fill = DrawnColor(console, fillColor, where);
  const uint8_t border = borderColor ? DrawnColor(console, *borderColor, where) : fill;
  FloodFillArea(console.display(), x, y, fill, border);
}

void GetMouseCell(Console& console, int16_t& pointerRow, int16_t& pointerColumn, int16_t inCells) {
  const pc::DisplayAdapter& display = console.display();
  const bool graphics = display.graphics();
  const pc::MouseDriver::Position position =
      console.mouse()
          .QueryPosition(graphics ? display.pixelWidth() : pc::MouseDriver::kTextModeWidth,
                         graphics ? display.pixelHeight() : pc::MouseDriver::kTextModeHeight)
          .value_or(pc::MouseDriver::Position{});
  if (inCells == 0) {
    pointerRow = position.y;
    pointerColumn = position.x;
    return;
  }
  // Rounds rather than truncates, so the cell changes near the middle of 8 pixels: x = 3 gives
  // 1.375 and cell 1, x = 4 gives 1.5 and cell 2, x = 12 gives 2.5 and still cell 2.
  pointerRow = static_cast<int16_t>(RoundHalfEven(position.y / kPointerCellSize + 1.0f));
  pointerColumn = static_cast<int16_t>(RoundHalfEven(position.x / kPointerCellSize + 1.0f));
}

}  // namespace console
