#pragma once

#include <string>

#include "hosts/terminal/picture_view.h"

namespace host {

// One sixel image at the cursor: the part `part` of the picture scaled (nearest neighbour) to
// width x height, so a changed part of a picture goes out without the rest. The PC's 16 colours
// are its colour registers, and every pixel of the part is painted (black too), so it covers
// whatever stood there before.
void AppendSixels(std::string& out, PictureView picture, int width, int height,
                  PixelRectangle part);

}  // namespace host
