#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace window {

// Draws a framed window with an optional shadow and title straight into the cell memory.
// `shadowMode` is set to 0 when the shadow does not fit (or is 5 or more); nothing else is written
// back. A window that does not lie wholly on the screen draws nothing.
void DrawWindow(console::Console& console, int16_t topRow, int16_t leftColumn, int16_t height,
                int16_t width, int16_t foreground, int16_t background, int16_t frameStyle,
                int16_t& shadowMode, std::string_view title, int16_t titlePosition);

}  // namespace window
