#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hosts/terminal/picture_view.h"

namespace host {

// The parts of `now` that differ from `before` (a picture of the same size, what the terminal
// shows): one rectangle around each group of changed pixels that touch or lie within a few pixels
// of each other, so two discs drawn apart come as two small rectangles, not one around both.
// The rectangles do not overlap; top to bottom by their first line.
std::vector<PixelRectangle> ChangedRegions(PictureView now, std::span<const uint8_t> before);

}  // namespace host
