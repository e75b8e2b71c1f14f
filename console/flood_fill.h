#pragma once

#include <cstdint>

#include "pc/display_adapter.h"

namespace console {

// Paints with `fill` the 4-connected area round (x, y) that pixels of `border` and the picture's
// edges enclose. A start off the picture or on the border colour paints nothing. Works span by
// span with its own stack, so no area is too large for it.
void FloodFillArea(pc::DisplayAdapter& display, int x, int y, uint8_t fill, uint8_t border);

}  // namespace console
