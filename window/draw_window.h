#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "window/frame_styles.h"

namespace window {

// The shadowMode numbers DrawWindow takes. Every shadow lies one row below the window and two
// columns to one side; a black one shows as solid black, a dimmed one as a black pattern over the
// background of the cell beside the window's top row. 0 or less, and 5 or more, cast none.
namespace shadow_mode {
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kBlackLeft = 1;
inline constexpr int16_t kBlackRight = 2;
inline constexpr int16_t kDimmedLeft = 3;
inline constexpr int16_t kDimmedRight = 4;
}  // namespace shadow_mode

// The titlePosition numbers DrawWindow takes: the frame line the title is centred on, and whether
// a blank or the frame style's side pieces set it off. Above 3 is as 3, below 0 as 1.
namespace title_position {
inline constexpr int16_t kTopBetweenBlanks = 0;
inline constexpr int16_t kBottomBetweenBlanks = 1;
inline constexpr int16_t kTopBetweenPieces = 2;
inline constexpr int16_t kBottomBetweenPieces = 3;
}  // namespace title_position

// Draws a framed window with an optional shadow and title straight into the cell memory.
// `shadowMode` is set to 0 when the shadow does not fit (or is 5 or more); nothing else is written
// back. A window that does not lie wholly on the screen draws nothing.
void DrawWindow(console::Console& console, int16_t topRow, int16_t leftColumn, int16_t height,
                int16_t width, int16_t foreground, int16_t background, int16_t frameStyle,
                int16_t& shadowMode, std::string_view title, int16_t titlePosition);

}  // namespace window
