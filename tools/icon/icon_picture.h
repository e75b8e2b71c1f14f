#pragma once

#include <cstdint>
#include <vector>

#include "pc/display_renderer.h"
#include "pc/glyph_set.h"

namespace tools {

// The program's icon as the PC shows it: a corner of its text screen, the framed window
// with its title and shadow on the red screen and the farewell banner inside, 16 x 9 cells through
// `font` (144 x 144 pixels with the VGA's 9 x 16).
pc::IndexedFrame DrawIcon(const pc::GlyphSet& font);

// The frame in 8-bit red, green and blue through the PC palette, each block of `factor` x
// `factor` pixels averaged into one (1 keeps every pixel).
std::vector<uint8_t> ToRgb(const pc::IndexedFrame& frame, int factor);

}  // namespace tools
