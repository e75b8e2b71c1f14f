#pragma once

#include <cstdint>
#include <optional>

#include "console/console.h"

namespace console {

// The graphics services: the mode switch, circle outlines, flood fill and the mouse pointer.
// Like every console service, a bad argument ends the program with "Illegal function call".

// Switches to mode 0 (80 x 25 text), 9 (640 x 350) or 12 (640 x 480, 80 x 30 text): blanks the
// screen, sets the mode's colours (7 on 0 in text, 15 on 0 in graphics) and puts the cursor on
// row 1, column 1. A mode the display cannot show fails.
void SetScreenMode(Console& console, int16_t mode,
                   Console::Where where = Console::Where::current());

// The outline of a circle round (x, y), each rounded to the nearest whole number (halves to the
// even one), as is the radius; vertical offsets follow the mode's pixel shape. Colours above 15
// draw as 15. Fails in the text mode and for a negative radius.
void DrawCircle(Console& console, float x, float y, float radius, int16_t color,
                Console::Where where = Console::Where::current());

// Paints the area round (x, y) bounded by `borderColor` (by default the fill colour) and the
// screen's edges. Fails in the text mode.
void FloodFill(Console& console, int16_t x, int16_t y, int16_t fillColor,
               std::optional<int16_t> borderColor = std::nullopt,
               Console::Where where = Console::Where::current());

// The pointer position from the mouse driver, in pixels or (inCells not 0) in cells of 8 pixels
// counted from 1. Without a driver the position is 0, 0.
void GetMouseCell(Console& console, int16_t& pointerRow, int16_t& pointerColumn, int16_t inCells);

}  // namespace console
