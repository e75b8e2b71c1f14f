#pragma once

#include <cstdint>

#include "pc/display_adapter.h"

namespace console {

// Draws the outline of the circle of horizontal radius `radius` round (centreX, centreY); pixels
// off the picture are left out. The outline is 8-connected all round, so a 4-connected fill
// started inside stays inside. Vertical offsets are scaled by aspectNumerator / 256 (the mode's
// pixelAspect), rounded to the nearest line (halves down), so circles look round on a 4:3 display
// whatever the mode's pixel shape; pc::kSquarePixels keeps them as they are.
void DrawCircleOutline(pc::DisplayAdapter& display, int centreX, int centreY, int radius,
                       int aspectNumerator, uint8_t color);

// The scaled vertical offset of a point `offset` lines from the centre.
constexpr int ScaleVerticalOffset(int offset, int aspectNumerator) {
  return (offset * aspectNumerator + 128) / 256;
}

}  // namespace console
